// Animated GIF objects play on their own window timers (10 to 99): each tick shows the next
// frame and sets the timer again for that frame's delay, scaled by the object's speed; the last
// frame of a GIF that does not loop stops it, hides the object or runs its script.
#include "presentation/animated_gifs.h"

#include <cmath>

#include "document/object_views.h"
#include "presentation/gif_decoder.h"
#include "presentation/presenter.h"

namespace kvr::presentation {

namespace {

// A window timer never runs faster than this.
constexpr uint32_t kShortestTimerMs = 10;

bool isGifTimer(int id) { return id >= 10 && id <= 99; }

}  // namespace

GifAnimation* animationOf(ObjectRecord& object, ObjectRuntime& runtime) {
    if (!runtime.gifDecoded) {
        runtime.gifDecoded = true;
        auto animation = std::make_shared<GifAnimation>();
        if (!object.gif.empty() && animation->load(object.gif)) {
            runtime.gif = std::move(animation);
            object.styleA = runtime.gif->frameCount();
        } else {
            object.styleA = 0;
        }
    }
    return runtime.gif.get();
}

uint32_t Presenter::gifInterval(ObjectRecord& object, int frame) {
    GifAnimation* animation = animationOf(object, stage_.runtime(object));
    if (animation == nullptr) return 0;
    const double ms =
        document::Animation(object).speedPercent() * 0.01 * animation->delay(frame) * 10.0;
    if (!(ms >= 0) || ms > 0x7FFFFFFF) return 0x7FFFFFFF;
    return std::max(kShortestTimerMs, static_cast<uint32_t>(ms));
}

void Presenter::startGif(ObjectRecord& object, int frame) {
    const int id = document::Animation(object).timerId();
    if (!isGifTimer(id) || animationOf(object, stage_.runtime(object)) == nullptr) return;
    startTimer(id, gifInterval(object, frame));
}

void Presenter::stopGif(ObjectRecord& object) {
    const int id = document::Animation(object).timerId();
    if (isGifTimer(id)) killTimer(id);
}

void Presenter::stopGifs(Page& page) {
    for (ObjectRecord& object : page.objects)
        if (object.kind == KIND_ANIMATED_GIF) stopGif(object);
}

void Presenter::showGif(ObjectRecord& object, bool shown) {
    if (object.kind != KIND_ANIMATED_GIF) return;
    if (!shown) {
        stopGif(object);
        return;
    }
    document::BasicAnimation(object).setCurrentFrame(0);
    startGif(object, 0);
}

bool Presenter::gifTick(int id) {
    if (!isGifTimer(id)) return false;
    Page* layers[3] = {stage_.currentPage(), &stage_.masterPage(), &stage_.masterLayer()};
    ObjectRecord* object = nullptr;
    Page* holder = nullptr;
    for (Page* page : layers) {
        if (page == nullptr || object != nullptr) continue;
        for (ObjectRecord& o : page->objects)
            if (o.kind == KIND_ANIMATED_GIF && o.gifTimerId == id) {
                object = &o;
                holder = page;
                break;
            }
    }
    if (object == nullptr) return false;  // no GIF of the shown pages owns this timer
    const document::BasicAnimation animation(*object);
    const int count = animation.frameCount();
    if (count <= 0) {
        killTimer(id);
        return true;
    }
    int frame = animation.currentFrame() + 1;
    if (frame < count || animation.loops()) {
        if (frame >= count) frame = 0;
        animation.setCurrentFrame(frame);
        invalidate(gfx::inflate(objectBounds(*object), 1, 1));
        startGif(*object, frame);
        return true;
    }
    killTimer(id);
    animation.setCurrentFrame(count - 1);
    if (animation.hidesAtEnd()) setHidden(*holder, *object, true);
    invalidate(gfx::inflate(objectBounds(*object), 1, 1));
    if (animation.runsScriptAtEnd()) runBlock(object->script);
    return true;
}

}  // namespace kvr::presentation
