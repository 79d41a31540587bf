// The seven effects, each prepared from the engine's state (tables, phases and palette).
#pragma once

#include <memory>

#include "presentation/effects/effect_engine.h"

namespace kvr::presentation::effects {

std::unique_ptr<Effect> makePlasma(EngineState& state, RandomSource& random);
std::unique_ptr<Effect> makeClouds(EngineState& state, RandomSource& random);
std::unique_ptr<Effect> makeFire(EngineState& state);
std::unique_ptr<Effect> makeWarp(EngineState& state, RandomSource& random);
std::unique_ptr<Effect> makeRelief(EngineState& state);
std::unique_ptr<Effect> makeLight(EngineState& state);
std::unique_ptr<Effect> makeRotatingZoom(EngineState& state);

// The direct drawing of the turning relief (effect 4, variants 0 … 2).
void drawReliefOnto(const Effect& relief, const EngineState& state, Frame& target);

// Midpoint displacement into a wrap-around 256 × 256 texture with amounts (p, q).
void midpointTexture(uint8_t* texture, int p, int q, RandomSource& random);

}  // namespace kvr::presentation::effects
