// Commands that play, stop and rewind Animated GIF objects: AGifPlay, AGifStop, AGifReset.
#include "document/object_views.h"
#include "presentation/animated_gifs.h"
#include "presentation/commands/command_binding.h"
#include "presentation/gif_decoder.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

ObjectRecord* animatedGif(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    return object != nullptr && object->kind == KIND_ANIMATED_GIF ? object : nullptr;
}

// Starts the frame timer with the current frame's delay; a GIF without frames, or whose frame
// has no delay, does not start.
void play(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = animatedGif(ctx, presenter);
    if (object == nullptr) return;
    GifAnimation* animation = animationOf(*object, presenter.stage().runtime(*object));
    if (animation == nullptr || animation->frameCount() == 0) return;
    const int frame = document::Animation(*object).currentFrame();
    const GifFrame* f = animation->frame(frame);
    if (f == nullptr || f->delay < 1) return;
    presenter.startGif(*object, frame);
}

void stop(CommandContext& ctx, Presenter& presenter) {
    if (ObjectRecord* object = animatedGif(ctx, presenter)) presenter.stopGif(*object);
}

void reset(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = animatedGif(ctx, presenter);
    if (object == nullptr) return;
    document::BasicAnimation(*object).setCurrentFrame(0);
    presenter.invalidate(presenter.objectBounds(*object));
}

constexpr Binding kAnimationCommands[] = {
    {"AGifPlay", play},
    {"AGifStop", stop},
    {"AGifReset", reset},
};

}  // namespace

std::span<const Binding> animationCommands() { return kAnimationCommands; }

}  // namespace kvr::presentation::commands
