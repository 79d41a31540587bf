/*
 * Starts SDL's video, timer and event parts and fills the Platform with the SDL-backed window,
 * loop, message boxes, clipboard and audio, plus the POSIX launcher, desktop dialogs and wall
 * clock. A display driver that draws off screen is refused unless the environment asked for it.
 * SdlLibrary, stored as keepAlive, runs SDL_Quit once the platform lets go of it.
 */
#include "platform/sdl/sdl_backend.h"

#include "platform/desktop_dialogs.h"
#include "platform/sdl/sdl_internal.h"
#include "platform/x11/x11_program_windows.h"

namespace kvr::platform::sdl {

namespace {
struct SdlLibrary {
    ~SdlLibrary() { SDL_Quit(); }
};
}  // namespace

bool initSdl(const BackendOptions& options, Platform& platform, std::string& error) {
    // Closing the last window then posts no quit event of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display is available (") + SDL_GetError() +
                "). Run with --headless to play without one.";
        // SDL_Quit even after a failed SDL_Init, so nothing half-started is left running.
        SDL_Quit();
        return false;
    }
    // Without a display SDL falls back to drawing off screen, where nobody would see the player.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible =
        driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
    // Allowed only when SDL_VIDEODRIVER names exactly this driver: SDL_VIDEODRIVER=dummy runs on
    // the dummy driver, a silent fallback to it fails.
    if (invisible && !(asked && SDL_strcmp(asked, driver) == 0)) {
        error =
            "no display is available (DISPLAY and WAYLAND_DISPLAY are not set or cannot be "
            "opened). Run with --headless to play without one.";
        SDL_Quit();
        return false;
    }
    platform.keepAlive = std::make_shared<SdlLibrary>();
    auto window = std::make_unique<SdlWindow>(options.log, options.scale, options.fullscreen);
    // The loop, the message boxes and the program-window lambda all keep this pointer without
    // owning it; platform.window owns the window.
    SdlWindow* raw = window.get();
    platform.loop = std::make_unique<SdlLoop>(raw);
    platform.window = std::move(window);
    platform.messages = std::make_unique<SdlMessages>(raw);
    platform.clipboard = std::make_unique<SdlClipboard>();
    platform.dialogs = std::make_unique<DesktopDialogs>(platform.messages.get());
    platform.processes = std::make_unique<PosixProcessLauncher>();
    platform.audio = std::make_unique<SdlAudioDevice>();
    platform.clock = std::make_unique<SystemWallClock>();
    if (driver && SDL_strcmp(driver, "x11") == 0)
        platform.programWindows = X11ProgramWindows::create([raw] { return raw->x11Parent(); });
    if (options.log) {
        SdlLoop* loop = static_cast<SdlLoop*>(platform.loop.get());
        // Event log times then count milliseconds from when the loop was made.
        options.log->setClock([loop] { return loop->now(); });
    }
    return true;
}

}  // namespace kvr::platform::sdl
