// JPEG files in memory to 24-bit pictures (libjpeg-turbo).
#pragma once

#include <cstdint>
#include <span>

#include "document/picture.h"

namespace kvr::document {

// Decodes a JPEG file into `out` (RGB, rows top to bottom). Returns false, leaving `out` empty,
// for anything that is not a decodable JPEG or whose pixels would exceed `maxBytes`.
bool decodeJpeg(std::span<const uint8_t> bytes, Picture& out, uint64_t maxBytes = kMaxPictureBytes);

}  // namespace kvr::document
