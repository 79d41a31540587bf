// The pixel kernels of the page transitions. Each kernel reads the old and the new page and
// writes the whole output picture for one step; none keeps state between steps, so any step can
// be rendered on its own.
//
// Pictures are 32-bit (blue, green, red, unused in memory: 0x00RRGGBB) and bottom-up: row 0 of
// the buffer is the bottom row of the screen, so "top" means the last rows of the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvr::presentation {

// A bottom-up 32-bit picture; empty when a size is not positive or too large.
struct TransitionPicture {
    static constexpr int64_t kMaxPixels = 16LL * 1024 * 1024;

    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    static TransitionPicture create(int32_t width, int32_t height);
    bool empty() const { return pixels.empty(); }
    uint32_t* row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * width; }
    const uint32_t* row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * width; }
};

// The three pictures of a transition, all of one size (the kernels check that).
struct TransitionFrames {
    const TransitionPicture& oldPage;
    const TransitionPicture& newPage;
    TransitionPicture& output;
    bool valid() const;
};

// The C runtime's generator (seed 1): rand() gives 0 to 32767.
class CRand {
public:
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_ = 1;
};

// Steps of a stepped effect for a duration (negative: −duration steps), at least 1.
int64_t transitionSteps(int64_t durationMs);
// Milliseconds between ticks: duration / steps (1 for a negative duration), at least 1.
uint32_t transitionInterval(int64_t durationMs, int64_t steps);

// The mask of effect 1: one byte per pixel, `width` × `height`, indexed by buffer row.
struct TransitionMask {
    const uint8_t* bytes = nullptr;
    int32_t width = 0, height = 0;
    bool stretched = true;  // false: the mask repeats over the window
    bool inverted = false;  // the threshold counts from 255 down and the test is "below"
};

// Effects 1 to 12 with `steps` n and `remaining` r steps (n ≥ 1, 0 ≤ r ≤ n).
void renderSteppedEffect(int effect, const TransitionFrames& frames, int64_t steps,
                         int64_t remaining, const TransitionMask& mask);

// Effect 13: the height field made once at the start (diamond-square on a power-of-two square).
struct BurnField {
    int32_t width = 0, height = 0;
    std::vector<int32_t> heights;  // width × height, buffer order
    int32_t minimum = 0, maximum = 0;
};
BurnField makeBurnField(int32_t width, int32_t height, CRand& rand);
void renderBurn(const TransitionFrames& frames, const BurnField& field, double t);

// Effects 14 and 15: a random target below the window for every pixel.
struct ExplodeTargets {
    int32_t width = 0, height = 0;
    std::vector<int32_t> xy;         // x, y per pixel, buffer order
    std::vector<int32_t> rowLowest;  // the smallest target y of each row
};
ExplodeTargets makeExplodeTargets(int32_t width, int32_t height, CRand& rand);
void renderExplode(const TransitionFrames& frames, const ExplodeTargets& targets, double t,
                   bool mirrored);

// Effects 16 and 17: a cylinder of radius 125 pixels rolling over the window.
struct RollTable {
    static constexpr int kPositions = 250;
    int32_t horizontal[kPositions];
    int32_t vertical[kPositions];
    uint16_t shade[kPositions];  // 0..256
};
RollTable makeRollTable();
// `rollIn`: the new page rolls in over the old one (17); otherwise the old page rolls away (16).
void renderRoll(const TransitionFrames& frames, const RollTable& roll, double t, bool rollIn);

}  // namespace kvr::presentation
