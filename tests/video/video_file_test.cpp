// The video decoder and the playback over it: frames by time, seeking, scaling, sizes refused
// before allocation, damaged files, and timing by the clock and by the mixer.
#include "video/video_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../audio/audio_test_util.h"
#include "audio/sound_engine.h"
#include "test_video.h"
#include "video/playback.h"

namespace kvr::video {
namespace {

using audio::test::TempDir;
using test::frameColour;
using test::nearColour;

uint32_t centre(const gfx::Surface* s) {
    return s == nullptr ? 0xDEADBEEF : s->at(s->width() / 2, s->height() / 2);
}

class VideoFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        test::TestVideo v;
        v.audioHz = 440;
        ASSERT_TRUE(test::writeTestVideo(path_, v, error)) << error;
    }
    TempDir dir_;
    std::string path_ = dir_.file("clip.avi");
};

TEST_F(VideoFileTest, ReportsWhatTheFileHolds) {
    OpenVideoResult r = VideoFile::open(path_);
    ASSERT_TRUE(r.file) << r.message;
    const VideoInfo& info = r.file->info();
    EXPECT_TRUE(info.hasVideo);
    EXPECT_TRUE(info.hasAudio);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(info.height, 48);
    EXPECT_EQ(info.frameCount, 20);
    EXPECT_NEAR(info.frameRate, 10.0, 0.01);
    EXPECT_NEAR(static_cast<double>(info.lengthMs), 2000, 60);
    EXPECT_EQ(info.codec, "mpeg4");
}

TEST_F(VideoFileTest, ShowsTheFrameOfEachMomentForwardAndBack) {
    OpenVideoResult r = VideoFile::open(path_);
    ASSERT_TRUE(r.file);
    VideoFile& f = *r.file;
    // time → frame: inside frames, on their edges, back again (a seek), past the end.
    const std::pair<int64_t, int> cases[] = {{0, 0},   {99, 0}, {100, 1},   {350, 3},    {1950, 19},
                                             {300, 3}, {0, 0},  {1450, 14}, {99999, 19}, {-5, 0}};
    for (auto [ms, frame] : cases) {
        const gfx::Surface* s = f.frameAt(ms);
        ASSERT_NE(s, nullptr) << ms;
        EXPECT_EQ(f.frameIndex(), frame) << ms;
        EXPECT_TRUE(nearColour(centre(s), frameColour(frame)))
            << ms << ": " << std::hex << centre(s) << " vs " << frameColour(frame);
        EXPECT_EQ(s->at(0, 0) >> 24, 0u);  // the canvas's top byte stays clear
    }
}

TEST_F(VideoFileTest, ScalesToTheAskedSize) {
    OpenVideoResult r = VideoFile::open(path_);
    ASSERT_TRUE(r.file);
    const gfx::Surface* s = r.file->frameAt(500, 160, 30);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width(), 160);
    EXPECT_EQ(s->height(), 30);
    EXPECT_TRUE(nearColour(centre(s), frameColour(5)));
    // A size beyond the pixel limit is refused, not allocated.
    EXPECT_EQ(r.file->frameAt(500, 30000, 30000), nullptr);
    EXPECT_NE(r.file->frameAt(500), nullptr);
}

TEST_F(VideoFileTest, ARefusedSizeStaysRefusedWhenAskedAgain) {
    OpenVideoResult r = VideoFile::open(path_);
    ASSERT_TRUE(r.file);
    ASSERT_NE(r.file->frameAt(500, 160, 30), nullptr);
    // The second ask for the same frame and size must not hand out the earlier picture.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(r.file->frameAt(500, 30000, 30000), nullptr) << i;
    const gfx::Surface* s = r.file->frameAt(500, 160, 30);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width(), 160);
}

TEST(VideoFileErrors, RefusesBadInputWithoutCrashing) {
    TempDir dir;
    std::string good = dir.file("good.avi");
    std::string error;
    ASSERT_TRUE(test::writeTestVideo(good, test::TestVideo{}, error)) << error;
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    audio::test::writeBytes(dir.file("truncated.avi"), bytes.substr(0, 400));
    std::string damaged = bytes;
    for (size_t i = 600; i < damaged.size(); i += 7)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    audio::test::writeBytes(dir.file("damaged.avi"), damaged);
    audio::test::writeBytes(dir.file("text.avi"), "this is not a video at all\n");
    audio::test::writeBytes(dir.file("empty.avi"), "");
    // A raw stream that claims 16,000 × 16,000 pixels.
    audio::test::writeBytes(
        dir.file("huge.y4m"),
        "YUV4MPEG2 W16000 H16000 F10:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(4096, '\x80'));

    EXPECT_EQ(VideoFile::open(dir.file("missing.avi")).error, VideoError::NotFound);
    EXPECT_EQ(VideoFile::open(dir.file("")).error, VideoError::NotFound);
    EXPECT_EQ(VideoFile::open(dir.file("text.avi")).error, VideoError::NotMedia);
    EXPECT_EQ(VideoFile::open(dir.file("empty.avi")).error, VideoError::NotMedia);
    OpenVideoResult huge = VideoFile::open(dir.file("huge.y4m"));
    EXPECT_EQ(huge.error, VideoError::TooLarge) << huge.message;
    // Damaged and cut files either fail to open or open and show what still decodes.
    for (const char* name : {"truncated.avi", "damaged.avi"}) {
        OpenVideoResult r = VideoFile::open(dir.file(name));
        if (!r.file) {
            EXPECT_FALSE(r.message.empty()) << name;
            continue;
        }
        for (int64_t ms : {0, 500, 1900, 100, 5000}) r.file->frameAt(ms);
    }
}

TEST(VideoFileErrors, SoundOnlyFilesHaveNoPicture) {
    TempDir dir;
    audio::test::writeSine(dir.file("tone.wav"), 440, 0.5);
    OpenVideoResult r = VideoFile::open(dir.file("tone.wav"));
    ASSERT_TRUE(r.file) << r.message;
    EXPECT_FALSE(r.file->info().hasVideo);
    EXPECT_TRUE(r.file->info().hasAudio);
    EXPECT_NEAR(static_cast<double>(r.file->info().lengthMs), 500, 5);
    EXPECT_EQ(r.file->frameAt(0), nullptr);
}

// ---- Playback ----

struct FakeClock {
    uint64_t ms = 1000;
    PlaybackServices services(audio::SoundEngine* sound = nullptr) {
        return PlaybackServices{[this] { return ms; }, sound};
    }
};

TEST_F(VideoFileTest, PlaybackFollowsTheClockAndTheRate) {
    FakeClock clock;
    Playback p(VideoFile::open(path_).file, path_, clock.services());
    EXPECT_EQ(p.position(), 0);
    clock.ms += 500;
    EXPECT_EQ(p.position(), 0);  // not running
    p.play();
    clock.ms += 350;
    EXPECT_EQ(p.position(), 350);
    EXPECT_TRUE(nearColour(centre(p.frame()), frameColour(3)));
    EXPECT_EQ(p.currentFrame(), 4);  // 350 ms is nearer frame 4's start (rounded)
    p.pause();
    clock.ms += 1000;
    EXPECT_EQ(p.position(), 350);
    ASSERT_TRUE(p.setRate(2.0));
    p.play();
    clock.ms += 200;
    EXPECT_EQ(p.position(), 750);
    EXPECT_FALSE(p.setRate(0));
    EXPECT_FALSE(p.setRate(-1));
    EXPECT_EQ(p.rate(), 2.0);
    // Seeking beyond the end stops at the end; the last frame shows.
    p.seek(999999);
    EXPECT_NEAR(static_cast<double>(p.position()), 2000, 60);
    EXPECT_TRUE(p.atEnd());
    EXPECT_TRUE(nearColour(centre(p.frame()), frameColour(19)));
    p.seek(-40);
    EXPECT_EQ(p.position(), 0);
}

TEST_F(VideoFileTest, WithSoundThePositionFollowsTheMixer) {
    audio::test::PulledDevice device;
    audio::SoundEngine engine(device);
    std::string error;
    ASSERT_TRUE(engine.start(error)) << error;
    FakeClock clock;
    Playback p(VideoFile::open(path_).file, path_, clock.services(&engine));
    p.seek(500);
    p.play();
    ASSERT_TRUE(p.soundPlaying());
    // The mixer has taken 300 ms of the sound while the clock says nothing moved.
    std::vector<int16_t> out = device.pull(300);
    EXPECT_NEAR(static_cast<double>(p.position()), 800, 25);
    EXPECT_NEAR(audio::test::measure(audio::test::slice(out, 50, 300)).hz, 440, 10);
    // Muted: the voice goes on (it keeps the time) but is silent.
    p.setMuted(true);
    out = device.pull(200);
    EXPECT_LT(audio::test::measure(audio::test::slice(out, 50, 200)).left, 0.001);
    EXPECT_NEAR(static_cast<double>(p.position()), 1000, 25);
    // A rate other than 1 leaves the sound out and runs on the clock.
    ASSERT_TRUE(p.setRate(0.5));
    EXPECT_FALSE(p.soundPlaying());
    const int64_t at = p.position();
    clock.ms += 400;
    EXPECT_EQ(p.position(), at + 200);
    p.pause();
    EXPECT_FALSE(p.soundPlaying());
}

}  // namespace
}  // namespace kvr::video
