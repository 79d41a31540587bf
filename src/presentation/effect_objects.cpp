// Effect objects: made on first drawing, stepped on every tick of timer 100 when shown and not
// paused (`styleC` 0), dropped when their page is left.
#include "presentation/effect_objects.h"

#include <algorithm>

#include "presentation/presenter.h"
#include "script/evaluator.h"

namespace kvr::presentation {

namespace {

// Window timers never run faster than this, nor slower than the largest signed 32-bit period.
constexpr uint32_t kShortestTimerMs = 10;
// The largest signed 32-bit value is the upper clamp of effectInterval.
constexpr uint32_t kLongestTimerMs = 0x7FFFFFFF;

// Effects draw from the script evaluator's generator, so both share one sequence. Without an
// evaluator, its own CrtRandom (seed 1) is used. The evaluator pointer is not owned.
class SharedRandom final : public effects::RandomSource {
public:
    explicit SharedRandom(script::Evaluator* evaluator) : evaluator_(evaluator) {}
    int next() override { return evaluator_ ? evaluator_->nextRandom() : own_.next(); }

private:
    script::Evaluator* evaluator_;
    effects::CrtRandom own_;
};

// What the screen shows under a w × h rectangle at logical (x, y), rows from the bottom (black
// outside the surface).
effects::Frame captureUnder(gfx::Canvas& c, int x, int y, int w, int h) {
    // The frame starts black. Logical coordinates become surface coordinates by subtracting the
    // window origin. from/to clip the columns: with w 100 and sx0 -20, copying starts at frame
    // column 20.
    effects::Frame f(w, h);
    const gfx::Surface& s = c.surface();
    const gfx::Point o = c.windowOrigin();
    const int64_t sx0 = static_cast<int64_t>(x) - o.x;
    const int64_t from = std::max<int64_t>(0, -sx0), to = std::min<int64_t>(w, s.width() - sx0);
    for (int j = 0; j < h; ++j) {
        const int64_t sy = static_cast<int64_t>(y) + j - o.y;
        // Rows outside the surface, or no column overlap, leave the row black. Screen row j lands
        // in frame row h-1-j because frames count from the bottom.
        if (sy < 0 || sy >= s.height() || from >= to) continue;
        std::copy(s.row(static_cast<int32_t>(sy)) + sx0 + from,
                  s.row(static_cast<int32_t>(sy)) + sx0 + to, f.row(h - 1 - j) + from);
    }
    return f;
}

gfx::Surface toSurface(const effects::Frame& f) {
    gfx::Surface s(f.width, f.height);
    // An invalid surface is returned unfilled; otherwise the rows are flipped back to
    // top-to-bottom order.
    if (!s.valid()) return s;
    for (int y = 0; y < f.height; ++y)
        std::copy(f.row(f.height - 1 - y), f.row(f.height - 1 - y) + f.width, s.row(y));
    return s;
}

}  // namespace

const gfx::Surface& EffectView::surface() {
    // The surface is converted again only when the engine's step count has changed. The all-ones
    // start value differs from the count of 1 that make leaves, so the first call converts.
    // Without an engine, the last surface stays.
    if (engine && engine->generation() != generation_) {
        generation_ = engine->generation();
        surface_ = toSurface(engine->frame());
    }
    return surface_;
}

effects::Params effectParams(const ObjectRecord& o) {
    effects::Params p;
    p.effect = o.styleA;
    p.variant = o.styleD;
    const int64_t w = static_cast<int64_t>(o.rect.right) - o.rect.left;
    const int64_t h = static_cast<int64_t>(o.rect.bottom) - o.rect.top;
    // The size is the smaller of the object size and param3/param4, clamped to -1 … INT32_MAX. A
    // rect 200 wide with param3 150 gives 150, and an inverted rect gives -1, which make refuses.
    p.width = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(w, o.param3), -1, INT32_MAX));
    p.height = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(h, o.param4), -1, INT32_MAX));
    p.colour1 = o.colour1;
    p.colour2 = o.colour2;
    p.k = effects::speedsFrom(o.colour3, static_cast<uint32_t>(o.overMode),
                              static_cast<uint32_t>(o.clickMode));
    return p;
}

uint32_t effectInterval(const ObjectRecord& o) {
    // The cast to unsigned turns a negative styleB into a huge value that clamps to the longest
    // period; 0 or 5 give 10.
    const uint32_t ms = static_cast<uint32_t>(o.styleB);
    return std::clamp(ms, kShortestTimerMs, kLongestTimerMs);
}

std::shared_ptr<effects::RandomSource> makeSharedRandom(script::Evaluator* evaluator) {
    return std::make_shared<SharedRandom>(evaluator);
}

void paintEffect(PaintContext& pc, DrawTarget& t, effects::RandomSource& random) {
    ObjectRecord& o = t.object;
    // The engine is built once per runtime slot. If make returns null, the empty view is still
    // stored, so no new attempt happens until dropEffects resets it.
    if (!t.runtime.effect) {
        auto view = std::make_shared<EffectView>();
        const document::Picture* seed = o.picture(1).empty() ? nullptr : &o.picture(1);
        view->engine = effects::EffectEngine::make(effectParams(o), seed, random);
        t.runtime.effect = std::move(view);
    }
    EffectView& view = *t.runtime.effect;
    // Nothing is drawn without an engine, or for an effect lacking its seed picture.
    if (!view.engine || !view.engine->shows()) return;
    const gfx::Rect r = t.eff;
    const int64_t w = static_cast<int64_t>(r.right) - r.left;
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top;
    if (w <= 0 || h <= 0) return;
    if (view.engine->drawsRelief()) {
        // The relief is drawn onto what the screen shows under the object, at the object's size.
        if (w * h > effects::kMaxFramePixels) return;
        if (gfx::intersect(pc.canvas.clipBox(), r).empty()) return;
        effects::Frame target =
            captureUnder(pc.canvas, r.left, r.top, static_cast<int>(w), static_cast<int>(h));
        view.engine->drawRelief(target);
        const gfx::Surface s = toSurface(target);
        pc.canvas.bitBlt(r.left, r.top, s.width(), s.height(), s, 0, 0);
        return;
    }
    const gfx::Surface& frame = view.surface();
    if (!frame.valid()) return;
    // A frame of the object's size is copied directly. Otherwise, for example a seed-sized frame
    // of effect 3 or 5, it is stretched to the rect.
    if (w == frame.width() && h == frame.height())
        pc.canvas.bitBlt(r.left, r.top, frame.width(), frame.height(), frame, 0, 0);
    else
        pc.canvas.stretchBlt(r.left, r.top, static_cast<int>(w), static_cast<int>(h), frame, 0, 0,
                             frame.width(), frame.height());
}

// ---- The presenter's side: timer 100 and the page lifecycle ----

effects::RandomSource& Presenter::effectRandom() {
    // Created on first use with the evaluator present at that time.
    if (!effectRandom_) effectRandom_ = makeSharedRandom(services_.evaluator);
    return *effectRandom_;
}

void Presenter::enterEffect(ObjectRecord& object) {
    // All Effect objects share the single timer TIMER_EFFECTS; shown ones start it when the page
    // is entered.
    if (object.kind == KIND_EFFECT && object.hidden == 0)
        startTimer(TIMER_EFFECTS, effectInterval(object));
}

void Presenter::showEffect(ObjectRecord& object, bool shown) {
    if (object.kind != KIND_EFFECT) return;
    // Hiding any one Effect object stops the shared timer for every effect on the page.
    if (shown)
        startTimer(TIMER_EFFECTS, effectInterval(object));
    else
        killTimer(TIMER_EFFECTS);
}

void Presenter::dropEffects(Page& page) {
    // Dropping the views makes the next drawing build new engines.
    for (ObjectRecord& object : page.objects)
        if (object.kind == KIND_EFFECT) stage_.runtime(object).effect.reset();
    killTimer(TIMER_EFFECTS);
}

void Presenter::effectTick() {
    Page* page = stage_.currentPage();
    // With no current page, the timer stops itself.
    if (page == nullptr) {
        killTimer(TIMER_EFFECTS);
        return;
    }
    gfx::Rect area{};
    for (ObjectRecord& object : page->objects) {
        // Only shown objects with styleC 0 step. Their bounds join the repaint area even when they
        // have no engine, and only that united area is invalidated.
        if (object.kind != KIND_EFFECT || object.hidden != 0 || object.styleC != 0) continue;
        if (const auto& view = stage_.runtime(object).effect; view && view->engine)
            view->engine->step(effectRandom());
        area = gfx::unite(area, objectBounds(object));
    }
    if (!area.empty()) invalidate(area);
}

}  // namespace kvr::presentation
