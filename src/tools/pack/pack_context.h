// The state shared while a description is read: where problems go, where relative paths start,
// the code page of stored text, and a reader for one JSON object that knows its path and
// reports every field it does not know.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "document/project.h"

namespace kvr::pack {

using Json = nlohmann::ordered_json;

class PackContext {
public:
    PackContext(std::string sourceName, std::string baseDir)
        : sourceName_(std::move(sourceName)), baseDir_(std::move(baseDir)) {}

    // A problem at a JSON path of the description.
    void error(const std::string& jsonPath, const std::string& message);
    // A problem in another file (a script, an asset), with its line when known (0: none).
    void fileError(const std::string& file, int line, const std::string& message);

    const std::vector<std::string>& errors() const { return errors_; }
    bool failed() const { return !errors_.empty(); }

    // How messages name a place of the description: "project.json: pages[0].script".
    std::string sourceLabel(const std::string& jsonPath) const {
        return sourceName_ + ": " + jsonPath;
    }
    // An asset path of the description resolved against the description's folder.
    std::string resolve(const std::string& path) const;
    // UTF-8 text of the description in the document's code page.
    std::string storedText(std::string_view utf8) const;

    std::string codepage = "CP1252";

private:
    std::string sourceName_;
    std::string baseDir_;
    std::vector<std::string> errors_;
};

// "pages[2]" + "objects" -> "pages[2].objects"; "" + "title" -> "title".
std::string joinPath(const std::string& base, const std::string& key);
std::string indexPath(const std::string& base, size_t index);

// Reads the fields of one JSON object. Every getter marks its key as known; finish() reports
// the keys nobody asked for. Getters leave `out` alone (at its default) when the key is absent
// or its value is wrong (the problem is reported).
class Fields {
public:
    Fields(const Json& value, std::string path, PackContext& ctx);
    ~Fields() = default;
    Fields(const Fields&) = delete;
    Fields& operator=(const Fields&) = delete;

    bool valid() const { return object_ != nullptr; }
    const std::string& path() const { return path_; }
    std::string pathOf(const char* key) const { return joinPath(path_, key); }
    PackContext& context() { return ctx_; }

    // The raw value, or nullptr when absent (the key becomes known).
    const Json* take(const char* key);
    bool has(const char* key) const;

    bool integer(const char* key, int32_t& out);
    bool number(const char* key, double& out);
    bool flag(const char* key, int32_t& out);         // true/false or a number
    bool byteFlag(const char* key, uint8_t& out);     // true/false or a number, stored 0 or 1
    bool text(const char* key, std::string& out);     // converted to the code page
    bool rawText(const char* key, std::string& out);  // UTF-8 as written (file names)
    bool colour(const char* key, uint32_t& out);
    bool rect(const char* key, document::Rect& out);
    bool point(const char* key, document::Point& out);
    bool points(const char* key, std::vector<document::Point>& out);
    bool lines(const char* key, std::vector<std::string>& out);

    // Reports every key that no getter took.
    void finish();

private:
    const Json* object_ = nullptr;
    std::string path_;
    PackContext& ctx_;
    std::vector<std::string> known_;
};

// Value parsers shared by the getters (reporting at `path`).
bool parseColour(const Json& value, const std::string& path, PackContext& ctx, uint32_t& out);
bool parseInt(const Json& value, const std::string& path, PackContext& ctx, int32_t& out);

}  // namespace kvr::pack
