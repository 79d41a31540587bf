// Animated GIFs: the decoder's frames, delays and failures, the composition of frames, and the
// frame timers of Animated GIF objects.
#include <gtest/gtest.h>

#include "gfx/canvas.h"
#include "harness.h"
#include "presentation/gif_decoder.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

struct FrameSpec {
    std::vector<uint8_t> pixels;  // palette indices 0-3, rows top to bottom
    int left = 0, top = 0, width = 2, height = 2;
    bool control = true;
    int delay = 0, transparentIndex = -1, disposal = 0;
    bool interlaced = false;
};

// Palette: 0 black, 1 red, 2 green, 3 blue.
std::vector<uint8_t> makeGif(int w, int h, const std::vector<FrameSpec>& frames) {
    std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
    auto word = [&](int v) {
        g.push_back(static_cast<uint8_t>(v));
        g.push_back(static_cast<uint8_t>(v >> 8));
    };
    word(w);
    word(h);
    g.insert(g.end(), {0x81, 0, 0});  // global table of 4 entries
    g.insert(g.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    for (const FrameSpec& f : frames) {
        if (f.control) {
            const uint8_t packed =
                static_cast<uint8_t>((f.disposal << 2) | (f.transparentIndex >= 0));
            g.insert(g.end(), {'!', 0xF9, 4, packed});
            word(f.delay);
            g.push_back(static_cast<uint8_t>(f.transparentIndex >= 0 ? f.transparentIndex : 0));
            g.push_back(0);
        }
        g.push_back(',');
        word(f.left);
        word(f.top);
        word(f.width);
        word(f.height);
        g.push_back(f.interlaced ? 0x40 : 0);
        std::vector<uint8_t> rows = f.pixels;
        if (f.interlaced) {  // stored in pass order
            rows.clear();
            const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p)
                for (int y = starts[p]; y < f.height; y += steps[p])
                    rows.insert(rows.end(), f.pixels.begin() + y * f.width,
                                f.pixels.begin() + (y + 1) * f.width);
        }
        // Codes of 3 bits: a clear code before every literal keeps the width fixed.
        std::vector<int> codes;
        for (uint8_t p : rows) codes.insert(codes.end(), {4, p});
        codes.push_back(5);
        std::vector<uint8_t> data;
        int bit = 0;
        for (int c : codes)
            for (int b = 0; b < 3; ++b, ++bit) {
                if (bit % 8 == 0) data.push_back(0);
                data.back() |= static_cast<uint8_t>(((c >> b) & 1) << (bit % 8));
            }
        g.push_back(2);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            g.push_back(static_cast<uint8_t>(n));
            g.insert(g.end(), data.begin() + static_cast<long>(at),
                     data.begin() + static_cast<long>(at + n));
        }
        g.push_back(0);
    }
    g.push_back(';');
    return g;
}

FrameSpec solidFrame(uint8_t index, int delay = 0) {
    FrameSpec f;
    f.pixels.assign(4, index);
    f.delay = delay;
    return f;
}

}  // namespace

TEST(GifDecoder, FramesDelaysAndPlacement) {
    GifAnimation one;
    ASSERT_TRUE(one.load(makeGif(2, 2, {solidFrame(1)})));
    EXPECT_EQ(one.frameCount(), 1);
    EXPECT_EQ(one.frame(0)->delay, 0);  // a single image keeps its delay of 0 ...
    EXPECT_EQ(one.delay(0), 1);         // ... and is used as 1

    GifAnimation two;
    FrameSpec moved = solidFrame(2, 0);
    moved.left = 1;
    moved.top = 1;
    moved.control = false;
    ASSERT_TRUE(two.load(makeGif(3, 3, {solidFrame(1), moved})));
    EXPECT_EQ(two.frame(0)->delay, 10);  // delays of 0 become 10 with several images
    EXPECT_EQ(two.frame(1)->left, 1);
    EXPECT_FALSE(two.frame(1)->transparent);  // no graphic control: nothing transparent
    EXPECT_EQ(two.frame(1)->disposal, 0);
    EXPECT_EQ(two.frame(5), nullptr);
}

TEST(GifDecoder, InterlacedImageDecodesLikeItsTwin) {
    FrameSpec plain;
    plain.width = 3;
    plain.height = 10;
    for (int i = 0; i < 30; ++i) plain.pixels.push_back(static_cast<uint8_t>((i / 3) % 4));
    FrameSpec interlaced = plain;
    interlaced.interlaced = true;
    GifAnimation a, b;
    ASSERT_TRUE(a.load(makeGif(3, 10, {plain})));
    ASSERT_TRUE(b.load(makeGif(3, 10, {interlaced})));
    EXPECT_EQ(a.frame(0)->indices, b.frame(0)->indices);
}

TEST(GifDecoder, DamagedFilesFailWhole) {
    std::vector<uint8_t> good = makeGif(2, 2, {solidFrame(1)});
    std::vector<uint8_t> prefixed = {1, 2, 3, 4};
    prefixed.insert(prefixed.end(), good.begin(), good.end());
    GifAnimation g;
    EXPECT_TRUE(g.load(prefixed));  // documents keep four bytes before the file

    std::vector<uint8_t> unknown = good;
    unknown[6 + 7 + 12] = 'x';  // the first block after the colour table
    std::vector<uint8_t> notGif = good;
    notGif[3] = '9';
    for (const auto* bad : {&unknown, &notGif}) EXPECT_FALSE(g.load(*bad));
    for (size_t cut = 0; cut + 1 < good.size(); cut += 3) {
        std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut));
        GifAnimation h;
        // A file cut before its first image is whole enough to fail, never to crash.
        if (h.load(part)) {
            EXPECT_GE(h.frameCount(), 1);
        }
    }
    EXPECT_EQ(g.frameCount(), 0);
}

TEST(GifDecoder, ManyLargeEmptyFramesStayWithinTheBudget) {
    // Forty 4096×4096 frames whose data is only a clear and an end code: 640 Mi indices
    // declared in a few hundred bytes. The frames that fit the budget are kept.
    std::vector<uint8_t> g = makeGif(2, 2, {solidFrame(1)});
    g.pop_back();  // the trailer
    for (int i = 0; i < 40; ++i)
        g.insert(g.end(), {',', 0, 0, 0, 0, 0, 0x10, 0, 0x10, 0, 2, 1, 0x2C, 0});
    g.push_back(';');
    GifAnimation a;
    ASSERT_TRUE(a.load(g));
    int64_t indices = 0;
    for (int i = 0; i < a.frameCount(); ++i)
        indices += static_cast<int64_t>(a.frame(i)->indices.size());
    EXPECT_GT(a.frameCount(), 1);
    EXPECT_LT(a.frameCount(), 41);
    EXPECT_LE(indices, int64_t{256} * 1024 * 1024);
}

TEST(GifDecoder, KeptFramesComposeAndTransparencyShowsThePage) {
    FrameSpec first = solidFrame(1);
    first.disposal = 1;  // keep
    FrameSpec corner;
    corner.pixels = {3, 0, 0, 0};
    corner.transparentIndex = 0;
    GifAnimation g;
    ASSERT_TRUE(g.load(makeGif(2, 2, {first, corner})));
    gfx::Surface s(2, 2, 0x00FFFFFF);
    gfx::Canvas c(s);
    g.draw(c, 0, 0, 1, GifAnimation::Transparency::Own, 0);
    EXPECT_EQ(c.getPixel(0, 0), 0xFF0000u);  // blue from frame 1 (0x00BBGGRR)
    EXPECT_EQ(c.getPixel(1, 1), 0x0000FFu);  // red kept from frame 0
}

TEST(AnimatedGif, TimersFollowDelaysSpeedAndTheEnd) {
    Harness h;
    document::Page& page = h.addPage("P");
    document::ObjectRecord& o = Harness::add(page, KIND_ANIMATED_GIF, "Gif", {0, 0, 2, 2});
    o.gif = makeGif(2, 2, {solidFrame(1), solidFrame(2), solidFrame(3)});
    o.hasAnimation = true;
    o.gifTimerId = 20;
    o.param4 = 50;       // half speed... of the delay: 50 % of 100 ms
    o.transparent2 = 1;  // plays on page entry
    o.transparent3 = 1;  // hidden at the end
    o.blend = 1;         // and its script runs
    o.script = h.compile("ended=1");
    h.make();
    h.presenter->start();
    EXPECT_EQ(o.styleA, 3);
    EXPECT_TRUE(h.loop.hasTimer(20));
    h.loop.advance(49);
    EXPECT_EQ(o.styleB, 0);
    h.loop.advance(1);
    EXPECT_EQ(o.styleB, 1);
    h.loop.advance(50);
    EXPECT_EQ(o.styleB, 2);  // the last frame shows
    EXPECT_EQ(o.hidden, 0);
    h.loop.advance(50);  // one interval later it ends
    EXPECT_EQ(o.hidden, 1);
    EXPECT_EQ(o.styleB, 2);
    EXPECT_EQ(h.number("ended"), 1);
    EXPECT_FALSE(h.loop.hasTimer(20));

    // Showing it plays it again from the start; AGifStop stops it and AGifPlay goes on.
    h.run("Show(\"Gif\")");
    EXPECT_EQ(o.styleB, 0);
    EXPECT_TRUE(h.loop.hasTimer(20));
    h.run("AGifStop(\"Gif\")");
    EXPECT_FALSE(h.loop.hasTimer(20));
    h.run("AGifPlay(\"Gif\")");
    EXPECT_TRUE(h.loop.hasTimer(20));
    h.run("AGifReset(\"Gif\")");
    EXPECT_EQ(o.styleB, 0);
}

TEST(AnimatedGif, ASingleImageWithoutDelayDoesNotPlay) {
    Harness h;
    document::Page& page = h.addPage("P");
    document::ObjectRecord& o = Harness::add(page, KIND_ANIMATED_GIF, "Gif", {0, 0, 2, 2});
    o.gif = makeGif(2, 2, {solidFrame(1)});
    o.gifTimerId = 30;
    o.param4 = 100;
    h.make();
    h.presenter->start();
    EXPECT_FALSE(h.loop.hasTimer(30));
    h.run("AGifPlay(\"Gif\")");
    EXPECT_FALSE(h.loop.hasTimer(30));
    const gfx::Surface frame = h.render();
    EXPECT_EQ(frame.colorAt(0, 0), 0x0000FFu);  // drawn: red (0x00BBGGRR)
}
