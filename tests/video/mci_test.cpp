// MCI command strings: the parser's table of forms and errors, and the device table running
// them over a real file.
#include <gtest/gtest.h>

#include "../audio/audio_test_util.h"
#include "test_video.h"
#include "video/mci_devices.h"
#include "video/mci_parser.h"

namespace kvr::video {
namespace {

TEST(MciParser, ReadsEveryForm) {
    {
        // The quoted device keeps its spaces and backslashes without the quotes, and the word
        // after parent is read as a number.
        MciParseResult r =
            parseMci("open \"C:\\My Clips\\a b.avi\" alias Vid style child parent 42 wait");
        ASSERT_EQ(r.error, MciError::None);
        EXPECT_EQ(r.command.verb, MciVerb::Open);
        EXPECT_EQ(r.command.device, "C:\\My Clips\\a b.avi");
        EXPECT_EQ(r.command.alias, "Vid");
        EXPECT_EQ(r.command.style, "child");
        EXPECT_EQ(r.command.parent, 42);
        EXPECT_TRUE(r.command.wait);
    }
    {
        // Leading spaces are skipped and verbs and keywords match in any letter case.
        MciParseResult r = parseMci("  PLAY vid FROM 100 to 2000 repeat notify");
        ASSERT_EQ(r.error, MciError::None);
        EXPECT_EQ(r.command.verb, MciVerb::Play);
        EXPECT_EQ(r.command.from, 100);
        EXPECT_EQ(r.command.to, 2000);
        EXPECT_TRUE(r.command.repeat);
        EXPECT_TRUE(r.command.notify);
    }
    {
        MciParseResult r = parseMci("status vid time format");
        ASSERT_EQ(r.error, MciError::None);
        // A status item may span two words, kept with a single space between them.
        EXPECT_EQ(r.command.item, "time format");
    }
    {
        // "audio all off" sets audio to false and "time format frames" sets the time format.
        MciParseResult r = parseMci("set vid time format frames audio all off");
        ASSERT_EQ(r.error, MciError::None);
        EXPECT_EQ(r.command.timeFormat, "frames");
        EXPECT_EQ(r.command.audio, false);
    }
    {
        // The four numbers after "at" are x, y, width and height, and negative values are
        // accepted.
        MciParseResult r = parseMci("put vid window at 10 -20 320 240");
        ASSERT_EQ(r.error, MciError::None);
        ASSERT_TRUE(r.command.rect);
        EXPECT_EQ(r.command.rect->top, -20);
        EXPECT_EQ(r.command.rect->height, 240);
    }
    EXPECT_TRUE(parseMci("seek vid to start").command.toStart);
    EXPECT_TRUE(parseMci("seek vid to end").command.toEnd);
    EXPECT_EQ(parseMci("seek vid to 1500").command.to, 1500);
    EXPECT_EQ(parseMci("window vid state hide").command.state, "hide");
    // "all" is kept as the device name for the device table to interpret.
    EXPECT_EQ(parseMci("close all").command.device, "all");
}

TEST(MciParser, ReportsErrors) {
    // Each case gives the error for its first offending word. The 23-digit number overflows and is
    // reported as BadNumber, not as a wrap-around.
    const std::pair<const char*, MciError> cases[] = {
        {"", MciError::Empty},
        {"   \t ", MciError::Empty},
        {"dance vid", MciError::UnknownCommand},
        {"play", MciError::MissingDevice},
        {"open a.avi alias", MciError::MissingValue},
        {"play vid from", MciError::MissingValue},
        {"play vid from ten", MciError::BadNumber},
        {"play vid from 99999999999999999999999", MciError::BadNumber},
        {"play vid backwards", MciError::UnknownParameter},
        {"seek vid", MciError::MissingValue},
        {"seek vid to", MciError::MissingValue},
        {"status vid", MciError::MissingValue},
        {"set vid audio all loud", MciError::UnknownParameter},
        {"set vid", MciError::MissingValue},
        {"put vid window at 1 2 3", MciError::MissingValue},
        {"window vid state sideways", MciError::UnknownParameter},
        {"stop vid now", MciError::UnknownParameter},
        {"open \"a.avi alias x", MciError::UnclosedQuote},
    };
    for (auto [text, error] : cases) {
        MciParseResult r = parseMci(text);
        EXPECT_EQ(r.error, error) << text;
        // Every error value, with the word that caused it, must produce some message text.
        EXPECT_FALSE(mciErrorText(r.error, r.word).empty()) << text;
    }
    EXPECT_EQ(mciErrorText(MciError::UnknownCommand, "dance"), "Unknown command \"dance\".");
}

TEST(MciDevices, PlayStatusSeekAndClose) {
    audio::test::TempDir dir;
    std::string error;
    ASSERT_TRUE(test::writeTestVideo(dir.file("clip.avi"), test::TestVideo{}, error)) << error;
    // The test controls the playback clock through now, so positions depend only on how far it is
    // advanced.
    uint64_t now = 0;
    MciHost host;
    host.playback.now = [&now] { return now; };
    MciDevices mci(host);
    EXPECT_EQ(mci.send("open " + dir.file("clip.avi") + " alias Clip").result, "1");
    // Aliases match in any letter case, so "clip" collides with the open "Clip" and later commands
    // can use lowercase.
    EXPECT_FALSE(mci.send("open " + dir.file("clip.avi") + " alias clip").ok);  // alias in use
    EXPECT_EQ(mci.send("status clip mode").result, "stopped");
    // The test video's length is expected near 2000 milliseconds, within 60.
    EXPECT_NEAR(std::stod(mci.send("status clip length").result), 2000, 60);
    EXPECT_EQ(mci.send("play clip").result, "");
    EXPECT_EQ(mci.send("status clip mode").result, "playing");
    now += 700;
    // With the default time format the position is in milliseconds. The later frames reading shows
    // that 700 ms is frame 7, so frames here are 100 ms apart.
    EXPECT_EQ(mci.send("status clip position").result, "700");
    int windows = 0;
    mci.forEachWindow([&](const MciWindow& w) {
        ++windows;
        EXPECT_EQ(w.rect.width, 64);
        // The centre pixel of the window's frame must be close to the palette colour of frame 7.
        EXPECT_TRUE(test::nearColour(w.frame->at(32, 24), test::frameColour(7)));
    });
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(mci.send("set clip time format frames").ok);
    EXPECT_EQ(mci.send("status clip position").result, "7");
    EXPECT_EQ(mci.send("status clip time format").result, "frames");
    EXPECT_TRUE(mci.send("pause clip").ok);
    EXPECT_EQ(mci.send("status clip mode").result, "paused");
    EXPECT_TRUE(mci.send("seek clip to 15").ok);
    EXPECT_EQ(mci.send("status clip position").result, "15");
    // The end of a play range stops the device; with repeat it starts again.
    EXPECT_TRUE(mci.send("play clip to 17").ok);
    now += 250;
    mci.tick();
    EXPECT_EQ(mci.send("status clip mode").result, "stopped");
    EXPECT_EQ(mci.send("status clip position").result, "17");
    EXPECT_TRUE(mci.send("window clip state hide").ok);
    windows = 0;
    // Hidden windows are left out of forEachWindow.
    mci.forEachWindow([&](const MciWindow&) { ++windows; });
    EXPECT_EQ(windows, 0);
    EXPECT_TRUE(mci.send("put clip window at 5 6 32 24").ok);
    // "where" reports the rectangle set by "put" as x y width height.
    EXPECT_EQ(mci.send("where clip window").result, "5 6 32 24");
    EXPECT_TRUE(mci.send("close clip").ok);
    EXPECT_EQ(mci.size(), 0u);
    // Errors: unknown device, unknown item, missing file, unknown command.
    EXPECT_EQ(mci.send("play clip").error, "The device \"clip\" is not open.");
    EXPECT_FALSE(mci.send("open " + dir.file("none.avi") + " alias x").ok);
    EXPECT_FALSE(mci.send("dance clip").ok);
    EXPECT_TRUE(mci.send("open " + dir.file("clip.avi") + " alias y").ok);
    // An unknown status item and the smpte time format are both refused on an open device.
    EXPECT_FALSE(mci.send("status y colour").ok);
    EXPECT_FALSE(mci.send("set y time format smpte").ok);
    EXPECT_TRUE(mci.send("close all").ok);
    EXPECT_EQ(mci.size(), 0u);
}

}  // namespace
}  // namespace kvr::video
