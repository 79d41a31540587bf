/*
 * Script text functions: case mapping over single bytes, and copy, erase, insert, replace, repeat
 * and search helpers whose 1-based positions are clamped by indexOf. change and repeat cut what
 * they build to kMaxResultLength. splitPath divides a path into drive, directory, name and
 * extension.
 */
#include "script/text_functions.h"

#include <algorithm>

namespace kvr::script::text {

namespace {

unsigned char lowerChar(unsigned char c) {
    // Besides ASCII, bytes 0xC0 to 0xDE move up by 32 except 0xD7, and four more are paired below;
    // upperChar undoes each mapping.
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    switch (c) {
    case 0x8A: return 0x9A;  // S caron
    case 0x8C: return 0x9C;  // OE
    case 0x8E: return 0x9E;  // Z caron
    case 0x9F: return 0xFF;  // Y diaeresis
    default: return c;
    }
}

unsigned char upperChar(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

// Clamps a 1-based position to an index into a text of `size` characters (0 .. size).
size_t indexOf(int32_t position, size_t size) {
    // Position 1 is index 0, positions of 0 and below give 0, and positions past the end give
    // size: position 10 in a four-character text gives 4.
    if (position < 1) return 0;
    return std::min(static_cast<size_t>(position) - 1, size);
}

}  // namespace

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(lowerChar(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(upperChar(static_cast<unsigned char>(c)));
    return out;
}

std::string copy(std::string_view s, int32_t start, int32_t count) {
    const size_t from = indexOf(start, s.size());
    if (count < 1 || from >= s.size()) return {};
    // substr trims a count that runs past the end: copy("abcdef", 2, 3) is "bcd" and copy("abc",
    // 2, 99) is "bc".
    return std::string(s.substr(from, static_cast<size_t>(count)));
}

std::string erase(std::string_view s, int32_t start, int32_t count) {
    std::string out(s);
    const size_t from = indexOf(start, s.size());
    if (count < 1 || from >= s.size()) return out;
    // erase("abcdef", 2, 3) gives "aef".
    out.erase(from, std::min(static_cast<size_t>(count), s.size() - from));
    return out;
}

std::string insert(std::string_view s, std::string_view x, int32_t position) {
    // An empty text stays empty whatever is inserted. A position past the end appends, and
    // insert("abc", "X", 2) gives "aXbc".
    if (s.empty()) return {};
    std::string out(s);
    out.insert(indexOf(position, s.size()), x);
    return out;
}

std::string change(std::string_view s, std::string_view from, std::string_view to) {
    if (s.empty() || from.empty()) return std::string(s);
    std::string out;
    size_t at = 0;
    while (true) {
        size_t hit = s.find(from, at);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(at, hit - at));
        out.append(to);
        // The length is checked after each replacement, and a cut result is returned without the
        // rest of s.
        if (out.size() > kMaxResultLength) {
            out.resize(kMaxResultLength);
            return out;
        }
        // The search resumes after the match, so matches never overlap and text brought in by `to`
        // is not searched again.
        at = hit + from.size();
    }
    out.append(s.substr(at));
    return out;
}

std::string charAt(std::string_view s, int32_t position) {
    const size_t at = indexOf(position, s.size());
    if (at >= s.size()) return {};
    return std::string(1, s[at]);
}

std::string setAt(std::string_view s, int32_t position, std::string_view x) {
    if (x.empty()) return {};
    // The characters before position i, then x, then those after position i. Nothing is
    // clamped to the first character: at position 0 (or below) nothing comes before x and the
    // whole text follows it.
    const size_t before = indexOf(position, s.size());
    // For "abcd" and "X": position 2 gives "aXcd", position 0 gives "Xabcd" and position 9 gives
    // "abcdX".
    const size_t after = position < 0 ? 0 : std::min(static_cast<size_t>(position), s.size());
    std::string out(s.substr(0, before));
    out.append(x);
    out.append(s.substr(after));
    return out;
}

std::string repeat(std::string_view s, int32_t count) {
    if (s.empty() || count < 1) return {};
    // Bounding the count by kMaxResultLength / size + 1 keeps a huge count from looping long.
    const size_t times = std::min(static_cast<size_t>(count), kMaxResultLength / s.size() + 1);
    std::string out;
    out.reserve(std::min(times * s.size(), kMaxResultLength));
    for (size_t i = 0; i < times && out.size() < kMaxResultLength; ++i) out.append(s);
    if (out.size() > kMaxResultLength) out.resize(kMaxResultLength);
    return out;
}

std::string arrayItem(std::string_view s, std::string_view separator, int32_t k) {
    std::string_view rest = s;
    while (k >= 1) {
        const size_t hit = rest.find(separator);
        // Only items followed by the separator count, and an empty item stops the walk: in "a,b,c"
        // item 2 is "b" but item 3 is empty.
        if (hit == std::string_view::npos || hit == 0) break;
        if (k == 1) return std::string(rest.substr(0, hit));
        rest = rest.substr(hit + 1);
        --k;
    }
    return {};
}

int32_t countOccurrences(std::string_view s, std::string_view separator) {
    if (separator.empty()) return 0;
    int32_t count = 0;
    size_t at = 0;
    while (true) {
        const size_t hit = s.find(separator, at);
        if (hit == std::string_view::npos) break;
        ++count;
        // Advancing by one counts overlapping matches: "aa" occurs twice in "aaa".
        at = hit + 1;
    }
    return count;
}

int32_t position(std::string_view x, std::string_view s) {
    if (x.empty()) return 0;
    const size_t hit = s.find(x);
    // The result is 1-based, and 0 when x is absent or empty.
    return hit == std::string_view::npos ? 0 : static_cast<int32_t>(hit + 1);
}

PathParts splitPath(std::string_view path) {
    PathParts parts;
    if (path.size() >= 2 && path[1] == ':') {
        parts.drive.assign(path.substr(0, 2));
        path.remove_prefix(2);
    }
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos) {
        parts.directory.assign(path.substr(0, slash + 1));
        path.remove_prefix(slash + 1);
    }
    // The dot is sought only after the last slash, so "C:\d.v\f.txt" gives "C:", "\d.v\", "f" and
    // ".txt".
    const size_t dot = path.rfind('.');
    if (dot != std::string_view::npos) {
        parts.extension.assign(path.substr(dot));
        path = path.substr(0, dot);
    }
    parts.name.assign(path);
    return parts;
}

}  // namespace kvr::script::text
