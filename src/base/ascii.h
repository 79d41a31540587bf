// Byte-wise ASCII text helpers: case mapping, blank trimming and case-insensitive comparison.
// Only the letters A-Z and a-z change case; every other byte, including bytes of 0x80 and above,
// is left as it is, whatever the process locale says.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvr::ascii {

// The blanks of the C "isspace" class: space, tab, line feed, vertical tab, form feed, return.
inline constexpr std::string_view kSpaces = " \t\n\v\f\r";
// Space, tab, return and line feed only.
inline constexpr std::string_view kLineBlanks = " \t\r\n";

constexpr char toLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char toUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr bool isSpace(char c) { return kSpaces.find(c) != std::string_view::npos; }

std::string lower(std::string_view text);
std::string upper(std::string_view text);
void lowerInPlace(std::string& text);
void upperInPlace(std::string& text);

// `text` without the characters of `blanks` at either end (a view into `text`).
std::string_view trim(std::string_view text, std::string_view blanks = kSpaces);
std::string_view trimLeft(std::string_view text, std::string_view blanks = kSpaces);
std::string_view trimRight(std::string_view text, std::string_view blanks = kSpaces);
// The same as an owned string, for callers that pass temporaries.
std::string trimCopy(std::string_view text, std::string_view blanks = kSpaces);

// Comparison of the lower-cased bytes, as unsigned values: < 0, 0 or > 0 like strcmp.
int compareNoCase(std::string_view a, std::string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view text, std::string_view prefix);
// Position of the first occurrence of `needle` at or after `from`, or npos.
size_t findNoCase(std::string_view haystack, std::string_view needle, size_t from = 0);

}  // namespace kvr::ascii
