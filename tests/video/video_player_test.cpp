// The real kvrplayer, headless: a Video object started by the page's entry script shows the frame
// of each virtual moment in its snapshots, and its sound reaches --audio-out in step.
#include <gtest/gtest.h>

#include <fstream>

#include "../audio/audio_test_util.h"
#include "document/kinds.h"
#include "document/writer/project_writer.h"
#include "image/image_io.h"
#include "platform/message_box.h"
#include "script/compiler.h"
#include "test_video.h"

namespace kvr::video {
namespace {

using audio::test::TempDir;

// Holds the samples of every channel, interleaved frame by frame, exactly as libsndfile returns
// them.
struct Wav {
    std::vector<int16_t> samples;
};

// If the file fails to open, an empty Wav comes back, so the measurements below get nothing
// instead of reading through a null handle.
Wav readWav(const std::string& path) {
    Wav w;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return w;
    w.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_short(f, w.samples.data(), info.frames);
    sf_close(f);
    return w;
}

// Reads one pixel of a packed-RGB PNG as 0x00RRGGBB. If the snapshot fails to load, it returns the
// 0xDEADBEEF marker instead.
uint32_t snapshotPixel(const std::string& path, int x, int y) {
    image::DecodeResult r = image::loadPngFile(path);
    if (!r) return 0xDEADBEEF;
    const uint8_t* p = r.picture->rgb.data() + (static_cast<size_t>(y) * r.picture->width + x) * 3;
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

TEST(VideoInThePlayer, SnapshotsShowTheFrameOfTheirMomentAndTheSoundIsMixed) {
    TempDir dir;
    std::string error;
    test::TestVideo clip;
    clip.audioHz = 440;
    ASSERT_TRUE(test::writeTestVideo(dir.file("clip.avi"), clip, error)) << error;

    document::Project p;
    p.settings.windowWidth = 80;
    p.settings.windowHeight = 60;
    document::Page page;
    page.pageName = "One";
    document::ObjectRecord v;
    v.kind = document::KIND_VIDEO;
    v.name = "vid";
    v.rect = {8, 6, 72, 54};
    v.param4 = 1;  // sound on
    page.objects.push_back(v);
    platform::RecordingMessageSink sink;
    script::compileScript("VideoLoad(\"vid\",\"" + dir.file("clip.avi") + "\")\nVideoPlay(\"vid\")",
                          page.enterScript, sink);
    p.pages.push_back(page);
    auto bytes = document::writer::writeProject(p);
    audio::test::writeBytes(dir.file("p.kvp"), std::string(bytes.begin(), bytes.end()));
    // The entry script waits for the window: the video starts at 10 ms.
    audio::test::writeBytes(dir.file("session.txt"),
                            "start p.kvp\nwait 360\nsnapshot a.png\nwait 1000\nsnapshot b.png\n"
                            "wait 1000\nsnapshot c.png\n");
    std::filesystem::create_directories(dir.file("run"));
    // The XDG base-directory rules require the runtime directory to be accessible by its owner
    // only.
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    // Both XDG variables point into the temporary directory, so the player's configuration and
    // runtime files stay inside it.
    const std::string cmd = "cd '" + dir.file("") + "' && XDG_CONFIG_HOME='" + dir.file("cfg") +
                            "' XDG_RUNTIME_DIR='" + dir.file("run") +
                            "' '" KVR_PLAYER_PATH
                            "' --headless --session session.txt --audio-out out.wav > log.jsonl";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_TRUE(test::nearColour(snapshotPixel(dir.file("a.png"), 40, 30), test::frameColour(3)));
    EXPECT_TRUE(test::nearColour(snapshotPixel(dir.file("b.png"), 40, 30), test::frameColour(13)));
    // After the end (end mode 0) the last frame stays.
    EXPECT_TRUE(test::nearColour(snapshotPixel(dir.file("c.png"), 40, 30), test::frameColour(19)));
    std::ifstream log(dir.file("log.jsonl"));
    const std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("\"event\":\"video_play\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"event\":\"video_end\""), std::string::npos) << text;

    Wav w = readWav(dir.file("out.wav"));
    // The first 9 ms come before the video starts at 10 ms, so they must be exact silence.
    EXPECT_EQ(audio::test::measure(audio::test::slice(w.samples, 0, 9)).left, 0.0);
    const audio::test::Measure during =
        audio::test::measure(audio::test::slice(w.samples, 100, 1900));
    EXPECT_NEAR(during.hz, 440, 10);
    EXPECT_GT(during.left, 0.1);
    // The window 2100–2300 ms comes after the sound ends at about 2010 ms, so it must be silent
    // again.
    EXPECT_EQ(audio::test::measure(audio::test::slice(w.samples, 2100, 2300)).left, 0.0);
}

}  // namespace
}  // namespace kvr::video
