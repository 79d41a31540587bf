// The effect engine of one Effect object: its parameters, palette, seed picture and frame, and
// the effect that computes the next frame on every step.
#pragma once

#include <cstdint>
#include <memory>

#include "image/picture.h"
#include "presentation/effects/effect_types.h"

namespace kvr::presentation::effects {

// What every effect reads and writes.
struct EngineState {
    Params params;
    Palette palette;
    Frame frame;
    Frame seed;  // empty without a seed picture
};

// One of the seven effects: its own tables and phases, prepared when it is chosen.
class Effect {
public:
    virtual ~Effect() = default;
    virtual void step(EngineState& state, RandomSource& random) = 0;
};

class EffectEngine {
public:
    // Makes the engine for `params` with `seed` (picture 1 of the object, or null), chooses
    // params.effect and computes the first frame. Null when there is nothing to draw into: a
    // frame size that is not positive or above kMaxFramePixels.
    static std::unique_ptr<EffectEngine> make(const Params& params, const image::Picture* seed,
                                              RandomSource& random);

    // Frees the current effect's tables and prepares effect `e` (an unknown number computes
    // nothing; the frame stays as it is).
    void setEffect(int e, RandomSource& random);
    // Computes the next frame.
    void step(RandomSource& random);

    int effect() const { return effectNumber_; }
    const Params& params() const { return state_.params; }
    const Frame& frame() const { return state_.frame; }
    const Palette& palette() const { return state_.palette; }
    // Counts the steps taken (a drawing cache can tell a new frame by it).
    uint64_t generation() const { return generation_; }
    // False when the effect needs a seed picture and has none: it draws nothing.
    bool shows() const;
    // The turning relief in its direct form (effect 4, variants 0 … 2) draws onto the screen
    // instead of showing its frame.
    bool drawsRelief() const { return effectNumber_ == 4 && state_.params.variant < 3; }
    // Draws the relief onto `target` (what the screen shows under the object, rows from the
    // bottom). Nothing for other effects.
    void drawRelief(Frame& target) const;

private:
    EffectEngine() = default;
    EngineState state_;
    std::unique_ptr<Effect> effect_;
    int effectNumber_ = -1;
    uint64_t generation_ = 0;
};

// A picture's pixels as a frame (rows from the bottom); empty above kMaxFramePixels.
Frame frameFromPicture(const image::Picture& picture);

// Whether effect `e` needs a seed picture, and whether its frame takes the seed's size.
bool needsSeed(int e);
bool usesSeedSize(int e);

}  // namespace kvr::presentation::effects
