// Pictures read from files while playing (Bitmap objects whose picture lives beside the player).
#pragma once

#include <optional>
#include <string>

#include "document/picture.h"

namespace kvr::presentation {

// A name ending in ".bmp" (any case) is read as a Windows bitmap, anything else by its
// signature (JPEG, BMP, PNG). Nothing when the file is missing or cannot be decoded.
std::optional<document::Picture> loadPictureFile(const std::string& path);

}  // namespace kvr::presentation
