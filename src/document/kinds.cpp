/*
 * Maps kind codes to names and to whether param6 picks the cursor, using a fixed table searched in
 * order. It also rewrites fields of objects read from older documents. applyOldDocumentConversions
 * runs its steps in a fixed order on one already-read object, each step gated on the document
 * version and the object's kind. Two predicates tell the caller beforehand whether those steps
 * will look at the pictures or read their pixels.
 */
#include "document/kinds.h"

#include <iterator>

namespace kvr::document {
namespace {

struct KindRow {
    int32_t code;
    const char* name;
    bool cursorParam;  // param6 selects the cursor
};

// Looked up by a linear scan; codes not listed here, such as 8, 9 or 26, get a null name and no
// cursor parameter.
const KindRow kKinds[] = {
    {KIND_TEXT, "Text", true},
    {KIND_RECTANGLE, "Rectangle", true},
    {KIND_BITMAP, "Bitmap", true},
    {KIND_HOT_SPOT, "Hot spot", true},
    {KIND_BITMAP_BUTTON, "Bitmap button", true},
    {KIND_LINE, "Line", false},
    {KIND_ELLIPSE, "Ellipse", true},
    {KIND_GROUP, "Group", false},
    {KIND_TEXT_BUTTON, "Text button", true},
    {KIND_VIDEO, "Video", false},
    {KIND_POLYGON, "Polygon", true},
    {KIND_METAFILE, "Metafile", false},
    {KIND_PARAGRAPH, "Paragraph", false},
    {KIND_ANIMATED_GIF, "Animated GIF", false},
    {KIND_SCRIPT, "Script", false},
    {KIND_IMAGE_VIEWER, "Image viewer", false},
    {KIND_MATRIX, "Matrix", true},
    {KIND_EFFECT, "Effect", false},
    {KIND_PLUGIN, "Plug-in", false},
    {KIND_EDIT_BOX, "Edit box", true},
    {KIND_MCI, "MCI object", false},
    {KIND_APPLICATION_WINDOW, "Application window", false},
    {KIND_BROWSER, "Browser", false},
    {KIND_FLASH, "Flash", false},
    {KIND_AUDIO_VISUALIZATION, "Audio visualization", false},
    {KIND_LIST_BOX, "List box", false},
    {KIND_OUTLINE_HOT_SPOT, "Outline hot spot", true},
};

const KindRow* findKind(int32_t kind) {
    for (const KindRow& row : kKinds)
        if (row.code == kind) return &row;
    return nullptr;
}

// Picture 3 counts as present only when it is non-empty; the pixel conversion and the blend
// settings for old videos both depend on it.
bool hasThirdPicture(const ObjectRecord& o) { return !o.picture(3).empty(); }

// Moves a coordinate, wrapping like the 32-bit arithmetic of the stored values.
void shift(int32_t& value, int32_t by) {
    // Adding as uint32_t avoids signed overflow: 2147483647 moved by 1 comes back as -2147483648.
    value = static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(by));
}

}  // namespace

const char* kindName(int32_t kind) {
    const KindRow* row = findKind(kind);
    return row ? row->name : nullptr;
}

bool kindUsesCursorParam(int32_t kind) {
    const KindRow* row = findKind(kind);
    return row && row->cursorParam;
}

bool oldDocumentConversionReadsPixels(const ObjectRecord& o, int32_t v) {
    return v < 23 && o.kind == KIND_VIDEO && hasThirdPicture(o);
}

bool oldDocumentConversionLooksAtPictures(const ObjectRecord& o, int32_t v) {
    return v < 27 && o.kind == KIND_VIDEO;
}

void applyOldDocumentConversions(ObjectRecord& o, int32_t v) {
    if (oldDocumentConversionReadsPixels(o, v)) {
        // The mask was stored as one byte per pixel; it becomes inverted grey.
        Picture& mask = o.picture(3);
        size_t pixels = static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height);
        // Walks from the last pixel down because one-byte values expand in place to three bytes:
        // pixel i is read at index i before indices 3i to 3i+2 are written, and no lower pixel's
        // byte has been overwritten yet. rgb must already hold 3 × width × height bytes. A stored
        // 0 becomes white (255, 255, 255), and 200 becomes 55.
        for (size_t i = pixels; i-- > 0;) {
            uint8_t grey = static_cast<uint8_t>(255 - mask.rgb[i]);
            mask.rgb[i * 3] = grey;
            mask.rgb[i * 3 + 1] = grey;
            mask.rgb[i * 3 + 2] = grey;
        }
    }
    if (v <= 20 && (o.kind == KIND_BITMAP || o.kind == KIND_VIDEO)) o.outlineFromPictures = true;
    // Moves the old style fields into params 4 to 6 and the main script into scriptD, then derives
    // blend from whether a third picture exists; the version 27 step below may set blend again.
    if (v < 22 && o.kind == KIND_VIDEO) {
        o.param4 = o.styleA;
        o.param5 = o.styleB;
        o.param6 = o.styleD;
        o.styleA = 0;
        o.param2 = o.blend;
        o.blend = hasThirdPicture(o) ? 1 : 0;
        o.opacity = 1.0;
        o.scriptD = o.script;
        o.script.clear();
    }
    if (v < 24 && o.kind == KIND_TEXT_BUTTON) {
        o.colour3 = 0x800000;
        o.colour4 = 0xFFFFFF;
    }
    if (v < 25 && o.kind == KIND_LIST_BOX) o.param6 = 1;
    // Lines from before version 25 are inset by 4 on each side, and the next step adds 1 to the
    // far corner before version 26; a version-20 line at (0, 0, 100, 50) ends at (4, 4, 97, 47).
    if (v < 25 && o.kind == KIND_LINE) {
        shift(o.rect.left, 4);
        shift(o.rect.top, 4);
        shift(o.rect.right, -4);
        shift(o.rect.bottom, -4);
    }
    if (v < 26 && o.kind == KIND_LINE) {
        shift(o.rect.right, 1);
        shift(o.rect.bottom, 1);
    }
    if (v < 27 && o.kind == KIND_VIDEO && hasThirdPicture(o)) {
        o.outlineFromPictures = true;
        o.blend = 1;
    }
}

}  // namespace kvr::document
