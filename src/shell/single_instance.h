// One running copy per single-instance project: the first copy listens on a per-user Unix
// socket named after the project's instance name; a second copy connects, sends its command
// line and ends. The socket lives in a folder only the user can enter, and the listener
// accepts only peers running as the same user.
#pragma once

#include <optional>
#include <string>

namespace kvr::shell {

// The folder for the sockets: $XDG_RUNTIME_DIR/KVRPlayer, else /tmp/KVRPlayer-<uid>; created
// 0700 and refused (empty result, reason in `error`) when it is a link, not a folder, owned by
// someone else or open to others.
std::string instanceSocketFolder(std::string& error);

// The socket's path for an instance name (the name is written safely into a file name).
std::string instanceSocketPath(const std::string& folder, const std::string& instanceName);

enum class ClaimResult {
    First,    // this copy listens now
    Running,  // another copy answers on the socket
    Failed,   // no socket could be used (the player then runs without the hand-over)
};

class InstanceServer {
public:
    InstanceServer() = default;
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // Becomes the listening copy unless another copy answers. A socket left behind by a copy
    // that ended is removed and taken over.
    ClaimResult claim(const std::string& socketPath, std::string& error);
    bool listening() const { return fd_ >= 0; }

    // A command line sent by another copy since the last call, without waiting.
    std::optional<std::string> poll();

private:
    int fd_ = -1;
    std::string path_;
};

// Sends `commandLine` to the copy listening at `socketPath`. False when nobody answers.
bool sendToRunningInstance(const std::string& socketPath, const std::string& commandLine,
                           std::string& error);

// The largest command line that travels (longer ones are cut).
inline constexpr size_t kMaxHandOverBytes = 32 * 1024;

}  // namespace kvr::shell
