// A decoded picture: the image library's RGB picture (width, height, rgb bytes, empty()).
#pragma once

#include <cstdint>

#include "image/picture.h"

namespace kvr::document {

using Picture = image::Picture;

// The largest pixel buffer (and stored block) a document may carry: 75,000,000 bytes.
inline constexpr uint64_t kMaxPictureBytes = static_cast<uint64_t>(image::Picture::kMaxBytes);

}  // namespace kvr::document
