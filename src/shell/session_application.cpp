/*
 * Carries out the window and application commands of a session on the platform window and the
 * program launcher. Where the main window supplied an action, that action takes over: minimise
 * replaces the window's own minimise, and openProject does nothing without one.
 */
#include "shell/session_application.h"

#include "platform/host_window.h"
#include "shell/program_launcher.h"

namespace kvr::shell {

void SessionApplication::minimise() {
    if (actions_.minimise)
        actions_.minimise();
    else
        window_.minimise();
}

void SessionApplication::restore() { window_.restore(); }

void SessionApplication::moveWindow(int x, int y) {
    // Drops a pending start-up placement so it cannot move the window after this explicit move.
    if (actions_.cancelStartPlacement) actions_.cancelStartPlacement();
    window_.moveTo({x, y});
}

void SessionApplication::resizeClient(int width, int height) {
    platform::Size size = window_.clientSize();
    // A dimension of zero or less keeps the current one. For example, resizeClient(640, 0) on an
    // 800x600 client gives 640x600.
    if (width > 0) size.width = width;
    if (height > 0) size.height = height;
    window_.setClientSize(size);
}

void SessionApplication::centreWindow() {
    if (actions_.cancelStartPlacement) actions_.cancelStartPlacement();
    const platform::Size screen = window_.screenSize();
    const platform::Size client = window_.clientSize();
    const platform::Size extra = window_.frameExtra();
    // Example: a 1920x1080 screen, an 800x600 client and a 16x39 frame extra give (552, 220),
    // using integer division.
    window_.moveTo({(screen.width - client.width - extra.width) / 2,
                    (screen.height - client.height - extra.height) / 2});
}

void SessionApplication::setTopmost(bool on) {
    window_.setLayer(on ? platform::WindowLayer::Topmost : platform::WindowLayer::Normal);
}

void SessionApplication::openProject(const std::string& path, const std::string& page) {
    if (actions_.openProject) actions_.openProject(path, page);
}

int SessionApplication::launch(const std::string& target, const std::string& parameters, int mode) {
    return launcher_.launch(target, parameters, mode);
}

}  // namespace kvr::shell
