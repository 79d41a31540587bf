// libFuzzer target for the animated-GIF decoder and the composition of its frames: every input
// is decoded, and its first frames are drawn in each transparency mode onto a small canvas.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/canvas.h"
#include "gfx/surface.h"
#include "presentation/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kvr::presentation::GifAnimation;
    GifAnimation gif;
    if (!gif.load(std::span<const std::uint8_t>(data, size))) return 0;
    // Composing is linear in the logical screen, which may hold up to 16 Mi pixels; small screens
    // reach every path of the composition, and large ones would only make runs slow enough to
    // pass for hangs.
    if (static_cast<long long>(gif.screenWidth()) * gif.screenHeight() > (1LL << 20)) return 0;
    kvr::gfx::Surface surface(48, 32, 0x00FFFFFF);
    kvr::gfx::Canvas canvas(surface);
    const int frames = gif.frameCount() < 8 ? gif.frameCount() : 8;
    for (auto mode : {GifAnimation::Transparency::Own, GifAnimation::Transparency::Keyed,
                      GifAnimation::Transparency::Opaque})
        for (int i = 0; i < frames; ++i) {
            (void)gif.delay(i);
            gif.draw(canvas, -3 + i, 2 - i, i, mode, 0x00FF00FF);
        }
    // Going back to an earlier frame composes again from the start.
    if (frames > 1) gif.draw(canvas, 0, 0, 0, GifAnimation::Transparency::Own, 0);
    return 0;
}
