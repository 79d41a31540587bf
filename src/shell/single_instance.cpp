/*
 * Lets one running copy per instance name receive the command lines of later copies over a
 * Unix-domain socket. instanceSocketFolder picks a folder and checks that it is private to this
 * user. instanceSocketPath derives a file name from the instance name. InstanceServer::claim binds
 * and listens when no copy answers there. A later copy's sendToRunningInstance sends a 32-bit size
 * in host byte order, then the text, and waits for a one-byte acknowledgement that poll sends
 * after a complete read.
 */
#include "shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvr::shell {

namespace {

// Sends the whole buffer over the socket; a peer that went away is an error, not a signal.
bool sendAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL makes a closed peer fail with an error instead of raising SIGPIPE.
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR) continue;
        // A return of zero means the peer closed before all bytes arrived.
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero that the memset put in sun_path.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    return true;
}

// Connects to the socket; -1 when nobody listens there.
int connectTo(const std::string& path, int& err) {
    sockaddr_un addr;
    if (!fillAddress(path, addr)) {
        err = ENAMETOOLONG;
        return -1;
    }
    // SOCK_CLOEXEC keeps the socket out of programs this one launches.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool folderIsPrivate(const std::string& folder, std::string& error) {
    struct stat st;
    // lstat is used so that a symlink is rejected rather than followed.
    if (::lstat(folder.c_str(), &st) != 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        error = folder + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = folder + " belongs to another user";
        return false;
    }
    // Any group or other permission bit makes the folder unacceptable.
    if (st.st_mode & 0077) {
        error = folder + " is open to other users";
        return false;
    }
    return true;
}

}  // namespace

std::string instanceSocketFolder(std::string& error) {
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute runtime folder is used; otherwise the folder falls back to /tmp with the
    // user id in its name.
    if (runtime && runtime[0] == '/')
        folder = std::string(runtime) + "/KVRPlayer";
    else
        folder = "/tmp/KVRPlayer-" + std::to_string(::geteuid());
    // An existing folder is accepted here and then checked by folderIsPrivate.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = folder + ": " + std::strerror(errno);
        return {};
    }
    if (!folderIsPrivate(folder, error)) return {};
    return folder;
}

std::string instanceSocketPath(const std::string& folder, const std::string& instanceName) {
    static const char hex[] = "0123456789abcdef";
    std::string name;
    for (unsigned char c : instanceName) {
        // ASCII letters and digits are kept; every other byte becomes %xx. For example, "My App"
        // becomes "My%20App".
        if (std::isalnum(c) && c < 0x80) {
            name += static_cast<char>(c);
        } else {
            name += '%';
            name += hex[c >> 4];
            name += hex[c & 15];
        }
    }
    // Socket paths are short; a long name keeps its start and a hash of the whole.
    if (name.size() > 60) {
        // When the name is over 60 characters, it keeps its first 40 characters plus "-" and 16
        // hex digits of a 64-bit hash of the original name, 57 characters in all.
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : instanceName) h = (h ^ c) * 1099511628211ull;
        char tail[24];
        std::snprintf(tail, sizeof tail, "-%016llx", static_cast<unsigned long long>(h));
        name = name.substr(0, 40) + tail;
    }
    return folder + "/instance-" + name + ".sock";
}

InstanceServer::~InstanceServer() {
    // The socket file is removed only by the copy that bound it.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

ClaimResult InstanceServer::claim(const std::string& socketPath, std::string& error) {
    // Up to three tries cover another copy binding the same name at the same time.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int err = 0;
        int probe = connectTo(socketPath, err);
        if (probe >= 0) {
            ::close(probe);
            return ClaimResult::Running;
        }
        // A refused connection means a socket file with no listener, so it is removed before
        // binding.
        if (err == ECONNREFUSED) ::unlink(socketPath.c_str());  // left behind by a copy that ended
        sockaddr_un addr;
        if (!fillAddress(socketPath, addr)) {
            error = "the instance socket path is too long";
            return ClaimResult::Failed;
        }
        // Non-blocking, so accept in poll returns at once when nothing is waiting.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            error = std::strerror(errno);
            return ClaimResult::Failed;
        }
        // umask 0077 makes the socket file owner-only while bind creates it; the old mask is
        // restored right after.
        mode_t old = ::umask(0077);
        int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        int bindErr = errno;
        ::umask(old);
        if (rc == 0 && ::listen(fd, 8) == 0) {
            fd_ = fd;
            path_ = socketPath;
            return ClaimResult::First;
        }
        ::close(fd);
        // EADDRINUSE falls through to another try, which probes the new owner.
        if (rc != 0 && bindErr != EADDRINUSE) {
            error = std::strerror(bindErr);
            return ClaimResult::Failed;
        }
        // Another copy bound the name between our probe and our bind: ask it again.
    }
    error = "the instance socket is in use";
    return ClaimResult::Failed;
}

std::optional<std::string> InstanceServer::poll() {
    while (fd_ >= 0) {
        // Each call drains waiting connections until one delivers a complete line or none are
        // left.
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return std::nullopt;
        // Only copies running as this user may hand over a command line.
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
            cred.uid != ::geteuid()) {
            ::close(client);
            continue;
        }
        // The sender writes at once; a peer that stalls is dropped after a second.
        timeval tv{1, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // The accepted socket is made blocking so the reads wait, bounded by the one-second
        // timeout.
        int fl = ::fcntl(client, F_GETFL);
        if (fl >= 0) ::fcntl(client, F_SETFL, fl & ~O_NONBLOCK);
        uint32_t size = 0;
        std::string text;
        // A size above kMaxHandOverBytes drops the connection without reading the text.
        bool ok = readAll(client, &size, sizeof size) && size <= kMaxHandOverBytes;
        if (ok) {
            text.resize(size);
            // A size of zero is a valid hand-over of an empty line.
            ok = size == 0 || readAll(client, text.data(), size);
        }
        if (ok) {
            char ack = 1;
            // A failure to send the acknowledgement is ignored; the line is still returned.
            sendAll(client, &ack, 1);
        }
        ::close(client);
        if (ok) return text;
    }
    return std::nullopt;
}

bool sendToRunningInstance(const std::string& socketPath, const std::string& commandLine,
                           std::string& error) {
    int err = 0;
    int fd = connectTo(socketPath, err);
    if (fd < 0) {
        error = std::strerror(err);
        return false;
    }
    // Longer lines are cut to kMaxHandOverBytes so the receiver's limit accepts them.
    std::string text = commandLine.substr(0, kMaxHandOverBytes);
    uint32_t size = static_cast<uint32_t>(text.size());
    // Waits up to five seconds for the acknowledgement.
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    bool ok = sendAll(fd, &size, sizeof size) && sendAll(fd, text.data(), text.size());
    // The running copy confirms once it has the whole line (on its next poll). A copy busy with
    // a modal box may not answer in time; the line is queued in the socket all the same.
    char ack = 0;
    // The acknowledgement's outcome is ignored; success depends only on the send.
    if (ok) readAll(fd, &ack, 1);
    ::close(fd);
    if (!ok) error = "the running copy did not take the command line";
    return ok;
}

}  // namespace kvr::shell
