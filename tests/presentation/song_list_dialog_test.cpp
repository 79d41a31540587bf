// The song-list editor drawn by the player: its input, its picture, and the SongListEdit
// command running the event loop while it is open.
#include "presentation/song_list_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    d.input(pointer(InputEvent::Kind::PointerDown, x, y));
    d.input(pointer(InputEvent::Kind::PointerUp, x, y));
}

using Button = SongListDialog::Button;
using Entries = std::vector<std::string>;

TEST(SongListDialog, ButtonsKeysAndClicksEditTheCopy) {
    int asked = 0;
    SongListDialog d(SongListEditor({"a.mp3", "b.mp3", "c.mp3"}, 0), {640, 480}, nullptr,
                     [&asked]() -> std::optional<std::string> {
                         return ++asked == 1 ? std::optional<std::string>("/music/new.ogg")
                                             : std::nullopt;
                     });
    // Centred in the client.
    EXPECT_EQ(d.rect().left + d.rect().right, 640);
    EXPECT_EQ(d.rect().top + d.rect().bottom, 480);
    click(d, d.rowRect(2));
    EXPECT_EQ(d.editor().selection(), 2);
    click(d, d.buttonRect(Button::Up));
    EXPECT_EQ(d.editor().entries(), (Entries{"a.mp3", "c.mp3", "b.mp3"}));
    d.input(key("Down"));
    d.input(key("Delete"));
    EXPECT_EQ(d.editor().entries(), (Entries{"a.mp3", "c.mp3"}));
    click(d, d.buttonRect(Button::Add));  // the chooser gives a file
    click(d, d.buttonRect(Button::Add));  // the chooser is cancelled
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(d.editor().entries(), (Entries{"a.mp3", "c.mp3", "/music/new.ogg"}));
    // A press that leaves the button before the release does nothing.
    const gfx::Rect remove = d.buttonRect(Button::Remove);
    d.input(pointer(InputEvent::Kind::PointerDown, remove.left + 2, remove.top + 2));
    d.input(pointer(InputEvent::Kind::PointerUp, remove.left - 40, remove.top + 2));
    EXPECT_EQ(d.editor().count(), 3);
    // Pointer input outside the dialog is ignored.
    click(d, {0, 0, 4, 4});
    EXPECT_EQ(d.outcome(), SongListDialog::Outcome::Open);
    d.input(key("Return"));
    EXPECT_EQ(d.outcome(), SongListDialog::Outcome::Accepted);
    // Once closed it takes nothing more.
    d.input(key("Delete"));
    EXPECT_EQ(d.editor().count(), 3);
}

TEST(SongListDialog, EscapeAndCancelClose) {
    SongListDialog a(SongListEditor({"x"}, 0), {320, 240}, nullptr, {});
    a.input(key("Escape"));
    EXPECT_EQ(a.outcome(), SongListDialog::Outcome::Cancelled);
    SongListDialog b(SongListEditor({"x"}, 0), {320, 240}, nullptr, {});
    click(b, b.buttonRect(Button::Cancel));
    EXPECT_EQ(b.outcome(), SongListDialog::Outcome::Cancelled);
    // Without a file chooser Add does nothing.
    SongListDialog c(SongListEditor({}, -1), {320, 240}, nullptr, {});
    click(c, c.buttonRect(Button::Add));
    EXPECT_EQ(c.editor().count(), 0);
    click(c, c.buttonRect(Button::Ok));
    EXPECT_EQ(c.outcome(), SongListDialog::Outcome::Accepted);
}

TEST(SongListDialog, LongListsScrollToTheSelection) {
    Entries many;
    for (int i = 0; i < 60; ++i) many.push_back("song" + std::to_string(i) + ".mp3");
    SongListDialog d(SongListEditor(many, 0), {640, 480}, nullptr, {});
    EXPECT_FALSE(d.rowRect(0).empty());
    EXPECT_TRUE(d.rowRect(59).empty());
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
    SongListDialog d(SongListEditor({"one.mp3", "two.mp3"}, 1), {400, 300}, &fonts, {});
    gfx::Surface frame(400, 300, 0x00FF00);
    d.paint(frame);
    const gfx::Rect r = d.rect();
    // The page shows around the dialog, the dialog's face inside it.
    EXPECT_EQ(frame.colorAt(r.left - 1, r.top - 1), 0x00FF00u);
    EXPECT_NE(frame.colorAt(r.left + 5, r.bottom - 5), 0x00FF00u);
    // The selected row is filled with the highlight, the other row with the list's white.
    const gfx::Rect selected = d.rowRect(1), other = d.rowRect(0);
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
// rewrites it): the caption, numbered rows, the highlighted selection, the inactive Up button.
TEST(SongListDialog, GoldenPicture) {
    gfx::FontLibrary fonts;
    Entries entries = {"C:\\Music\\First song.mp3", "<SrcDir>second.ogg", "loop"};
    SongListDialog d(SongListEditor(entries, 0), {460, 320}, &fonts,
                     [] { return std::optional<std::string>(); });
    gfx::Surface frame(460, 320, 0x336699);
    d.paint(frame);
    const std::string path =
        std::string(KVR_TEST_DATA_DIR) + "/presentation/golden/song_list_dialog.png";
    const image::Picture actual = gfx::fromSurface(frame);
    image::DecodeResult expected = image::loadPngFile(path);
    if (std::getenv("KVR_UPDATE_GOLDEN") != nullptr &&
        (!expected || !(*expected.picture == actual))) {
        ASSERT_EQ(platform::writeFileAtomically(path, image::encodePng(actual)), "");
        return;
    }
    ASSERT_TRUE(expected) << "missing golden picture " << path;
    EXPECT_TRUE(*expected.picture == actual) << "the dialog differs from " << path;
}

// SongListEdit with the drawn editor: the command runs the loop until the dialog closes.
struct DialogHarness : presentation::testing::Harness {
    std::vector<InputEvent> keys;  // given to the dialog when timer 7777 fires
    int ticks = 0;
    void onTimer(int id) override {
        if (id != 7777) return Harness::onTimer(id);
        ++ticks;
        if (ticks < 3 || presenter->modal() == nullptr) return;  // time goes on meanwhile
        for (const InputEvent& e : keys) presenter->modal()->input(e);
        loop.killTimer(7777);
    }
};

TEST(SongListDialog, SongListEditRunsTheLoopUntilTheDialogCloses) {
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        DialogHarness h;
        h.addPage("P");
        Presenter& p = h.make({320, 240});
        p.services().drawSongListEditor = true;
        h.run("SongListAdd(\"a.mp3\")\nSongListAdd(\"b.mp3\")\nSongListAdd(\"c.mp3\")");
        p.songList().setPosition(2);
        h.keys = {key("Delete"), key(ok ? "Return" : "Escape")};
        h.loop.setTimer(7777, 50);
        h.run("SongListEdit()");
        EXPECT_EQ(h.ticks, 3);
        EXPECT_EQ(p.modal(), nullptr);
        if (ok) {
            EXPECT_EQ(p.songList().entries(), (Entries{"a.mp3", "c.mp3"}));
            EXPECT_EQ(p.songList().position(), 1);
            EXPECT_TRUE(p.songList().active());
        } else {
            EXPECT_EQ(p.songList().entries(), (Entries{"a.mp3", "b.mp3", "c.mp3"}));
            EXPECT_EQ(p.songList().position(), 2);
        }
    }
}

}  // namespace
