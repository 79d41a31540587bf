// Conversions between the document's 8-bit code page and Unicode (through iconv).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kvr::document {

// Converts UTF-16LE code units to the 8-bit code page. Characters the code page cannot hold,
// and broken surrogates, become '?'.
std::string utf16leToCodepage(std::span<const uint8_t> units, const std::string& codepage);

// Converts 8-bit text in the code page to UTF-8 (for tools and JSON). Bytes that do not decode
// become U+FFFD.
std::string codepageToUtf8(std::string_view text, const std::string& codepage);

// Converts UTF-8 text to the code page (for the writer's tests and tools); unmappable: '?'.
std::string utf8ToCodepage(std::string_view text, const std::string& codepage);

// Converts UTF-8 text to UTF-16LE code units (the writer stores wide strings with them).
std::string utf8ToUtf16le(std::string_view text);

}  // namespace kvr::document
