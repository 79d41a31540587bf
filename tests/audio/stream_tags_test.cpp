// ID3v1 tags read by our own code, Ogg Vorbis comments in the same fields, and the stream details
// the decoders report (MPEG version, layer, mode, bit rate; Ogg Vorbis rate and channels).
#include "audio/stream_tags.h"

#include <gtest/gtest.h>

#include "audio/decoder.h"
#include "audio_test_util.h"

namespace kvr::audio {
namespace {

// A 128-byte ID3v1 tag with the given fields padded as written by `pad`.
std::string id3(const std::string& title, const std::string& artist, const std::string& album,
                const std::string& year, uint8_t genre, char pad = ' ') {
    // The three-byte "TAG" marker plus fixed slots of 30, 30, 30, 4 and 30 bytes and one genre
    // byte make the result 128 bytes, whatever the lengths of the inputs.
    std::string t = "TAG";
    // Each value is cut to n bytes before it is padded, so a value longer than its slot loses its
    // tail instead of shifting the later fields.
    auto field = [&](const std::string& v, size_t n) {
        std::string f = v.substr(0, n);
        f.resize(n, pad);
        t += f;
    };
    field(title, 30);
    field(artist, 30);
    field(album, 30);
    field(year, 4);
    field("comment", 30);
    // The genre is one raw byte, so a value such as 200 reaches the parser as a single byte.
    t += static_cast<char>(genre);
    return t;
}

// The span takes its length from bytes.size(), not from a terminator, so tags holding embedded
// NULs reach the parser whole.
bool parse(const std::string& bytes, TagRecord& tag) {
    return parseId3v1(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), tag);
}

TEST(Id3v1, FieldsAreTrimmedAndCut) {
    struct Case {
        const char* name;
        std::string bytes;
        TagRecord expected;
    };
    const std::string full30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    // Genre bytes 17, 0, 125 and 8 map to "Rock", "Blues", "Dance Hall" and "Jazz", while 126 and
    // 200 lie outside the table; in the last case the tag is found in the final 128 of 628 bytes.
    const Case cases[] = {
        {"blank padding",
         id3("Song", "Band", "Disc", "1999", 17),
         {"Song", "Band", "Disc", "", "1999", "Rock"}},
        {"NUL padding", id3("Song", "", "", "20", 0, '\0'), {"Song", "", "", "", "20", "Blues"}},
        {"a title of 30 characters has no terminator",
         id3(full30, full30, full30, "2024", 125),
         {full30, full30, full30, "", "2024", "Dance Hall"}},
        {"a NUL inside ends the field",
         id3(std::string("Ab\0cd", 5), "", "", "", 126),
         {"Ab", "", "", "", "", "not supported"}},
        {"trailing blanks before NULs go too",
         id3("Hi  " + std::string(3, '\0'), "", "", "", 200),
         {"Hi", "", "", "", "", "not supported"}},
        {"tag at the end of a longer file",
         std::string(500, 'x') + id3("T", "A", "B", "Y", 8),
         {"T", "A", "B", "", "Y", "Jazz"}},
    };
    // A fresh TagRecord for each case keeps one row from leaking into the next, and the case name
    // labels any failure.
    for (const Case& c : cases) {
        TagRecord tag;
        EXPECT_TRUE(parse(c.bytes, tag)) << c.name;
        EXPECT_EQ(tag, c.expected) << c.name;
    }
}

TEST(Id3v1, NoTagGivesEmptyFields) {
    // Every field starts as "stale" to show that a failed parse clears the record instead of
    // keeping old values.
    TagRecord tag{"stale", "stale", "stale", "stale", "stale", "stale"};
    EXPECT_FALSE(parse(std::string(200, 'x'), tag));
    EXPECT_EQ(tag, TagRecord{});
    // At 127 bytes the input is one byte short of a tag, so it fails even though it starts with
    // the marker.
    EXPECT_FALSE(parse(id3("Song", "", "", "", 1).substr(0, 127), tag));  // short file
    EXPECT_FALSE(parse("", tag));
    // The file reader keeps the same rules: a file holding only the marker and a file that does
    // not exist both fail, while 1000 NULs followed by a tag parse, and genre 13 gives "Pop".
    test::TempDir dir;
    test::writeBytes(dir.file("short.mp3"), "TAG");
    EXPECT_FALSE(readId3v1File(dir.file("short.mp3"), tag));
    EXPECT_FALSE(readId3v1File(dir.file("missing.mp3"), tag));
    test::writeBytes(dir.file("tagged.mp3"), std::string(1000, '\0') + id3("Song", "", "", "", 13));
    EXPECT_TRUE(readId3v1File(dir.file("tagged.mp3"), tag));
    EXPECT_EQ(tag.title, "Song");
    EXPECT_EQ(tag.genre, "Pop");
}

// The checks cover both ends of the table (0 and 125), the neighbours 79 and 80, and 126 and -1
// just outside it.
TEST(Id3v1, GenreNames) {
    EXPECT_EQ(id3v1Genre(0), "Blues");
    EXPECT_EQ(id3v1Genre(79), "Hard Rock");
    EXPECT_EQ(id3v1Genre(80), "Folk");
    EXPECT_EQ(id3v1Genre(125), "Dance Hall");
    EXPECT_EQ(id3v1Genre(126), "not supported");
    EXPECT_EQ(id3v1Genre(-1), "not supported");
}

// Keys match in any case ("artist"), values are cut to their field sizes (40 't' become 30, the
// genre becomes 19 characters), DATE keeps its first four characters, and "TITLEX" has no '=' and
// leaves the title alone.
TEST(VorbisComments, MapToTheTagFieldsCutToTheirSize) {
    TagRecord tag;
    applyVorbisComments(
        {"TITLE=" + std::string(40, 't'), "artist=Someone", "ALBUM=Disc", "DATE=2001-05-06",
         "GENRE=A genre name longer than nineteen", "COMMENT=nice", "TRACKNUMBER=3", "TITLEX"},
        tag);
    EXPECT_EQ(tag.title, std::string(30, 't'));
    EXPECT_EQ(tag.artist, "Someone");
    EXPECT_EQ(tag.album, "Disc");
    EXPECT_EQ(tag.year, "2001");
    EXPECT_EQ(tag.genre, "A genre name longer");
    EXPECT_EQ(tag.comment, "nice");
}

TEST(StreamDetails, DecodersReportTheirHeaders) {
    test::TempDir dir;
    const std::string wav = dir.file("tone.wav");
    // Both encoders read this one stereo tone, and each block runs only when its command-line tool
    // is installed.
    test::writeSine(wav, 440, 2.0, 44100, 2);
    if (test::haveTool("lame")) {
        const std::string mp3 = dir.file("tone.mp3");
        // A fixed 160 kbps stereo encode is expected to read back as MPEG-1 Layer III, channel
        // mode 0 and 44100 Hz.
        ASSERT_TRUE(test::encode("lame --quiet -b 160 -m s '" + wav + "' '" + mp3 + "'", mp3));
        OpenResult r = openDecoder(mp3, {});
        ASSERT_TRUE(r.decoder);
        const StreamInfo& info = r.decoder->info();
        EXPECT_EQ(info.mpegVersion, 1);
        EXPECT_EQ(info.mpegLayer, 3);
        EXPECT_EQ(info.channelMode, 0);  // stereo
        EXPECT_EQ(info.bitrateKbps, 160);
        EXPECT_EQ(info.sampleRate, 44100);
    }
    if (test::haveTool("oggenc")) {
        const std::string ogg = dir.file("tone.ogg");
        // For Vorbis, -b 128 is only a nominal rate, so the test checks just that the rate is
        // positive. The '&' and the space in the title check that the comment survives the round
        // trip unchanged.
        ASSERT_TRUE(test::encode(
            "oggenc -Q -b 128 -t 'Ogg & Title' -a Artist -o '" + ogg + "' '" + wav + "'", ogg));
        OpenResult r = openDecoder(ogg, {});
        ASSERT_TRUE(r.decoder);
        const StreamInfo& info = r.decoder->info();
        EXPECT_EQ(info.channelMode, 2);
        EXPECT_GT(info.bitrateKbps, 0);
        TagRecord tag;
        // These are the raw comments the decoder reports, passed through the same mapping tested
        // above.
        applyVorbisComments(info.comments, tag);
        EXPECT_EQ(tag.title, "Ogg & Title");
        EXPECT_EQ(tag.artist, "Artist");
    }
}

}  // namespace
}  // namespace kvr::audio
