// What the commands that act on the window and the application need from the player around the
// pages: minimising and restoring, placing the window, opening another project, starting
// programs and new player windows, and the windows of hosted programs.
#pragma once

#include <string>

#include "document/project.h"

namespace kvr::presentation {

// Another program's top-level window shown inside an Application window object.
class HostedWindow {
public:
    virtual ~HostedWindow() = default;
    // Posts message `message` with its two parameters to the window.
    virtual void postMessage(int message, long long wParam, long long lParam) = 0;
    // Sends the command of item `item` of the `menu`-th menu of the window's menu bar (item
    // `subItem` of it when that item is a submenu), after raising the window. Nothing happens
    // when the window has no such item.
    virtual void sendMenuCommand(int menu, int item, int subItem) = 0;
};

class ApplicationHost {
public:
    virtual ~ApplicationHost() = default;
    virtual void minimise() = 0;
    virtual void restore() = 0;
    // Moves the window's outer top-left corner; a start-up placement still pending is dropped.
    virtual void moveWindow(int x, int y) = 0;
    // Sizes the window so that its client area is width × height; a value of 0 or less keeps
    // that dimension.
    virtual void resizeClient(int width, int height) = 0;
    // Centres the window on the screen; a start-up placement still pending is dropped.
    virtual void centreWindow() = 0;
    virtual void setTopmost(bool on) = 0;
    // Opens the project file in this window once no script runs, then shows `page` (the first
    // page when empty or unknown). A project that cannot be opened leaves this one playing.
    virtual void openProject(const std::string& path, const std::string& page) = 0;
    // The program launcher: `mode` as the launcher's modes (5: a new player window).
    virtual int launch(const std::string& target, const std::string& parameters, int mode) = 0;
};

}  // namespace kvr::presentation
