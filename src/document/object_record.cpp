/*
 * Reads one object record field by field in stored order, reading later fields only when the
 * document version reaches them. It then runs applyOldDocumentConversions so that an older record
 * means what a current one does. Every read advances the shared ArchiveReader, so a skipped or
 * reordered read shifts every later field. ctx.section names the part being read and is set back
 * after each nested reader that changes it.
 */
#include "document/object_record.h"

#include "document/data_blocks.h"
#include "document/kinds.h"
#include "document/script_blocks.h"

namespace kvr::document::detail {
namespace {

std::vector<Point> readPoints(ArchiveReader& in) {
    std::vector<Point> points;
    int32_t n = in.readInt32();
    // A zero or negative count means no points. The reader is asked for n × 8 bytes (two int32 per
    // point) before the vector is sized; for example, 1000 points need 8000 bytes.
    if (n <= 0) return points;
    in.require(static_cast<uint64_t>(n) * 8);
    points.resize(static_cast<size_t>(n));
    for (Point& p : points) {
        p.x = in.readInt32();
        p.y = in.readInt32();
    }
    return points;
}

// Any non-zero byte is stored as 1.
uint8_t readFlagByte(ArchiveReader& in) { return in.readByte() != 0 ? 1 : 0; }

void readPictureBlock(ReaderContext& ctx, ObjectRecord& o) {
    ArchiveReader& in = ctx.in;
    ctx.section = "picture block";
    o.transparent1 = in.readInt32();
    o.transparent2 = in.readInt32();
    o.transparent3 = in.readInt32();
    o.colour1 = in.readColour();
    o.colour2 = in.readColour();
    o.colour3 = in.readColour();
    // Each of pictures 1 to 3 is preceded by an int32 that says whether it is stored.
    for (int n = 1; n <= 3; ++n) {
        if (in.readInt32() != 0) o.picture(n) = readObjectPicture(ctx);
    }
    o.picture2Offset.x = in.readInt32();
    o.picture2Offset.y = in.readInt32();
    o.picture3Offset.x = in.readInt32();
    o.picture3Offset.y = in.readInt32();
    // Three strings and 24 bytes are read and discarded to stay aligned with the fields that
    // follow.
    for (int i = 0; i < 3; ++i) in.readString();
    in.skip(6 * 4);
    // Picture 4 is stored only after version 20, as a presence flag followed by the width and
    // height passed to readMethodPicture.
    if (ctx.version > 20 && in.readInt32() != 0) {
        int32_t width = in.readInt32();
        int32_t height = in.readInt32();
        o.picture(4) = readMethodPicture(ctx, width, height);
    }
}

void readFont(ArchiveReader& in, Font& font) {
    font.height = in.readInt32();
    font.width = in.readInt32();
    font.escapement = in.readInt32();
    font.orientation = in.readInt32();
    font.weight = in.readInt32();
    font.italic = in.readByte();
    font.underline = in.readByte();
    font.strikeOut = in.readByte();
    font.charSet = in.readByte();
    font.outPrecision = in.readByte();
    font.clipPrecision = in.readByte();
    font.quality = in.readByte();
    font.pitchAndFamily = in.readByte();
    // The face string is always consumed, so later fields stay aligned even when the face is not
    // used.
    std::string face = in.readString();
    // A face name longer than LOGFONT holds leaves the previous face.
    if (face.size() <= 31) font.faceName = std::move(face);
}

}  // namespace

void readObject(ReaderContext& ctx, ObjectRecord& o) {
    ArchiveReader& in = ctx.in;
    const int32_t v = ctx.version;
    ctx.section = "object record";
    // Starts from the default font, so a face name that readFont rejects leaves the default face.
    o.font = ctx.options.defaultFont;

    o.actionTarget = in.readString();
    o.actionArgument = in.readString();
    o.overSound = in.readString();
    o.clickSound = in.readString();
    o.spareText = in.readString();
    o.action = in.readInt32();
    // A negative marker flags an extended record whose kind follows as the next int32; otherwise
    // the marker is the kind itself, for example 12 for a video.
    int32_t marker = in.readInt32();
    o.extended = marker < 0;
    o.kind = o.extended ? in.readInt32() : marker;

    o.rect.left = in.readInt32();
    o.rect.top = in.readInt32();
    o.rect.right = in.readInt32();
    o.rect.bottom = in.readInt32();
    o.name = in.readString();
    o.styleA = in.readInt32();
    o.styleB = in.readInt32();
    o.styleC = in.readInt32();
    o.styleD = in.readInt32();
    o.styleE = in.readInt32();
    o.overObject = in.readString();
    o.clickObject = in.readString();
    o.overMode = in.readInt32();
    o.clickMode = in.readInt32();
    if (v > 1) {
        o.clickObject2 = in.readString();
        o.clickMode2 = in.readInt32();
    }
    o.interactive = in.readInt32();
    o.isClone = in.readInt32();

    // Clones have no picture block. readPictureBlock changes ctx.section, hence the reset after
    // it.
    if (o.isClone == 0) readPictureBlock(ctx, o);
    ctx.section = "object record";

    o.outlinePoints = readPoints(in);
    if (v >= 22) {
        o.pathPoints = readPoints(in);
        o.pathWidth = in.readInt32();
        o.pathHeight = in.readInt32();
    }
    o.hidden = in.readInt32();
    o.hiddenOnEntry = in.readInt32();
    o.shown = in.readInt32();
    o.param1 = in.readInt32();
    o.param2 = in.readInt32();
    o.param3 = in.readInt32();
    o.param4 = in.readInt32();
    o.param5 = in.readInt32();
    o.param6 = in.readInt32();
    o.opacity = in.readDouble();
    o.blend = in.readInt32();
    o.colour4 = in.readColour();
    o.text = in.readString();
    int32_t lineCount = in.readInt32();
    // The reservation is capped by the bytes left, so a huge count in a short file reserves no
    // more than that; the loop still reads lineCount strings.
    if (lineCount > 0) o.lines.reserve(std::min<size_t>(static_cast<size_t>(lineCount), in.remaining()));
    for (int32_t i = 0; i < lineCount; ++i) o.lines.push_back(in.readString());
    readFont(in, o.font);
    o.hasMetafile = in.readInt32();
    if (o.hasMetafile != 0) {
        ctx.section = "metafile";
        o.metafile = readMetafile(ctx);
    }

    ctx.section = "object scripts";
    // Scripts A, B and C are stored only in extended records after version 3.
    if (o.extended && v > 3) {
        readScriptBlock(in, o.scriptA);
        readScriptBlock(in, o.script);
        readScriptBlock(in, o.scriptC);
    }
    if (v > 6 && o.kind == KIND_ANIMATED_GIF) {
        ctx.section = "animation data";
        readAnimation(ctx, o);
    }
    ctx.section = "object record";
    if (v > 11) {
        o.hasTooltip = in.readInt32();
        if (o.hasTooltip != 0) o.tooltipText = in.readString();
    }
    ctx.section = "object scripts";
    if (v > 14) {
        readScriptBlock(in, o.scriptD);
        readScriptBlock(in, o.scriptE);
    }
    if (v > 15) readScriptBlock(in, o.scriptF);
    ctx.section = "object record";
    if (v > 22) {
        o.stretchToFit = readFlagByte(in);
        o.scroll.x = in.readInt32();
        o.scroll.y = in.readInt32();
        o.scrollBars = readFlagByte(in);
        o.draggable = readFlagByte(in);
        o.useZoom = readFlagByte(in);
        o.zoomPercent = in.readInt32();
        o.keepAspect = readFlagByte(in);
        o.fillBackground = readFlagByte(in);
        o.fillColour = in.readColour();
    }
    if (v > 23) o.centrePicture = readFlagByte(in);

    // Must run last, because the conversions read fields set above and overwrite some of them,
    // such as replacing scriptD with script for videos before version 22.
    applyOldDocumentConversions(o, v);
}

}  // namespace kvr::document::detail
