// The one place that asks SDL for the X11 window behind the player's window. Kept apart because
// the window-system header defines macros that the rest of the backend must not see.
// clang-format off
#include "platform/sdl/sdl_internal.h"
// The player's own headers first: the window-system header below defines macros such as None.
#include <SDL_syswm.h>
// clang-format on

namespace kvr::platform::sdl {

X11Parent SdlWindow::x11Parent() const {
    X11Parent parent;
    parent.scale = scale_;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (window_ == nullptr) return parent;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
        parent.window = static_cast<unsigned long>(info.info.x11.window);
#endif
    return parent;
}

}  // namespace kvr::platform::sdl
