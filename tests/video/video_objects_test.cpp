// Video objects in the page: the commands, the poster, frames by virtual time in drawing order,
// the end modes, full screen, the video variables, failures in "CBK_Error", the click actions
// and the MCI commands.
#include "presentation/video_objects.h"

#include <gtest/gtest.h>

#include "../audio/audio_test_util.h"
#include "../presentation/harness.h"
#include "presentation/commands/video_rules.h"
#include "presentation/environment.h"
#include "test_video.h"

namespace kvr::presentation {
namespace {

using testing::Harness;
using video::test::frameColour;
using video::test::nearColour;

// Before each test, SetUp writes the default TestVideo as clip_: 64 × 48, 10 fps, 20 frames,
// mpeg4, no sound. At 10 fps each frame covers 100 ms, so frame n spans n*100 to n*100+99 ms and
// the clip lasts 2000 ms.
class VideoObjectTest : public ::testing::Test {
protected:
    // ASSERT_TRUE inside SetUp stops the test before its body runs when the encoder cannot write
    // the clip, so no test runs against a missing file.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(video::test::writeTestVideo(clip_, video::test::TestVideo{}, error)) << error;
    }
    // One page with a Video object at (10, 10), 64 × 48, and a rectangle drawn after it.
    document::ObjectRecord& build(int endMode = 0) {
        // The video's rect {10, 10, 74, 58} is exactly 64 × 48, so the clip is drawn unscaled.
        // Window point (x, y) shows clip pixel (x-10, y-10); for example, (40, 30) shows clip
        // pixel (30, 20).
        document::Page& one = h.addPage("One");
        document::ObjectRecord& v = Harness::add(one, KIND_VIDEO, "vid", {10, 10, 74, 58});
        v.param3 = endMode;
        v.param4 = 1;
        document::ObjectRecord& r = Harness::add(one, KIND_RECTANGLE, "box", {60, 40, 90, 70});
        // The expected pixel 0x0000FF shows that the record stores this colour in the reverse byte
        // order of the rendered 0x00RRGGBB canvas.
        r.colour1 = 0xFF0000;  // blue
        r.styleA = 9;
        // Page "Two" is the target when the video leaves its page, as in the NextPage test.
        h.addPage("Two");
        h.make({120, 80});
        h.presenter->start();
        // The return value is the record held in h.project, which is the same record that state()
        // and the presenter's queries look up.
        return h.project.pages[0].objects[0];
    }
    uint32_t pixel(int x, int y) { return h.render().at(x, y); }
    // Gives -1 while the object has no player, for example before any VideoLoad or after
    // VideoClose.
    int state() { return h.presenter->videos().state(h.project.pages[0].objects[0]); }

    audio::test::TempDir dir_;
    std::string clip_ = dir_.file("clip.avi");
    Harness h;
};

TEST_F(VideoObjectTest, LoadTakesThePosterAndPlayingShowsTheFrameOfTheMoment) {
    document::ObjectRecord& v = build();
    // Without a player, play does nothing.
    h.run("VideoPlay(\"vid\")");
    // -1: VideoPlay made no player, because none is loaded yet.
    EXPECT_EQ(state(), -1);
    h.run("VideoLoad(\"vid\",\"" + clip_ + "\")");
    EXPECT_EQ(state(), static_cast<int>(VideoState::Loaded));
    ASSERT_FALSE(v.picture(1).empty());
    EXPECT_EQ(v.picture(1).width, 64);
    EXPECT_EQ(v.picture(1).height, 48);
    // The poster holds packed RGB, 3 bytes per pixel. (24 * 64 + 32) * 3 is the first byte of
    // pixel (32, 24), the poster's centre.
    const uint8_t* mid = v.picture(1).rgb.data() + (24 * 64 + 32) * 3;
    EXPECT_TRUE(nearColour((mid[0] << 16) | (mid[1] << 8) | mid[2], frameColour(0)));
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(0)));
    h.run("VideoPlay(\"vid\")");
    EXPECT_EQ(state(), static_cast<int>(VideoState::Playing));
    // 350 ms of play lands in frame 3, which spans 300–399 ms.
    h.loop.advance(350);
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(3)));
    // Drawing order: the rectangle drawn after the video covers it.
    EXPECT_EQ(pixel(65, 45), 0x0000FFu);
    // The clock is now at 350 + 1000 = 1350 ms, which is frame 13. CBK_VTime shows whole seconds,
    // so it reads 00:01.
    h.loop.advance(1000);
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(13)));
    EXPECT_EQ(h.text("CBK_VTime"), "00:01");
    EXPECT_EQ(h.number("CBK_VTotalFrames"), 20);
    EXPECT_EQ(h.text("CBK_VName"), clip_);
    // Pause holds the frame, pause again runs on.
    h.run("VideoPause(\"vid\")");
    h.loop.advance(500);
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(13)));
    h.run("VideoPause(\"vid\")");
    h.loop.advance(200);
    // The 500 ms spent paused does not count, so 1350 + 200 = 1550 ms, which is frame 15.
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(15)));
    // Stop returns to the first frame.
    h.run("VideoStop(\"vid\")");
    EXPECT_EQ(state(), static_cast<int>(VideoState::Stopped));
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(0)));
}

TEST(VideoMask, RedAbove127IsInsideAndNothingPastTheMask) {
    // Red bytes, rows top to bottom: 200 127 128 / 0 255 90.
    document::Picture mask = document::Picture::create(3, 2);
    // Only a red byte above 127 lets the video through. With these values, 200, 128 and 255 are
    // inside; 127, 0 and 90 are outside.
    const uint8_t reds[] = {200, 127, 128, 0, 255, 90};
    for (int i = 0; i < 6; ++i) {
        mask.rgb[i * 3] = reds[i];
        mask.rgb[i * 3 + 1] = 255 - reds[i];  // green and blue do not count
        mask.rgb[i * 3 + 2] = 255 - reds[i];
    }
    const gfx::Region shape = videoMaskRegion(mask);
    const bool expected[2][4] = {{true, false, true, false}, {false, true, false, false}};
    // The loops run one column and one row past the 3 × 2 mask, and those cells must be outside
    // the region.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(shape.contains(x, y), y < 2 && expected[y][x]) << x << "," << y;
    // A picture with no pixels gives an empty region.
    EXPECT_TRUE(videoMaskRegion(document::Picture{}).empty());
}

TEST_F(VideoObjectTest, TheMaskShapesThePictureAndThePosterShowsAround) {
    document::ObjectRecord& v = build();
    h.run("VideoLoad(\"vid\",\"" + clip_ + "\")");
    // The mask lets the video through in its left 32 columns and its top 40 rows only: it is
    // smaller than the object, so the bottom rows stay outside too.
    document::Picture mask = document::Picture::create(64, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 32; ++x) mask.rgb[(static_cast<size_t>(y) * 64 + x) * 3] = 255;
    v.picture(3) = std::move(mask);
    h.run("VideoPlay(\"vid\")");
    h.loop.advance(350);
    // Window (20, 30) is clip pixel (10, 20). Column 10 is below 32 and row 20 is below 40, so the
    // video shows through.
    EXPECT_TRUE(nearColour(pixel(20, 30), frameColour(3)));  // inside the shape
    // Window (55, 30) is clip column 45, which is past the 32 masked columns, so the poster shows
    // there.
    EXPECT_TRUE(nearColour(pixel(55, 30), frameColour(0)));  // the poster: the first frame
    // Window (20, 53) is clip row 43, which is past the mask's 40 rows.
    EXPECT_TRUE(nearColour(pixel(20, 53), frameColour(0)));  // below the mask
    // The rectangle drawn after the video still covers it.
    EXPECT_EQ(pixel(65, 45), 0x0000FFu);
    // Without its mask the whole picture shows again.
    v.picture(3) = {};
    // With no clock advance since the last check, the frame is still frame 3.
    EXPECT_TRUE(nearColour(pixel(55, 30), frameColour(3)));
}

TEST_F(VideoObjectTest, RewindSpeedScaleAndParameters) {
    document::ObjectRecord& v = build();
    h.run("VideoLoad(\"vid\",\"" + clip_ + "\")");
    // Rewind values are in milliseconds by default: 800 ms is frame 8.
    h.run("VideoRewind(\"vid\",\"800\")");
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(8)));
    // The RELATIVE suffix adds to the current position: 800 + 300 = 1100 ms, which is frame 11.
    h.run("VideoRewind(\"vid\",\"300,RELATIVE\")");
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(11)));
    // After VideoParam "frame", rewind values count frames, so "4" means frame 4.
    h.run("VideoParam(\"vid\",\"frame\")\nVideoRewind(\"vid\",\"4\")");
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(4)));
    h.run("VideoRewind(\"vid\",\"-50\")");  // below 0 becomes 0
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(0)));
    // Speed values are thousandths of the normal rate: 500 gives 0.5, and "100,RELATIVE" adds 0.1
    // to give 0.6.
    h.run("VideoSpeed(\"vid\",\"500\")");
    EXPECT_DOUBLE_EQ(h.presenter->videos().rate(v), 0.5);
    h.run("VideoSpeed(\"vid\",\"100,RELATIVE\")");
    EXPECT_DOUBLE_EQ(h.presenter->videos().rate(v), 0.6);
    // At rate 2.0, 300 ms of clock covers 600 ms of video from position 0, which is frame 6.
    h.run("VideoSpeed(\"vid\",\"2000\")\nVideoPlay(\"vid\")");
    h.loop.advance(300);
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(6)));
    // A refused rate is reported and leaves the rate as it was.
    h.run("VideoSpeed(\"vid\",\"-1000\")");
    EXPECT_DOUBLE_EQ(h.presenter->videos().rate(v), 2.0);
    EXPECT_EQ(h.number("CBK_Error"), kVideoErrorInvalidArg);
    // The height argument is an expression (2*12 = 24). The rect keeps its left and top at 10, so
    // right = 10 + 32 = 42 and bottom = 10 + 24 = 34.
    h.run("VideoScale(\"vid\",\"32,2*12\")");
    EXPECT_EQ(v.rect.right, 42);
    EXPECT_EQ(v.rect.bottom, 34);
    h.run("VideoScale(\"vid\",\"0,10\")");  // both must be at least 1
    EXPECT_EQ(v.rect.right, 42);
    // Leading spaces and letter case in the setting are ignored, as the " MUTE " query below also
    // shows.
    h.run("VideoParam(\"vid\",\"  MUTE=on\")\nVideoParam(\"vid\",\"loop=on\")");
    // getvideoparam is answered through the host set on the evaluator, so an EnvironmentHost is
    // attached before the query runs.
    EnvironmentHost environment(*h.presenter, nullptr, nullptr);
    h.evaluator.setHost(&environment);
    h.run(
        "m = getvideoparam(vid,' MUTE ')\nl = getvideoparam(vid,'loop')\n"
        "f = getvideoparam(vid,'frame')\nx = getvideoparam(vid,'volume')");
    EXPECT_EQ(h.number("m"), 1);
    EXPECT_EQ(h.number("l"), 1);
    EXPECT_EQ(h.number("f"), 1);  // positions are in frames since VideoParam "frame"
    // 'volume' is not a known setting, so the query returns 0.
    EXPECT_EQ(h.number("x"), 0);
    EXPECT_EQ(h.presenter->videos().fullScreen(v), false);
    h.run("VideoParam(\"vid\",\"fullscreen\")");
    EXPECT_TRUE(h.presenter->videos().fullScreen(v));
    // Window (110, 75) lies outside the object's rect, so the frame shows there only because the
    // video covers the whole 120 × 80 window.
    EXPECT_TRUE(nearColour(pixel(110, 75), frameColour(6)));
    h.run("VideoParam(\"vid\",\"fullscreen=on\")");
    EXPECT_TRUE(h.presenter->videos().fullScreen(v));
    // A bare "fullscreen" toggles the state, while "fullscreen=on" only sets it.
    h.run("VideoParam(\"vid\",\"fullscreen\")");
    EXPECT_FALSE(h.presenter->videos().fullScreen(v));
    // leaveFullScreen reports whether anything was in full screen. It returns false here, and true
    // below, where it also ends full screen.
    EXPECT_FALSE(h.presenter->videos().leaveFullScreen());
    h.run("VideoParam(\"vid\",\"fullscreen=on\")");
    EXPECT_TRUE(h.presenter->videos().leaveFullScreen());  // a click on the covering video
    EXPECT_FALSE(h.presenter->videos().fullScreen(v));
    h.run("VideoClose(\"vid\")");
    EXPECT_EQ(state(), -1);
    // Closing hides the object and clears CBK_VName as well as the player.
    EXPECT_EQ(v.hidden, 1);
    EXPECT_EQ(h.text("CBK_VName"), "");
}

TEST_F(VideoObjectTest, EndModes) {
    struct Case {
        int endMode;
        bool loop;
        int state;  // after the end
        int frame;  // shown after the end; -1: the poster
        const char* page;
    };
    // The clip lasts 2000 ms and each case plays for 2500 ms. End mode 0 holds the last frame
    // (19), end mode 1 returns to frame 0, end mode 2 shows the poster, and end mode 3 moves on to
    // page "Two". With loop on, play wraps to 500 ms, which is frame 5.
    const Case cases[] = {
        {0, false, 3, 19, "One"},  {1, false, 0, 0, "One"}, {2, false, 3, -1, "One"},
        {3, false, -1, -1, "Two"}, {0, true, 2, 5, "One"},
    };
    for (const Case& c : cases) {
        // Each case gets its own Harness, so no player, page or clock state carries over from the
        // previous case.
        Harness local;
        document::Page& one = local.addPage("One");
        document::ObjectRecord& v = Harness::add(one, KIND_VIDEO, "vid", {0, 0, 64, 48});
        v.param3 = c.endMode;
        v.param5 = c.loop ? 1 : 0;
        local.addPage("Two");
        local.make({64, 48});
        local.presenter->start();
        local.run("VideoLoad(\"vid\",\"" + clip_ + "\")");
        // A recognisable poster, to tell it from the video's frames.
        v.picture(1) = document::Picture::create(64, 48);
        local.run("VideoPlay(\"vid\")");
        local.loop.advance(2500);
        SCOPED_TRACE(c.endMode);
        EXPECT_EQ(local.currentPageName(), c.page);
        // Once the presenter is on page "Two", there is no state or picture on page "One" left to
        // check.
        if (std::string(c.page) != "One") continue;
        EXPECT_EQ(local.presenter->videos().state(v), c.state);
        const uint32_t shown = local.render().at(32, 24);
        if (c.frame < 0)
            EXPECT_EQ(shown, 0u);
        else
            EXPECT_TRUE(nearColour(shown, frameColour(c.frame))) << std::hex << shown;
        if (c.endMode == 1) {
            // It can be played again at once.
            local.run("VideoPlay(\"vid\")");
            local.loop.advance(300);
            // A fresh play from frame 0 reaches frame 3 after 300 ms.
            EXPECT_TRUE(nearColour(local.render().at(32, 24), frameColour(3)));
        }
    }
}

// In end mode 4, the object's scripts run on events: scriptA on load, script on start, scriptE at
// the end, and scriptD on stop.
TEST_F(VideoObjectTest, EndModeFourRunsTheEventScripts) {
    document::ObjectRecord& v = build(4);
    v.scriptA = h.compile("loaded = loaded + 1");
    v.script = h.compile("started = started + 1");
    v.scriptD = h.compile("stopped = stopped + 1");
    v.scriptE = h.compile("ended = ended + 1");
    h.run("VideoLoad(\"vid\",\"" + clip_ + "\")\nVideoPlay(\"vid\")");
    // 2200 ms runs past the clip's 2000 ms length, so the end event fires once.
    h.loop.advance(2200);
    EXPECT_EQ(h.number("loaded"), 1);
    EXPECT_EQ(h.number("started"), 1);
    EXPECT_EQ(h.number("ended"), 1);
    h.run("VideoStop(\"vid\")\nVideoStop(\"vid\")");
    EXPECT_EQ(h.number("stopped"), 1);  // not again when already stopped
}

TEST_F(VideoObjectTest, FailuresAreReportedAndNothingCrashes) {
    document::ObjectRecord& v = build();
    const std::string text = dir_.file("text.avi");
    audio::test::writeBytes(text, "not a video");
    const std::string huge = dir_.file("huge.y4m");
    audio::test::writeBytes(huge, "YUV4MPEG2 W16000 H16000 F10:1 Ip A1:1 C420jpeg\nFRAME\n" +
                                      std::string(1000, '\x10'));
    // A missing file leaves everything as it was (no player is made).
    h.run("VideoLoad(\"vid\",\"" + dir_.file("missing.avi") + "\")");
    EXPECT_EQ(state(), static_cast<int>(VideoState::Closed));
    EXPECT_EQ(h.number("CBK_Error"), -12345);
    h.run("VideoLoad(\"vid\",\"" + text + "\")");
    EXPECT_EQ(h.number("CBK_Error"), kVideoErrorCannotRender);
    // The y4m header claims 16,000 × 16,000 pixels. The load is refused with the out-of-memory
    // code, before any frame is decoded.
    h.run("VideoLoad(\"vid\",\"" + huge + "\")");
    EXPECT_EQ(h.number("CBK_Error"), kVideoErrorOutOfMemory);
    // These commands follow a failed load and only have to leave the presenter working; render()
    // then draws with no frame available.
    h.run("VideoPlay(\"vid\")\nVideoRewind(\"vid\",\"5\")\nVideoPause(\"vid\")");
    h.loop.advance(100);
    h.render();
    // A sound-only file plays without a picture: the poster stays.
    audio::test::writeSine(dir_.file("tone.wav"), 440, 0.3);
    v.picture(1) = document::Picture::create(64, 48);
    h.run("VideoLoad(\"vid\",\"" + dir_.file("tone.wav") + "\")\nVideoPlay(\"vid\")");
    EXPECT_EQ(state(), static_cast<int>(VideoState::Playing));
    h.loop.advance(100);
    // The 0.3 s tone has no picture, so the blank poster set above stays on screen.
    EXPECT_EQ(pixel(40, 30), 0u);
    h.loop.advance(400);
    // The tone is 300 ms long, and 100 + 400 ms is past its end.
    EXPECT_EQ(state(), static_cast<int>(VideoState::Ended));
    // Commands on other kinds and missing objects do nothing.
    h.run("VideoPlay(\"box\")\nVideoLoad(\"nobody\",\"" + clip_ + "\")");
}

TEST_F(VideoObjectTest, PageLeaveClosesTheVideo) {
    document::ObjectRecord& v = build();
    h.run("VideoLoad(\"vid\",\"" + clip_ + "\")\nVideoPlay(\"vid\")");
    h.loop.advance(200);
    h.run("NextPage()");
    EXPECT_EQ(h.currentPageName(), "Two");
    EXPECT_FALSE(h.presenter->videos().hasPlayer(v));
    h.loop.advance(3000);  // no timer of the closed player fires into it
}

TEST_F(VideoObjectTest, ClickActionsDriveThePlayer) {
    document::ObjectRecord& v = build();
    VideoObjects& videos = h.presenter->videos();
    h.run("VideoLoad(\"vid\",\"" + clip_ + "\")");
    // Action 1 plays, 3 pauses and 2 stops. Action 6 takes the rate from 1.0 to 2.0, and two
    // presses of 7 then bring it to 0.5.
    performVideoClick(videos, v, 1);
    EXPECT_EQ(state(), static_cast<int>(VideoState::Playing));
    performVideoClick(videos, v, 6);
    EXPECT_DOUBLE_EQ(videos.rate(v), 2.0);
    performVideoClick(videos, v, 7);
    performVideoClick(videos, v, 7);
    EXPECT_DOUBLE_EQ(videos.rate(v), 0.5);
    performVideoClick(videos, v, 3);
    EXPECT_EQ(state(), static_cast<int>(VideoState::Paused));
    performVideoClick(videos, v, 2);
    EXPECT_EQ(state(), static_cast<int>(VideoState::Stopped));
    performVideoClick(videos, v, 4);
    // Starting from the stop at frame 0, two presses of action 4 step to frame 2, and action 5
    // steps back to frame 1.
    performVideoClick(videos, v, 4);
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(2)));
    performVideoClick(videos, v, 5);
    EXPECT_TRUE(nearColour(pixel(40, 30), frameColour(1)));
}

TEST_F(VideoObjectTest, MciCommandSetsTheResult) {
    build();
    h.run("MCICommand(\"open " + clip_ + " alias clip\")");
    // A successful open gives 1. A status of "playing" reads as -2 and "stopped" as -1, the same
    // values mciResultValue maps those words to.
    EXPECT_EQ(h.number("MCIResult"), 1);
    h.run("MCICommand(\"play clip\")\nMCICommand(\"status clip mode\")");
    EXPECT_EQ(h.number("MCIResult"), -2);
    h.loop.advance(400);
    h.run("MCICommand(\"status clip position\")");
    EXPECT_EQ(h.number("MCIResult"), 400);
    // The window rectangle covers the whole 120 × 80 window, so (5, 5) shows the frame at 400 ms,
    // which is frame 4.
    h.run("MCICommand(\"put clip window at 0 0 120 80\")");
    EXPECT_TRUE(nearColour(pixel(5, 5), frameColour(4)));
    h.run("MCICommand(\"stop clip\")\nMCICommand(\"status clip mode\")");
    EXPECT_EQ(h.number("MCIResult"), -1);
    // An unknown command word gives 0.
    h.run("MCICommand(\"frobnicate clip\")");
    EXPECT_EQ(h.number("MCIResult"), 0);
    h.run("MCICommand(\"close clip\")");
}

TEST_F(VideoObjectTest, MciObjectOpensAndPlaysItsFile) {
    document::Page& one = h.addPage("One");
    document::ObjectRecord& m = Harness::add(one, KIND_MCI, "clipdev", {0, 0, 60, 40});
    // The MCI object's text is the file it opens, and the object's name serves as its alias in
    // MCICommand.
    m.text = clip_;
    m.styleA = 1;  // not played on entry
    h.make({120, 80});
    h.presenter->start();
    h.run("MCIObject(\"clipdev\",\"play\")");
    h.run("MCICommand(\"status clipdev mode\")");
    EXPECT_EQ(h.number("MCIResult"), -2);
    h.loop.advance(300);
    EXPECT_TRUE(nearColour(pixel(30, 20), frameColour(3)));
    h.run("MCIObject(\"clipdev\",\"close\")\nMCICommand(\"status clipdev mode\")");
    EXPECT_EQ(h.number("MCIResult"), 0);
}

TEST(VideoRules, SettingsSuffixesAndResults) {
    using commands::parseVideoSetting;
    struct S {
        const char* text;
        int op;
        bool flag, toggle;
    };
    // Every setting word maps to an operation number, and anything unknown or empty gives -1. Only
    // a bare "fullscreen" sets toggle; "frames" and "time" share one operation and differ only in
    // flag.
    const S settings[] = {
        {"fullscreen", 12, false, true},
        {"FullScreen=ON", 12, true, false},
        {"fullscreen=off", 12, false, false},
        {"  loop=on", 13, true, false},
        {"loop=off", 13, false, false},
        {"mute=on", 14, true, false},
        {"mute=off", 14, false, false},
        {"time", 15, false, false},
        {"frames", 15, true, false},
        {"volume=3", -1, false, false},
        {"", -1, false, false},
    };
    for (const S& s : settings) {
        const commands::VideoSetting v = parseVideoSetting(s.text);
        EXPECT_EQ(v.operation, s.op) << s.text;
        EXPECT_EQ(v.flag, s.flag) << s.text;
        EXPECT_EQ(v.toggle, s.toggle) << s.text;
    }
    // The suffix is matched in capitals only and must follow a comma, so "100,relative" and a lone
    // "RELATIVE" are not relative.
    EXPECT_TRUE(commands::splitRelative("100,RELATIVE").relative);
    EXPECT_EQ(commands::splitRelative("100,RELATIVE").number, "100");
    EXPECT_FALSE(commands::splitRelative("100,relative").relative);
    EXPECT_FALSE(commands::splitRelative("RELATIVE").relative);
    // A "m:s" text counts minutes and seconds, and reading stops at the first non-digit. So "3:25"
    // gives 3*60+25 = 205, "12:5x" gives 12*60+5 = 725, "42abc" gives 42, and ":30" and unknown
    // words give 0.
    const std::pair<const char*, double> results[] = {
        {"playing", -2}, {"3:25", 205}, {"12:5x", 725}, {"stopped", -1}, {"1500", 1500},
        {"", 0},         {"paused", 0}, {":30", 0},     {"42abc", 42},
    };
    for (auto [text, value] : results) EXPECT_EQ(commands::mciResultValue(text), value) << text;
    EXPECT_EQ(commands::replaceThis("parent <This> x <This>", "77"), "parent 77 x 77");
    EXPECT_EQ(videoTimeText(205), "03:25");
    // 3725 s is 1 h 2 min 5 s. The 205 s case shows no hours field, only zero-padded minutes.
    EXPECT_EQ(videoTimeText(3725), "1:02:05");
}

}  // namespace
}  // namespace kvr::presentation
