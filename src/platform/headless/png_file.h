// Writes a frame as an 8-bit RGB PNG.
#pragma once

#include <string>

#include "platform/host_window.h"

namespace kvr::platform::headless {

// Returns false with a reason in `error`.
bool writePng(const std::string& path, const FrameView& frame, std::string& error);

}  // namespace kvr::platform::headless
