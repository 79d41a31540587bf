/*
 * Starts other programs or opens documents with the desktop's viewer, without a shell, and
 * provides an audio device that plays nothing. launch spawns the program directly, or xdg-open
 * with the document as its one argument, and waits for the child when asked to or when opening a
 * document. NullAudioDevice only keeps the format and callback and, on each pull, hands the
 * callback a zeroed buffer.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/services.h"

extern char** environ;

namespace kvr::platform {

LaunchResult PosixProcessLauncher::launch(const LaunchRequest& request) {
    LaunchResult result;
    std::vector<std::string> args;
    if (request.document) {
        // The desktop's viewer opens the document; the name is one argument, never shell text.
        args = {"xdg-open", request.program};
    } else {
        args.push_back(request.program);
        args.insert(args.end(), request.arguments.begin(), request.arguments.end());
    }
    std::vector<char*> argv;
    // The argv pointers point into `args`, which stays alive and unchanged until the spawn has
    // finished.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 29))
    // Only glibc 2.29 and later have addchdir_np; elsewhere the working folder is ignored and the
    // child starts in the player's folder.
    if (!request.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
#endif
    pid_t pid = 0;
    // Searches PATH for argv[0] and passes on the player's environment; a nonzero result is an
    // errno value, not -1.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.error = std::strerror(rc);
        return result;
    }
    result.started = true;
    result.processId = pid;
    int status = 0;
    if (request.wait || request.document) {
        // xdg-open returns as soon as the viewer is started; waiting for it reaps the child.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by a signal leaves exitCode as it was.
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        // A failing xdg-open means nothing opened the document, so the launch is reported as not
        // started.
        if (request.document && result.exitCode != 0) {
            result.started = false;
            result.error = "no application is registered to open this document";
        }
    }
    return result;
}

// Always succeeds with exactly the wanted format; `error` is never written.
bool NullAudioDevice::open(const AudioFormat& wanted, AudioCallback callback, std::string&) {
    format_ = wanted;
    callback_ = std::move(callback);
    open_ = true;
    return true;
}

void NullAudioDevice::close() {
    open_ = false;
    callback_ = nullptr;
}

void NullAudioDevice::pull(int frames) {
    if (!open_ || !callback_ || frames <= 0) return;
    // One zeroed value per channel per frame: 512 stereo frames give 1024 values, resized to each
    // call's count.
    buffer_.assign(static_cast<size_t>(frames) * static_cast<size_t>(format_.channels), 0);
    callback_(buffer_.data(), frames);
}

}  // namespace kvr::platform
