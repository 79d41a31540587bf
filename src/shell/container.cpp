/*
 * Reads the standalone container from the end of a file or memory block through the ByteSource
 * interface, so the same checks run on both. locateContainer checks the trailer, the stated
 * payload size and the signature, and picks up the optional instance block. All of that happens
 * before readPayload allocates and copies the payload. openContainer runs open, locate and read in
 * that order and turns each failure into the player's message. hasContainer and isContainerFile
 * run the same checks without any messages.
 */
#include "shell/container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace kvr::shell {

// The offset is checked before the subtraction so that `bytes_.size() - offset` cannot wrap. For
// example, with size 10, offset 8 and 3 bytes wanted, 3 > 2 refuses the read.
bool MemoryByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
    // An empty span may carry a null data pointer, and memcpy with a null pointer is undefined
    // even for zero bytes.
    if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
    return true;
}

// On any failure fd_ stays -1, so ok() is false and error_ holds the reason.
FileByteSource::FileByteSource(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        // When fstat itself fails, st stays zeroed, so S_ISDIR is false and the message reads "not
        // a regular file".
        error_ = S_ISDIR(st.st_mode) ? "It is a folder." : "It is not a regular file.";
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // The size is taken once at open; read() checks against this value, not against the file's
    // current length.
    size_ = static_cast<std::uint64_t>(st.st_size);
}

FileByteSource::~FileByteSource() {
    if (fd_ >= 0) ::close(fd_);
}

// pread may return fewer bytes than asked, so the loop goes on from `offset + done` until the span
// is full.
bool FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (fd_ < 0 || offset > size_ || out.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t got =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // A return of 0 means the file ended early, for example because it shrank after the open;
        // the read fails rather than leaving part of the span unfilled.
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

namespace {

bool bytesEqual(std::span<const std::uint8_t> bytes, std::string_view text) {
    return bytes.size() == text.size() && std::memcmp(bytes.data(), text.data(), text.size()) == 0;
}

}  // namespace

ContainerStatus locateContainer(ByteSource& source, ContainerInfo& info) {
    // Resetting info first means a caller sees zeros and no instance name on every failure path.
    info = ContainerInfo{};
    const std::uint64_t e = source.size();
    info.fileSize = e;
    if (e < kTrailerSize) return ContainerStatus::NoTrailer;

    std::uint8_t trailer[kTrailerSize];
    if (!source.read(e - kTrailerSize, trailer)) return ContainerStatus::NoTrailer;
    if (!bytesEqual(std::span(trailer, kTrailerMark.size()), kTrailerMark))
        return ContainerStatus::NoTrailer;
    // The size sits right after the 10-byte mark, least significant byte first. For example, bytes
    // 10..13 = 64 00 00 00 give n = 100.
    const std::uint64_t n = std::uint64_t(trailer[10]) | std::uint64_t(trailer[11]) << 8 |
                            std::uint64_t(trailer[12]) << 16 | std::uint64_t(trailer[13]) << 24;

    // The payload must fit before the trailer and hold at least the signature's length byte
    // and "Korvander".
    if (n > e - kTrailerSize || n < 1 + kSignatureText.size()) return ContainerStatus::BadSignature;
    // With E = 1000 and n = 100, start is 1000 - 14 - 100 = 886, and the signature is read from
    // 887 to 895, after the length byte.
    const std::uint64_t start = e - kTrailerSize - n;
    std::uint8_t signature[9];
    if (!source.read(start + 1, signature) || !bytesEqual(signature, kSignatureText))
        return ContainerStatus::BadSignature;

    info.payloadOffset = start;
    info.payloadSize = n;

    // The instance block is the payload's last 49 bytes; a payload too small to hold it has none.
    if (n >= kInstanceBlockSize) {
        std::uint8_t block[kInstanceBlockSize];
        // The block ends exactly where the trailer starts, at E-14-49. A failed read or a missing
        // marker here is not an error: the container simply has no instance block.
        if (source.read(e - kTrailerSize - kInstanceBlockSize, block) &&
            bytesEqual(std::span(block, kInstanceMarker.size()), kInstanceMarker)) {
            info.singleInstance = true;
            const char* name = reinterpret_cast<const char*>(block + kInstanceMarker.size());
            // strnlen caps the name at 38 bytes, so a name that fills its whole field without a
            // NUL is still read safely.
            info.instanceName.assign(name, strnlen(name, kInstanceNameSize));
        }
    }
    return ContainerStatus::Ok;
}

// The located info is thrown away; only whether the checks passed counts.
bool hasContainer(ByteSource& source) {
    ContainerInfo info;
    return locateContainer(source, info) == ContainerStatus::Ok;
}

std::string containerStatusMessage(ContainerStatus status) {
    switch (status) {
    case ContainerStatus::Ok: return {};
    case ContainerStatus::NoTrailer: return "Corrupted Stand Alone file (1)";
    case ContainerStatus::BadSignature: return "Corrupted Stand Alone file (2)";
    }
    // Reached only for a value outside the enum.
    return {};
}

PayloadResult readPayload(ByteSource& source, const ContainerInfo& info,
                          std::vector<std::uint8_t>& out) {
    out = {};
    // The info is checked again against this source's size, because it may have been located in a
    // different source or taken from a caller.
    if (info.payloadOffset > source.size() || info.payloadSize > source.size() - info.payloadOffset)
        return PayloadResult::ReadFailed;
    // On a platform with 32-bit size_t, a payload larger than SIZE_MAX cannot be held in a vector.
    if (info.payloadSize > SIZE_MAX) return PayloadResult::OutOfMemory;
    // A failed allocation becomes OutOfMemory instead of an exception, and the output is left
    // empty.
    try {
        out.resize(static_cast<std::size_t>(info.payloadSize));
    } catch (const std::bad_alloc&) {
        out = {};
        return PayloadResult::OutOfMemory;
    }
    if (!source.read(info.payloadOffset, out)) {
        out = {};
        return PayloadResult::ReadFailed;
    }
    return PayloadResult::Ok;
}

std::optional<Container> openContainer(const std::string& path, platform::MessageSink& messages) {
    // The file is closed by the FileByteSource destructor on every return path.
    FileByteSource file(path);
    if (!file.ok()) {
        messages.inform("Cannot Open " + path + "\n" + file.error());
        return std::nullopt;
    }
    Container result;
    ContainerStatus status = locateContainer(file, result.info);
    if (status != ContainerStatus::Ok) {
        messages.inform(containerStatusMessage(status));
        return std::nullopt;
    }
    switch (readPayload(file, result.info, result.payload)) {
    case PayloadResult::Ok: return result;
    case PayloadResult::OutOfMemory:
        messages.inform("Out of memory: the project in " + path + " cannot be loaded.");
        return std::nullopt;
    case PayloadResult::ReadFailed:
        messages.inform("Cannot Open " + path + "\nThe file could not be read to its end.");
        return std::nullopt;
    }
    // Reached only for a PayloadResult value outside the enum.
    return std::nullopt;
}

// No messages are shown here, so a file that cannot be opened just counts as not being a
// container.
bool isContainerFile(const std::string& path) {
    FileByteSource file(path);
    return file.ok() && hasContainer(file);
}

}  // namespace kvr::shell
