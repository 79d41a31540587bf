// List box objects: the list-file reader, the item model (numbering, sorting, shuffling, moving,
// collecting, column widths), the nine ListBox commands through the real script engine, and
// files dropped on a control.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/list_file.h"
#include "harness.h"
#include "presentation/interaction.h"
#include "presentation/list_boxes.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

// ---- The reader ----

struct ReaderCase {
    // One reader case: the label shown on failure, the format, the file text and the expected
    // entries.
    const char* what;
    audio::ListFormat format;
    const char* text;
    std::vector<audio::ListBoxFileEntry> expected;
};

TEST(ListBoxReader, FormatsGiveTheirItems) {
    using audio::ListFormat;
    // PLS Length 215 gives 03:35 (3×60+35), and M3U 3725 gives 1:02:05 (3600+120+5). In the second
    // M3U case, stray.mp3 has no #EXTINF line before it and is not added.
    const ReaderCase cases[] = {
        {"PLS entry, path kept as written",
         ListFormat::PLS,
         "[playlist]\r\nFile1=a.mp3\r\nTitle1=Song\r\nLength1=215\r\nNumberOfEntries=1",
         {{false, "Song", "a.mp3", "03:35"}}},
        {"PLS unknown length",
         ListFormat::PLS,
         "File1=x.mp3\r\nTitle1=X\r\nLength1=-1",
         {{false, "X", "x.mp3", "unkn."}}},
        {"PLS entry without a Length line is not added",
         ListFormat::PLS,
         "File1=x.mp3\r\nTitle1=X\r\n",
         {}},
        {"M3U relative path gets the folder, hours widen the time",
         ListFormat::M3U,
         "#EXTM3U\r\n#EXTINF:3725,Long\r\nmusic\\b.mp3",
         {{false, "Long", "C:\\lists\\music\\b.mp3", "1:02:05"}}},
        {"M3U leading backslash dropped, absolute path kept",
         ListFormat::M3U,
         "#EXTINF:5,A\r\n\\a.mp3\r\n#EXTINF:7,B\r\nD:\\b.mp3\r\nstray.mp3",
         {{false, "A", "C:\\lists\\a.mp3", "00:05"}, {false, "B", "D:\\b.mp3", "00:07"}}},
        {"M3U without information lines reads as M3L",
         ListFormat::M3U,
         "a.mp3\r\n\r\nb.ogg",
         {{true, "", "a.mp3", ""}, {true, "", "b.ogg", ""}}},
        {"plain text skips empty lines",
         ListFormat::TXT,
         "a\r\n\r\nb\r\n",
         {{false, "a", "", ""}, {false, "b", "", ""}}},
        {"bare line feeds stay inside one line",
         ListFormat::TXT,
         "a\nb",
         {{false, "a\nb", "", ""}}},
    };
    // Relative paths are joined to the folder "C:\lists\", which already ends in its separator.
    // For example music\b.mp3 becomes C:\lists\music\b.mp3.
    for (const ReaderCase& c : cases)
        EXPECT_EQ(audio::parseListBoxFile(c.text, c.format, "C:\\lists\\"), c.expected) << c.what;
}

// The format is chosen from the extension without regard to case ("x.Pls"), and m3u8 reads as M3U.
// A name without an extension gives false.
TEST(ListBoxReader, FormatByNameAndTimes) {
    audio::ListFormat f;
    EXPECT_FALSE(audio::listBoxFormatFor("C:\\lists\\noext", f));
    ASSERT_TRUE(audio::listBoxFormatFor("x.Pls", f));
    EXPECT_EQ(f, audio::ListFormat::PLS);
    ASSERT_TRUE(audio::listBoxFormatFor("x.m3u8", f));
    EXPECT_EQ(f, audio::ListFormat::M3U);
    ASSERT_TRUE(audio::listBoxFormatFor("x.txt", f));
    EXPECT_EQ(f, audio::ListFormat::TXT);
    // With true as the second argument, 0 becomes "unkn.". Negative seconds clamp to 00:00, and an
    // hours field appears from 3600 on: 36000 → 10:00:00.
    EXPECT_EQ(audio::listBoxTime(0, true), "unkn.");
    EXPECT_EQ(audio::listBoxTime(0, false), "00:00");
    EXPECT_EQ(audio::listBoxTime(-5, false), "00:00");
    EXPECT_EQ(audio::listBoxTime(3599, false), "59:59");
    EXPECT_EQ(audio::listBoxTime(36000, false), "10:00:00");
}

// ---- The model ----

ListBoxModel numbered(int n) {
    // Titles are "1".."n" with no path, and the time is "00:0" followed by i % 10. So item 10 gets
    // "00:00" and item 12 gets "00:02".
    ListBoxModel m;
    for (int i = 1; i <= n; ++i) m.addItem(std::to_string(i), "", "00:0" + std::to_string(i % 10));
    return m;
}

std::vector<std::string> titles(const ListBoxModel& m) {
    std::vector<std::string> out;
    for (const ListBoxItem& item : m.items()) out.push_back(item.title);
    return out;
}

// remove takes a 1-based row: 0 and 4 fail for three items, remove(2) drops "2", and -1 removes
// every item.
TEST(ListBoxModel, DeleteRenumbersAndOutOfRangeDoesNothing) {
    ListBoxModel m = numbered(3);
    EXPECT_FALSE(m.remove(0));
    EXPECT_FALSE(m.remove(4));
    EXPECT_TRUE(m.remove(2));
    EXPECT_EQ(titles(m), (std::vector<std::string>{"1", "3"}));
    // After the deletion the collected numbers are the positions 1 and 2, each followed by '#',
    // not the original titles.
    EXPECT_EQ(m.collect(false, '#').numbers, "1#2#");
    EXPECT_TRUE(m.remove(-1));
    EXPECT_EQ(m.count(), 0);
}

TEST(ListBoxModel, SortModes) {
    ListBoxModel m = numbered(5);
    m.sort(ListBoxSort::Reverse);
    EXPECT_EQ(titles(m), (std::vector<std::string>{"5", "4", "3", "2", "1"}));

    ListBoxModel byName;
    for (const char* t : {"beta", "Alpha", "gamma"}) byName.addItem(t, "", "");
    // "Alpha" sorts before "beta".
    byName.sort(ListBoxSort::Name);
    EXPECT_EQ(titles(byName), (std::vector<std::string>{"Alpha", "beta", "gamma"}));

    ListBoxModel byTime;
    byTime.addItem("long", "", "1:00:00");
    byTime.addItem("short", "", "59:00");
    byTime.addItem("unknown", "", "unkn.");
    byTime.addItem("shorter", "", "03:30");
    // Covers an hour time, two minute times and "unkn.".
    byTime.sort(ListBoxSort::Time);
    // Times under an hour (and "unkn.") come before the hours.
    EXPECT_EQ(titles(byTime), (std::vector<std::string>{"shorter", "short", "unknown", "long"}));

    ListBoxModel byValue;
    for (const char* t : {"10 apples", "9", "-2.5x", "abc"}) byValue.addItem(t, "", "");
    // The expected order follows the titles' leading numbers (-2.5, 9, 10), with "abc" placed
    // between -2.5 and 9.
    byValue.sort(ListBoxSort::Value);
    EXPECT_EQ(titles(byValue), (std::vector<std::string>{"-2.5x", "abc", "9", "10 apples"}));
}

TEST(ListBoxModel, ShuffleKeepsEveryItemAndFollowsItsSeed) {
    // Two generators with the same seed 7 must give the same order, and that order must differ
    // from the original one.
    ListBoxModel a = numbered(50), b = numbered(50);
    audio::ShuffleRandom ra(7), rb(7);
    a.shuffle(ra);
    b.shuffle(rb);
    EXPECT_EQ(titles(a), titles(b));
    EXPECT_NE(titles(a), titles(numbered(50)));
    // The same order as drawing the k-th remaining index from a pool that closes up.
    std::vector<std::string> pool = titles(numbered(50)), expectedOrder;
    audio::ShuffleRandom rc(7);
    while (!pool.empty()) {
        const size_t left = pool.size();
        // Worked: with left 50 and next() 16384, 16384/32767×50 ≈ 25.0008, so k is 25. A draw of
        // 32767 would give left itself, which std::min pulls back to left-1.
        size_t k = static_cast<size_t>(rc.next() / 32767.0 * static_cast<double>(left));
        k = std::min(k, left - 1);
        expectedOrder.push_back(pool[k]);
        pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
    }
    EXPECT_EQ(titles(a), expectedOrder);
    // Besides the order, the set of titles must be unchanged: nothing lost and nothing duplicated.
    std::vector<std::string> sorted = titles(a);
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = titles(numbered(50));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

TEST(ListBoxModel, MoveNeedsOneSelectedRow) {
    ListBoxModel m = numbered(4);
    m.multipleSelection = true;
    EXPECT_FALSE(m.move(2));  // nothing selected
    // setSelected takes a 0-based index, while move takes a 1-based row. So setSelected(0) marks
    // "1", and move(1) targets that same row.
    m.setSelected(0, true);
    EXPECT_FALSE(m.move(1));  // onto itself
    EXPECT_FALSE(m.move(5));
    // move(3) swaps rows 1 and 3 instead of shifting "2". The mark stays with the moved item, now
    // at index 2.
    EXPECT_TRUE(m.move(3));
    EXPECT_EQ(titles(m), (std::vector<std::string>{"3", "2", "1", "4"}));
    EXPECT_TRUE(m.items()[2].selected);
    EXPECT_EQ(m.current(), 2);
    m.setSelected(3, true);
    EXPECT_FALSE(m.move(1));  // two rows selected
}

TEST(ListBoxModel, ColumnWidths) {
    // Number width is 10 plus 7 per digit of the item count. Twelve items need two digits (24) and
    // nine need one (17). Time is 50 for minute times and 60 once an hour time exists. The title
    // gets 300 − 50 − 24 = 226.
    const ListBoxMetrics metrics{10, 7, 40, 50, 60};
    ListBoxModel m = numbered(12);
    ListBoxColumns c = m.layout(metrics, 300, true, 16);
    EXPECT_EQ(c.number, 10 + 2 * 7);
    EXPECT_EQ(c.time, 50);
    EXPECT_EQ(c.title, 300 - 50 - 24);
    EXPECT_EQ(numbered(9).layout(metrics, 300, true, 16).number, 10 + 7);
    m.addItem("hours", "", "1:00:00");
    EXPECT_EQ(m.layout(metrics, 300, true, 16).time, 60);
    m.numbersHidden = m.timesHidden = true;
    c = m.layout(metrics, 300, true, 16);
    // Hidden numbers and hidden times each keep 2 pixels.
    EXPECT_EQ(c.number, 2);
    EXPECT_EQ(c.time, 2);
    // Too narrow: the title gets nothing, and without room for the numbers both share.
    m.numbersHidden = m.timesHidden = false;
    c = m.layout(metrics, 30, true, 16);
    EXPECT_EQ(c.title, 0);
    // At width 10 the number and time columns share it, 5 pixels each.
    c = m.layout(metrics, 10, true, 16);
    EXPECT_EQ(c.number, 5);
    EXPECT_EQ(c.time, 5);
    m.hiddenScrollBar = true;
    // With hiddenScrollBar set, width 316 gives a title of 316 − 16 − 60 − 24 = 216.
    EXPECT_EQ(m.layout(metrics, 316, true, 16).title, 300 - 60 - 24);
}

TEST(ListBoxModel, FileTitle) {
    // fileTitle strips the folder and the last extension, with either separator. Without a folder
    // it returns the whole name; without an extension it returns the whole path.
    EXPECT_EQ(ListBoxModel::fileTitle("C:\\music\\song.mp3"), "song");
    EXPECT_EQ(ListBoxModel::fileTitle("/home/me/a.b.ogg"), "a.b");
    EXPECT_EQ(ListBoxModel::fileTitle("song.mp3"), "song.mp3");
    EXPECT_EQ(ListBoxModel::fileTitle("C:\\music\\noext"), "C:\\music\\noext");
}

// ---- Commands ----

struct ListBoxCommands : ::testing::Test {
    Harness h;
    std::filesystem::path dir;
    ObjectRecord* box = nullptr;

    void SetUp() override {
        // The directory is named after the process id and the test, so concurrent runs and
        // separate tests never share files. TearDown deletes it.
        dir = std::filesystem::temp_directory_path() /
              ("kvr_list_box_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        document::Page& page = h.addPage("Main");
        // The list box spans 10,10 to 190,90. Its scripts count selection changes (scriptF),
        // double clicks (scriptE) and drops (scriptA).
        ObjectRecord& o = Harness::add(page, KIND_LIST_BOX, "List", {10, 10, 190, 90});
        o.colour1 = 0xFFFFFF;
        o.param2 = 1;
        o.param5 = 1;
        o.scriptF = h.compile("selections = selections + 1");
        o.scriptE = h.compile("doubles = doubles + 1");
        o.scriptA = h.compile("drops = drops + 1");
        h.make();
        h.presenter->enterStartPage(0);
        // The address is taken from the project after make and page entry, and it is used to look
        // up the live control.
        box = &h.project.pages[0].objects[0];
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void run(const std::string& script) { ASSERT_TRUE(h.run(script)) << script; }
    // Finds the control that belongs to box. It exists only while the box's page is entered.
    ListBoxModel& model() { return h.presenter->listBoxes().find(*box)->model; }
    std::string file(const std::string& name, const std::string& text) {
        const std::string path = (dir / name).string();
        // Binary mode keeps the \r\n in the test text exactly as written.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

TEST_F(ListBoxCommands, AddItemForms) {
    run("ListBoxAddItem(\"List\",\"<List>\")");
    EXPECT_EQ(model().count(), 0);  // empty song list
    h.presenter->songList().add("C:\\music\\first.mp3");
    h.presenter->songList().add("C:\\music\\second.mp3");
    // "<List>2" adds only the second song-list entry. Its title is the file name without folder or
    // extension, and its time is 00:00.
    run("ListBoxAddItem(\"List\",\"<List>2\")");
    ASSERT_EQ(model().count(), 1);
    EXPECT_EQ(model().items()[0].title, "second");
    EXPECT_EQ(model().items()[0].path, "C:\\music\\second.mp3");
    EXPECT_EQ(model().items()[0].time, "00:00");

    run("ListBoxAddItem(\"List\",\"RESET\")");
    EXPECT_EQ(model().count(), 0);
    // "Names[]$" adds the array's elements 1 and 2 as titles.
    run("Names$[1] = 'one'\nNames$[2] = 'two'\nListBoxAddItem(\"List\",\"Names[]$\")");
    EXPECT_EQ(titles(model()), (std::vector<std::string>{"one", "two"}));
    run("ListBoxAddItem(\"List\",\"RESET\")\nText$ = 'a;b;c'\n"
        "ListBoxAddItem(\"List\",\"Text$,;\")");
    // With 'a;b;c' and separator ';' only a and b are added; the c after the last separator is
    // not.
    EXPECT_EQ(titles(model()), (std::vector<std::string>{"a", "b"}));
    run("ListBoxAddItem(\"List\",\"RANDOMIZE\")");
    EXPECT_EQ(model().count(), 2);
    // A "STRING:" argument adds the text after the colon as a title, with the time "unkn.".
    run("ListBoxAddItem(\"List\",\"STRING:plain words\")");
    EXPECT_EQ(model().items().back().title, "plain words");
    EXPECT_EQ(model().items().back().time, "unkn.");
    // An unknown object name and an empty argument both add nothing, so the count stays 3.
    run("ListBoxAddItem(\"Nobody\",\"x\")\nListBoxAddItem(\"List\",\"\")");
    EXPECT_EQ(model().count(), 3);
}

TEST_F(ListBoxCommands, AddItemReadsListFiles) {
    const std::string pls =
        file("list.pls", "[playlist]\r\nFile1=a.mp3\r\nTitle1=Song\r\nLength1=215\r\n");
    h.evaluator.variables().setText("F$", pls);
    run("ListBoxAddItem(\"List\",\"F$\")");
    ASSERT_EQ(model().count(), 1);
    EXPECT_EQ(model().items()[0].title, "Song");
    EXPECT_EQ(model().items()[0].time, "03:35");

    // Oversized: a message, nothing added.
    const std::string big = file("big.txt", std::string(audio::kMaxListFileBytes + 1, 'x'));
    h.evaluator.variables().setText("F$", big);
    run("ListBoxAddItem(\"List\",\"F$\")");
    EXPECT_EQ(model().count(), 1);
    ASSERT_FALSE(h.messages.entries().empty());
    EXPECT_EQ(h.messages.entries().back().request.text, audio::kListFileTooBig);

    // Binary garbage is read as plain text lines without harm.
    std::string garbage;
    // Because 37 is odd, (i*37)&0xFF takes every byte value once in each run of 256 bytes, so the
    // file holds control bytes and high bytes alike.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 37) & 0xFF);
    h.evaluator.variables().setText("F$", file("junk.bin", garbage));
    run("ListBoxAddItem(\"List\",\"F$\")");
    EXPECT_GT(model().count(), 1);
}

TEST_F(ListBoxCommands, HundredThousandItemsStayFast) {
    std::string text;
    // Under the size limit: at most 9 bytes a line.
    for (int i = 0; i < 100000; ++i) text += "n" + std::to_string(100000 - i) + "\r\n";
    h.evaluator.variables().setText("F$", file("many.txt", text));
    run("ListBoxAddItem(\"List\",\"F$\")");
    ASSERT_EQ(model().count(), 100000);
    // Shuffles, sorts, selects and collects over all 100000 rows. N must count every row, the
    // single select runs the selection script once, and render then draws the big list.
    run("ListBoxSortItems(\"List\",\"RANDOMIZE\")\nListBoxSortItems(\"List\",\"NAME\")\n"
        "ListBoxSelectItem(\"List\",\"99999\")\nListBoxGetItems(\"List\",\"T$,R$,|,N\")");
    EXPECT_EQ(h.number("N"), 100000);
    EXPECT_EQ(h.number("selections"), 1);
    h.render();
}

TEST_F(ListBoxCommands, DeleteSelectMove) {
    run("ListBoxAddItem(\"List\",\"STRING:a\")\nListBoxAddItem(\"List\",\"STRING:b\")\n"
        "ListBoxAddItem(\"List\",\"STRING:c\")");
    // Row 0 matches no item, so nothing is deleted.
    run("ListBoxDeleteItem(\"List\",\"0\")");
    EXPECT_EQ(model().count(), 3);
    // Single selection: selecting every row selects nothing.
    run("ListBoxSelectItem(\"List\",\"-1\")");
    EXPECT_EQ(model().selectedCount(), 0);
    // Row 2 is the 1-based number of index 1, which becomes current.
    run("ListBoxSelectItem(\"List\",\"2\")");
    EXPECT_EQ(h.number("selections"), 1);
    EXPECT_EQ(model().current(), 1);
    run("ListBoxSelectItem(\"List\",\"2\")");  // no change, no script
    EXPECT_EQ(h.number("selections"), 1);
    // Moving the selected row 2 to row 3 swaps b and c, and the mark follows b.
    run("ListBoxMoveItem(\"List\",\"3\")");
    EXPECT_EQ(titles(model()), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(model().items()[2].selected);
    EXPECT_EQ(h.number("selections"), 1);  // moving runs no script
    run("ListBoxDeselectItem(\"List\",\"3\")");
    EXPECT_EQ(model().selectedCount(), 0);
    EXPECT_EQ(h.number("selections"), 2);  // the deselect changed a mark

    model().multipleSelection = true;
    run("ListBoxSelectItem(\"List\",\"-1\")");
    EXPECT_EQ(model().selectedCount(), 3);
    // In multiple mode, selecting all runs the script once for each row whose mark changed: 2 + 3
    // = 5. With several rows marked, current is -1.
    EXPECT_EQ(h.number("selections"), 5);
    EXPECT_EQ(model().current(), -1);
    run("ListBoxDeselectItem(\"List\",\"-1\")");
    EXPECT_EQ(model().selectedCount(), 0);
    run("ListBoxDeleteItem(\"List\",\"-1\")");
    EXPECT_EQ(model().count(), 0);
}

TEST_F(ListBoxCommands, GetItemsAndParam) {
    model().addItem("A", "C:\\a.mp3", "00:01");
    model().addItem("B", "C:\\b.mp3", "00:02");
    model().addItem("C", "", "unkn.");
    run("ListBoxGetItems(\"List\",\"T$,R$,|,N\")");
    // Each item gives its path, or its title when it has none, followed by the separator. R$
    // receives the row numbers the same way.
    EXPECT_EQ(h.text("T$"), "C:\\a.mp3|C:\\b.mp3|C|");
    EXPECT_EQ(h.text("R$"), "1|2|3|");
    EXPECT_EQ(h.number("N"), 3);
    // Only the selected row 2 reaches S$, Q$ and M.
    run("ListBoxSelectItem(\"List\",\"2\")\nListBoxGetSelectedItems(\"List\",\"S$,Q$,#,M\")");
    EXPECT_EQ(h.text("S$"), "C:\\b.mp3#");
    EXPECT_EQ(h.text("Q$"), "2#");
    EXPECT_EQ(h.number("M"), 1);
    run("ListBoxGetItems(\"List\",\"X,Y$,|,Z\")");  // the first name must end in "$"
    EXPECT_EQ(h.text("Y$"), "");
    // The target "<List>" copies the selected paths into the song list.
    run("ListBoxGetSelectedItems(\"List\",\"<List>\")");
    EXPECT_EQ(h.presenter->songList().entries(), (std::vector<std::string>{"C:\\b.mp3"}));

    // "numbers=yes" hides the numbers, while "numbers=on" shows them again.
    run("ListBoxParam(\"List\",\"numbers=yes\")");
    EXPECT_TRUE(model().numbersHidden);
    run("ListBoxParam(\"List\",\"numbers=on\")");
    EXPECT_FALSE(model().numbersHidden);
    run("ListBoxParam(\"List\",\"Times=off\")\nListBoxParam(\"List\",\"idtags=on\")\n"
        "ListBoxParam(\"List\",\"drag&drop=off\")\nListBoxParam(\"List\",\"mpegaccurate=on\")");
    EXPECT_TRUE(model().timesHidden);
    EXPECT_TRUE(model().readTags);
    EXPECT_FALSE(model().acceptDrops);
    EXPECT_TRUE(model().accurate);
    run("ListBoxParam(\"List\",\"background=255,128,256+1\")\n"
        "ListBoxParam(\"List\",\"text=200,100,50\")");
    // Colours are packed with red in the low byte: 200,100,50 → 0x3264C8. For the background,
    // 256+1 is 257, of which only the low byte 0x01 survives, so 255,128,257 → 0x0180FF.
    EXPECT_EQ(model().text, 0x3264C8u);
    h.evaluator.variables().setText("CBK_SelColor", "1,2,3");
    // A variable name in place of the numbers reads the colour from that variable: "1,2,3" →
    // 0x030201.
    run("ListBoxParam(\"List\",\"text=CBK_SelColor\")");
    EXPECT_EQ(model().background, 0x0180FFu);
    EXPECT_EQ(model().text, 0x030201u);
    run("ListBoxParam(\"List\",\"background\")");  // no "=": unchanged
    EXPECT_EQ(model().background, 0x0180FFu);
    run("ListBoxSortItems(\"List\",\"REVERSE\")");
    EXPECT_EQ(titles(model()), (std::vector<std::string>{"C", "B", "A"}));
    run("ListBoxSortItems(\"List\",\"name\")");  // words are compared with case
    EXPECT_EQ(titles(model()), (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(ListBoxCommands, SongListSaveWritesTheItems) {
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string target = (dir / "saved.m3l").string();
    run("SongListSave(\"List\",\"" + target + "\")");
    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(read(target), "") << "an empty list box saves an empty file";
    model().addItem("A", "C:\\a.mp3", "00:01");
    model().addItem("B", "C:\\b.mp3", "00:02");
    model().addItem("C", "", "unkn.");
    run("SongListAdd(\"song.mp3\")\nSongListSave(\"List\",\"" + target + "\")");
    // Paths (the title for an item without one), one a line, no line end after the last.
    EXPECT_EQ(read(target), "C:\\a.mp3\r\nC:\\b.mp3\r\nC");
    // "<List>" saves the song list, which holds only the song.mp3 added above.
    run("SongListSave(\"<List>\",\"" + target + "\")");
    EXPECT_EQ(read(target), "song.mp3");
    // Another object, or a name that finds none: nothing is written.
    const std::string other = (dir / "other.m3l").string();
    run("SongListSave(\"Nothing\",\"" + other + "\")");
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(ListBoxCommands, DroppedFilesAndLifecycle) {
    ListBoxes& boxes = h.presenter->listBoxes();
    // x 195 lies right of the control's edge at 190.
    EXPECT_FALSE(boxes.drop(195, 50, {"/tmp/x.mp3"}));  // beside the control
    // Only the file with an extension is added. The folder and ".dir/noext" are not, and the added
    // item takes title "one" and time 00:00.
    EXPECT_TRUE(boxes.drop(50, 50, {"/music/one.mp3", "/music/folder", "/music/.dir/noext"}));
    ASSERT_EQ(model().count(), 1);
    EXPECT_EQ(model().items()[0].title, "one");
    EXPECT_EQ(model().items()[0].time, "00:00");
    EXPECT_EQ(h.number("drops"), 1);
    EXPECT_TRUE(boxes.drop(50, 50, {}));  // the script runs also when nothing was added
    EXPECT_EQ(h.number("drops"), 2);

    // Hiding keeps the items; page entry starts empty.
    run("Hide(\"List\")");
    EXPECT_FALSE(boxes.drop(50, 50, {"/a.mp3"}));
    run("Show(\"List\")");
    EXPECT_EQ(model().count(), 1);
    // Taking the page down removes the control; entering the page again builds a new, empty one.
    h.presenter->takeDownPage();
    EXPECT_EQ(boxes.find(*box), nullptr);
    h.presenter->enterPage();
    EXPECT_EQ(model().count(), 0);
    run("ListBoxParam(\"List\",\"drag&drop=off\")");
    EXPECT_FALSE(boxes.drop(50, 50, {"/a.mp3"}));
}

TEST_F(ListBoxCommands, PointerSelectsScrollsAndDoubleClicks) {
    // A pop-up menu object beside the list: a press in the list leaves it, a double click on a
    // selected row closes it as a press on the page does, then runs the double-click script.
    document::Page& page = h.project.pages[0];
    // The page is taken down before the object is added, so no control refers to the objects while
    // the vector may reallocate. box is then read again.
    h.presenter->takeDownPage();
    Harness::add(page, KIND_RECTANGLE, "CBK_Menu1", {192, 0, 200, 8});
    box = &page.objects[0];  // the objects may have moved
    h.presenter->enterPage();
    for (int i = 1; i <= 20; ++i) model().addItem("row " + std::to_string(i), "", "00:01");
    // Built with default services; the list receives pointer and key events from it directly.
    Interaction in(*h.presenter, InteractionServices{});
    h.render();
    ListBoxControl& control = *h.presenter->listBoxes().find(*box);
    ASSERT_GT(control.rowHeight, 0);
    // The vertical middle of the first visible row.
    const int rowY = control.rows.top + control.rowHeight / 2;

    // A press on the second row selects index 1 and runs the selection script once, while the menu
    // object stays shown.
    EXPECT_TRUE(in.pointerDown(50, rowY + control.rowHeight, false));
    in.pointerUp(50, rowY + control.rowHeight);
    EXPECT_EQ(model().soleSelected(), 1);
    EXPECT_EQ(h.number("selections"), 1);
    EXPECT_EQ(page.objects[1].hidden, 0);
    // The double flag on the selected row 0 runs the double-click script and hides CBK_Menu1
    // (objects[1]). The click then selects row 0.
    EXPECT_TRUE(in.pointerDown(50, rowY, true));
    EXPECT_EQ(h.number("doubles"), 1);
    EXPECT_NE(page.objects[1].hidden, 0);
    EXPECT_EQ(model().soleSelected(), 0);  // the click goes on to the list

    // Keys move the selection of the focused list; the wheel and the bar scroll it.
    EXPECT_TRUE(in.keyDown("End", 0));
    // End selects the last row, 19, and scrolls so that it sits on the bottom row: top = 20 −
    // pageRows. The wheel step then moves top up 3 rows and the arrow 1 more. The selection script
    // has now run 3 times: press, double click and End.
    EXPECT_EQ(model().soleSelected(), 19);
    EXPECT_EQ(control.top, 20 - control.pageRows);
    in.wheel(50, rowY, 1);
    EXPECT_EQ(control.top, 17 - control.pageRows);
    ASSERT_TRUE(control.barShown);
    EXPECT_TRUE(in.pointerDown(control.bar.left + 2, control.bar.top + 2, false));  // up arrow
    in.pointerUp(control.bar.left + 2, control.bar.top + 2);
    EXPECT_EQ(control.top, 16 - control.pageRows);
    EXPECT_EQ(h.number("selections"), 3);
    // A press elsewhere takes the focus away: keys no longer reach the list.
    EXPECT_FALSE(in.pointerDown(195, 95, false));
    EXPECT_FALSE(in.keyDown("Home", 0));
}

}  // namespace
