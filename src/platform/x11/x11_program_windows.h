// Other programs' windows moved into the player's window on X11: the program is started
// directly (no shell), its top-level windows are found by the process identifier they carry
// (_NET_WM_PID), and the chosen one is reparented into a host window that is a child of ours.
#pragma once

#include <functional>

#include "platform/program_windows.h"

namespace kvr::platform {

// The player's own X11 window and the factor from page pixels to window pixels.
struct X11Parent {
    unsigned long window = 0;  // 0: the window is not shown yet
    int scale = 1;
};

class X11ProgramWindows : public ProgramWindows {
public:
    explicit X11ProgramWindows(std::function<X11Parent()> parent) : parent_(std::move(parent)) {}
    // Null when no X display can be opened.
    static std::unique_ptr<X11ProgramWindows> create(std::function<X11Parent()> parent);

    std::unique_ptr<EmbeddedProgram> start(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           std::string& error) override;

private:
    std::function<X11Parent()> parent_;
};

}  // namespace kvr::platform
