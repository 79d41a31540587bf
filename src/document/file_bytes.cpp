/*
 * Reads a whole file into a fresh buffer with pread, which takes explicit offsets, so two threads
 * can share one descriptor. Above 8 MiB, the second half is read on another thread while the
 * caller reads the first. The buffer is handed out only when both halves were read in full.
 */
#include "document/file_bytes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>
#include <thread>

namespace kvr::document::detail {

namespace {

// Files below this size are read by the calling thread alone.
constexpr uint64_t kSplitAbove = 8u << 20;

// Reads [from, to) of the file; false when the file ends early or cannot be read.
bool readRange(int fd, uint8_t* bytes, uint64_t from, uint64_t to) {
    while (from < to) {
        // Each call asks for at most 1 GiB; a larger range loops.
        const uint64_t want = std::min<uint64_t>(to - from, uint64_t{1} << 30);
        const ssize_t n =
            ::pread(fd, bytes + from, static_cast<size_t>(want), static_cast<off_t>(from));
        // An interrupted call is retried. A return of 0 means the file ended before `to`, which
        // counts as failure.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        from += static_cast<uint64_t>(n);
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FileRead readFileBytes(const std::string& path, uint64_t length,
                       std::unique_ptr<uint8_t[]>& bytes) {
    FileDescriptor file(path);
    if (file.get() < 0) return FileRead::CannotOpen;
    std::unique_ptr<uint8_t[]> buffer;
    try {
        // Left unfilled: every byte is read into it before it is used.
        buffer = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        return FileRead::TooLarge;
    } catch (const std::length_error&) {
        return FileRead::TooLarge;
    }
    // Example: a 20 MiB file gives half = 10 MiB, read by two threads. At or below 8 MiB, half
    // equals length and no thread starts.
    const uint64_t half = length > kSplitAbove ? length / 2 : length;
    std::thread second;
    bool secondOk = true;
    if (half < length) {
        try {
            second =
                std::thread([&] { secondOk = readRange(file.get(), buffer.get(), half, length); });
        } catch (const std::system_error&) {
            // When no thread can be created, the second half is read here, before the first.
            secondOk = readRange(file.get(), buffer.get(), half, length);
        }
    }
    const bool ok = readRange(file.get(), buffer.get(), 0, half);
    // The join comes before secondOk is checked and before buffer and file go out of scope.
    if (second.joinable()) second.join();
    if (!ok || !secondOk) return FileRead::CannotRead;
    bytes = std::move(buffer);
    return FileRead::Ok;
}

}  // namespace kvr::document::detail
