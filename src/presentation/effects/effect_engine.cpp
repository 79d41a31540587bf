// Making the engine, choosing an effect and stepping it.
#include "presentation/effects/effect_engine.h"

#include "presentation/effects/effect_kernels.h"

namespace kvr::presentation::effects {

// Effects 3 … 6 need a seed picture; only 3 and 5 take its size.
bool needsSeed(int e) { return e >= 3 && e <= 6; }
bool usesSeedSize(int e) { return e == 3 || e == 5; }

Frame frameFromPicture(const image::Picture& picture) {
    // An empty or oversized picture gives an empty frame, which later makes seed-needing effects
    // show nothing.
    if (picture.empty()) return {};
    const int64_t pixels = static_cast<int64_t>(picture.width) * picture.height;
    if (pixels > kMaxFramePixels) return {};
    Frame f(picture.width, picture.height);
    for (int y = 0; y < f.height; ++y) {
        // Frame row y takes picture row height-1-y, three bytes per pixel, packed as red, green,
        // blue.
        const uint8_t* src = picture.at(0, f.height - 1 - y);
        uint32_t* dst = f.row(y);
        for (int x = 0; x < f.width; ++x, src += 3) dst[x] = rgbPixel(src[0], src[1], src[2]);
    }
    return f;
}

std::unique_ptr<EffectEngine> EffectEngine::make(const Params& params, const image::Picture* seed,
                                                 RandomSource& random) {
    std::unique_ptr<EffectEngine> engine(new EffectEngine());
    EngineState& s = engine->state_;
    s.params = params;
    if (seed != nullptr) s.seed = frameFromPicture(*seed);
    int w = params.width, h = params.height;
    // For effects 3 and 5, a usable seed replaces the object size before the size check.
    if (usesSeedSize(params.effect) && !s.seed.empty()) {
        w = s.seed.width;
        h = s.seed.height;
    }
    // Refuses frames with no area or above kMaxFramePixels.
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxFramePixels) return nullptr;
    s.params.width = w;
    s.params.height = h;
    s.frame = Frame(w, h);
    engine->setEffect(params.effect, random);
    // One step at creation means a first frame exists and the generation is already 1.
    engine->step(random);
    return engine;
}

bool EffectEngine::shows() const { return !(needsSeed(effectNumber_) && state_.seed.empty()); }

void EffectEngine::setEffect(int e, RandomSource& random) {
    // The old effect's tables are freed first, even when the new number draws nothing.
    effect_.reset();
    effectNumber_ = e;
    state_.params.effect = e;
    // Effects 3 and 5 draw at the seed's size.
    if (usesSeedSize(e) && !state_.seed.empty() &&
        (state_.frame.width != state_.seed.width || state_.frame.height != state_.seed.height)) {
        state_.frame = Frame(state_.seed.width, state_.seed.height);
        state_.params.width = state_.seed.width;
        state_.params.height = state_.seed.height;
    }
    // A seed-needing effect without a seed, or an unknown number, leaves effect_ null, so steps
    // change nothing but the count.
    if (!shows()) return;
    switch (e) {
    case 0: effect_ = makePlasma(state_, random); break;
    case 1: effect_ = makeClouds(state_, random); break;
    case 2: effect_ = makeFire(state_); break;
    case 3: effect_ = makeWarp(state_, random); break;
    case 4: effect_ = makeRelief(state_); break;
    case 5: effect_ = makeLight(state_); break;
    case 6: effect_ = makeRotatingZoom(state_); break;
    default: break;
    }
}

void EffectEngine::step(RandomSource& random) {
    if (effect_) effect_->step(state_, random);
    // The count rises even without an effect, which makes EffectView convert an unchanged frame
    // again.
    ++generation_;
}

void EffectEngine::drawRelief(Frame& target) const {
    if (effect_ && drawsRelief()) drawReliefOnto(*effect_, state_, target);
}

}  // namespace kvr::presentation::effects
