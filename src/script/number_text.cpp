/*
 * Converts between script numbers and texts. numberToText prints integral values inside the 32-bit
 * range with "%d" and others with "%.15g". The two readers scan blanks, sign, digits, fraction and
 * exponent by hand, and textToDouble gives std::from_chars an unsigned copy with an "e" exponent,
 * since from_chars takes neither blanks, a plus sign nor "d".
 */
#include "script/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace kvr::script {

std::string numberToText(double value) {
    char buffer[64];
    // Values outside the 32-bit range truncate to INT32_MIN and compare unequal, so 3e9 prints as
    // "3000000000" by "%.15g"; 7.0 gives "7" and 2.5 gives "2.5".
    if (value == static_cast<double>(truncateToInt(value))) {
        std::snprintf(buffer, sizeof buffer, "%d", truncateToInt(value));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.15g", value);
    }
    return buffer;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

double textToDouble(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isBlank(text[i])) ++i;
    // Copy the longest well-formed number into a buffer in the form from_chars reads.
    std::string number;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    size_t digits = 0;
    while (i < n && isDigit(text[i])) {
        number += text[i++];
        ++digits;
    }
    if (i < n && text[i] == '.') {
        number += '.';
        ++i;
        while (i < n && isDigit(text[i])) {
            number += text[i++];
            ++digits;
        }
    }
    // A lone sign or point, as in "-." or ".", reads as 0.
    if (digits == 0) return 0.0;
    if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        size_t expDigits = 0;
        while (j < n && isDigit(text[j])) {
            exponent += text[j++];
            ++expDigits;
        }
        // An exponent letter without digits is dropped, so "2e" and "2e+" both read as 2.
        if (expDigits > 0) number += exponent;
    }
    double value = 0.0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large: infinity, as strtod gives HUGE_VAL; too small: zero.
        auto e = number.find('e');
        // The exponent sign tells overflow from underflow: "1e400" gives HUGE_VAL and "1e-400"
        // gives 0. An exponent digit always follows the "e", so e + 1 is in range.
        bool smallExponent = e != std::string::npos && number[e + 1] == '-';
        bool wholePart = number.find_first_of("123456789") < number.find('.');
        bool large = !smallExponent && (wholePart || e != std::string::npos);
        value = large ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

int32_t textToInt(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    while (i < n && isDigit(text[i])) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2^31 keeps the int64 from overflowing on long digit runs and still lets
        // "-2147483648" through exactly; "99999999999" gives 2147483647 and "-99999999999" gives
        // -2147483648.
        if (value > 2147483648LL) value = 2147483648LL;
        ++i;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

}  // namespace kvr::script
