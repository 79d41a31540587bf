// Another program's window moved into ours on a private X server (Xvfb): found by its process
// and title, reparented into a host inside our window, sent keys and a close request.
#include "platform/x11/x11_program_windows.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

// Last: the window-system header defines macros (None, Bool) that other headers use as names.
#include <X11/Xlib.h>

// The current environment is passed to the spawned X server.
extern char** environ;

namespace kvr::platform {
namespace {

namespace fs = std::filesystem;

// Polls every 20 ms, ms / 20 times, then checks once more after the last sleep. For example, 5000
// gives 250 tries and a final one.
bool waitFor(const std::function<bool()>& done, int ms) {
    for (int i = 0; i < ms / 20; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

class X11Embedding : public ::testing::Test {
protected:
    void SetUp() override {
        // The display number lies between 90 and 489, chosen from the process id so that test
        // processes running at once tend to get different servers. "-nolisten tcp" leaves the
        // server reachable only through its local socket.
        const int number = 90 + static_cast<int>(getpid() % 400);
        display_ = ":" + std::to_string(number);
        std::string argv0 = "Xvfb", screen = "-screen", geometry = "0", size = "640x480x24";
        std::string noListen = "-nolisten", tcp = "tcp";
        char* argv[] = {argv0.data(), display_.data(), screen.data(), geometry.data(),
                        size.data(),  noListen.data(), tcp.data(),    nullptr};
        // When the spawn fails, server_ is reset to 0 so TearDown does not signal or wait for a
        // process that never started.
        if (posix_spawnp(&server_, "Xvfb", nullptr, nullptr, argv, environ) != 0) {
            server_ = 0;
            GTEST_SKIP() << "Xvfb is not installed";
        }
        // The server's local socket appears only once it is ready, so the test waits for it, and
        // the connection is still retried below.
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!waitFor([&] { return fs::exists(socket); }, 5000))
            GTEST_SKIP() << "Xvfb did not start";
        // DISPLAY also reaches programs started later through the inherited environment, so they
        // use this server.
        setenv("DISPLAY", display_.c_str(), 1);
        if (!waitFor([&] { return (d_ = XOpenDisplay(nullptr)) != nullptr; }, 5000))
            GTEST_SKIP() << "cannot connect to Xvfb";
        player_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 400, 300, 0, 0, 0);
        XMapWindow(d_, player_);
        // XSync makes sure the player's window exists on the server before anything is embedded in
        // it.
        XSync(d_, False);
        keys_ = fs::temp_directory_path() / ("kvr_x11_keys_" + std::to_string(getpid()));
        // An old key file is removed so that leftovers cannot satisfy the later wait for keys.
        fs::remove(keys_);
    }
    void TearDown() override {
        // The connection is closed before the server is ended, and waitpid reaps the server
        // process.
        if (d_ != nullptr) XCloseDisplay(d_);
        if (server_ != 0) {
            kill(server_, SIGTERM);
            int status = 0;
            waitpid(server_, &status, 0);
        }
        fs::remove(keys_);
    }
    // Returns 0 when the tree query fails. The XSync first makes the server see all earlier
    // requests.
    Window parentOf(Window w) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned int n = 0;
        XSync(d_, False);
        if (XQueryTree(d_, w, &root, &parent, &kids, &n) == 0) return 0;
        if (kids != nullptr) XFree(kids);
        return parent;
    }

    std::string display_;
    pid_t server_ = 0;
    Display* d_ = nullptr;
    Window player_ = 0;
    fs::path keys_;
};

TEST_F(X11Embedding, WindowIsFoundEmbeddedSteeredAndClosed) {
    auto windows = X11ProgramWindows::create([this] { return X11Parent{player_, 1}; });
    ASSERT_NE(windows, nullptr);
    std::string error;
    // A program that cannot be started gives no object and fills `error`.
    EXPECT_EQ(windows->start("/nonexistent/program", {}, error), nullptr);
    EXPECT_FALSE(error.empty());

    // The helper program gets the window title and the file to which it appends the keys it
    // receives.
    auto program = windows->start(KVR_X11_TEST_WINDOW, {"Notes - Editor", keys_.string()}, error);
    ASSERT_NE(program, nullptr) << error;
    auto titled = [](const std::string& word) {
        return [word](const WindowCandidate& w) { return w.title.find(word) != std::string::npos; };
    };
    // The window appears some time after the start, so the search is polled. A search for a word
    // the title lacks then fails, and a matching search is made again before embedding.
    ASSERT_TRUE(waitFor([&] { return program->findWindow(titled("Notes")); }, 5000));
    EXPECT_FALSE(program->findWindow(titled("Splash")));
    ASSERT_TRUE(program->findWindow(titled("Notes")));
    // Both rectangles are handed over as given, the second with a negative top.
    ASSERT_TRUE(program->embed(gfx::Rect{20, 30, 220, 130}, gfx::Rect{0, -5, 200, 100}));
    EXPECT_TRUE(program->hasWindow());

    // The program's window now lies in a host that is a child of the player's window.
    Window client = 0;
    {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned int n = 0;
        XSync(d_, False);
        // Each level must have exactly one child: the player's window holds the host, and the host
        // holds the program's window.
        ASSERT_NE(XQueryTree(d_, player_, &root, &parent, &kids, &n), 0);
        ASSERT_EQ(n, 1u);
        const Window host = kids[0];
        XFree(kids);
        ASSERT_NE(XQueryTree(d_, host, &root, &parent, &kids, &n), 0);
        ASSERT_EQ(n, 1u);
        client = kids[0];
        XFree(kids);
        EXPECT_EQ(parentOf(parentOf(client)), player_);
    }

    // The helper looks keys up at index 0 without modifiers, so the 'A' sent comes back as the
    // keysym of 'a'.
    EXPECT_TRUE(program->postMessage(kMessageKeyDown, 'A', 0));
    EXPECT_FALSE(program->postMessage(0x0200, 0, 0));  // a pointer message: nothing to map it to
    EXPECT_FALSE(program->sendMenuCommand(0, 1, 0));
    // The helper writes only on a key press, so a file that exists and is not empty means the key
    // arrived.
    ASSERT_TRUE(waitFor([&] { return fs::exists(keys_) && fs::file_size(keys_) > 0; }, 3000));
    std::ifstream in(keys_);
    unsigned long sym = 0;
    in >> sym;
    EXPECT_EQ(sym, static_cast<unsigned long>('a'));  // the key, read without modifiers

    // The helper ends its loop on the close protocol message, so the program stops running soon
    // after this request.
    EXPECT_TRUE(program->postMessage(kMessageSysCommand, kSysCommandClose, 0));
    EXPECT_TRUE(waitFor([&] { return !program->running(); }, 3000));
}

// "sleep" shows no window and ignores close requests. close(true, 300) has to end it after the 300
// ms grace, well under the five seconds checked.
TEST_F(X11Embedding, ProgramThatIgnoresTheRequestIsEndedAfterItsGrace) {
    auto windows = X11ProgramWindows::create([this] { return X11Parent{player_, 1}; });
    ASSERT_NE(windows, nullptr);
    std::string error;
    auto program = windows->start("sleep", {"30"}, error);
    ASSERT_NE(program, nullptr) << error;
    EXPECT_FALSE(program->findWindow([](const WindowCandidate&) { return true; }));
    const auto start = std::chrono::steady_clock::now();
    program->close(true, 300);
    EXPECT_FALSE(program->running());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace kvr::platform
