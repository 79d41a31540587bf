// The real kvrplayer, headless, with --audio-out: page music lands in the WAV file, and the file
// follows the virtual clock sample for sample.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "audio_test_util.h"
#include "document/writer/project_writer.h"
#include "platform/headless/headless_backend.h"

namespace kvr::audio {
namespace {

// Samples are interleaved, so frame i of a stereo file sits at 2i and 2i+1.
struct Wav {
    int rate = 0, channels = 0;
    std::vector<int16_t> samples;
};

// Returns an empty Wav, with rate 0, when libsndfile cannot open the file.
Wav readWav(const std::string& path) {
    Wav w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return w;
    w.rate = info.samplerate;
    w.channels = info.channels;
    w.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

// At 44100 Hz, 250 ms is 11025 frames, written as silence before the device opens. From 250 to
// 1250 ms the callback fills 44100 frames with 1000 in at most 1024 per pull, so 44 pulls. Closing
// leaves silence up to 1500 ms, 66150 frames in all. The checks look at the frames on each side of
// 11025 and of 55125.
TEST(HeadlessAudio, FollowsTheClockAndWritesSilenceWithoutAMixer) {
    test::TempDir dir;
    platform::headless::HeadlessAudioDevice device;
    std::string error;
    ASSERT_TRUE(device.writeTo(dir.file("out.wav"), error)) << error;
    device.advanceTo(250);
    EXPECT_EQ(device.framesPulled(), 11025u);
    int pulls = 0;
    ASSERT_TRUE(device.open(
        {},
        [&](int16_t* s, int frames) {
            ++pulls;
            for (int i = 0; i < frames * 2; ++i) s[i] = 1000;
        },
        error));
    device.advanceTo(1250);
    device.close();
    device.advanceTo(1500);
    Wav w = readWav(dir.file("out.wav"));
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.channels, 2);
    ASSERT_EQ(w.samples.size(), 66150u * 2);
    EXPECT_EQ(w.samples[11025 * 2 - 1], 0);
    EXPECT_EQ(w.samples[11025 * 2], 1000);
    EXPECT_EQ(w.samples[55125 * 2 - 1], 1000);
    EXPECT_EQ(w.samples[55125 * 2], 0);
    EXPECT_EQ(pulls, 44);  // blocks of at most 1024 frames
    // A file that cannot be created is reported as a failure.
    EXPECT_FALSE(device.writeTo("/nonexistent-folder/x.wav", error));
}

// Runs kvrplayer headless in `dir` on p.kvp with session.txt; returns the log's lines.
std::vector<nlohmann::json> runPlayer(const test::TempDir& dir, const document::Project& p,
                                      const std::string& session) {
    auto bytes = document::writer::writeProject(p);
    test::writeBytes(dir.file("p.kvp"), std::string(bytes.begin(), bytes.end()));
    test::writeBytes(dir.file("session.txt"), session);
    std::filesystem::create_directories(dir.file("run"));
    // perms::owner_all replaces the mode with owner-only rwx, which is what XDG_RUNTIME_DIR
    // requires.
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    // Changing into the temporary folder lets session.txt and out.wav be given relative to it. The
    // XDG config path points inside it, so no user settings are read, and the player's stdout is
    // saved as the log.
    const std::string cmd = "cd '" + dir.file("") + "' && XDG_CONFIG_HOME='" + dir.file("cfg") +
                            "' XDG_RUNTIME_DIR='" + dir.file("run") +
                            "' '" KVR_PLAYER_PATH
                            "' --headless --session session.txt --audio-out out.wav > log.jsonl";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<nlohmann::json> events;
    std::ifstream log(dir.file("log.jsonl"));
    // The log holds one JSON object per line.
    for (std::string line; std::getline(log, line);) events.push_back(nlohmann::json::parse(line));
    return events;
}

TEST(HeadlessAudio, ClickSoundFromTheProjectPlays) {
    test::TempDir dir;
    test::writeSine(dir.file("click.wav"), 1000, 0.2);
    std::ifstream in(dir.file("click.wav"), std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), {});
    document::Project p;
    p.settings.windowWidth = 32;
    p.settings.windowHeight = 32;
    document::EmbeddedFile sound;
    sound.type = 1;
    sound.entryName = "Click";
    sound.data.assign(wav.begin(), wav.end());
    sound.size = sound.data.size();
    p.embeddedFiles.push_back(sound);
    document::Page page;
    page.pageName = "One";
    document::ObjectRecord spot;
    spot.kind = 4;  // a hot spot
    spot.name = "spot";
    spot.rect = {0, 0, 32, 32};
    spot.interactive = 1;
    spot.clickSound = "click";  // names are found without regard to case
    page.objects.push_back(spot);
    p.pages.push_back(page);
    // In virtual time the click falls at 100 ms and the session ends at 500 ms.
    auto events = runPlayer(dir, p, "start p.kvp\nwait 100\nclick 5 5\nwait 400\n");
    nlohmann::json start, stop;
    for (const auto& e : events) {
        if (e["event"] == "sound_start") start = e;
        if (e["event"] == "sound_stop") stop = e;
    }
    ASSERT_FALSE(start.is_null()) << nlohmann::json(events).dump(1);
    EXPECT_EQ(start["t"], 100);
    // A sound started by a click plays in slot 2, while page music in the next test plays in slot
    // 0.
    EXPECT_EQ(start["slot"], 2);
    EXPECT_NE(start["file"].get<std::string>().find("_mct_wav_Click.tmp"), std::string::npos);
    ASSERT_FALSE(stop.is_null());
    EXPECT_EQ(stop["reason"], "end") << nlohmann::json(events).dump(1);
    // The sine lasts 0.2 s, so it ends at 100 + 200 = 300.
    EXPECT_EQ(stop["t"], 300);  // 0.2 s later, seen by the 50 ms poll
    Wav w = readWav(dir.file("out.wav"));
    // The windows before the click, inside the sound and after its end hold silence, the 1000 Hz
    // tone, and silence again.
    EXPECT_EQ(test::measure(test::slice(w.samples, 0, 100)).left, 0.0);
    EXPECT_NEAR(test::measure(test::slice(w.samples, 110, 290)).hz, 1000, 5);
    EXPECT_EQ(test::measure(test::slice(w.samples, 310, 500)).left, 0.0);
}

TEST(HeadlessAudio, PageMusicPlaysIntoTheFile) {
    test::TempDir dir;
    test::writeSine(dir.file("music.wav"), 1000, 0.5);
    document::Project p;
    p.settings.windowWidth = 32;
    p.settings.windowHeight = 32;
    document::Page page;
    page.pageName = "One";
    page.pageMusic = dir.file("music.wav");
    page.pageMusicLoop = 1;
    p.pages.push_back(page);
    auto bytes = document::writer::writeProject(p);
    test::writeBytes(dir.file("p.kvp"), std::string(bytes.begin(), bytes.end()));
    // The session runs 1000 + 500 ms of virtual time.
    test::writeBytes(dir.file("session.txt"), "start p.kvp\nwait 1000\nwait 500\n");
    std::filesystem::create_directories(dir.file("run"));
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    const std::string cmd = "cd '" + dir.file("") + "' && XDG_CONFIG_HOME='" + dir.file("cfg") +
                            "' XDG_RUNTIME_DIR='" + dir.file("run") +
                            "' '" KVR_PLAYER_PATH
                            "' --headless --session session.txt --audio-out out.wav > log.jsonl";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    std::ifstream log(dir.file("log.jsonl"));
    nlohmann::json start, end;
    for (std::string line; std::getline(log, line);) {
        auto e = nlohmann::json::parse(line);
        if (e["event"] == "sound_start") start = e;
        if (e["event"] == "session_end") end = e;
    }
    ASSERT_FALSE(start.is_null());
    EXPECT_EQ(start["slot"], 0);
    EXPECT_EQ(start["file"], dir.file("music.wav"));
    EXPECT_EQ(start["loop"], true);

    Wav w = readWav(dir.file("out.wav"));
    const uint64_t endMs = end["t"].get<uint64_t>();
    // The file has 44.1 frames per ms of the session: 1500 ms gives 66150 frames.
    EXPECT_EQ(w.samples.size() / 2, endMs * 441 / 10);
    // Only the samples from the music's start onward are measured, so silence before it does not
    // count.
    const uint64_t startFrame = start["t"].get<uint64_t>() * 441 / 10;
    std::vector<int16_t> playing(w.samples.begin() + static_cast<long>(startFrame * 2),
                                 w.samples.end());
    test::Measure m = test::measure(playing);
    // The 0.5 s sine loops three times in 1.5 s; a gap between loops would bring the level below
    // that of the sine alone.
    EXPECT_NEAR(m.left, 0.5 / std::sqrt(2.0), 0.01);  // looping: no gap in 1.5 s
    EXPECT_NEAR(m.hz, 1000, 5);
}

}  // namespace
}  // namespace kvr::audio
