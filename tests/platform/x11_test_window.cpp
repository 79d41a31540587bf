// A small X11 program for the window-embedding tests: it shows one window titled by its first
// argument, carrying its process identifier as toolkits do, writes the keys it receives to the
// file named by its second argument, and ends when its window is asked to close.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return 2;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0x3366CC);
    XStoreName(d, w, argc > 1 ? argv[1] : "test window");
    const long pid = getpid();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom close = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &close, 1);
    XSelectInput(d, w, KeyPressMask | KeyReleaseMask);
    XMapWindow(d, w);
    XFlush(d);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == close) break;
        if (e.type == KeyPress && argc > 2) {
            if (FILE* f = std::fopen(argv[2], "a")) {
                std::fprintf(f, "%lu\n", XLookupKeysym(&e.xkey, 0));
                std::fclose(f);
            }
        }
    }
    XCloseDisplay(d);
    return 0;
}
