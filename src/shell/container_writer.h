// Writing the standalone container: a player executable with a project appended behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kvr::shell {

struct BundleOptions {
    // When set, the project asks for a single running instance and this is the name that
    // identifies its running copies (1 to 38 bytes, no NUL).
    std::optional<std::string> instanceName;
};

// Why the project cannot be bundled, or "" when it can: the project must start with the
// signature string, fit the 32-bit size field, and the instance name must fit its field.
std::string checkBundle(std::span<const std::uint8_t> project, const BundleOptions& options);

// The bytes appended behind a player: project, optional instance block, trailer.
// Call checkBundle first; the result is empty when the check fails.
std::vector<std::uint8_t> containerTail(std::span<const std::uint8_t> project,
                                        const BundleOptions& options);

// The player part of an executable: everything before its container when it already carries
// one (so bundling a bundled player replaces its project), else the whole file.
std::span<const std::uint8_t> bareExecutable(std::span<const std::uint8_t> executable);

// Writes `out` as `player` (without any project it carries) followed by `project` in a
// container, atomically (temporary file in the same folder, then rename), with the player's
// permission bits. Returns "" on success, else a one-line reason.
std::string writeBundle(const std::string& player, const std::string& project,
                        const std::string& out, const BundleOptions& options);

}  // namespace kvr::shell
