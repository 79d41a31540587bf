// Decoding an animated GIF: the player's decoder against giflib's DGifSlurp on the same file.
// The file is 100 frames of 640×480 written by giflib's encoder (real LZW data), each frame a
// moving pattern over a 256-colour global table. Counters report the memory the decoded frames
// take against the file's decoded 8-bit size.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "presentation/gif_decoder.h"

namespace {

// One full decode yields 640 × 480 × 100 = 30,720,000 bytes of 8-bit indices, the "decoded 8-bit
// size" the counters compare against.
constexpr int kWidth = 640, kHeight = 480, kFrames = 100;

struct MemoryWriter {
    std::vector<uint8_t> bytes;
};

// giflib output callback: appends to the MemoryWriter held in UserData. It returns length, so
// every write is reported as complete.
int writeToMemory(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<MemoryWriter*>(gif->UserData);
    out->bytes.insert(out->bytes.end(), data, data + length);
    return length;
}

// If EGifOpen fails, this returns an empty buffer, and both decoders then reach their skip paths.
// EGifSetGifVersion(true) marks the file GIF89, the version that carries the graphics control
// extension written before each frame.
std::vector<uint8_t> makeAnimation() {
    MemoryWriter out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToMemory, &error);
    if (gif == nullptr) return {};
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                      static_cast<GifByteType>(i * 7)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, map);
    std::vector<GifPixelType> row(kWidth);
    for (int f = 0; f < kFrames; ++f) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = 4;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                row[x] = static_cast<GifPixelType>(((x + f * 3) / 8 ^ (y + f) / 8) * 5 + x / 64);
            EGifPutLine(gif, row.data(), kWidth);
        }
    }
    // Closing writes the trailer into the buffer before the bytes are returned. The colour map is
    // freed only after that.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out.bytes;
}

// The function-local static builds the file on first use, before either timed loop, and shares it
// with both benchmarks.
const std::vector<uint8_t>& animation() {
    static const std::vector<uint8_t> bytes = makeAnimation();
    return bytes;
}

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// giflib input callback: copies at most what is left. For example, with 10 bytes left and 4096
// asked for, it copies 10, and at the end it returns 0.
int readFromMemory(GifFileType* gif, GifByteType* data, int length) {
    auto* in = static_cast<MemoryReader*>(gif->UserData);
    const size_t n = std::min<size_t>(static_cast<size_t>(length), in->bytes->size() - in->at);
    std::memcpy(data, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

// Each iteration loads a fresh GifAnimation, so a decode is never timed against a previously
// loaded one.
void BM_PlayerDecoder(benchmark::State& state) {
    const auto& bytes = animation();
    size_t frameBytes = 0, decodedSize = 0;
    for (auto _ : state) {
        kvr::presentation::GifAnimation gif;
        if (!gif.load(bytes)) {
            state.SkipWithError("the player's decoder refused the file");
            return;
        }
        frameBytes = decodedSize = 0;
        for (int i = 0; i < gif.frameCount(); ++i) {
            const auto* f = gif.frame(i);
            // Uses capacity rather than size, so the counter includes reserved memory. Palettes
            // count 4 bytes per entry. A ratio near 1 means frames are kept at about one byte per
            // pixel.
            frameBytes += f->indices.capacity() + f->palette.capacity() * sizeof(uint32_t);
            decodedSize += static_cast<size_t>(f->width) * f->height;
        }
        benchmark::DoNotOptimize(gif);
    }
    state.counters["file_kB"] = static_cast<double>(bytes.size()) / 1024;
    state.counters["frames_over_8bit"] =
        decodedSize == 0 ? 0 : static_cast<double>(frameBytes) / static_cast<double>(decodedSize);
}
BENCHMARK(BM_PlayerDecoder)->Unit(benchmark::kMillisecond);

// Decodes all frames with DGifSlurp and also requires 100 images. The failure path closes the
// handle when one was opened.
void BM_GiflibSlurp(benchmark::State& state) {
    const auto& bytes = animation();
    for (auto _ : state) {
        MemoryReader in{&bytes};
        int error = 0;
        GifFileType* gif = DGifOpen(&in, readFromMemory, &error);
        if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount != kFrames) {
            state.SkipWithError("giflib refused the file");
            if (gif != nullptr) DGifCloseFile(gif, &error);
            return;
        }
        benchmark::DoNotOptimize(gif->SavedImages);
        DGifCloseFile(gif, &error);
    }
}
BENCHMARK(BM_GiflibSlurp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
