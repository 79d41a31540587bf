// Writing pictures as PNG files (libpng).
#pragma once

#include <string>

#include "document/picture.h"

namespace kvr::document::inspect {

// Writes an RGB picture; returns false (with `error` set) when the file cannot be written.
bool writePng(const std::string& path, const Picture& picture, std::string& error);

}  // namespace kvr::document::inspect
