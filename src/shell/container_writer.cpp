/*
 * Builds a bundled player: the player executable, with any container it already carries stripped
 * off, followed by a project and a trailer that container.cpp can read back. checkBundle holds the
 * rules; containerTail and writeBundle both depend on them passing. writeBundle reads both files
 * and refuses a project that is already a container. It then writes the bare player and the tail
 * as one atomic file.
 */
#include "shell/container_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/atomic_file.h"
#include "shell/container.h"

namespace kvr::shell {

namespace {

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // Reads every byte into memory; the istreambuf iterators do not skip whitespace.
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // bad() reports a read error; reaching the end of the file only sets eof, which is expected
    // here.
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

// Appends text by index: taking begin() and end() of a constant string_view from a header can
// give pointers into two different copies of the literal under some sanitizer builds.
void appendText(std::vector<std::uint8_t>& to, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) to.push_back(std::uint8_t(text[i]));
}

}  // namespace

std::string checkBundle(std::span<const std::uint8_t> project, const BundleOptions& options) {
    // The player finds the payload by its first bytes: a one-byte string length, then
    // "Korvander" and the version digits.
    if (project.size() < 1 + kSignatureText.size() ||
        std::memcmp(project.data() + 1, kSignatureText.data(), kSignatureText.size()) != 0 ||
        project[0] < kSignatureText.size() || project[0] == 0xFF)
        return "the project does not start with a Korvander signature";
    // The size field counts the payload, so the 49-byte instance block is included before it is
    // compared with the 32-bit limit.
    std::uint64_t payload = project.size() + (options.instanceName ? kInstanceBlockSize : 0);
    if (payload > std::numeric_limits<std::uint32_t>::max())
        return "the project is larger than a container can hold (4 GB)";
    if (options.instanceName) {
        const std::string& name = *options.instanceName;
        if (name.empty()) return "the instance name is empty";
        if (name.size() > kInstanceNameSize) return "the instance name is longer than 38 bytes";
        if (name.find('\0') != std::string::npos) return "the instance name contains a NUL byte";
    }
    return {};
}

std::vector<std::uint8_t> containerTail(std::span<const std::uint8_t> project,
                                        const BundleOptions& options) {
    // The tail is built only for input that passes the same checks; otherwise the result is empty.
    if (!checkBundle(project, options).empty()) return {};
    std::vector<std::uint8_t> tail(project.begin(), project.end());
    if (options.instanceName) {
        appendText(tail, kInstanceMarker);
        // Zero-initialised, so a short name is padded with NUL bytes up to 38. Because checkBundle
        // limits the name to 38 bytes, the memcpy stays within the array.
        std::uint8_t name[kInstanceNameSize] = {};
        std::memcpy(name, options.instanceName->data(), options.instanceName->size());
        tail.insert(tail.end(), name, name + kInstanceNameSize);
    }
    // checkBundle has already limited the size to 32 bits, so this cast loses nothing.
    const auto n = static_cast<std::uint32_t>(tail.size());
    appendText(tail, kTrailerMark);
    // Writes the size little-endian, least significant byte first. For example, n = 0x1234 gives
    // the bytes 34 12 00 00, which is what locateContainer reassembles.
    for (int shift = 0; shift < 32; shift += 8) tail.push_back(std::uint8_t(n >> shift));
    return tail;
}

std::span<const std::uint8_t> bareExecutable(std::span<const std::uint8_t> executable) {
    MemoryByteSource source(executable);
    ContainerInfo info;
    if (locateContainer(source, info) != ContainerStatus::Ok) return executable;
    // Everything from the old payload onwards is dropped, so re-bundling a bundled player replaces
    // its project instead of stacking a second container on it.
    return executable.first(static_cast<std::size_t>(info.payloadOffset));
}

std::string writeBundle(const std::string& player, const std::string& project,
                        const std::string& out, const BundleOptions& options) {
    std::vector<std::uint8_t> playerBytes, projectBytes;
    std::string error;
    if (!readWholeFile(player, playerBytes, error) || !readWholeFile(project, projectBytes, error))
        return error;
    if (std::string why = checkBundle(projectBytes, options); !why.empty()) return why;
    // A project document that is itself a container (for example a Windows standalone
    // executable given by mistake) would make a payload the player cannot find.
    {
        MemoryByteSource source(projectBytes);
        if (hasContainer(source))
            return "the project is a standalone executable; give the project document instead";
    }

    struct stat st {};
    mode_t mode = 0755;
    // The player's permission bits are copied, except setuid and setgid. If the player cannot be
    // stat'ed, the output gets 0755.
    if (::stat(player.c_str(), &st) == 0) mode = st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID);

    const std::vector<std::uint8_t> tail = containerTail(projectBytes, options);
    platform::AtomicWriteOptions write;
    write.mode = mode;
    // The bare player and the tail are passed as two pieces, so the two are never joined into one
    // buffer here.
    return platform::writeFileAtomically(out, {bareExecutable(playerBytes), tail}, write);
}

}  // namespace kvr::shell
