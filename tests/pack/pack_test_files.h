// Files for pack tests: a private folder, and small PNG, BMP and JPEG pictures written there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "document/document_reader.h"
#include "document/picture.h"
#include "document/project.h"

namespace kvr::pack::testing {

// A fresh folder under the system's temporary folder, removed again by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& text) const;
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const;

private:
    std::filesystem::path path_;
};

// A picture with a pattern that changes in every pixel.
document::Picture patternPicture(int32_t width, int32_t height);
std::vector<uint8_t> encodePngRgb(const document::Picture& picture);
std::vector<uint8_t> encodeBmp24(const document::Picture& picture);

// A description packed into "out.kvp" of `dir` and read back. Pack errors and a failed read are
// reported as test failures; `messages` counts the boxes the read raised.
struct PackedProject {
    document::Project project;
    document::ReadResult result;
    size_t messages = 0;
};
PackedProject packAndReadBack(const TempFolder& dir, const std::string& description);

}  // namespace kvr::pack::testing
