// The song list's choices (play, next, previous, "loop", shuffle) and the four list-file formats,
// read and written as bytes.
#include "audio/song_list.h"

#include <gtest/gtest.h>

#include <random>

#include "audio/list_file.h"

namespace kvr::audio {
namespace {

using Entries = std::vector<std::string>;

TEST(ListFile, FormatsReadTheirEntries) {
    struct Case {
        const char* name;
        ListFormat format;
        std::string bytes;
        Entries expected;
    };
    // The folder ends in its separator and is put as is before relative entries.
    const std::string folder = "C:\\Music\\";
    // PLS keeps the text after the first "=" of File lines only; M3U keeps only lines after
    // #EXTINF and reads as M3L when there is none; M3L skips empty lines and prefixes names
    // without a colon; TXT keeps every line unchanged, including the empty one after a final line
    // end. Lines end only at a carriage return and line feed.
    const Case cases[] = {
        {"pls keeps the File lines",
         ListFormat::PLS,
         "[playlist]\r\nFile1=song.mp3\r\nTitle1=x\r\nNumberOfEntries=1\r\n",
         {"C:\\Music\\song.mp3"}},
        {"pls takes the text after the first = after File",
         ListFormat::PLS,
         "File2=D:\\a=b.mp3\r\nNoEquals File\r\n",
         {"D:\\a=b.mp3"}},
        {"m3u takes the line after #EXTINF: only",
         ListFormat::M3U,
         "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\nE:\\x.mp3\r\nbare.mp3\r\n",
         {"E:\\x.mp3"}},
        {"m3u relative entries get the folder",
         ListFormat::M3U,
         "#EXTINF:1,t\r\nsub\\a.ogg\r\n#EXTINF:2,u\r\n",
         {"C:\\Music\\sub\\a.ogg"}},
        {"m3u without #EXTINF: reads as m3l",
         ListFormat::M3U,
         "a.mp3\r\n\r\nb.mp3",
         {"C:\\Music\\a.mp3", "C:\\Music\\b.mp3"}},
        {"m3l skips empty lines; names without a colon are relative",
         ListFormat::M3L,
         "<SrcDir>x.mp3\r\n\r\nloop\r\n",
         {"C:\\Music\\<SrcDir>x.mp3", "C:\\Music\\loop"}},
        {"m3l keeps names with a drive", ListFormat::M3L, "<CD>:a.mp3", {"<CD>:a.mp3"}},
        {"txt keeps every line, empty ones too, unchanged",
         ListFormat::TXT,
         "a\r\n\r\nb\r\n",
         {"a", "", "b", ""}},
        {"bare line feeds do not end a line", ListFormat::TXT, "a\nb", {"a\nb"}},
        {"an empty file has no entry", ListFormat::M3L, "", {}},
        {"the last line needs no line end",
         ListFormat::M3L,
         "a\r\nb",
         {"C:\\Music\\a", "C:\\Music\\b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseListFile(c.bytes, c.format, folder), c.expected) << c.name;
}

// A known format name wins in any case; an empty or unknown one falls back to the three characters
// after the last dot, so "m3u8" reads as M3U, and no known extension means TXT.
TEST(ListFile, FormatComesFromTheNameOrTheExtension) {
    EXPECT_EQ(listFormatFor("pls", "x.m3u"), ListFormat::PLS);
    EXPECT_EQ(listFormatFor("Txt", "x.pls"), ListFormat::TXT);
    EXPECT_EQ(listFormatFor("", "C:\\a.b\\list.M3U"), ListFormat::M3U);
    EXPECT_EQ(listFormatFor("", "list.m3u8"), ListFormat::M3U);  // three characters after "."
    EXPECT_EQ(listFormatFor("xyz", "list.Pls"), ListFormat::PLS);
    EXPECT_EQ(listFormatFor("", "list.m3l"), ListFormat::M3L);
    EXPECT_EQ(listFormatFor("", "list"), ListFormat::TXT);
    EXPECT_EQ(listFormatFor("", "list.txt"), ListFormat::TXT);
    // The folder runs through the last backslash or slash; a bare name has none.
    EXPECT_EQ(listFolder("C:\\Music\\list.m3l"), "C:\\Music\\");
    EXPECT_EQ(listFolder("/home/u/list.m3l"), "/home/u/");
    EXPECT_EQ(listFolder("list.m3l"), "");
}

TEST(ListFile, WritingJoinsWithCarriageReturnLineFeed) {
    // A true second argument adds a line end after the last entry too.
    EXPECT_EQ(writeListFile({"a.mp3", "b.mp3"}), "a.mp3\r\nb.mp3");
    EXPECT_EQ(writeListFile({"a.mp3", "b.mp3"}, true), "a.mp3\r\nb.mp3\r\n");
    EXPECT_EQ(writeListFile({}), "");
    // What is written reads back the same.
    const Entries entries{"C:\\a.mp3", "<SrcDir>b.ogg", "loop"};
    // With no final line end, TXT reads back no empty last entry, so the entries round-trip.
    EXPECT_EQ(parseListFile(writeListFile(entries), ListFormat::TXT, ""), entries);
}

TEST(ListFile, LargeAndGarbageInputs) {
    std::string big;
    // Each line ends in a line end; M3L skips the empty text after the last one, leaving exactly
    // 100000 entries.
    for (int i = 0; i < 100000; ++i) big += "C:\\s" + std::to_string(i) + ".mp3\r\n";
    const Entries entries = parseListFile(big, ListFormat::M3L, "");
    ASSERT_EQ(entries.size(), 100000u);
    EXPECT_EQ(entries.back(), "C:\\s99999.mp3");

    // A fixed seed makes the garbage the same on every run; the only check is that no entry keeps
    // a line end inside it.
    std::mt19937 random(7);
    std::string garbage(65536, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    for (ListFormat format : {ListFormat::M3L, ListFormat::M3U, ListFormat::PLS, ListFormat::TXT})
        for (const std::string& entry : parseListFile(garbage, format, "F\\"))
            EXPECT_EQ(entry.find("\r\n"), std::string::npos);
}

SongList listOf(const Entries& entries) {
    SongList list;
    for (const std::string& e : entries) list.add(e);
    return list;
}

// play takes a 1-based number and returns the 0-based index; 0 and numbers past the count fail and
// leave the list inactive.
TEST(SongList, PlayNextPreviousAndTheLoopMarker) {
    SongList list = listOf({"a", "b", "LOOP"});
    EXPECT_FALSE(list.play(0));
    EXPECT_FALSE(list.play(4));
    EXPECT_FALSE(list.active());
    EXPECT_EQ(list.play(1), 0u);
    EXPECT_TRUE(list.active());
    EXPECT_EQ(list.position(), 1);
    EXPECT_EQ(list.next(), 1u);  // b
    // Stepping onto the "LOOP" entry jumps back to the first entry, so the index is 0 and the
    // position 1.
    EXPECT_EQ(list.next(), 0u);  // the loop marker goes back to a
    EXPECT_EQ(list.position(), 1);
    EXPECT_FALSE(list.previous());  // nothing before the first
    EXPECT_EQ(list.next(), 1u);
    EXPECT_EQ(list.previous(), 0u);
    EXPECT_EQ(list.position(), 1);

    // On a list without a loop marker, next at the last entry fails and the position stays at 2.
    SongList plain = listOf({"a", "b"});
    plain.play(2);
    EXPECT_FALSE(plain.next());  // the last entry: nothing more
    EXPECT_EQ(plain.position(), 2);
}

TEST(SongList, DeleteResetAndTime) {
    SongList list = listOf({"a", "b", "c"});
    // remove is 1-based too: 0 and 4 fail on three entries, and 2 removes "b".
    EXPECT_FALSE(list.remove(0));
    EXPECT_FALSE(list.remove(4));
    EXPECT_TRUE(list.remove(2));
    EXPECT_EQ(list.entries(), (Entries{"a", "c"}));
    list.play(1);
    list.reset();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.position(), 0);
    EXPECT_FALSE(list.active());
    // Under an hour the time reads mm:ss; from an hour it reads h:mm:ss, so 3661 s becomes
    // 1:01:01.
    EXPECT_EQ(SongList::formatTime(59), "00:59");
    EXPECT_EQ(SongList::formatTime(210), "03:30");
    EXPECT_EQ(SongList::formatTime(3661), "1:01:01");
    EXPECT_EQ(SongList::formatTime(3723), "1:02:03");
}

TEST(SongList, ShuffleIsAPermutationRepeatableFromItsSeed) {
    SongList one = listOf({"only"});
    ShuffleRandom random(42);
    one.shuffle(random);
    EXPECT_EQ(one.entries(), (Entries{"only"}));

    Entries entries;
    for (int i = 0; i < 20; ++i) entries.push_back(std::to_string(i));
    SongList a = listOf(entries), b = listOf(entries);
    ShuffleRandom ra(1234), rb(1234);
    a.shuffle(ra);
    b.shuffle(rb);
    EXPECT_EQ(a.entries(), b.entries());
    EXPECT_NE(a.entries(), entries);
    Entries sorted = a.entries();
    // The sort is numeric, since a string sort would put "10" before "2".
    std::sort(sorted.begin(), sorted.end(), [](const std::string& x, const std::string& y) {
        return std::stoi(x) < std::stoi(y);
    });
    EXPECT_EQ(sorted, entries);
    // The C runtime's sequence: seed 1 starts 41, 18467, 6334.
    ShuffleRandom crt(1);
    EXPECT_EQ(crt.next(), 41);
    EXPECT_EQ(crt.next(), 18467);
    EXPECT_EQ(crt.next(), 6334);
}

}  // namespace
}  // namespace kvr::audio
