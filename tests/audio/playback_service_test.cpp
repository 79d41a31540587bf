// The six slots: which slot a file goes to, what plays alongside what, volume, seeking, the end
// of a stream and its message, the log, and the failures the player shows or keeps quiet.
#include "audio/playback_service.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "audio/engine_errors.h"
#include "audio_test_util.h"

namespace kvr::audio {
namespace {

using test::Measure;

// Records the loop's timers and posted messages (the service's only use of it).
class RecordingLoop : public platform::EventLoop {
public:
    // The clock stays at 0 and timer intervals are ignored; the tests only ask which timer ids are
    // set, through hasTimer.
    uint64_t now() const override { return 0; }
    void setTimer(int id, uint32_t) override { timers.insert(id); }
    void killTimer(int id) override { timers.erase(id); }
    bool hasTimer(int id) const override { return timers.count(id) > 0; }
    // Each posted message is kept in order, so a test can count the ends the service reported and
    // read their ids and slot numbers.
    void post(platform::PostedMessage m) override { posted.push_back(m); }
    void setHandler(platform::EventHandler*) override {}
    int run() override { return 0; }
    void pump() override {}
    void pumpFor(uint32_t) override {}
    void quit(int) override {}
    bool quitting() const override { return false; }
    // Ids of the timers now set; setting an id twice still leaves one entry, and killing an unset
    // id does nothing.
    std::set<int> timers;
    std::vector<platform::PostedMessage> posted;
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // tone.wav lasts 0.5 s and long.wav 3 s; the tests' pulls and millisecond positions are
        // chosen against these two lengths.
        test::writeSine(dir_.file("tone.wav"), 1000, 0.5);
        test::writeSine(dir_.file("long.wav"), 500, 3.0);
        // MUSIC.MP3 holds wave data: its name sends it to the stream slot 1, while its content
        // decides how it is decoded.
        std::filesystem::copy_file(dir_.file("long.wav"), dir_.file("MUSIC.MP3"));  // content wins
        test::writeBytes(dir_.file("song.mid"), test::tinyMidi());
        // Every test in the fixture needs a running engine, so a start that does not return 1
        // stops the test here.
        ASSERT_EQ(service_.startEngine(1), 1);
    }
    // A file from std::tmpfile is removed when it is closed.
    void TearDown() override { std::fclose(logFile_); }
    // The log lines written so far, without their time.
    std::vector<std::string> events() {
        // The log writes through the same FILE, so its buffer is flushed before rewinding, and
        // reading starts at the first line.
        std::fflush(logFile_);
        std::rewind(logFile_);
        std::vector<std::string> out;
        // Each log line is one JSON object and must fit in this buffer for fgets to return it
        // whole.
        char line[4096];
        while (std::fgets(line, sizeof line, logFile_)) {
            auto e = nlohmann::ordered_json::parse(line);
            // The time key is dropped so the comparisons do not depend on the clock; ordered_json
            // keeps the other keys in their written order.
            e.erase("t");
            out.push_back(e.dump());
        }
        return out;
    }
    std::string path(const std::string& name) { return dir_.file(name); }

    test::TempDir dir_;
    test::PulledDevice device_;
    RecordingLoop loop_;
    platform::RecordingMessageSink messages_;
    // Members are built in declaration order: the file opens before log_ takes it, and service_
    // comes last because it holds references to the device, sink, log and loop above it.
    std::FILE* logFile_ = std::tmpfile();
    platform::EventLog log_{logFile_};
    // The host's last field is false here, so failures are shown through messages_ rather than
    // kept quiet.
    PlaybackService service_{device_, PlaybackHost{&messages_, &log_, &loop_, false}, {}};
};

// The extension is compared in lower case; the background flag sends only .mid and .wav to slot 0,
// and a name with no extension or nothing before the dot gets -1 even as background.
TEST(PlaybackSlots, ChosenByTheLowerCasedName) {
    struct Case {
        const char* name;
        bool background;
        int slot;
    } cases[] = {
        {"a.mp3", false, 1},  {"B.MP3", false, 1}, {"c.Ogg", false, 1},  {"d.wma", false, 1},
        {"e.asf", false, 1},  {"f.wav", false, 2}, {"g.MID", false, 3},  {"h.rmi", false, 3},
        {"i.mod", false, 4},  {"j.s3m", false, 4}, {"k.xm", false, 4},   {"l.it", false, 4},
        {"m.mid", true, 0},   {"n.wav", true, 0},  {"o.txt", false, -1}, {".wav", false, -1},
        {"readme", true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaybackService::slotForName(c.name, c.background), c.slot) << c.name;
}

TEST_F(ServiceTest, SlotsPlayTogetherAndVolumeApplies) {
    int slot = -1;
    ASSERT_TRUE(service_.playFile(path("MUSIC.MP3"), false, true, false, false, &slot));
    EXPECT_EQ(slot, 1);
    ASSERT_TRUE(service_.playFile(path("tone.wav"), false, true, false, false, &slot));
    EXPECT_EQ(slot, 2);
    EXPECT_TRUE(service_.playing(1));  // a wave does not stop the stream
    // The measure runs from 50 ms to 200 ms of the pull, after the start of both sounds.
    Measure both = test::measure(test::slice(device_.pull(200), 50, 200));
    EXPECT_GT(both.left, 0.45);
    // setVolume clamps to 0..100 and returns the value it kept.
    EXPECT_EQ(service_.setVolume(120), 100);
    EXPECT_EQ(service_.setVolume(-5), 0);
    // At volume 0 the output is exact silence, not just quiet.
    EXPECT_EQ(test::measure(test::slice(device_.pull(100), 30, 100)).left, 0.0);
    service_.setVolume(50);
    Measure half = test::measure(test::slice(device_.pull(100), 30, 100));
    // Volume 50 scales the level by 128/255: if both.left were 0.5, half.left would be near 0.251.
    EXPECT_NEAR(half.left, both.left * 128 / 255, 0.02);
}

// The same song plays twice at once: once in the MIDI slot 3 and once, as background, in slot 0.
TEST_F(ServiceTest, BackgroundMidiLeavesTheMidiSlotAlone) {
    if (!std::filesystem::exists(kDefaultSoundfont)) GTEST_SKIP() << "no General MIDI soundfont";
    ASSERT_TRUE(service_.playFile(path("song.mid"), false, true, false, false));
    ASSERT_TRUE(service_.playFile(path("song.mid"), false, true, true, false));
    EXPECT_TRUE(service_.playing(3));
    EXPECT_TRUE(service_.playing(0));
}

TEST_F(ServiceTest, EndOfStreamIsPostedOnlyFromSlotsZeroAndOne) {
    // With the background flag the wave goes to slot 0; without it, the same file goes to slot 2.
    ASSERT_TRUE(service_.playFile(path("tone.wav"), false, true, true, false));   // slot 0
    ASSERT_TRUE(service_.playFile(path("tone.wav"), false, true, false, false));  // slot 2
    // The poll timer is set while any slot plays.
    EXPECT_TRUE(loop_.hasTimer(PlaybackService::kPollTimer));
    // 600 ms is past the end of the 0.5 s tone in both slots, yet only slot 0's end is posted,
    // with its slot number in first.
    device_.pull(600);
    service_.poll();
    ASSERT_EQ(loop_.posted.size(), 1u);
    EXPECT_EQ(loop_.posted[0].id, PlaybackService::kStreamEndMessage);
    EXPECT_EQ(loop_.posted[0].first, 0);
    EXPECT_FALSE(service_.playing(0));
    EXPECT_FALSE(service_.playing(2));
    // Once poll finds every slot ended, the poll timer is killed.
    EXPECT_FALSE(loop_.hasTimer(PlaybackService::kPollTimer));  // nothing plays any more
    // Played again, an ended sound starts from its beginning.
    EXPECT_TRUE(service_.play(2));
    EXPECT_GT(test::measure(device_.pull(100)).left, 0.3);
}

TEST_F(ServiceTest, LoopingSoundKeepsPlaying) {
    ASSERT_TRUE(service_.playFile(path("tone.wav"), true, true, false, false));
    device_.pull(1700);
    service_.poll();
    EXPECT_TRUE(service_.playing(2));
    // 1700 ms into a 500 ms loop: 1700 mod 500 = 200 ms.
    EXPECT_NEAR(service_.position(2), 200, 1);  // 1.7 s into a 0.5 s loop
    EXPECT_GT(test::measure(device_.pull(100)).left, 0.3);
}

TEST_F(ServiceTest, SeekStopPauseAndPosition) {
    ASSERT_TRUE(service_.playFile(path("MUSIC.MP3"), false, true, false, false));
    EXPECT_EQ(service_.length(1), 3000);
    // An absolute seek to 1000 ms, then 500 ms of output puts the position at 1500 ms.
    service_.seek(1, 1000, false);
    device_.pull(500);
    EXPECT_EQ(service_.position(1), 1500);
    // A second argument of false pauses the slot and true resumes it; the 300 ms pulled while
    // paused do not move the position.
    service_.pause(1, false);
    EXPECT_TRUE(service_.paused(1));
    device_.pull(300);
    EXPECT_EQ(service_.position(1), 1500);
    service_.pause(1, true);
    EXPECT_FALSE(service_.paused(1));
    // 10 s forward from 1.5 s before the end lands on the end.
    service_.seek(1, 10000, true);
    EXPECT_EQ(service_.position(1), 3000);
    // The end is only noticed by poll, after the device has pulled again.
    device_.pull(50);
    service_.poll();
    EXPECT_FALSE(service_.playing(1));
    // Stopping rewinds the slot to 0, so play starts it again from the beginning.
    service_.stop(1);
    EXPECT_EQ(service_.position(1), 0);
    EXPECT_TRUE(service_.play(1));  // stopped, it plays again from the start
    EXPECT_TRUE(service_.playing(1));
}

TEST_F(ServiceTest, StartsAndStopsAreLogged) {
    const std::string tone = path("tone.wav"), music = path("MUSIC.MP3");
    service_.playFile(tone, true, true, false, false);
    // Playing into a busy slot logs the old sound's stop with reason "replaced" before the new
    // start.
    service_.playFile(tone, false, true, false, false);  // replaces the looping one
    service_.playFile(music, false, true, true, false);
    // 3100 ms passes the end of both the 0.5 s tone and the 3 s music, so this single poll logs
    // both ends.
    device_.pull(3100);
    service_.poll();
    service_.playFile(music, false, true, false, false);
    service_.stop(1);
    // Builds one expected log line with keys in the log's order; ordered_json keeps insertion
    // order, so the dumped strings compare equal.
    auto line = [](const char* event, int slot, const std::string& file, const char* key,
                   nlohmann::ordered_json value) {
        return nlohmann::ordered_json{
            {"event", event}, {"slot", slot}, {"file", file}, {key, value}}
            .dump();
    };
    EXPECT_EQ(events(), (std::vector<std::string>{
                            line("sound_start", 2, tone, "loop", true),
                            line("sound_stop", 2, tone, "reason", "replaced"),
                            line("sound_start", 2, tone, "loop", false),
                            line("sound_start", 0, music, "loop", false),
                            line("sound_stop", 2, tone, "reason", "end"),
                            line("sound_stop", 0, music, "reason", "end"),
                            line("sound_start", 1, music, "loop", false),
                            line("sound_stop", 1, music, "reason", "stopped"),
                        }));
}

TEST_F(ServiceTest, StopAllSilencesEverySlot) {
    service_.playFile(path("MUSIC.MP3"), false, true, false, false);
    service_.playFile(path("tone.wav"), true, true, true, false);
    service_.stopAll();
    for (int i = 0; i < PlaybackService::kSlots; ++i) EXPECT_FALSE(service_.playing(i)) << i;
    EXPECT_EQ(test::measure(device_.pull(100)).left, 0.0);
    // Stop-all of playFile stops the other slots before it plays.
    service_.playFile(path("MUSIC.MP3"), false, true, false, false);
    // A true fifth argument stops every other slot before this file plays.
    service_.playFile(path("tone.wav"), false, true, false, true);
    EXPECT_FALSE(service_.playing(1));
    EXPECT_TRUE(service_.playing(2));
}

TEST_F(ServiceTest, OpenFailuresShowTheEngineErrorExceptForTheProbe) {
    const std::string missing = path("gone.wav");
    // setFile only names the file; the failure shows when open tries to load it.
    service_.setFile(2, missing);
    EXPECT_FALSE(service_.open(2, false));
    ASSERT_EQ(messages_.entries().size(), 1u);
    EXPECT_EQ(messages_.entries()[0].request.caption, "FMOD Error");
    EXPECT_EQ(messages_.entries()[0].request.text, "File not found : " + missing);
    // A RIFF/WAVE start followed by junk fails as a bad file, not as a missing one.
    test::writeBytes(path("junk.wav"), "RIFF....WAVEjunkjunk");
    service_.setFile(2, path("junk.wav"));
    EXPECT_FALSE(service_.open(2, false));
    EXPECT_EQ(messages_.entries().back().request.text, errorName(kErrFileBad));
    // A failure in slot 5 shows no message: the count stays at 2.
    service_.setFile(5, missing);
    EXPECT_FALSE(service_.open(5, false));
    EXPECT_EQ(messages_.entries().size(), 2u);
    // After a failed open the slot stays empty, so play has nothing to start.
    EXPECT_FALSE(service_.play(2));  // the slot stays empty
    // A missing file is not played through playFile, and shows nothing.
    EXPECT_FALSE(service_.playFile(missing, false, true, false, false));
    EXPECT_EQ(messages_.entries().size(), 2u);
}

TEST(PlaybackEngine, NoOutputAndNoDeviceMeanSilentNoOps) {
    test::PulledDevice device;
    platform::RecordingMessageSink messages;
    test::TempDir dir;
    test::writeSine(dir.file("t.wav"), 1000, 0.2);
    {
        PlaybackService service(device, PlaybackHost{&messages, nullptr, nullptr, false}, {});
        // Output 0 means running without sound: status 0, playFile fails, and nothing is shown.
        EXPECT_EQ(service.startEngine(0), 0);
        EXPECT_EQ(service.status(), 0);
        EXPECT_FALSE(service.playFile(dir.file("t.wav"), false, true, false, false));
        EXPECT_TRUE(messages.entries().empty());
    }
    // A failing device: startEngine returns 0 and status holds the negated init error, with a
    // warning shown unless the host is quiet.
    device.fail = true;
    for (bool quiet : {false, true}) {
        messages.clear();
        PlaybackService service(device, PlaybackHost{&messages, nullptr, nullptr, quiet}, {});
        EXPECT_EQ(service.startEngine(2), 0);
        EXPECT_EQ(service.status(), -kErrInit);
        EXPECT_FALSE(service.playFile(dir.file("t.wav"), false, true, false, false));
        // Queries on a service without sound still answer, with 0.
        EXPECT_EQ(service.position(1), 0);
        if (quiet) {
            EXPECT_TRUE(messages.entries().empty());
        } else {
            ASSERT_EQ(messages.entries().size(), 1u);
            EXPECT_EQ(messages.entries()[0].request.caption, "FMOD Warning");
            EXPECT_EQ(messages.entries()[0].request.text,
                      "FMOD couldn't initialize Windows Multimedia sound\ndevice. Korvander will "
                      "run without sound support.\n\nError initializing output device.");
        }
    }
}

// Codes up to 18 have names; 19 and negative codes read as "Unknown error".
TEST(EngineErrors, Names) {
    EXPECT_STREQ(errorName(0), "No errors");
    EXPECT_STREQ(errorName(18), "Required Mediaplayer codec is not installed");
    EXPECT_STREQ(errorName(19), "Unknown error");
    EXPECT_STREQ(errorName(-1), "Unknown error");
}

}  // namespace
}  // namespace kvr::audio
