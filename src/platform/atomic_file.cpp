/*
 * Replaces a file whole by writing it under a fresh temporary name in the target's folder and
 * renaming it over the target. writeFileAtomically splits a path into folder and name, opens the
 * folder and hands both to writeAt. writeFileAtomicallyAt calls writeAt directly with a folder
 * descriptor the caller keeps. All of them pass their bytes as a list of spans written in order,
 * and errors come back as a message that is empty on success.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kvr::platform {

namespace {

std::string failure(const std::string& what, int error) {
    return "cannot write " + what + ": " + std::strerror(error);
}

// A name for the temporary file that no other writer in this or another process picks.
std::string temporaryName(const std::string& name) {
    // The process id tells processes apart, and the atomic serial tells calls within this process
    // apart, threads included. The leading dot hides the file from plain listings.
    static std::atomic<unsigned> serial{0};
    return "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
}

}  // namespace

// Goes on after short writes and EINTR. A write that returns 0 sets errno to EIO, so the caller
// still has a reason to report.
bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// `shown` names the file in messages.
using Parts = std::span<const std::span<const std::uint8_t>>;

std::string writeAt(int folderFd, const std::string& name, Parts parts,
                    const AtomicWriteOptions& options, const std::string& shown) {
    if (folderFd < 0) return failure(shown, EBADF);
    // The name must be a single entry of the folder. An empty name, ".", ".." or anything with a
    // slash is refused, so a path like "dir/" from writePath ends here with EINVAL.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return failure(shown, EINVAL);
    // With a mode of its own the file stays private until it is complete.
    const mode_t createMode = options.mode ? 0600 : 0666;
    std::string temp;
    int fd = -1;
    // O_EXCL with O_NOFOLLOW means an existing file or link under the temporary name is never
    // opened. On EEXIST a new name is tried, up to 100 times, while any other error stops at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = temporaryName(name);
        fd = ::openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      createMode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return failure(shown, errno);
    bool ok = true;
    for (std::span<const std::uint8_t> part : parts) ok = ok && writeAll(fd, part);
    // fchmod sets the requested mode exactly, free of the umask that applied at creation.
    if (ok && options.mode) ok = ::fchmod(fd, *options.mode) == 0;
    if (ok && options.durable) ok = ::fsync(fd) == 0;
    // errno is saved before close, so a failed write, chmod or fsync keeps its own reason. A close
    // failure replaces it only when every step before succeeded.
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // renameat replaces the target in one step, a link under `name` included, so readers see
    // either the old file or the new one.
    if (ok && ::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    // On any failure the temporary file is removed and the target is left as it was.
    if (!ok) {
        ::unlinkat(folderFd, temp.c_str(), 0);
        return failure(shown, error);
    }
    // The new file is complete and in place; flushing the folder makes the rename itself
    // survive a crash. Folders that cannot be flushed (some file systems) are not an error.
    if (options.durable) ::fsync(folderFd);
    return {};
}

}  // namespace

std::string writeFileAtomicallyAt(int folderFd, const std::string& name,
                                  std::span<const std::uint8_t> bytes,
                                  const AtomicWriteOptions& options) {
    // Wraps the one span as a one-part list; messages name the file by `name` alone.
    const std::span<const std::uint8_t> parts[] = {bytes};
    return writeAt(folderFd, name, parts, options, name);
}

namespace {

std::string writePath(const std::string& path, Parts parts, const AtomicWriteOptions& options) {
    const std::size_t slash = path.find_last_of('/');
    // "a.txt" gives folder "." and name "a.txt"; "/a.txt" gives "/" and "a.txt"; "d/e/a.txt" gives
    // "d/e" and "a.txt".
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return failure(path, errno);
    std::string error = writeAt(dir, name, parts, options, path);
    ::close(dir);
    return error;
}

}  // namespace

std::string writeFileAtomically(const std::string& path,
                                std::initializer_list<std::span<const std::uint8_t>> parts,
                                const AtomicWriteOptions& options) {
    return writePath(path, Parts(parts.begin(), parts.size()), options);
}

std::string writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                const AtomicWriteOptions& options) {
    const std::span<const std::uint8_t> parts[] = {bytes};
    return writePath(path, parts, options);
}

}  // namespace kvr::platform
