// Animated GIF objects: their decoded frames, made once per object on first use.
#pragma once

#include "presentation/stage.h"

namespace kvr::presentation {

class GifAnimation;

// The object's frames, decoded from its GIF file the first time they are needed; the object's
// frame count follows the file. Null when the file does not decode.
GifAnimation* animationOf(ObjectRecord& object, ObjectRuntime& runtime);

}  // namespace kvr::presentation
