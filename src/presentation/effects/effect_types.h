// What the procedural effects share: their parameters, the frame they draw into, the colour
// palette, the random generator they draw from and the cosine wave table.
//
// Frames and seed pictures keep 32-bit pixels 0x00RRGGBB with rows from the bottom (row 0 is the
// lowest row on screen), so the effects index rows exactly as their rules count them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvr::presentation::effects {

// The C runtime's rand() as the effects see it: each call gives 0 … 32767.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual int next() = 0;
    // rand() / 32767: 0 to 1.
    double unit() { return static_cast<double>(next()) / 32767.0; }
    // A random phase: ⌊unit × 256⌋ kept within 0 … 255.
    int phase();
};

// The classic C library generator (seed 1 unless told otherwise).
class CrtRandom final : public RandomSource {
public:
    explicit CrtRandom(uint32_t seed = 1) : state_(seed) {}
    int next() override {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// A W × H picture of 0x00RRGGBB pixels, rows from the bottom.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Frame() = default;
    Frame(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
    bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
    uint32_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* row(int y) const { return pixels.data() + static_cast<size_t>(y) * width; }
    uint32_t at(int x, int y) const { return row(y)[x]; }
};

// Frames are refused above this many pixels (an effect on a huge object draws nothing).
inline constexpr int64_t kMaxFramePixels = 4096LL * 4096LL;

// Index n shows (red[n], green[n], blue[n]).
struct Palette {
    std::array<uint8_t, 256> red{}, green{}, blue{};

    uint32_t pixel(int n) const {
        return static_cast<uint32_t>(red[n]) << 16 | static_cast<uint32_t>(green[n]) << 8 | blue[n];
    }
    void set(int n, int r, int g, int b) {
        red[n] = static_cast<uint8_t>(r);
        green[n] = static_cast<uint8_t>(g);
        blue[n] = static_cast<uint8_t>(b);
    }
};

// The engine's values, taken from the object when the engine is made.
struct Params {
    int effect = 0;   // 0 … 6
    int variant = 0;  // palette or colouring choice
    int width = 0, height = 0;
    uint32_t colour1 = 0, colour2 = 0;  // 0x00BBGGRR
    // Speeds and amounts k1 … k8 (k[0] is unused).
    std::array<int, 9> k{};
};

// Splits the three stored words into k1 … k8: bytes 0, 1, 2 of `colour3`, of `overMode`, and
// bytes 0, 1 of `clickMode`.
std::array<int, 9> speedsFrom(uint32_t colour3, uint32_t overMode, uint32_t clickMode);

// T[n] = ⌊cos(n × 2π / 256) × 63⌋ + 64 (1 … 127).
const std::array<int, 256>& waveTable();

// Channel c (0 red, 1 green, 2 blue) of a 0x00BBGGRR colour.
inline int channelOf(uint32_t colour, int c) {
    return static_cast<int>((colour >> (8 * c)) & 0xFF);
}

inline uint32_t rgbPixel(int r, int g, int b) {
    return static_cast<uint32_t>(r & 0xFF) << 16 | static_cast<uint32_t>(g & 0xFF) << 8 |
           static_cast<uint32_t>(b & 0xFF);
}

}  // namespace kvr::presentation::effects
