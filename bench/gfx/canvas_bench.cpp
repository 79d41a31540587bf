// Canvas speed, each figure beside a reference measured in the same run:
//   fill / copy of a 1024x768 frame   vs memset / memcpy of the same bytes
//   colour-keyed blit and 50 % blend of 512x512 (items = pixels, so items/s = pixels/s)
//   10,000 short text runs with a warm glyph cache vs FreeType rendering the same glyphs
// Run with FONTCONFIG_FILE=tests/fonts.conf so the fonts are the pinned ones.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <vector>

#include "gfx/canvas.h"
#include "gfx/kernels.h"
#include "gfx/picture.h"

namespace {

using namespace kvr::gfx;
// The byte figures below count 4 bytes per pixel, so one frame is 1024 × 768 × 4 = 3,145,728 bytes
// per iteration, the same for the canvas benchmark and its plain-memory reference.
constexpr int kW = 1024, kH = 768;

// Paints the whole surface with one solid brush per iteration. DoNotOptimize on the surface's data
// keeps the fills from being dropped as unused, so the figure is comparable with BM_MemsetFrame.
void BM_FillFrame(benchmark::State& state) {
    Surface s(kW, kH);
    Canvas c(s);
    const Brush b = Brush::solid(0x336699);
    for (auto _ : state) {
        c.fillRect({0, 0, kW, kH}, b);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_FillFrame);

// Reference for BM_FillFrame: it writes 0x33 into every byte, a different colour from the brush,
// but it covers the same number of bytes.
void BM_MemsetFrame(benchmark::State& state) {
    std::vector<Pixel> px(kW * kH);
    for (auto _ : state) {
        std::memset(px.data(), 0x33, px.size() * sizeof(Pixel));
        benchmark::DoNotOptimize(px.data());
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_MemsetFrame);

// The source is filled with 0x123456 when it is built, outside the timing. Each iteration copies
// all of it onto dst at the origin, to set beside BM_MemcpyFrame.
void BM_CopyFrame(benchmark::State& state) {
    Surface src(kW, kH, 0x123456), dst(kW, kH);
    Canvas c(dst);
    for (auto _ : state) {
        c.bitBlt(0, 0, kW, kH, src, 0, 0);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_CopyFrame);

// Reference for BM_CopyFrame: one plain memcpy of a frame-sized buffer.
void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<Pixel> a(kW * kH, 0x123456), b(kW * kH);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(Pixel));
        benchmark::DoNotOptimize(b.data());
    }
    state.SetBytesProcessed(state.iterations() * kW * kH * 4);
}
BENCHMARK(BM_MemcpyFrame);

// Builds 8 × 8 squares that alternate colours: (x/8 + y/8) & 1 picks 0x00FF00 on odd squares. For
// example, (0,0) gives 0 and so 0x804020, while (8,0) gives 1 and so green. Half the pixels
// therefore match the key used by the keyed benchmarks.
Surface checker(int n) {
    Surface s(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) s.set(x, y, ((x / 8 + y / 8) & 1) ? 0x00FF00 : 0x804020);
    return s;
}

// The key 0x00FF00 equals the checker's green squares, so half the source is skipped and half is
// copied. The items are pixels, so items/s reads as pixels per second.
void BM_KeyedBlit512(benchmark::State& state) {
    const Surface src = checker(512);
    Surface dst(512, 512, 0xFFFFFF);
    Canvas c(dst);
    for (auto _ : state) {
        c.transparentBlt(0, 0, src, toColorRef(0x00FF00));
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_KeyedBlit512);

// The same keyed draw as BM_KeyedBlit512, but through a Picture converted once from the checker
// and drawn with drawRgb.
void BM_KeyedRgbDraw512(benchmark::State& state) {
    const kvr::image::Picture pic = fromSurface(checker(512));
    Surface dst(512, 512, 0xFFFFFF);
    Canvas c(dst);
    for (auto _ : state) {
        drawRgb(c, pic, 0, 0, toColorRef(0x00FF00));
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_KeyedRgbDraw512);

void BM_Blend50_Rgb512(benchmark::State& state) {
    const kvr::image::Picture pic = fromSurface(checker(512));
    kvr::image::Picture bg = kvr::image::Picture::create(512, 512);
    for (auto _ : state) {
        blend(bg, pic, 0.5);
        benchmark::DoNotOptimize(bg.rgb.data());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_Blend50_Rgb512);

// Blends the same checker row by row through the kernel directly, without the Picture path of
// BM_Blend50_Rgb512.
void BM_Blend50_Kernel512(benchmark::State& state) {
    const Surface src = checker(512);
    Surface dst(512, 512, 0xFFFFFF);
    for (auto _ : state) {
        for (int y = 0; y < 512; ++y)
            kvr::gfx::kernels::blendSpan(dst.row(y), src.row(y), 512, 128);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * 512 * 512);
}
BENCHMARK(BM_Blend50_Kernel512);

// There are eight runs, and every loop indexes them with i % 8, so the index stays in range.
const char* const kRuns[] = {"Hello", "World 12", "Score: 0", "Page 3",
                             "OK",    "Cancel",   "Next >",   "< Back"};
constexpr int kRunCount = 10000;

// Positions spread the runs over the frame. For example, i = 100 gives x = 3700 % 944 = 868 and y
// = 1300 % 748 = 552. The margins of 80 and 20 keep every run's start away from the right and
// bottom edges.
void BM_Text10k(benchmark::State& state) {
    FontLibrary fonts;
    Surface s(kW, kH, 0xFFFFFF);
    Canvas c(s);
    LogFont lf;
    lf.faceName = "Arial";
    lf.height = -13;
    c.selectFont(fonts.create(lf));
    c.setBkMode(BkMode::Transparent);
    std::int64_t glyphs = 0;
    // Draws every run once before timing, so the timed loop finds its glyphs already cached.
    for (int i = 0; i < kRunCount; ++i) c.textOut(0, 0, kRuns[i % 8]);  // warm the cache
    for (auto _ : state) {
        for (int i = 0; i < kRunCount; ++i) {
            const char* t = kRuns[i % 8];
            c.textOut((i * 37) % (kW - 80), (i * 13) % (kH - 20), t);
            // Counts characters, spaces included, so items/s are glyphs and not runs.
            // BM_FreeTypeRender10k counts the same way.
            glyphs += static_cast<std::int64_t>(std::strlen(t));
        }
    }
    state.SetItemsProcessed(glyphs);  // items/s = glyphs per second
}
BENCHMARK(BM_Text10k)->Unit(benchmark::kMillisecond);

void BM_FreeTypeRender10k(benchmark::State& state) {
    // The same glyphs rendered by FreeType itself (load, hint, render to a 1-bit bitmap), the
    // work the glyph cache saves.
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face face;
    // If the face fails to load, only the library exists, so only the library is released before
    // skipping.
    if (FT_New_Face(lib, "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 0,
                    &face) != 0) {
        state.SkipWithError("Liberation Sans not installed");
        FT_Done_FreeType(lib);
        return;
    }
    // Sets a 13-pixel size to match the 13 of the text benchmark's font height.
    FT_Set_Pixel_Sizes(face, 0, 13);
    std::int64_t glyphs = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRunCount; ++i) {
            for (const char* p = kRuns[i % 8]; *p; ++p) {
                // The cast to unsigned char keeps any byte above 127 from becoming a negative
                // character code.
                FT_Load_Char(face, static_cast<unsigned char>(*p), FT_LOAD_TARGET_MONO);
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
                ++glyphs;
            }
        }
    }
    state.SetItemsProcessed(glyphs);
    // Releases the face before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_FreeTypeRender10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
