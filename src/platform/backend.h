// A backend is one init function that fills the table of platform services. The program picks
// a backend by name from its list (only src/app knows which backends exist).
#pragma once

#include <memory>
#include <string>

#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "platform/host_window.h"
#include "platform/message_box.h"
#include "platform/program_windows.h"
#include "platform/services.h"
#include "platform/wall_clock.h"

namespace kvr::platform {

struct BackendOptions {
    int scale = 1;            // integer zoom of the page on screen
    bool fullscreen = false;  // start borderless on the whole display
    EventLog* log = nullptr;  // where window changes, boxes and dialogs are recorded (may be off)
    std::string audioOut;     // headless: a WAV file that receives the mixed sound
};

// Everything a backend provides. Filled by the backend's init function; the caller owns it.
struct Platform {
    // Released last: the backend's own state (for SDL, the library itself).
    std::shared_ptr<void> keepAlive;
    std::unique_ptr<EventLoop> loop;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<MessageSink> messages;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<ProcessLauncher> processes;
    std::unique_ptr<AudioDevice> audio;
    // The date and time of day; null: the system clock.
    std::unique_ptr<WallClock> clock;
    // Other programs' windows inside ours; null where the window system cannot do it.
    std::unique_ptr<ProgramWindows> programWindows;
};

struct Backend {
    const char* name;
    // Fills `platform`; on failure returns false with one sentence in `error`.
    bool (*init)(const BackendOptions& options, Platform& platform, std::string& error);
};

}  // namespace kvr::platform
