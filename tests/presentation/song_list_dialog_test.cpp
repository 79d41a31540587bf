// The song-list editor drawn by the player: its input, its picture, and the SongListEdit
// command running the event loop while it is open.
#include "presentation/song_list_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "audio/song_list.h"
#include "gfx/picture.h"
#include "gfx/surface.h"
#include "harness.h"
#include "image/image_io.h"
#include "platform/atomic_file.h"
#include "platform/event_loop.h"
#include "presentation/media_playback.h"

using namespace kvr;
using namespace kvr::presentation;
using platform::InputEvent;

namespace {

// The dialog reads keys by name, such as "Up", "Down", "Delete", "Return" and "Escape".
InputEvent key(const std::string& name) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.key = name;
    return e;
}

InputEvent pointer(InputEvent::Kind kind, int x, int y) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

// A click in the middle of a rectangle.
void click(SongListDialog& d, const gfx::Rect& r) {
    // Integer midpoint: for a row {10, 20, 110, 40} the click lands at 60,30.
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    // Down and up at the same point, since a press released away from its button does nothing.
    d.input(pointer(InputEvent::Kind::PointerDown, x, y));
    d.input(pointer(InputEvent::Kind::PointerUp, x, y));
}

using Button = SongListDialog::Button;
using Entries = std::vector<std::string>;

TEST(SongListDialog, ButtonsKeysClicksAndDropsEditTheCopy) {
    int loads = 0;
    std::vector<Entries> saved;
    SongListDialog::Files files;
    // The first load returns two entries and every later one returns nullopt, which the dialog
    // takes as a cancelled load.
    files.load = [&loads]() -> std::optional<Entries> {
        return ++loads == 1 ? std::optional<Entries>(Entries{"l1.mp3", "l2.mp3"}) : std::nullopt;
    };
    // Each save appends what it was given, so saved.size() counts the saves that reached the hook.
    files.save = [&saved](const Entries& entries) { saved.push_back(entries); };
    // The editor starts with three entries at selection 0, in a 640×480 client.
    SongListDialog d(SongListEditor({"a.mp3", "b.mp3", "c.mp3"}, 0), {640, 480}, nullptr, files);
    // Centred in the client.
    EXPECT_EQ(d.rect().left + d.rect().right, 640);
    EXPECT_EQ(d.rect().top + d.rect().bottom, 480);
    click(d, d.rowRect(2));
    EXPECT_EQ(d.editor().selection(), 2);
    // The keys move the selection only.
    d.input(key("Up"));
    EXPECT_EQ(d.editor().selection(), 1);
    EXPECT_EQ(d.editor().entries(), (Entries{"a.mp3", "b.mp3", "c.mp3"}));
    // Delete removes the selected b.mp3; Remove then takes c.mp3, so the selection passed to it.
    d.input(key("Delete"));
    EXPECT_EQ(d.editor().entries(), (Entries{"a.mp3", "c.mp3"}));
    click(d, d.buttonRect(Button::Remove));
    EXPECT_EQ(d.editor().entries(), (Entries{"a.mp3"}));
    // Dropped paths are appended after the existing entries, in drop order and in full.
    InputEvent drop;
    drop.kind = InputEvent::Kind::Drop;
    drop.files = {"/music/x.ogg", "/music/y.wav"};
    d.input(drop);
    EXPECT_EQ(d.editor().entries(), (Entries{"a.mp3", "/music/x.ogg", "/music/y.wav"}));
    click(d, d.buttonRect(Button::Save));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], d.editor().entries());
    click(d, d.buttonRect(Button::RemoveAll));
    EXPECT_EQ(d.editor().count(), 0);
    click(d, d.buttonRect(Button::Save));  // nothing to save: inactive
    EXPECT_EQ(saved.size(), 1u);
    click(d, d.buttonRect(Button::Load));  // the file's entries replace the copy
    EXPECT_EQ(d.editor().entries(), (Entries{"l1.mp3", "l2.mp3"}));
    click(d, d.buttonRect(Button::Load));  // cancelled: the copy stays
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(d.editor().entries(), (Entries{"l1.mp3", "l2.mp3"}));
    // A press that leaves the button before the release does nothing.
    click(d, d.rowRect(0));
    const gfx::Rect remove = d.buttonRect(Button::Remove);
    d.input(pointer(InputEvent::Kind::PointerDown, remove.left + 2, remove.top + 2));
    // The release comes 40 pixels left of the button's left edge, outside it.
    d.input(pointer(InputEvent::Kind::PointerUp, remove.left - 40, remove.top + 2));
    EXPECT_EQ(d.editor().count(), 2);
    // Pointer input outside the dialog is ignored.
    click(d, {0, 0, 4, 4});
    EXPECT_EQ(d.outcome(), SongListDialog::Outcome::Open);
    // Return accepts, moving the outcome from Open to Accepted.
    d.input(key("Return"));
    EXPECT_EQ(d.outcome(), SongListDialog::Outcome::Accepted);
    // Once closed it takes nothing more.
    d.input(key("Delete"));
    EXPECT_EQ(d.editor().count(), 2);
}

TEST(SongListDialog, EscapeAndCancelClose) {
    // Built with three arguments, so there are no file hooks.
    SongListDialog a(SongListEditor({"x"}, 0), {320, 240}, nullptr);
    a.input(key("Escape"));
    EXPECT_EQ(a.outcome(), SongListDialog::Outcome::Cancelled);
    SongListDialog b(SongListEditor({"x"}, 0), {320, 240}, nullptr);
    click(b, b.buttonRect(Button::Cancel));
    EXPECT_EQ(b.outcome(), SongListDialog::Outcome::Cancelled);
    // Without file hooks Load and Save do nothing.
    SongListDialog c(SongListEditor({"x"}, -1), {320, 240}, nullptr);
    click(c, c.buttonRect(Button::Load));
    click(c, c.buttonRect(Button::Save));
    EXPECT_EQ(c.editor().entries(), (Entries{"x"}));
    click(c, c.buttonRect(Button::Ok));
    EXPECT_EQ(c.outcome(), SongListDialog::Outcome::Accepted);
}

TEST(SongListDialog, LongListsScrollToTheSelection) {
    Entries many;
    for (int i = 0; i < 60; ++i) many.push_back("song" + std::to_string(i) + ".mp3");
    // Of 60 rows only the first ones fit, so row 59 has an empty rowRect until the selection
    // reaches it.
    SongListDialog d(SongListEditor(many, 0), {640, 480}, nullptr, {});
    EXPECT_FALSE(d.rowRect(0).empty());
    EXPECT_TRUE(d.rowRect(59).empty());
    // 59 Down presses go from row 0 to row 59; the list scrolls to show it and row 0 leaves the
    // view.
    for (int i = 0; i < 59; ++i) d.input(key("Down"));
    EXPECT_EQ(d.editor().selection(), 59);
    EXPECT_FALSE(d.rowRect(59).empty());
    EXPECT_TRUE(d.rowRect(0).empty());
    // A tiny client still gets a usable dialog inside it from its corner.
    SongListDialog small(SongListEditor(many, 0), {50, 40}, nullptr, {});
    EXPECT_EQ(small.rect().left, 0);
    EXPECT_EQ(small.rect().top, 0);
    EXPECT_FALSE(small.buttonRect(Button::Ok).empty());
}

TEST(SongListDialog, PaintsTheListWithTheSelectionHighlighted) {
    gfx::FontLibrary fonts;
    // Selection 1 marks the second row; the FontLibrary lets the rows' text be drawn.
    SongListDialog d(SongListEditor({"one.mp3", "two.mp3"}, 1), {400, 300}, &fonts, {});
    gfx::Surface frame(400, 300, 0x00FF00);
    d.paint(frame);
    const gfx::Rect r = d.rect();
    // The page shows around the dialog, the dialog's face inside it.
    EXPECT_EQ(frame.colorAt(r.left - 1, r.top - 1), 0x00FF00u);
    EXPECT_NE(frame.colorAt(r.left + 5, r.bottom - 5), 0x00FF00u);
    // The selected row is filled with the highlight, the other row with the list's white.
    const gfx::Rect selected = d.rowRect(1), other = d.rowRect(0);
    // Each row is sampled at right - 2, top + 1, a spot taken as covered by the row fill.
    EXPECT_EQ(frame.colorAt(selected.right - 2, selected.top + 1), 0x6A240Au);
    EXPECT_EQ(frame.colorAt(other.right - 2, other.top + 1), 0xFFFFFFu);
    // Text was drawn in both rows.
    auto inked = [&frame](const gfx::Rect& row, uint32_t background) {
        int n = 0;
        for (int y = row.top; y < row.bottom; ++y)
            for (int x = row.left; x < row.left + 60; ++x) n += frame.colorAt(x, y) != background;
        return n;
    };
    EXPECT_GT(inked(other, 0xFFFFFF), 10);
    EXPECT_GT(inked(selected, 0x6A240A), 10);
}

// The whole dialog over a page colour, compared with a reviewed picture (KVR_UPDATE_GOLDEN=1
// rewrites it): the caption, the two labels, numbered rows, the highlighted selection, the six
// buttons with Save inactive (no file hook for it).
TEST(SongListDialog, GoldenPicture) {
    gfx::FontLibrary fonts;
    // The rows show a backslash path, a <SrcDir> prefix and a bare name as written.
    Entries entries = {"C:\\Music\\First song.mp3", "<SrcDir>second.ogg", "loop"};
    SongListDialog::Files files;
    // Only load is set; with no save hook, Save is drawn inactive.
    files.load = [] { return std::optional<Entries>(); };
    SongListDialog d(SongListEditor(entries, 0), {460, 320}, &fonts, files);
    gfx::Surface frame(460, 320, 0x336699);
    d.paint(frame);
    const std::string path =
        std::string(KVR_TEST_DATA_DIR) + "/presentation/golden/song_list_dialog.png";
    const image::Picture actual = gfx::fromSurface(frame);
    image::DecodeResult expected = image::loadPngFile(path);
    // When KVR_UPDATE_GOLDEN is set and the file is missing or differs, the new picture is written
    // and the test returns without comparing.
    if (std::getenv("KVR_UPDATE_GOLDEN") != nullptr &&
        (!expected || !(*expected.picture == actual))) {
        // The assertion takes an empty string from writeFileAtomically as success.
        ASSERT_EQ(platform::writeFileAtomically(path, image::encodePng(actual)), "");
        return;
    }
    // Without the update variable, a missing picture fails here.
    ASSERT_TRUE(expected) << "missing golden picture " << path;
    EXPECT_TRUE(*expected.picture == actual) << "the dialog differs from " << path;
}

// SongListEdit with the drawn editor: the command runs the loop until the dialog closes.
struct DialogHarness : presentation::testing::Harness {
    std::vector<InputEvent> keys;              // given to the dialog when timer 7777 fires
    std::function<void(SongListDialog&)> act;  // then called with the open dialog
    // Counts firings of timer 7777 only.
    int ticks = 0;
    // Other timer ids go on to Harness. For 7777, the first two firings only count. From the third
    // firing on, once a dialog is modal, the keys and act are applied and the timer is killed.
    void onTimer(int id) override {
        if (id != 7777) return Harness::onTimer(id);
        ++ticks;
        // Waiting for three firings shows the loop keeps running timers while SongListEdit waits;
        // with no modal dialog yet, the timer stays alive for a later firing.
        if (ticks < 3 || presenter->modal() == nullptr) return;  // time goes on meanwhile
        for (const InputEvent& e : keys) presenter->modal()->input(e);
        if (act) act(*presenter->modal());
        loop.killTimer(7777);
    }
};

TEST(SongListDialog, SongListEditRunsTheLoopUntilTheDialogCloses) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        DialogHarness h;
        h.addPage("P");
        Presenter& p = h.make({320, 240});
        // drawSongListEditor makes SongListEdit open a SongListDialog as the presenter's modal.
        p.services().drawSongListEditor = true;
        h.run("SongListAdd(\"a.mp3\")\nSongListAdd(\"b.mp3\")\nSongListAdd(\"c.mp3\")");
        // As the OK case shows, at position 2 the Delete key removes b.mp3, and after OK the
        // position reads 1.
        p.songList().setPosition(2);
        h.keys = {key("Delete"), key(ok ? "Return" : "Escape")};
        // The timer is armed before SongListEdit, which returns only once the dialog is closed,
        // and the timer callback is what closes it.
        h.loop.setTimer(7777, 50);
        h.run("SongListEdit()");
        // Exactly three ticks: the dialog closed on the third firing, and the timer was killed
        // there.
        EXPECT_EQ(h.ticks, 3);
        EXPECT_EQ(p.modal(), nullptr);
        if (ok) {
            EXPECT_EQ(p.songList().entries(), (Entries{"a.mp3", "c.mp3"}));
            EXPECT_EQ(p.songList().position(), 1);
            EXPECT_TRUE(p.songList().active());
        } else {
            // Cancel leaves the list and position as they were before, though Delete ran on the
            // dialog's copy.
            EXPECT_EQ(p.songList().entries(), (Entries{"a.mp3", "b.mp3", "c.mp3"}));
            EXPECT_EQ(p.songList().position(), 2);
        }
    }
}

// Answers the file dialogs from queues and keeps the requests.
struct QueuedDialogs : platform::Dialogs {
    // Answers for openFile and saveFile, taken in order; a nullopt entry acts as a cancelled
    // dialog.
    std::deque<std::optional<std::string>> open, save;
    std::vector<platform::FileDialogRequest> openRequests, saveRequests;
    // An empty queue also answers nullopt, so an extra dialog reads as cancelled.
    static std::optional<std::string> next(std::deque<std::optional<std::string>>& q) {
        if (q.empty()) return std::nullopt;
        std::optional<std::string> answer = q.front();
        q.pop_front();
        return answer;
    }
    std::optional<std::string> openFile(const platform::FileDialogRequest& r) override {
        openRequests.push_back(r);
        return next(open);
    }
    std::optional<std::string> saveFile(const platform::FileDialogRequest& r) override {
        saveRequests.push_back(r);
        return next(save);
    }
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<uint32_t> chooseColour(uint32_t) override { return std::nullopt; }
};

namespace fs = std::filesystem;

// Binary mode keeps the \r\n line ends exactly as given.
void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file byte for byte, so line ends can be checked exactly.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Load and Save in the drawn editor run through the platform's file dialogs and the list-file
// reader and writer: one step per case, each starting from the song list a, b.
TEST(SongListDialog, LoadAndSaveReadAndWriteListFiles) {
    // A folder per process, removed and created afresh, so files from elsewhere don't mix in.
    const fs::path dir =
        fs::temp_directory_path() / ("kvr_songdialog_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Two #EXTINF lines: only the line after each one is taken, so bare.mp3 is skipped; the last
    // line has no line end.
    writeBytes(dir / "list.m3u",
               "#EXTM3U\r\n#EXTINF:12,Title\r\nrel.mp3\r\nbare.mp3\r\n"
               "#EXTINF:3,Other\r\nC:\\abs.ogg");
    writeBytes(dir / "plain.m3u", "one.mp3\r\n\r\ntwo.mp3");  // no #EXTINF: read as M3L
    writeBytes(dir / "list.m3l", "x.mp3\r\n\r\nsub\\y.mp3\r\n");
    writeBytes(dir / "typed.tch", "t.mp3");
    // One byte over 0xFFFFF and exactly 0xFFFFF bytes, the two sides of the size limit.
    writeBytes(dir / "big.m3l", std::string(0xFFFFF + 1, 'a'));
    writeBytes(dir / "exact.m3l", std::string(0xFFFFF, 'a'));
    struct Case {
        const char* name;
        std::string answer;  // the open dialog's answer
        Entries expected;
        bool tooBig;
    };
    const Case cases[] = {
        {"M3U: the line after each #EXTINF:, no folder added",
         (dir / "list.m3u").string(),
         {"rel.mp3", "C:\\abs.ogg"},
         false},
        {"M3U without #EXTINF: as M3L",
         (dir / "plain.m3u").string(),
         {"one.mp3", "two.mp3"},
         false},
        {"M3L: non-empty lines as written",
         (dir / "list.m3l").string(),
         {"x.mp3", "sub\\y.mp3"},
         false},
        {"a name without extension gets .tch", (dir / "typed").string(), {"t.mp3"}, false},
        {"a missing file clears the copy", (dir / "none.m3l").string(), {}, false},
        {"a file over the limit is refused", (dir / "big.m3l").string(), {}, true},
        {"a file at the limit is read",
         (dir / "exact.m3l").string(),
         {std::string(0xFFFFF, 'a')},
         false},
    };
    // Each case builds a new harness and the list a, b, so one case cannot change the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogHarness h;
        QueuedDialogs dialogs;
        h.addPage("P");
        Presenter& p = h.make({320, 240});
        p.services().drawSongListEditor = true;
        p.services().dialogs = &dialogs;
        h.run("SongListAdd(\"a.mp3\")\nSongListAdd(\"b.mp3\")");
        // The only open answer; a second openFile would get nullopt.
        dialogs.open = {c.answer};
        // Load replaces the copy with the file's entries, and Ok hands the copy back to the song
        // list, which entries() then checks.
        h.act = [](SongListDialog& d) {
            d.press(SongListDialog::Button::Load);
            d.press(SongListDialog::Button::Ok);
        };
        h.loop.setTimer(7777, 50);
        h.run("SongListEdit()");
        EXPECT_EQ(p.songList().entries(), c.expected);
        ASSERT_EQ(dialogs.openRequests.size(), 1u);
        using Filters = std::vector<std::pair<std::string, std::string>>;
        // Load offers M3L first, then M3U, then all files.
        EXPECT_EQ(dialogs.openRequests[0].filters, (Filters{{"MP3List file (*.m3l)", "*.m3l"},
                                                            {"M3U playlist (*.m3u)", "*.m3u"},
                                                            {"All Files (*.*)", "*.*"}}));
        // The refusal is seen through the text of the last message; every other case must not
        // leave that message last.
        const bool told = !h.messages.entries().empty() &&
                          h.messages.entries().back().request.text == "The list file is too big";
        EXPECT_EQ(told, c.tooBig);
    }

    // Save writes every entry with its line end; a cancelled Load and Save change nothing.
    DialogHarness h;
    QueuedDialogs dialogs;
    h.addPage("P");
    Presenter& p = h.make({320, 240});
    p.services().drawSongListEditor = true;
    p.services().dialogs = &dialogs;
    // <SrcDir> stays as written, both in the list and in the saved file.
    h.run("SongListAdd(\"a.mp3\")\nSongListAdd(\"<SrcDir>b.mp3\")");
    const fs::path out = dir / "out.m3l";
    // Old contents longer than the output show that Save replaces the whole file rather than its
    // start.
    writeBytes(out, "old contents that are longer");
    dialogs.open = {std::nullopt};
    // The first Save answer cancels and the second gives the path, so one write happens and two
    // save requests are kept.
    dialogs.save = {std::nullopt, out.string()};
    h.act = [](SongListDialog& d) {
        d.press(SongListDialog::Button::Load);  // cancelled
        d.press(SongListDialog::Button::Save);  // cancelled
        d.press(SongListDialog::Button::Save);
        // Cancel closes the dialog; the file Save wrote stays, and the list keeps its two entries.
        d.press(SongListDialog::Button::Cancel);
    };
    h.loop.setTimer(7777, 50);
    h.run("SongListEdit()");
    // Every entry ends with \r\n, the last one included.
    EXPECT_EQ(readBytes(out), "a.mp3\r\n<SrcDir>b.mp3\r\n");
    EXPECT_EQ(p.songList().entries(), (Entries{"a.mp3", "<SrcDir>b.mp3"}));
    ASSERT_EQ(dialogs.saveRequests.size(), 2u);
    // Save offers only M3L and all files, with no M3U.
    EXPECT_EQ(dialogs.saveRequests[0].filters,
              (std::vector<std::pair<std::string, std::string>>{{"MP3List file (*.m3l)", "*.m3l"},
                                                                {"All Files (*.*)", "*.*"}}));
    fs::remove_all(dir);
}

}  // namespace
