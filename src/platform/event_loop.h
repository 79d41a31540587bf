// The event loop as the player sees it: window timers keyed by identifier, private messages
// posted to the main window, input from the pointer and the keyboard, and a pump that nested
// script runs (pauses, refreshes, waits) call so that timers and input keep being handled.
//
// Everything runs on one thread. The SDL backend measures real time; the headless backend runs
// a virtual clock that only moves when the session script (or a nested pause) advances it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvr::platform {

// A private message posted to the main window (link from a page, end of a stream, ...).
struct PostedMessage {
    int id = 0;
    int64_t first = 0;   // the message's first parameter
    int64_t second = 0;  // the message's second parameter
    std::string text;    // text carried along (replaces a global atom)
};

enum class PointerButton { Left, Right };

// Keyboard modifiers, OR-ed together.
enum Modifier : unsigned { kModNone = 0, kModShift = 1, kModCtrl = 2, kModAlt = 4 };

// Whether a key press also arrives as typed text (a character or the space bar without Ctrl or
// Alt). Whoever takes both should act on the text only.
inline bool keyTypesText(const std::string& key, unsigned modifiers) {
    return (key.size() == 1 || key == "Space") && (modifiers & (kModCtrl | kModAlt)) == 0;
}

struct InputEvent {
    enum class Kind {
        PointerMove,
        PointerDown,
        PointerUp,
        DoubleClick,
        Wheel,
        KeyDown,
        KeyUp,
        Text,
        Drop  // files dropped on the window at (x, y)
    };
    Kind kind = Kind::PointerMove;
    int x = 0, y = 0;              // pointer position in page pixels (after any display scaling)
    int screenX = 0, screenY = 0;  // pointer position on the screen (for dragging the window)
    PointerButton button = PointerButton::Left;
    std::string key;   // key name for KeyDown/KeyUp: "Return", "Escape", "Left", "F1", "a" ...
    std::string text;  // typed characters for Text (UTF-8)
    int wheel = 0;     // Wheel: notches turned, positive away from the user (scrolls up)
    unsigned modifiers = kModNone;
    std::vector<std::string> files;  // Drop: the files' host paths
};

// What the loop calls. The main window implements it.
class EventHandler {
public:
    virtual ~EventHandler() = default;
    virtual void onTimer(int id) = 0;
    virtual void onMessage(const PostedMessage& message) = 0;
    virtual void onInput(const InputEvent& event) = 0;
    // The window's close box (or the desktop's close request).
    virtual void onCloseRequest() = 0;
    // The window needs its picture again (exposed, resized, display mode switched).
    virtual void onExpose() {}
};

class EventLoop {
public:
    virtual ~EventLoop() = default;

    // Milliseconds since the loop started (virtual time for the headless backend).
    virtual uint64_t now() const = 0;

    // Starts (or restarts with a new period) the timer `id`; its first tick comes one period
    // from now. A period of 0 ticks at the next turn of the loop.
    virtual void setTimer(int id, uint32_t periodMs) = 0;
    virtual void killTimer(int id) = 0;
    virtual bool hasTimer(int id) const = 0;

    // Queues a private message; it is handled after the messages posted before it and before
    // any timer that is due.
    virtual void post(PostedMessage message) = 0;

    virtual void setHandler(EventHandler* handler) = 0;

    // Runs until quit() is called; returns the code given to quit().
    virtual int run() = 0;
    // Handles everything that is already due, without waiting. Nested script runs call it.
    virtual void pump() = 0;
    // Handles events for `ms` milliseconds (a pause in a script), returning early on quit.
    virtual void pumpFor(uint32_t ms) = 0;

    virtual void quit(int code) = 0;
    virtual bool quitting() const = 0;
};

}  // namespace kvr::platform
