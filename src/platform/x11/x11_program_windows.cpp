/*
 * Starts an outside program and works with its X11 windows through one display connection per
 * program. findWindow picks one of the program's viewable top-level windows by its _NET_WM_PID,
 * embed reparents that window into a host window created under the player's parent window, and
 * keys and close requests reach it as sent X events. X calls on the other program's windows run
 * inside an ErrorTrap, which installs a recording error handler and synchronizes, so a vanished
 * window shows up as a flag. create only checks that a display can be opened, while start spawns
 * the process and gives it its own connection, which the destructor closes after closing the
 * program without asking.
 */
#include "platform/x11/x11_program_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// The player's own environment is passed unchanged to the spawned program.
extern char** environ;

namespace kvr::platform {

namespace {

// X errors about windows that vanished between two requests are expected (the other program
// owns them); the default handler would end the player.
int lastXError = 0;
// Keeps only the most recent error code and returns 0 so Xlib carries on; lastXError is shared by
// all traps.
int recordXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

class ErrorTrap {
public:
    // Clears the recorded code and installs recordXError, keeping the previous handler to put back
    // later.
    explicit ErrorTrap(Display* d) : display_(d) {
        lastXError = 0;
        previous_ = XSetErrorHandler(recordXError);
    }
    // Syncs before restoring the handler so that errors from requests made under the trap arrive
    // while recordXError is still installed, instead of reaching the previous handler.
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    bool failed() {
        // XSync waits until the server has answered every request sent so far, so their errors are
        // recorded before the code is checked.
        XSync(display_, False);
        return lastXError != 0;
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

std::vector<unsigned char> property(Display* d, Window w, Atom name, Atom type,
                                    unsigned long& items) {
    Atom actualType = 0;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    items = 0;
    // A failed read or absent data gives an empty vector with `items` set to 0.
    if (XGetWindowProperty(d, w, name, 0, 1 << 16, False, type, &actualType, &format, &items,
                           &after, &data) != Success ||
        data == nullptr) {
        items = 0;
        return {};
    }
    // Xlib returns format-32 data as an array of long, which is wider than 32 bits on LP64
    // platforms, so one format-32 item occupies sizeof(long) bytes.
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    std::vector<unsigned char> out(data, data + items * unit);
    XFree(data);
    return out;
}

long windowPid(Display* d, Window w) {
    unsigned long items = 0;
    const std::vector<unsigned char> bytes =
        property(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, items);
    // -1 when the window has no _NET_WM_PID, so it never equals a spawned pid.
    if (items < 1 || bytes.size() < sizeof(long)) return -1;
    long pid = 0;
    // Copied with memcpy because the byte buffer gives no alignment for long.
    std::memcpy(&pid, bytes.data(), sizeof(long));
    return pid;
}

std::string windowTitle(Display* d, Window w) {
    unsigned long items = 0;
    const std::vector<unsigned char> utf8 = property(d, w, XInternAtom(d, "_NET_WM_NAME", False),
                                                     XInternAtom(d, "UTF8_STRING", False), items);
    // Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME through XFetchName; a window with
    // neither gives an empty title.
    if (!utf8.empty()) return std::string(utf8.begin(), utf8.end());
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, w, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

bool isOwned(Display* d, Window w) {
    Window owner = 0;
    // A window with a non-zero WM_TRANSIENT_FOR window counts as owned.
    return XGetTransientForHint(d, w, &owner) != 0 && owner != 0;
}

// The root's children and, for window managers that frame top-level windows, their children.
std::vector<Window> topLevelWindows(Display* d) {
    std::vector<Window> out;
    auto children = [d](Window parent) {
        std::vector<Window> list;
        Window root = 0, up = 0, *kids = nullptr;
        unsigned int count = 0;
        if (XQueryTree(d, parent, &root, &up, &kids, &count) != 0 && kids != nullptr) {
            list.assign(kids, kids + count);
            XFree(kids);
        }
        return list;
    };
    // Each parent is listed before its children; a window whose XQueryTree fails just adds no
    // children.
    for (Window w : children(DefaultRootWindow(d))) {
        out.push_back(w);
        for (Window inner : children(w)) out.push_back(inner);
    }
    return out;
}

// Key codes of the window messages (virtual keys) as X key symbols.
KeySym keySymOfVirtualKey(long long vk) {
    // Digits and capital letters have the same codes as their X key symbols, so they pass through
    // unchanged: 'A' (0x41) becomes XK_A.
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return static_cast<KeySym>(vk);
    switch (vk) {
    case 0x08: return XK_BackSpace;
    case 0x09: return XK_Tab;
    case 0x0D: return XK_Return;
    case 0x1B: return XK_Escape;
    case 0x20: return XK_space;
    case 0x21: return XK_Prior;
    case 0x22: return XK_Next;
    case 0x23: return XK_End;
    case 0x24: return XK_Home;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    case 0x2E: return XK_Delete;
    default:
        // The function keys are consecutive in both schemes: 0x72 gives XK_F1 + 2, which is XK_F3.
        if (vk >= 0x70 && vk <= 0x7B) return XK_F1 + static_cast<KeySym>(vk - 0x70);
        return NoSymbol;
    }
}

class X11Program : public EmbeddedProgram {
public:
    // Takes over `display`, which the destructor closes.
    X11Program(Display* display, pid_t pid, std::function<X11Parent()> parent)
        : d_(display), pid_(pid), parent_(std::move(parent)) {}
    ~X11Program() override {
        // Closes a still-running program without asking before its display connection goes away.
        close(false, 0);
        XCloseDisplay(d_);
    }

    bool running() override {
        if (exited_) return false;
        int status = 0;
        // Reaps the child without blocking; the result is remembered in exited_, since a pid that
        // has been reaped cannot be waited for again.
        if (waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }

    bool findWindow(const std::function<bool(const WindowCandidate&)>& accepts) override {
        ErrorTrap trap(d_);
        for (Window w : topLevelWindows(d_)) {
            // Only windows that advertise this child's pid are considered.
            if (windowPid(d_, w) != pid_) continue;
            XWindowAttributes attributes{};
            // Unmapped windows and windows whose attributes cannot be read are skipped; the first
            // viewable window the caller accepts becomes client_ and ends the search.
            if (XGetWindowAttributes(d_, w, &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            WindowCandidate candidate{windowTitle(d_, w), isOwned(d_, w)};
            if (accepts(candidate)) {
                client_ = w;
                return true;
            }
        }
        return false;
    }

    bool hasWindow() override {
        if (client_ == 0) return false;
        ErrorTrap trap(d_);
        XWindowAttributes attributes{};
        const bool alive = XGetWindowAttributes(d_, client_, &attributes) != 0;
        // A window destroyed by its program makes the request fail; client_ is then cleared so
        // later calls see no window.
        if (trap.failed() || !alive) client_ = 0;
        return client_ != 0;
    }

    bool embed(const gfx::Rect& host, const gfx::Rect& placement) override {
        const X11Parent parent = parent_ ? parent_() : X11Parent{};
        if (client_ == 0 || parent.window == 0) return false;
        // Every rectangle is multiplied by scale_, which is at least 1: a host left of 10 at scale
        // 2 puts the host at x 20.
        scale_ = std::max(1, parent.scale);
        ErrorTrap trap(d_);
        // The host window is created once and reused when embedding again, so its position and
        // size come from the first `host` passed.
        if (host_ == 0) {
            host_ = XCreateSimpleWindow(
                d_, parent.window, host.left * scale_, host.top * scale_,
                static_cast<unsigned>(std::max(1, host.right - host.left) * scale_),
                static_cast<unsigned>(std::max(1, host.bottom - host.top) * scale_), 0, 0,
                0xC0C0C0);
        }
        // Withdrawing asks the window manager to release the top-level window, and the sync sends
        // that request before the reparent.
        XWithdrawWindow(d_, client_, DefaultScreen(d_));
        XSync(d_, False);
        XReparentWindow(d_, client_, host_, placement.left * scale_, placement.top * scale_);
        place(placement);
        XLowerWindow(d_, client_);
        XMapWindow(d_, client_);
        XMapWindow(d_, host_);
        // The trap turns errors from any request above, such as a client destroyed meanwhile, into
        // false; host_ is kept for a later attempt.
        if (trap.failed()) return false;
        return true;
    }

    void place(const gfx::Rect& placement) override {
        // Before a window is found there is nothing to move; width and height are raised to at
        // least 1 before scaling because X rejects a zero size.
        if (client_ == 0) return;
        ErrorTrap trap(d_);
        XMoveResizeWindow(
            d_, client_, placement.left * scale_, placement.top * scale_,
            static_cast<unsigned>(std::max(1, placement.right - placement.left) * scale_),
            static_cast<unsigned>(std::max(1, placement.bottom - placement.top) * scale_));
    }

    void setVisible(bool visible) override {
        // Visibility acts on the host window, so before the first successful embed creates it this
        // does nothing.
        if (host_ == 0) return;
        ErrorTrap trap(d_);
        if (visible)
            XMapWindow(d_, host_);
        else
            XUnmapWindow(d_, host_);
    }

    bool postMessage(int message, long long wParam, long long) override {
        if (client_ == 0) return false;
        // A close message, sent directly or as the close system command, becomes a
        // WM_DELETE_WINDOW request rather than a key.
        if (message == kMessageClose ||
            (message == kMessageSysCommand && (wParam & 0xFFF0) == kSysCommandClose))
            return askToClose();
        if (message == kMessageKeyDown || message == kMessageKeyUp || message == kMessageChar) {
            // A character message uses the low byte of wParam as the key symbol, which for Latin-1
            // characters equals the character code; key messages go through keySymOfVirtualKey.
            const KeySym sym = message == kMessageChar ? static_cast<KeySym>(wParam & 0xFF)
                                                       : keySymOfVirtualKey(wParam);
            // No symbol, or one the current keyboard map has no key for, gives key code 0 and the
            // message is refused.
            const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d_, sym);
            if (code == 0) return false;
            ErrorTrap trap(d_);
            // A character message sends a press and a release, key down only a press, and key up
            // only a release.
            if (message != kMessageKeyUp) sendKey(KeyPress, code);
            if (message != kMessageKeyDown) sendKey(KeyRelease, code);
            return !trap.failed();
        }
        return false;
    }

    // Menu bars are drawn by the programs themselves here; there is none to walk.
    bool sendMenuCommand(int, int, int) override { return false; }

    // Runs once: closed_ makes later calls, including the one from the destructor, do nothing.
    void close(bool askFirst, uint32_t graceMs) override {
        if (closed_) return;
        closed_ = true;
        if (askFirst && hasWindow()) askToClose();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(askFirst ? graceMs : 0);
        while (running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (running()) {
            kill(pid_, SIGKILL);
            int status = 0;
            // The blocking wait reaps the killed child so it does not remain as a zombie.
            waitpid(pid_, &status, 0);
            exited_ = true;
        }
        ErrorTrap trap(d_);
        // Destroying the host also destroys the reparented client window inside it; both handles
        // are then cleared.
        if (host_ != 0) XDestroyWindow(d_, host_);
        host_ = 0;
        client_ = 0;
    }

private:
    bool askToClose() {
        ErrorTrap trap(d_);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = client_;
        // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW; true means the server accepted
        // the event, not that the program closed.
        event.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(d_, client_, False, NoEventMask, &event);
        return !trap.failed();
    }

    void sendKey(int type, KeyCode code) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = d_;
        event.xkey.window = client_;
        event.xkey.root = DefaultRootWindow(d_);
        event.xkey.time = CurrentTime;
        event.xkey.keycode = code;
        event.xkey.same_screen = True;
        // The server marks events from XSendEvent as sent, and some programs ignore sent key
        // events.
        XSendEvent(d_, client_, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }

    Display* d_;
    pid_t pid_;
    std::function<X11Parent()> parent_;
    // 0 while no window has been found or after the found one has gone.
    Window client_ = 0;
    // The player-side window created by embed and destroyed in close.
    Window host_ = 0;
    int scale_ = 1;
    bool exited_ = false;
    bool closed_ = false;
};

}  // namespace

std::unique_ptr<X11ProgramWindows> X11ProgramWindows::create(std::function<X11Parent()> parent) {
    // Only checks that a display can be opened; each started program later opens a connection of
    // its own.
    Display* probe = XOpenDisplay(nullptr);
    if (probe == nullptr) return nullptr;
    XCloseDisplay(probe);
    return std::make_unique<X11ProgramWindows>(std::move(parent));
}

std::unique_ptr<EmbeddedProgram> X11ProgramWindows::start(const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          std::string& error) {
    if (program.empty()) {
        error = "no program named";
        return nullptr;
    }
    // Opened before spawning, so a missing display fails without starting the program.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "no X display";
        return nullptr;
    }
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into `words`, which therefore has to outlive the spawn; posix_spawnp searches
    // PATH for `program`.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        // posix_spawnp returns the error number instead of setting errno, so rc is passed to
        // strerror.
        error = std::strerror(rc);
        XCloseDisplay(display);
        return nullptr;
    }
    // The program keeps the parent callback, so each embed asks for the current parent window.
    return std::make_unique<X11Program>(display, pid, parent_);
}

}  // namespace kvr::platform
