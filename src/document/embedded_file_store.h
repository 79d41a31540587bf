// Where the reader puts embedded files (entries of type 10 and above) while a project is read:
// the private temporary folder of the player. The shell implements it over the real folder.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kvr::document {

class EmbeddedFileStore {
public:
    struct Result {
        bool ok = false;
        std::string path;  // the file's path (also when writing failed, for the message)
    };
    virtual ~EmbeddedFileStore() = default;
    // Writes `bytes` to a file named `name` (a plain file name), replacing a file of that name.
    virtual Result write(const std::string& name, std::span<const uint8_t> bytes) = 0;
};

// True for a name that is safe to use as one file name inside a folder: not empty, not "." or
// "..", and without '/', '\\', ':' or NUL.
bool isPlainFileName(const std::string& name);

}  // namespace kvr::document
