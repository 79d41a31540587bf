// The text operations behind the script language's string functions. Pure functions on 8-bit
// text; positions count from 1 as scripts write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvr::script::text {

// Longest text a string function builds; longer results are cut here rather than exhausting
// memory (strofchar with a huge count).
inline constexpr size_t kMaxResultLength = 16 * 1024 * 1024;

// Case mapping of the Western (Windows-1252) code page.
std::string lower(std::string_view s);
std::string upper(std::string_view s);

std::string copy(std::string_view s, int32_t start, int32_t count);                  // strcopy
std::string erase(std::string_view s, int32_t start, int32_t count);                 // strdel
std::string insert(std::string_view s, std::string_view x, int32_t position);        // strins
std::string change(std::string_view s, std::string_view from, std::string_view to);  // strchange
std::string charAt(std::string_view s, int32_t position);                            // strget
std::string setAt(std::string_view s, int32_t position, std::string_view x);         // strset
std::string repeat(std::string_view s, int32_t count);                               // strofchar
// Item `k` of `s` where every item is followed by `separator` (getarrayitem).
std::string arrayItem(std::string_view s, std::string_view separator, int32_t k);
// How often `separator` occurs in `s`, searching again from the character after each match.
int32_t countOccurrences(std::string_view s, std::string_view separator);
// 1-based position of the first `x` in `s`; 0 when absent or `x` is empty.
int32_t position(std::string_view x, std::string_view s);

// The parts of a path as the Windows path splitter gives them: "C:", "\dir\", "name", ".ext".
struct PathParts {
    std::string drive, directory, name, extension;
};
PathParts splitPath(std::string_view path);

}  // namespace kvr::script::text
