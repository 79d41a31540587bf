// Animated GIF files: every image of the file decoded with its place, delay, transparency and
// disposal, and the frames composed over one another as the disposal methods ask, ready to be
// drawn where the object lies.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kvr::gfx {
class Canvas;
}

namespace kvr::presentation {

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    int delay = 0;             // hundredths of a second (0 becomes 10 when the file has more frames)
    bool transparent = false;  // the graphic control names a transparent index
    int transparentIndex = -1;
    int disposal = 0;                   // 0 none, 1 keep, 2 restore background, 3 restore previous
    std::vector<uint8_t> indices;       // width × height palette indices, rows top to bottom
    std::vector<uint32_t> palette;      // 0x00RRGGBB, the local table or the global one
};

class GifAnimation {
public:
    // Decodes the file; a blob that starts with four bytes before the signature is read from
    // there on. False (and no frames) for anything that is not a whole GIF87a/GIF89a file.
    bool load(std::span<const uint8_t> bytes);

    int frameCount() const { return static_cast<int>(frames_.size()); }
    const GifFrame* frame(int index) const;
    // The frame's delay in hundredths of a second, at least 1.
    int delay(int index) const;
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

    // How transparent pixels are shown: the file's own transparent index, the object's colour
    // key (transparent pixels take the key colour and every pixel of that colour is left out),
    // or opaque.
    enum class Transparency { Own, Keyed, Opaque };
    // Draws frame `index`, composed over the frames before it as their disposal asks, with its
    // top-left at (x, y).
    void draw(gfx::Canvas& canvas, int x, int y, int index, Transparency mode, uint32_t keyColour);

private:
    void compose(int index, Transparency mode, uint32_t keyColour);
    void paintFrame(const GifFrame& f, Transparency mode, uint32_t keyRgb);
    void clearRect(const GifFrame& f, Transparency mode);

    int width_ = 0, height_ = 0;
    uint32_t background_ = 0;  // 0x00RRGGBB of the logical screen's background index
    std::vector<GifFrame> frames_;
    // The composition: 0xAARRGGBB, alpha 0 where nothing was painted.
    std::vector<uint32_t> canvas_, saved_;
    int composed_ = -1;
    Transparency composedMode_ = Transparency::Opaque;
    uint32_t composedKey_ = 0;
};

}  // namespace kvr::presentation
