/*
 * Reads the settings part of a project body: an optional window block, then the project block. The
 * page section sits in the middle of the project block. Each field after the oldest layout is read
 * only above a version threshold, so the order of reads must match the stored order exactly.
 * ctx.section is set before each part so that it names the part being read. readBody then clears
 * seeThrough whenever windowLayer or showCaption is set, whether reading succeeds or throws.
 */
#include "document/settings.h"

#include "document/data_blocks.h"
#include "document/page.h"

namespace kvr::document::detail {
namespace {

// Reads the members in stored order. backdropOverTaskbar exists only above version 9, so older
// archives leave it at its default.
void readWindowBlock(ReaderContext& ctx, Settings& s) {
    ArchiveReader& in = ctx.in;
    ctx.section = "window settings";
    s.dragWindow = in.readInt32();
    s.backdropPictureMode = in.readInt32();
    s.backdrop = in.readInt32();
    s.backdropColor = in.readColour();
    s.backdropPictureWidth = in.readInt32();
    s.backdropPictureHeight = in.readInt32();
    s.firstWindowLayer = in.readInt32();
    if (ctx.version > 9) s.backdropOverTaskbar = in.readInt32();
    s.lockSystemKeys = in.readInt32();
    s.backdropHasPicture = in.readInt32();
    // A picture is stored only when both the backdrop flag and the has-picture flag are nonzero.
    // The stored width and height are passed so that raw pixels can be sized.
    if (s.backdrop != 0 && s.backdropHasPicture != 0) {
        ctx.section = "backdrop picture";
        s.backdropPicture = readJpegOrRawPicture(ctx, s.backdropPictureWidth, s.backdropPictureHeight);
        if (!s.backdropPicture.empty()) {
            // A JPEG brings its own size.
            s.backdropPictureWidth = s.backdropPicture.width;
            // Example: stored 640x480 but a 800x600 JPEG gives 800x600 here.
            s.backdropPictureHeight = s.backdropPicture.height;
        }
    }
    // Derived: desktop mode, which a backdrop cancels.
    if (s.firstWindowLayer == 2) {
        // Example: a stored layer of 2 becomes layer 0 with desktopMode true, unless the backdrop
        // check just below clears it again.
        s.firstWindowLayer = 0;
        s.desktopMode = true;
    }
    if (s.backdrop != 0) s.desktopMode = false;
}

void readProjectBlock(ReaderContext& ctx, Project& project) {
    ArchiveReader& in = ctx.in;
    Settings& s = project.settings;
    const int32_t v = ctx.version;
    ctx.section = "project settings";
    s.title = in.readString();
    s.showCaption = in.readInt32();
    s.drawBorder = in.readInt32();
    // An int32 with no model member, read only to keep the position.
    in.readInt32();
    s.shapedWindow = in.readInt32();
    if (v > 6) in.readString();

    // The page records lie between the two halves of this block. The reads below assume the reader
    // stands just after them.
    readPageSection(ctx, project);

    // Names this part again after the page section.
    ctx.section = "project settings";
    in.readInt32();
    s.windowWidth = in.readInt32();
    s.windowHeight = in.readInt32();
    s.lowColorAction = in.readInt32();
    s.lowColorProject = in.readString();
    s.lowColorPage = in.readString();
    for (int i = 0; i < 3; ++i) in.readString();
    in.readInt32();
    if (v > 4) {
        s.windowLayer = in.readInt32();
        s.rememberPosition = in.readInt32();
        s.settingsSection = in.readString();
        // An empty stored section name falls back to "KVR".
        if (s.settingsSection.empty()) s.settingsSection = "KVR";
    }
    if (v > 5) s.noPalette = in.readInt32();
    if (v > 8) s.seeThrough = in.readInt32();
    if (v > 11) in.skip(2 * 4);
    if (v > 12) {
        s.displayModeChange = in.readInt32();
        if (s.displayModeChange > 1) {
            s.displayModeChange = 1;
            // Example: a stored 2 is kept as 1, and the larger value survives only as
            // displayModeForce.
            s.displayModeForce = true;
        }
        s.displayModeIndex = in.readInt32();
        s.processPriority = in.readInt32();
    }
    if (v > 13) {
        for (int list = 0; list < 2; ++list) {
            uint64_t at = in.offset();
            int32_t n = in.readInt32();
            if (n < 0) continue;
            // The count is widened to 64 bits before multiplying, so a count near 2^31 cannot
            // overflow. Example: n = 3 needs 12 bytes, and the error reports 16 bytes from the
            // count's offset. A negative count is taken as an empty list after its int32 is
            // consumed.
            if (static_cast<uint64_t>(n) * 4 > in.remaining()) throw ArchiveEnd(at, static_cast<uint64_t>(n) * 4 + 4);
            in.skip(static_cast<uint64_t>(n) * 4);
        }
    }
    if (v > 16) for (int i = 0; i < 6; ++i) in.readString();
    if (v > 17) s.allowMinimize = in.readInt32();
    if (v > 18) {
        s.quietFlashInstall = in.readInt32();
        s.quietSoundErrors = in.readInt32();
        s.soundOutput = in.readInt32();
    }
    if (v > 19) s.accurateMp3 = in.readInt32();
}

}  // namespace

// The window block exists only from version 8.
void readBody(ReaderContext& ctx, Project& project) {
    project.version = ctx.version;
    try {
        if (ctx.version > 7) readWindowBlock(ctx, project.settings);
        readProjectBlock(ctx, project);
    } catch (...) {
        // Settings that were read stay; the derived ones still hold for what was read.
        Settings& s = project.settings;
        // The seeThrough rule is applied to whatever was read, and then the exception goes on to
        // the caller.
        if (s.windowLayer != 0 || s.showCaption != 0) s.seeThrough = 0;
        throw;
    }
    Settings& s = project.settings;
    if (s.windowLayer != 0) s.seeThrough = 0;
    if (s.showCaption != 0) s.seeThrough = 0;
}

}  // namespace kvr::document::detail
