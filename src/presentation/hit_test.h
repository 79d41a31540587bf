// Which object the pointer is over: the rectangle test every object shares and the finer test of
// the kinds whose shape is not their rectangle (shaped buttons, outlines, masks, pictures).
#pragma once

#include "document/project.h"

namespace kvr::presentation {

// Whether an object takes part in hit testing at all: interactive objects, Paragraphs, and
// Bitmaps set up for dragging their picture; never Groups, never hidden objects. Whether the
// object is drawn (its shown flag) does not matter.
bool takesPointer(const document::ObjectRecord& object);

// Whether a Bitmap's picture follows the pointer when dragged.
bool dragScrollsPicture(const document::ObjectRecord& object);

// The rectangle (normalised, grown by `margin`) holds the point, and with `fine` the object's
// own shape does too. `state` is the object's pointer state (0, 1, 2): a shaped button's mask
// differs per state.
bool hitsObject(const document::ObjectRecord& object, int state, int x, int y, int margin,
                bool fine);

// The shaped button's test: the point lies on the sheet's mask quarter with an alpha above 10
// for the state.
bool hitsShapedButton(const document::ObjectRecord& object, int state, int x, int y);

}  // namespace kvr::presentation
