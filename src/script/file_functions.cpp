/*
 * Implements the file script functions over C stdio, reading in 4096-byte pieces, with each FILE
 * closed by a unique_ptr deleter. Only a carriage return followed by a line feed counts as a line
 * break, and the CR state carries over from one piece to the next, so a pair split across two
 * pieces still counts.
 */
#include "script/file_functions.h"

#include <cstdio>
#include <memory>

namespace kvr::script::files {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

constexpr size_t kPiece = 4096;

}  // namespace

// An empty file, or one without any CR LF pair, counts as 1 line; the count is capped at
// INT32_MAX.
int32_t countLines(const std::string& path) {
    if (path.empty()) return 0;
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return 0;
    int64_t lines = 1;
    char buffer[kPiece];
    bool lastWasCr = false;
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        for (size_t i = 0; i < got; ++i) {
            if (buffer[i] == '\n' && lastWasCr) ++lines;
            lastWasCr = buffer[i] == '\r';
        }
    }
    return lines > INT32_MAX ? INT32_MAX : static_cast<int32_t>(lines);
}

std::string readLines(const std::string& path, int32_t first, int32_t count) {
    if (path.empty()) return {};
    if (count == -1) {
        if (first < 1) first = 1;
    } else if (first < 1 || count < 1) {
        return {};
    }
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return {};
    // Line n starts after the (n-1)th line break; the result ends before break first+count-1.
    const int64_t startBreaks = static_cast<int64_t>(first) - 1;
    const int64_t endBreaks = count == -1 ? -1 : startBreaks + count;
    int64_t breaks = 0;
    bool started = startBreaks == 0;
    bool lastWasCr = false;
    std::string out;
    char buffer[kPiece];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        for (size_t i = 0; i < got; ++i) {
            const char c = buffer[i];
            // Only the inner loop is left; reading goes on with the next piece.
            if (c == '\0') break;  // the rest of this piece is not text
            // The break that starts copying is not copied itself, because started turns true only
            // after this append.
            if (started) out += c;
            if (c == '\n' && lastWasCr) {
                ++breaks;
                if (started && breaks == endBreaks) {
                    out.resize(out.size() - 2);  // drop the break that ends the last line
                    return out;
                }
                if (!started && breaks == startBreaks) started = true;
                lastWasCr = false;
                continue;
            }
            lastWasCr = c == '\r';
        }
    }
    return out;
}

bool writeText(const std::string& path, const std::string& text, bool append, bool newline) {
    if (path.empty()) return false;
    File file(std::fopen(path.c_str(), append ? "ab" : "wb"));
    if (!file) return false;
    bool ok = true;
    // The seek to the end makes ftell report the file size, which decides whether a break is
    // written before the text.
    if (append && newline) {
        std::fseek(file.get(), 0, SEEK_END);
        if (std::ftell(file.get()) > 0) ok = std::fwrite("\r\n", 1, 2, file.get()) == 2;
    }
    if (!text.empty())
        ok = ok && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
    // release() hands the FILE to fclose so its result counts; the function gives false on a short
    // write or a failed close.
    return std::fclose(file.release()) == 0 && ok;
}

}  // namespace kvr::script::files
