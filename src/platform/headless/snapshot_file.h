// Saving a frame of the client area as an 8-bit RGB PNG file.
#pragma once

#include <string>

#include "platform/host_window.h"

namespace kvr::platform::headless {

// Returns false with a reason in `error`; the file is replaced whole or not at all.
bool writeSnapshot(const std::string& path, const FrameView& frame, std::string& error);

}  // namespace kvr::platform::headless
