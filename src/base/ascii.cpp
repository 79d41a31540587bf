/*
 * Byte-wise ASCII helpers built on toLower and toUpper from the header. The copying forms lower
 * and upper run the in-place loops on a fresh copy, trim chains trimLeft and trimRight, and every
 * case-insensitive check ends in compareNoCase.
 */
#include "base/ascii.h"

namespace kvr::ascii {

std::string lower(std::string_view text) {
    std::string out(text);
    lowerInPlace(out);
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    upperInPlace(out);
    return out;
}

void lowerInPlace(std::string& text) {
    for (char& c : text) c = toLower(c);
}

void upperInPlace(std::string& text) {
    for (char& c : text) c = toUpper(c);
}

std::string_view trimLeft(std::string_view text, std::string_view blanks) {
    const size_t first = text.find_first_not_of(blanks);
    // Text that is empty or made only of blanks gives an empty view that does not point into
    // `text`; "  ab" gives "ab".
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view trimRight(std::string_view text, std::string_view blanks) {
    const size_t last = text.find_last_not_of(blanks);
    // last + 1 keeps the last byte that is not blank: for "ab  " last is 1, so substr(0, 2) is
    // "ab".
    return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view trim(std::string_view text, std::string_view blanks) {
    return trimRight(trimLeft(text, blanks), blanks);
}

std::string trimCopy(std::string_view text, std::string_view blanks) {
    return std::string(trim(text, blanks));
}

int compareNoCase(std::string_view a, std::string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Lower-cased bytes are compared as unsigned values, so bytes 0x80 and above sort after
        // every ASCII byte.
        const auto x = static_cast<unsigned char>(toLower(a[i]));
        const auto y = static_cast<unsigned char>(toLower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // When one text is a prefix of the other, the shorter sorts first: "abc" against "ABCD" gives
    // -1.
    return a.size() < b.size() ? -1 : 1;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    // Checking the sizes first skips the byte loop for texts of different length.
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

size_t findNoCase(std::string_view haystack, std::string_view needle, size_t from) {
    // Written as a subtraction so that from + needle.size() cannot overflow; `from` past the end
    // gives npos, and an empty needle is found at `from`.
    if (from > haystack.size() || needle.size() > haystack.size() - from)
        return std::string_view::npos;
    // Tries each start in turn: needle "x" in "aXb" from 0 matches at 1.
    for (size_t i = from; i + needle.size() <= haystack.size(); ++i)
        if (equalsNoCase(haystack.substr(i, needle.size()), needle)) return i;
    return std::string_view::npos;
}

}  // namespace kvr::ascii
