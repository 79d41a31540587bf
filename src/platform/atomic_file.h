// Replacing a file as a whole: the bytes go to a temporary file in the same folder, which is
// flushed to disk (fsync), renamed over the target, and the folder is flushed too. A reader
// sees the old file or the new one, never half of one, and a failure leaves nothing behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

namespace kvr::platform {

struct AtomicWriteOptions {
    // Permissions of the new file: exactly these when set (the umask does not apply); else
    // 0666 less the umask, as a plain file creation would give.
    std::optional<mode_t> mode;
    // Flush the file and the folder to disk. Files that die with the session (the private
    // temporary folder) skip it: only the all-or-nothing replacement matters there.
    bool durable = true;
};

// Writes `bytes` as the file `path`. Returns an empty string on success, else a message that
// names the file and the reason.
std::string writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                const AtomicWriteOptions& options = {});

// The same for bytes given in pieces, written one after the other (no copy is made).
std::string writeFileAtomically(const std::string& path,
                                std::initializer_list<std::span<const std::uint8_t>> parts,
                                const AtomicWriteOptions& options = {});

// The same for the file `name` (no slashes) in the open folder `folderFd`. Links are never
// followed: a link planted under `name` is replaced, not written through.
std::string writeFileAtomicallyAt(int folderFd, const std::string& name,
                                  std::span<const std::uint8_t> bytes,
                                  const AtomicWriteOptions& options = {});

// Writes a whole buffer to a file descriptor, going on after short writes and interruptions.
// False when the descriptor refuses the bytes (the error is in errno).
bool writeAll(int fd, const void* data, std::size_t size);
inline bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    return writeAll(fd, bytes.data(), bytes.size());
}

}  // namespace kvr::platform
