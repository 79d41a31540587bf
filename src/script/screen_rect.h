// A rectangle in window client coordinates: the areas commands change and the runner repaints.
#pragma once

#include "base/rect.h"

namespace kvr::script {

using ScreenRect = base::Rect;

}  // namespace kvr::script
