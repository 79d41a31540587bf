// The object record, described once for reading and writing: one archive call per stored field,
// in stored order, each behind the document version that introduced it. `Ar` is the reading
// archive (with `Object` an ObjectRecord) or the writing archive (a const ObjectRecord).
#pragma once

#include "document/kinds.h"
#include "document/project.h"

namespace kvr::document::schema {

// A Windows LOGFONTA.
template <class Ar, class F>
void serializeFont(Ar& ar, F& font) {
    // Members are in LOGFONTA order. The face name goes through faceName(), which on reading keeps
    // the face already set when the stored name is longer than 31 characters.
    ar.field(font.height);
    ar.field(font.width);
    ar.field(font.escapement);
    ar.field(font.orientation);
    ar.field(font.weight);
    ar.field(font.italic);
    ar.field(font.underline);
    ar.field(font.strikeOut);
    ar.field(font.charSet);
    ar.field(font.outPrecision);
    ar.field(font.clipPrecision);
    ar.field(font.quality);
    ar.field(font.pitchAndFamily);
    ar.faceName(font.faceName);
}

// The placeable metafile header and the metafile's bytes.
template <class Ar, class M>
void serializeMetafile(Ar& ar, M& m) {
    // The placeable header fields come in stored order, then the bytes. A negative size stops the
    // read as damage naming "metafile size".
    ar.field(m.key);
    ar.field(m.handle);
    ar.field(m.left);
    ar.field(m.top);
    ar.field(m.right);
    ar.field(m.bottom);
    ar.field(m.unitsPerInch);
    ar.field(m.reserved);
    ar.field(m.checksum);
    ar.field(m.padding);
    ar.sizedBytes(m.data, "metafile size");
}

// Transparency, colours and pictures; clones store none of it.
template <class Ar, class Object>
void serializePictureBlock(Ar& ar, Object& o) {
    ar.section("picture block");
    ar.field(o.transparent1);
    ar.field(o.transparent2);
    ar.field(o.transparent3);
    ar.field(o.colour1);
    ar.field(o.colour2);
    ar.field(o.colour3);
    // Pictures 1 to 3 each sit behind their own presence int. Picture 4 follows only from version
    // 21, in a form of its own.
    for (int n = 1; n <= 3; ++n) ar.objectPicture(o.picture(n));
    ar.field(o.picture2Offset);
    ar.field(o.picture3Offset);
    ar.unusedStrings(3);
    ar.unusedBytes(6 * 4);
    if (ar.version() > 20) ar.methodPicture(o.picture(4));
}

template <class Ar, class Object>
void serializeObject(Ar& ar, Object& o) {
    const int32_t v = ar.version();
    ar.section("object record");
    // The font starts as the options' default, so a face name too long to keep leaves the default
    // face.
    if constexpr (Ar::kReading) o.font = ar.context().options.defaultFont;

    ar.field(o.actionTarget);
    ar.field(o.actionArgument);
    ar.field(o.overSound);
    ar.field(o.clickSound);
    ar.field(o.spareText);
    ar.field(o.action);
    // A negative first int marks an extended record, and the kind follows it. Stored -1 then 5
    // reads as extended kind 5; stored 5 alone reads as plain kind 5.
    ar.kindMarker(o.extended, o.kind);
    ar.field(o.rect);
    ar.field(o.name);
    ar.field(o.styleA);
    ar.field(o.styleB);
    ar.field(o.styleC);
    ar.field(o.styleD);
    ar.field(o.styleE);
    ar.field(o.overObject);
    ar.field(o.clickObject);
    ar.field(o.overMode);
    ar.field(o.clickMode);
    if (v > 1) {
        ar.field(o.clickObject2);
        ar.field(o.clickMode2);
    }
    ar.field(o.interactive);
    ar.field(o.isClone);

    // Clones store no picture block, so their transparency, colours 1 to 3 and pictures keep their
    // defaults.
    if (o.isClone == 0) serializePictureBlock(ar, o);
    ar.section("object record");

    ar.points(o.outlinePoints);
    if (v >= 22) {
        ar.points(o.pathPoints);
        ar.field(o.pathWidth);
        ar.field(o.pathHeight);
    }
    ar.field(o.hidden);
    ar.field(o.hiddenOnEntry);
    ar.field(o.shown);
    ar.field(o.param1);
    ar.field(o.param2);
    ar.field(o.param3);
    ar.field(o.param4);
    ar.field(o.param5);
    ar.field(o.param6);
    ar.field(o.opacity);
    ar.field(o.blend);
    ar.field(o.colour4);
    ar.field(o.text);
    ar.strings(o.lines);
    serializeFont(ar, o.font);
    ar.field(o.hasMetafile);
    // The metafile follows only when the stored flag is nonzero; the writer decides from the
    // model's hasMetafile value.
    if (o.hasMetafile != 0) {
        ar.section("metafile");
        serializeMetafile(ar, o.metafile);
    }

    ar.section("object scripts");
    // Scripts A, main and C are stored only for extended records from version 4, in that order.
    if (o.extended && v > 3) {
        ar.script(o.scriptA);
        ar.script(o.script);
        ar.script(o.scriptC);
    }
    // Only animated GIF objects from version 7 carry animation data; reading also marks the record
    // as animated.
    if (v > 6 && o.kind == KIND_ANIMATED_GIF) {
        ar.section("animation data");
        if constexpr (Ar::kReading) o.hasAnimation = true;
        ar.field(o.gifTimerId);
        ar.sizedBytes(o.gif, "animation size");
    }
    ar.section("object record");
    if (v > 11) {
        ar.field(o.hasTooltip);
        if (o.hasTooltip != 0) ar.field(o.tooltipText);
    }
    ar.section("object scripts");
    if (v > 14) {
        ar.script(o.scriptD);
        ar.script(o.scriptE);
    }
    if (v > 15) ar.script(o.scriptF);
    ar.section("object record");
    if (v > 22) {
        ar.flagByte(o.stretchToFit);
        ar.field(o.scroll);
        ar.flagByte(o.scrollBars);
        ar.flagByte(o.draggable);
        ar.flagByte(o.useZoom);
        ar.field(o.zoomPercent);
        ar.flagByte(o.keepAspect);
        ar.flagByte(o.fillBackground);
        ar.field(o.fillColour);
    }
    if (v > 23) ar.flagByte(o.centrePicture);

    // Conversions run after every field is read. When they look at pictures, the reader first
    // waits for the decoding workers and installs the pixels, so the conversion sees them.
    if constexpr (Ar::kReading) {
        if (oldDocumentConversionLooksAtPictures(o, v)) ar.settlePictures(o);
        applyOldDocumentConversions(o, v);
    }
}

}  // namespace kvr::document::schema
