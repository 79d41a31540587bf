// Object kinds: their codes and names, and the conversions applied to objects of older documents.
#pragma once

#include <cstdint>

#include "document/project.h"

namespace kvr::document {

enum Kind : int32_t {
    KIND_TEXT = 1,
    KIND_RECTANGLE = 2,
    KIND_BITMAP = 3,
    KIND_HOT_SPOT = 4,
    KIND_BITMAP_BUTTON = 5,
    KIND_LINE = 6,
    KIND_ELLIPSE = 7,
    KIND_GROUP = 10,
    KIND_TEXT_BUTTON = 11,
    KIND_VIDEO = 12,
    KIND_POLYGON = 13,
    KIND_METAFILE = 14,
    KIND_PARAGRAPH = 15,
    KIND_ANIMATED_GIF = 16,
    KIND_SCRIPT = 17,
    KIND_IMAGE_VIEWER = 18,
    KIND_MATRIX = 19,
    KIND_EFFECT = 20,
    KIND_PLUGIN = 21,
    KIND_EDIT_BOX = 22,
    KIND_MCI = 23,
    KIND_APPLICATION_WINDOW = 24,
    KIND_BROWSER = 25,
    KIND_FLASH = 27,
    KIND_AUDIO_VISUALIZATION = 28,
    KIND_LIST_BOX = 29,
    KIND_OUTLINE_HOT_SPOT = 30,
};

// The kind's name ("Text", "Bitmap button" ...), or nullptr for codes without behaviour.
const char* kindName(int32_t kind);

// Whether `param6` selects the pointer's cursor for this kind.
bool kindUsesCursorParam(int32_t kind);

// Brings an object read from a document of `version` to the current meaning of its fields.
void applyOldDocumentConversions(ObjectRecord& object, int32_t version);
// True when that conversion reads the pixels of the object's pictures.
bool oldDocumentConversionReadsPixels(const ObjectRecord& object, int32_t version);
// True when that conversion looks at the object's pictures at all (whether they are there, or
// their pixels), so they must be decoded first.
bool oldDocumentConversionLooksAtPictures(const ObjectRecord& object, int32_t version);

}  // namespace kvr::document
