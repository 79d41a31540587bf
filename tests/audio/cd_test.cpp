// Audio CD: a folder of numbered track files standing for the disc, the CD operations heard
// through the mixer, and a system without a drive reporting "no CD".
#include <gtest/gtest.h>

#include <cstdio>

#include "audio/cd_source.h"
#include "audio/playback_service.h"
#include "audio_test_util.h"

namespace kvr::audio {
namespace {

// Each pair is a file name and the track number cdTrackNumber must give, with 0 meaning "not a
// track". Accepted: an optional "track" prefix in any case, one or two digits, then an extension.
// Rejected with 0: three digits, 00, a letter among the digits, no extension, and no digits at
// all.
TEST(CdFolder, TrackNumbersFromFileNames) {
    const std::pair<const char*, int> cases[] = {
        {"Track01.wav", 1},  {"track02.ogg", 2}, {"03.flac", 3},      {"TRACK7.MP3", 7},
        {"Track99.wav", 99}, {"Track00.wav", 0}, {"Track100.wav", 0}, {"Trackx1.wav", 0},
        {"notes.txt", 0},    {"01", 0},          {".wav", 0},         {"track.wav", 0},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(cdTrackNumber(name), number) << name;
}

// A folder that does not exist, an empty folder, and a folder whose only track-named file does not
// decode must each give no disc. dir.file("") names the temporary folder itself.
TEST(CdFolder, EmptyMissingOrUnplayableFoldersHoldNoDisc) {
    test::TempDir dir;
    EXPECT_EQ(openCdFolder(dir.file("missing"), {}), nullptr);
    EXPECT_EQ(openCdFolder(dir.file(""), {}), nullptr);
    test::writeBytes(dir.file("Track01.wav"), "not a sound at all");
    test::writeBytes(dir.file("readme.txt"), "x");
    EXPECT_EQ(openCdFolder(dir.file(""), {}), nullptr);
}

// On a machine with an audio CD the test is skipped. Otherwise the returned reason must not be
// empty, so a caller always has something to report.
TEST(CdDrive, NoDriveIsReportedCleanly) {
    std::string why;
    std::unique_ptr<CdSource> disc = openCdDrive(why);
    if (disc) GTEST_SKIP() << "this machine has an audio CD";
    EXPECT_FALSE(why.empty());
}

class CdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tracks 1 (400 Hz, 1 s), 2 (1000 Hz, 1 s) and 3 (2000 Hz, 12 s), named three ways.
        test::writeSine(dir_.file("Track01.wav"), 400, 1.0);
        test::writeSine(dir_.file("TRACK02.WAV"), 1000, 1.0);
        test::writeSine(dir_.file("03.wav"), 2000, 12.0);
        // The tracks are written before the opener is installed, so all three are in the folder
        // the opener reads.
        service_.setCdOpener(PlaybackService::cdOpenerFor(dir_.file(""), {}, &log_));
        ASSERT_EQ(service_.startEngine(1), 1);
    }
    void TearDown() override { std::fclose(logFile_); }
    // Polling after the pull lets the service act on what happened during it, such as a track
    // ending. The frequency is measured from 100 ms on, so hzOver(500) measures 400 ms.
    double hzOver(int ms) {
        std::vector<int16_t> s = device_.pull(ms);
        service_.poll();
        return test::measure(test::slice(s, 100, ms)).hz;
    }

    test::TempDir dir_;
    test::PulledDevice device_;
    // The event log writes to an unnamed temporary file, which TearDown closes.
    std::FILE* logFile_ = std::tmpfile();
    platform::EventLog log_{logFile_};
    // The service plays through device_, so sound is only produced when the test pulls it.
    PlaybackService service_{device_, PlaybackHost{nullptr, &log_, nullptr, false}, {}};
};

// Lengths are in milliseconds: a 1 s file gives 1000 and a 12 s file gives 12000. Track 4 does not
// exist and reports 0.
TEST_F(CdTest, TracksOfTheFolder) {
    EXPECT_EQ(service_.cdTrackCount(), 3);
    EXPECT_EQ(service_.cdTrackLength(1), 1000);
    EXPECT_EQ(service_.cdTrackLength(3), 12000);
    EXPECT_EQ(service_.cdTrackLength(4), 0);
    EXPECT_FALSE(service_.cdPlaying());
}

TEST_F(CdTest, PlayTrackNextPreviousAndPlayOn) {
    ASSERT_TRUE(service_.cdOperation(5, 2));  // track 2, once
    EXPECT_NEAR(hzOver(500), 1000, 30);
    EXPECT_EQ(service_.cdCurrentTrack(), 2);
    // 500 + 700 ms pulled is more than track 2's 1 s, so after this poll the track has ended.
    device_.pull(700);
    service_.poll();
    EXPECT_FALSE(service_.cdPlaying());  // played once: the disc stops after it

    // Only three tracks exist, so 40 is clamped to 3.
    ASSERT_TRUE(service_.cdOperation(5, 40));  // clamped to the last track
    EXPECT_EQ(service_.cdCurrentTrack(), 3);
    EXPECT_NEAR(hzOver(500), 2000, 40);
    ASSERT_TRUE(service_.cdOperation(4));  // previous
    EXPECT_EQ(service_.cdCurrentTrack(), 2);
    EXPECT_NEAR(hzOver(500), 1000, 30);
    ASSERT_TRUE(service_.cdOperation(3));  // next
    EXPECT_EQ(service_.cdCurrentTrack(), 3);

    ASSERT_TRUE(service_.cdOperation(5, 1));
    ASSERT_TRUE(service_.cdOperation(2));  // play the current track, going on into the next
    // Track 1 lasts 1 s. The 800 ms here and the 300 ms below pass its end, and play-on carries
    // the disc into track 2.
    EXPECT_NEAR(hzOver(800), 400, 20);
    device_.pull(300);
    service_.poll();
    EXPECT_EQ(service_.cdCurrentTrack(), 2);
    EXPECT_NEAR(hzOver(600), 1000, 30);
}

TEST_F(CdTest, PauseSkipStopAndStopAll) {
    ASSERT_TRUE(service_.cdOperation(5, 3));
    device_.pull(1000);
    // After 1000 ms of track 3, operation 8 goes 10 s forward, so the position is at least 11000
    // ms. Operation 9 then goes back, leaving less than 2000 ms.
    ASSERT_TRUE(service_.cdOperation(8));  // 10 s on
    EXPECT_GE(service_.cdPosition(), 11000);
    ASSERT_TRUE(service_.cdOperation(9));
    EXPECT_LT(service_.cdPosition(), 2000);
    ASSERT_TRUE(service_.cdOperation(6));
    EXPECT_TRUE(service_.cdPaused());
    EXPECT_LT(test::measure(test::slice(device_.pull(300), 100, 300)).left, 0.001);
    ASSERT_TRUE(service_.cdOperation(7));  // play/pause resumes
    EXPECT_FALSE(service_.cdPaused());
    EXPECT_GT(test::measure(device_.pull(300)).left, 0.1);
    // Volume 0 silences the CD output as well, so the CD goes through the service's volume.
    service_.setVolume(0);
    EXPECT_LT(test::measure(test::slice(device_.pull(300), 100, 300)).left, 0.001);
    service_.setVolume(100);
    service_.stopAll();
    EXPECT_FALSE(service_.cdPlaying());
    ASSERT_TRUE(service_.cdOperation(7));  // play/pause on a stopped disc plays it
    EXPECT_TRUE(service_.cdPlaying());
    ASSERT_TRUE(service_.cdOperation(1));
    EXPECT_FALSE(service_.cdPlaying());
}

TEST(CdService, WithoutADiscNothingHappens) {
    test::TempDir dir;
    test::PulledDevice device;
    std::FILE* logFile = std::tmpfile();
    platform::EventLog log{logFile};
    PlaybackService service{device, PlaybackHost{nullptr, &log, nullptr, false}, {}};
    // The opener points at a folder that does not exist, so there is no disc. Every operation from
    // 1 to 9 must fail, and every query must report zero or false.
    service.setCdOpener(PlaybackService::cdOpenerFor(dir.file("empty"), {}, &log));
    ASSERT_EQ(service.startEngine(1), 1);
    for (int op = 1; op <= 9; ++op) EXPECT_FALSE(service.cdOperation(op, 1)) << op;
    EXPECT_EQ(service.cdTrackCount(), 0);
    EXPECT_EQ(service.cdCurrentTrack(), 0);
    EXPECT_FALSE(service.cdPlaying());
    std::fclose(logFile);
}

}  // namespace
}  // namespace kvr::audio
