// Effect objects on a page: the engine each one makes on its first drawing, how its frame is
// drawn (unscaled or stretched to the object, or the relief drawn onto the screen), and the
// engine's values read from the object record.
#pragma once

#include <cstdint>
#include <memory>

#include "gfx/surface.h"
#include "presentation/effects/effect_engine.h"
#include "presentation/painters.h"

namespace kvr::script {
class Evaluator;
}

namespace kvr::presentation {

// An Effect object's engine and its frame as a canvas surface (rows top to bottom).
class EffectView {
public:
    std::unique_ptr<effects::EffectEngine> engine;  // null: nothing to draw
    // The frame as a surface, converted again when the engine has stepped since.
    const gfx::Surface& surface();

private:
    gfx::Surface surface_;
    uint64_t generation_ = ~uint64_t{0};
};

// The engine's values: effect `styleA`, variant `styleD`, size min(object, `param3` ×
// `param4`), `colour1`, `colour2` and the speeds in `colour3`, `overMode` and `clickMode`.
effects::Params effectParams(const ObjectRecord& object);
// Timer 100's interval for the object: `styleB` ms, at least 10.
uint32_t effectInterval(const ObjectRecord& object);

// Draws an Effect object, making its engine (with picture 1 as seed) on the first call.
void paintEffect(PaintContext& pc, DrawTarget& t, effects::RandomSource& random);

// The player's shared random generator (the script evaluator's); its own C-library sequence
// when there is no evaluator.
std::shared_ptr<effects::RandomSource> makeSharedRandom(script::Evaluator* evaluator);

}  // namespace kvr::presentation
