// The SDL2 backend: a real window, input, the audio device, the clipboard and message boxes.
#pragma once

#include <string>

#include "platform/backend.h"

namespace kvr::platform::sdl {

// The backend's init function. Fails with one sentence when there is no display.
bool initSdl(const BackendOptions& options, Platform& platform, std::string& error);

}  // namespace kvr::platform::sdl
