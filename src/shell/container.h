// The standalone container: a project appended behind an executable.
//
// Layout, counted from the end of the file (E = file length, N = payload size):
//
//   [E-14-N, E-14)  payload: the outer project archive, optionally ending with the
//                   49-byte instance block ("ONEINSTANCE" + 38-byte NUL-padded name)
//   [E-14, E-4)     trailer mark "STANDALONE"
//   [E-4, E)        N, unsigned 32-bit little-endian
//
// The same trailer closes a Windows standalone executable and a kvrplayer binary made by
// `kvrtool bundle`, so both are read here. Every offset is checked against the real file size
// before anything is read or allocated: a hostile trailer can only make the check fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

namespace kvr::shell {

inline constexpr std::string_view kTrailerMark = "STANDALONE";
inline constexpr std::string_view kInstanceMarker = "ONEINSTANCE";
inline constexpr std::string_view kSignatureText = "Korvander";
inline constexpr std::size_t kTrailerSize = 14;  // mark + size
inline constexpr std::size_t kInstanceNameSize = 38;
inline constexpr std::size_t kInstanceBlockSize = 49;  // marker + name

// Random access to the bytes of a file or a memory block.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Reads exactly out.size() bytes at offset; false when they are not all there.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// A file opened read-only. `ok()` is false when it could not be opened; `error()` says why.
class FileByteSource : public ByteSource {
public:
    explicit FileByteSource(const std::string& path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string error_;
};

enum class ContainerStatus {
    Ok,
    NoTrailer,     // the last 14 bytes are not a trailer: "Corrupted Stand Alone file (1)"
    BadSignature,  // the stated payload does not start with the signature: "... (2)"
};

struct ContainerInfo {
    std::uint64_t fileSize = 0;
    std::uint64_t payloadOffset = 0;  // E-14-N
    std::uint64_t payloadSize = 0;    // N, including the instance block when there is one
    bool singleInstance = false;      // the instance block carries "ONEINSTANCE"
    std::string instanceName;         // up to 38 bytes, cut at the first NUL

    // The payload bytes without the instance block.
    std::uint64_t projectSize() const {
        return singleInstance ? payloadSize - kInstanceBlockSize : payloadSize;
    }
};

// Finds and checks the trailer. Never reads outside the source.
ContainerStatus locateContainer(ByteSource& source, ContainerInfo& info);

// Whether the source ends with a valid container (trailer and signature).
bool hasContainer(ByteSource& source);

// The message the player shows for a failed check, or "" for Ok.
std::string containerStatusMessage(ContainerStatus status);

// A container read completely: where it lies and the payload bytes (instance block included;
// the document reader stops before it on its own).
struct Container {
    ContainerInfo info;
    std::vector<std::uint8_t> payload;
};

enum class PayloadResult { Ok, OutOfMemory, ReadFailed };

// Reads the payload of a located container. On failure the payload is left empty.
PayloadResult readPayload(ByteSource& source, const ContainerInfo& info,
                          std::vector<std::uint8_t>& out);

// Opens `path`, checks its trailer and reads the payload, showing the player's messages:
// "Cannot Open " + path + "\n" + reason, "Corrupted Stand Alone file (1)",
// "Corrupted Stand Alone file (2)", an out-of-memory note, or a read error. Nothing when it
// fails.
std::optional<Container> openContainer(const std::string& path, platform::MessageSink& messages);

// Quiet check of a file: whether it is a container (used to tell a Windows standalone
// executable or a bundled player from a project document).
bool isContainerFile(const std::string& path);

}  // namespace kvr::shell
