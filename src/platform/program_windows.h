// Other programs' windows shown inside the player's window (Application window objects): a
// program is started, one of its top-level windows is picked by its title, and that window is
// made a child of a host window that covers the object. Only window systems that can move a
// window of another process into ours implement it (X11); elsewhere there is none and the
// objects show their empty host.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/geometry.h"

namespace kvr::platform {

// A top-level window of a started program, as the search sees it.
struct WindowCandidate {
    std::string title;
    bool owned = false;  // a dialog or tool window that belongs to another window
};

// The window messages a hosted program can be sent; the values are the message numbers that
// projects give.
enum HostedMessage : int {
    kMessageClose = 0x0010,
    kMessageKeyDown = 0x0100,
    kMessageKeyUp = 0x0101,
    kMessageChar = 0x0102,
    kMessageSysCommand = 0x0112,
};
inline constexpr long long kSysCommandClose = 0xF060;

// One started program and, once found, its window inside a host.
class EmbeddedProgram {
public:
    virtual ~EmbeddedProgram() = default;
    // Whether the program still runs.
    virtual bool running() = 0;
    // Looks once through the program's top-level windows, in the window system's order, for
    // the first that `accepts` takes; true when one was found (it is kept).
    virtual bool findWindow(const std::function<bool(const WindowCandidate&)>& accepts) = 0;
    // Whether the found window still exists.
    virtual bool hasWindow() = 0;
    // Makes the found window a child of a host over `host` (client coordinates of the player's
    // window) and places it at `placement` (host coordinates). False when it could not be done.
    virtual bool embed(const gfx::Rect& host, const gfx::Rect& placement) = 0;
    // Places the embedded window again inside the host.
    virtual void place(const gfx::Rect& placement) = 0;
    virtual void setVisible(bool visible) = 0;
    // Delivers a window message; false when this window system has no way to deliver it.
    virtual bool postMessage(int message, long long wParam, long long lParam) = 0;
    // Sends the command of a menu item (the `menu`-th menu of the menu bar, its item `item`, or
    // item `subItem` of that when it is a submenu); false when there is no such menu to use.
    virtual bool sendMenuCommand(int menu, int item, int subItem) = 0;
    // Ends the program: with `askFirst` it is asked to close and given `graceMs` to do so.
    virtual void close(bool askFirst, uint32_t graceMs) = 0;
};

class ProgramWindows {
public:
    virtual ~ProgramWindows() = default;
    // Starts `program` with `arguments`; null when it could not be started (`error` says why).
    virtual std::unique_ptr<EmbeddedProgram> start(const std::string& program,
                                                   const std::vector<std::string>& arguments,
                                                   std::string& error) = 0;
};

}  // namespace kvr::platform
