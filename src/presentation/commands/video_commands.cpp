// Commands that drive Video objects (VideoLoad, VideoPlay, VideoPause, VideoStop, VideoRewind,
// VideoSpeed, VideoScale, VideoParam, VideoClose) through the video entry point, and the MCI
// commands: MCIObject drives an MCI object's device, MCICommand sends any command string and
// puts its numeric reading into "MCIResult".
#include <cstdlib>
#include <string>

#include "base/ascii.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/commands/video_rules.h"
#include "presentation/presenter.h"
#include "presentation/video_objects.h"
#include "script/command_executor.h"
#include "script/evaluator.h"
#include "script/variables.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

// The object is resolved from the context's object text. Anything that is not a Video object gives
// null, and every video command then does nothing.
ObjectRecord* videoObject(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    return object != nullptr && object->kind == KIND_VIDEO ? object : nullptr;
}

std::string resolved(CommandContext& ctx) {
    return resolveString(ctx.evaluator.variables(), ctx.line.argument);
}

void operate(CommandContext& ctx, Presenter& presenter, int op,
             const VideoArgument& argument = VideoArgument::none()) {
    if (ObjectRecord* object = videoObject(ctx, presenter))
        presenter.videos().operate(*object, op, argument);
}

void videoLoad(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = videoObject(ctx, presenter);
    if (object == nullptr) return;
    std::string file = resolved(ctx);
    // Path macros are expanded after the string variable is resolved, so a variable's value may
    // itself contain macros.
    if (presenter.services().expandPath) file = presenter.services().expandPath(file);
    presenter.videos().operate(*object, VIDEO_LOAD, VideoArgument::ofText(file));
}

void videoPlay(CommandContext& ctx, Presenter& presenter) { operate(ctx, presenter, VIDEO_PLAY); }
void videoPause(CommandContext& ctx, Presenter& presenter) { operate(ctx, presenter, VIDEO_PAUSE); }
void videoStop(CommandContext& ctx, Presenter& presenter) { operate(ctx, presenter, VIDEO_STOP); }
void videoClose(CommandContext& ctx, Presenter& presenter) { operate(ctx, presenter, VIDEO_CLOSE); }

void videoRewind(CommandContext& ctx, Presenter& presenter) {
    // For example, "5000,RELATIVE" moves the position by 5000 and "5000" sets it to 5000. The
    // value is truncated toward zero first, so 12.7 becomes 12.
    const RelativeArgument a = splitRelative(resolved(ctx));
    const double value = numberArgument(ctx.evaluator, a.number);
    operate(ctx, presenter, a.relative ? VIDEO_MOVE_POSITION : VIDEO_SET_POSITION,
            VideoArgument::ofNumber(static_cast<double>(truncateValue(value))));
}

void videoSpeed(CommandContext& ctx, Presenter& presenter) {
    const RelativeArgument a = splitRelative(resolved(ctx));
    // The speed is given in thousandths: "1500" sets a rate of 1.5, and "500,RELATIVE" changes the
    // rate by 0.5.
    const double value = numberArgument(ctx.evaluator, a.number) * 0.001;
    operate(ctx, presenter, a.relative ? VIDEO_CHANGE_RATE : VIDEO_SET_RATE,
            VideoArgument::ofNumber(value));
}

void videoScale(CommandContext& ctx, Presenter& presenter) {
    // The scale text is passed on unparsed, so the video side interprets it.
    operate(ctx, presenter, VIDEO_RESIZE, VideoArgument::ofText(resolved(ctx)));
}

void videoParam(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = videoObject(ctx, presenter);
    if (object == nullptr) return;
    const VideoSetting s = parseVideoSetting(resolved(ctx));
    // Text that names no setting has operation -1 and does nothing.
    if (s.operation < 0) return;
    bool flag = s.flag;
    // Only a bare "fullscreen" toggles, and it inverts the object's current full-screen state.
    if (s.toggle) flag = !presenter.videos().fullScreen(*object);
    presenter.videos().operate(*object, s.operation, VideoArgument::ofFlag(flag));
}

void mciCommand(CommandContext& ctx, Presenter& presenter) {
    if (ctx.object.empty()) return;
    // MCICommand uses the whole object field as the command string and does not resolve variables
    // in it.
    std::string command = ctx.object;
    if (presenter.services().expandPath) command = presenter.services().expandPath(command);
    // "<This>" becomes "0" only after path expansion, so a macro cannot bring the placeholder back
    // in.
    command = replaceThis(command, "0");
    const std::string result = presenter.videos().sendMci(command);
    // The answer text is turned into a number, e.g. "1:05" stores 65 and "playing" stores -2.
    ctx.evaluator.variables().setNumber("MCIResult", mciResultValue(result));
}

void mciObject(CommandContext& ctx, Presenter& presenter) {
    // The device file comes from the MCI object's stored text, and the command word is lower-cased
    // before it is passed on.
    if (ctx.line.argument.empty()) return;
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr || object->kind != KIND_MCI) return;
    std::string file = object->text;
    if (file.empty()) return;
    if (presenter.services().expandPath) file = presenter.services().expandPath(file);
    const std::string word = ascii::lower(resolved(ctx));
    presenter.videos().driveMciObject(*object, file, word);
}

constexpr Binding kVideoCommands[] = {
    {"VideoLoad", videoLoad},   {"VideoPlay", videoPlay},     {"VideoPause", videoPause},
    {"VideoStop", videoStop},   {"VideoRewind", videoRewind}, {"VideoSpeed", videoSpeed},
    {"VideoScale", videoScale}, {"VideoParam", videoParam},   {"VideoClose", videoClose},
    {"MCICommand", mciCommand}, {"MCIObject", mciObject},
};

}  // namespace

std::span<const Binding> videoCommands() { return kVideoCommands; }

}  // namespace kvr::presentation::commands
