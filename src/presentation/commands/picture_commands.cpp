// Commands that change the picture of a picture-bearing object and show the picture window:
// ViewImage, ReplaceImage, SetImageOrigin, ResizeImage, RotateImageRel, RotateImageTo,
// RestoreImage, ScrollImageView, ZoomImageView, UseImageBkgColor, SetImageBkgColor.
#include <cmath>
#include <filesystem>

#include "base/ascii.h"
#include "image/image_io.h"
#include "platform/event_log.h"
#include "platform/message_box.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/picture_scrollbars.h"
#include "presentation/picture_transform_ops.h"
#include "presentation/picture_window.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"

namespace kvr::presentation::commands {

using script::CommandContext;
using script::ScreenRect;

namespace {

ScreenRect toScreen(const gfx::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

// Case-insensitive suffix test, used to choose the picture decoder from the file extension.
bool endsWithNoCase(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           ascii::equalsNoCase(std::string_view(text).substr(text.size() - suffix.size()), suffix);
}

// A scripted file name: string-resolved, path macros expanded.
std::string scriptedPath(CommandContext& ctx, Presenter& presenter, const std::string& raw) {
    std::string path = resolveString(ctx.evaluator.variables(), raw);
    if (presenter.services().expandPath) path = presenter.services().expandPath(path);
    return path;
}

// Maps a script path to a host file name when the services provide a mapper; otherwise the path is
// used unchanged.
std::string hostPath(Presenter& presenter, const std::string& path) {
    return presenter.services().hostFileName ? presenter.services().hostFileName(path) : path;
}

void inform(Presenter& presenter, const std::string& text) {
    if (presenter.services().messages) presenter.services().messages->inform(text);
}

// A picture file a command could not use: missing, or there but not a picture we read.
void diagnosePicture(Presenter& presenter, const std::string& path) {
    platform::EventLog* log = presenter.services().log;
    // With no event log nothing is recorded. Otherwise, whether the host path exists decides
    // between a refused and a missing-file diagnostic.
    if (log == nullptr) return;
    std::error_code ec;
    if (std::filesystem::exists(hostPath(presenter, path), ec))
        log->diagnostic(platform::kDiagnosticRefused, path,
                        "the picture cannot be read (only BMP and JPEG files are shown)");
    else
        log->diagnostic(platform::kDiagnosticMissingFile, path, "the picture file is not there");
}

// A number argument as an integer (0 for what is not a number, limited to 32 bits).
int64_t integerOf(double v) {
    // NaN and infinity become 0. Other values are truncated toward zero and then clamped to the
    // int32 range, so 3.9 gives 3 and 1e12 gives 2147483647.
    if (!std::isfinite(v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// The fields of a transform command's argument: string-resolved, trimmed on the right,
// "CBK_SelColor" standing for that variable's value, at most three fields.
std::vector<double> transformFields(CommandContext& ctx) {
    script::VariableStore& vars = ctx.evaluator.variables();
    std::string text(ascii::trimRight(resolveString(vars, ctx.line.argument)));
    // Only an argument that is exactly "CBK_SelColor" is replaced, and only when that variable
    // holds text; otherwise the name itself is split and evaluated.
    if (text == "CBK_SelColor") {
        if (std::optional<std::string> chosen = vars.getText("CBK_SelColor")) text = *chosen;
    }
    std::vector<double> out;
    // At most three fields are split out. Each command then checks the exact count it needs and
    // ignores the line on any other count.
    for (const std::string& field : commaFields(vars, text, 3))
        out.push_back(numberArgument(ctx.evaluator, field));
    return out;
}

gfx::Rect bounds(Presenter& presenter, ObjectRecord& object) {
    return presenter.objectBounds(object);
}

void viewImage(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.object.empty()) return;
    const std::string path = scriptedPath(ctx, presenter, ctx.line.object);
    image::DecodeResult decoded;
    // Only .BMP and .JPG are decoded. Any other extension leaves decoded empty and is reported
    // like a failed read.
    if (endsWithNoCase(path, ".BMP"))
        decoded = image::loadBmpFile(hostPath(presenter, path));
    else if (endsWithNoCase(path, ".JPG"))
        decoded = image::loadJpegFile(hostPath(presenter, path));
    if (!decoded || decoded.picture->empty()) {
        diagnosePicture(presenter, path);
        inform(presenter, "Cannot open image " + path);
        return;
    }
    PictureWindow& window = presenter.pictureWindow();
    // Centring is asked for only when the argument is exactly "CENTER". A false result from show
    // is reported as a memory error.
    if (!window.show(*decoded.picture, ctx.line.argument == "CENTER", presenter.clientSize())) {
        inform(presenter, "Memory error. " + path);
        return;
    }
    presenter.noteLayersChanged();
}

void replaceImage(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    const gfx::Rect before = bounds(presenter, *object);
    // An empty argument clears all four picture slots, removes the object's scroll bars and makes
    // it a hot spot again, or an outline hot spot when it has outline points.
    if (ctx.line.argument.empty()) {
        for (int n = 1; n <= 4; ++n) object->picture(n) = {};
        object->kind = object->outlinePoints.empty() ? document::KIND_HOT_SPOT
                                                     : document::KIND_OUTLINE_HOT_SPOT;
        presenter.pictureScrollBars().remove(*object);
        presenter.invalidate(before);
        return;
    }
    const std::string path = scriptedPath(ctx, presenter, ctx.line.argument);
    // Any extension other than .BMP is decoded as JPEG.
    const image::DecodeResult decoded = endsWithNoCase(path, ".BMP")
                                            ? image::loadBmpFile(hostPath(presenter, path))
                                            : image::loadJpegFile(hostPath(presenter, path));
    if (!decoded || decoded.picture->empty()) {
        diagnosePicture(presenter, path);
        inform(presenter, "Cannot load image:\n" + path);
        return;
    }
    object->picture(1) = *decoded.picture;
    // Hot spots become bitmaps when they get a picture; other kinds keep their kind.
    if (object->kind == document::KIND_HOT_SPOT || object->kind == document::KIND_OUTLINE_HOT_SPOT)
        object->kind = document::KIND_BITMAP;
    // The transforms start again from the new picture's size.
    presenter.stage().runtime(*object).transform = {};
    PictureTransformer view(presenter, *object);
    // In transform mode the picture is fitted to the object's rectangle. Otherwise it is zoomed to
    // the object's zoom percent when zoom is on and at least 1, else to 100.
    if (view.transformMode()) {
        view.resizeToRect(gfx::Rect{object->rect.left, object->rect.top, object->rect.right,
                                    object->rect.bottom});
    } else {
        view.zoom(object->useZoom != 0 && object->zoomPercent >= 1 ? object->zoomPercent : 100,
                  *object);
    }
    // Both the old and the new bounds repaint, since the picture change can alter the object's
    // size.
    presenter.invalidate(before);
    presenter.invalidate(bounds(presenter, *object));
}

void setImageOrigin(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    const std::vector<double> f = transformFields(ctx);
    if (f.size() != 2) return;
    // integerOf clamps each value to the int32 range before the narrowing cast.
    PictureTransformer(presenter, *object)
        .setOrigin(static_cast<int>(integerOf(f[0])), static_cast<int>(integerOf(f[1])));
}

// Runs a shape-changing operation with the bounds before and after in the dirty rectangle.
template <typename Operation>
void reshape(CommandContext& ctx, Presenter& presenter, ObjectRecord& object, Operation op) {
    // The bounds are added to the dirty area both before and after op, so the area the object
    // leaves and the area it takes both repaint.
    ctx.dirty.unite(toScreen(bounds(presenter, object)));
    PictureTransformer view(presenter, object);
    op(view);
    ctx.dirty.unite(toScreen(bounds(presenter, object)));
}

void resizeImage(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    const std::vector<double> f = transformFields(ctx);
    if (f.size() != 2) return;
    reshape(ctx, presenter, *object,
            [&](PictureTransformer& v) { v.resize(integerOf(f[0]), integerOf(f[1])); });
}

void rotate(CommandContext& ctx, Presenter& presenter, bool relative) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    // Rotation applies only to objects with stretchToFit set, and needs exactly one angle field.
    if (object == nullptr || object->stretchToFit == 0) return;
    const std::vector<double> f = transformFields(ctx);
    if (f.size() != 1) return;
    reshape(ctx, presenter, *object, [&](PictureTransformer& v) {
        if (relative)
            v.rotateBy(f[0]);
        else
            v.rotateTo(f[0]);
    });
}

void rotateImageRel(CommandContext& ctx, Presenter& presenter) { rotate(ctx, presenter, true); }
void rotateImageTo(CommandContext& ctx, Presenter& presenter) { rotate(ctx, presenter, false); }

void restoreImage(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    reshape(ctx, presenter, *object, [](PictureTransformer& v) { v.restore(); });
}

void scrollImageView(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    // Scrolling applies only to objects without stretchToFit, the reverse of rotate's condition.
    if (object == nullptr || object->stretchToFit != 0) return;
    const std::vector<double> f = transformFields(ctx);
    if (f.size() != 2) return;
    PictureTransformer(presenter, *object).setScroll(integerOf(f[0]), integerOf(f[1]));
    ctx.dirty.unite(toScreen(bounds(presenter, *object)));
}

void zoomImageView(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    const std::vector<double> f = transformFields(ctx);
    if (f.size() != 1) return;
    const int64_t percent = integerOf(f[0]);
    // Percentages below 1 are ignored. The accepted value is stored with useZoom set, so a later
    // ReplaceImage zooms to it again.
    if (percent < 1) return;
    object->zoomPercent = static_cast<int32_t>(percent);
    object->useZoom = 1;
    reshape(ctx, presenter, *object, [&](PictureTransformer& v) { v.zoom(percent, *object); });
}

void useImageBkgColor(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    const std::vector<double> f = transformFields(ctx);
    if (f.size() != 1) return;
    // Any nonzero value turns background filling on.
    object->fillBackground = f[0] != 0 ? 1 : 0;
    ctx.dirty.unite(toScreen(bounds(presenter, *object)));
}

void setImageBkgColor(CommandContext& ctx, Presenter& presenter) {
    ObjectRecord* object = presenter.findTarget(ctx.object);
    if (object == nullptr) return;
    const std::vector<double> f = transformFields(ctx);
    if (f.size() != 3) return;
    // Each field keeps its low byte: the first in bits 0-7, the second in 8-15, the third in
    // 16-23. So 255,128,0 gives 0x0080FF, and -1 becomes 255.
    auto low = [](double v) { return static_cast<uint32_t>(integerOf(v)) & 0xFF; };
    object->fillColour = low(f[0]) | low(f[1]) << 8 | low(f[2]) << 16;
    ctx.dirty.unite(toScreen(bounds(presenter, *object)));
}

constexpr Binding kPictureCommands[] = {
    {"ViewImage", viewImage},
    {"ReplaceImage", replaceImage},
    {"SetImageOrigin", setImageOrigin},
    {"ResizeImage", resizeImage},
    {"RotateImageRel", rotateImageRel},
    {"RotateImageTo", rotateImageTo},
    {"RestoreImage", restoreImage},
    {"ScrollImageView", scrollImageView},
    {"ZoomImageView", zoomImageView},
    {"UseImageBkgColor", useImageBkgColor},
    {"SetImageBkgColor", setImageBkgColor},
};

}  // namespace

std::span<const Binding> pictureCommands() { return kPictureCommands; }

}  // namespace kvr::presentation::commands
