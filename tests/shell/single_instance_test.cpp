// The single-instance hand-over over a per-user Unix socket.
#include "shell/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using namespace kvr::shell;
namespace fs = std::filesystem;

namespace {

// Points XDG_RUNTIME_DIR at a fresh mkdtemp folder for one test. The destructor restores the
// earlier value, or unsets it if there was none, and deletes the folder.
struct RuntimeDir {
    RuntimeDir() {
        char tmpl[] = "/tmp/kvr-run-XXXXXX";
        path = ::mkdtemp(tmpl);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) saved = old;
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeDir() {
        if (saved.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path, saved;
};

// Polls up to `tries` times, 10 ms apart, so the default 200 waits about two seconds; it returns
// the first text received.
std::optional<std::string> pollFor(InstanceServer& server, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
        if (auto text = server.poll()) return text;
        ::usleep(10000);
    }
    return std::nullopt;
}

}  // namespace

TEST(SingleInstance, FolderIsPrivateAndNamesAreSafe) {
    RuntimeDir dir;
    std::string error;
    std::string folder = instanceSocketFolder(error);
    // The socket folder is "KVRPlayer" inside the runtime folder and is made with mode 0700.
    ASSERT_EQ(folder, dir.path + "/KVRPlayer") << error;
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string path = instanceSocketPath(folder, "../My Game/1");
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder));
    // Dots, slashes and blanks are percent-encoded, so "../My Game/1" names a file inside the
    // folder.
    EXPECT_EQ(fs::path(path).filename(), "instance-%2e%2e%2fMy%20Game%2f1.sock");
    // Long names stay within the socket path limit and stay distinct.
    std::string a = instanceSocketPath(folder, std::string(38, 'a'));
    // The two names differ only in the last character, yet must give distinct paths that fit
    // sun_path.
    std::string b = instanceSocketPath(folder, std::string(37, 'a') + "b");
    EXPECT_LT(a.size(), sizeof(sockaddr_un::sun_path));
    EXPECT_NE(a, b);
}

TEST(SingleInstance, AFolderOpenToOthersIsRefused) {
    RuntimeDir dir;
    fs::create_directory(dir.path + "/KVRPlayer");
    ::chmod((dir.path + "/KVRPlayer").c_str(), 0777);
    std::string error;
    // An existing folder with group or other rights is refused with an empty result and a reason.
    EXPECT_EQ(instanceSocketFolder(error), "");
    EXPECT_NE(error.find("open to other users"), std::string::npos);
}

TEST(SingleInstance, SecondCopyHandsItsCommandLineToTheFirst) {
    RuntimeDir dir;
    std::string error;
    std::string path = instanceSocketPath(instanceSocketFolder(error), "Demo");
    InstanceServer first;
    ASSERT_EQ(first.claim(path, error), ClaimResult::First) << error;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Group and other bits on the socket file must be clear.
    EXPECT_EQ(st.st_mode & 0077, 0u);  // only the user may connect

    // The second copy runs in another process, as it does in real life.
    pid_t pid = ::fork();
    if (pid == 0) {
        InstanceServer second;
        std::string err;
        // The second copy's claim finds the socket answered and returns Running, then sends its
        // command line.
        bool ok = second.claim(path, err) == ClaimResult::Running &&
                  sendToRunningInstance(path, "\"/tmp/other game.kvp\" ECPA|SA:Intro", err);
        ::_exit(ok ? 0 : 1);
    }
    auto received = pollFor(first);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, "\"/tmp/other game.kvp\" ECPA|SA:Intro");
    EXPECT_EQ(first.poll(), std::nullopt);  // the second copy's probe brought nothing
}

TEST(SingleInstance, ASocketLeftBehindIsTakenOver) {
    RuntimeDir dir;
    std::string error;
    std::string path = instanceSocketPath(instanceSocketFolder(error), "Stale");
    {
        // A socket file whose owner is gone: bound, then closed without unlinking.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    {
        InstanceServer server;
        // The claim finds no listener behind the leftover file and takes the path over as First.
        EXPECT_EQ(server.claim(path, error), ClaimResult::First) << error;
        EXPECT_TRUE(server.listening());
    }
    // The socket goes with its server, and nobody answers there any more.
    EXPECT_FALSE(fs::exists(path));
    // With the server gone, sending fails because the socket file was removed.
    EXPECT_FALSE(sendToRunningInstance(path, "x", error));
}
