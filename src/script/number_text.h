// How script numbers become integers and texts.
#pragma once

#include <cstdint>
#include <string>

namespace kvr::script {

// Truncates toward zero to a 32-bit signed integer. Values outside the range (and NaN) give
// the integer indefinite value -2147483648, as the x87 conversion did.
inline int32_t truncateToInt(double value) {
    // The range check also rejects NaN.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A number as scripts see it written: "%d" of the truncated value when the value is integral,
// otherwise "%.15g".
std::string numberToText(double value);

// The C library's text-to-double reading of the longest number at the start of `text`
// (leading white space skipped; "d" and "D" count as exponent letters like "e"); 0 when there is
// none. Hexadecimal, "inf" and "nan" forms are not numbers here.
double textToDouble(const std::string& text);

// The C library's decimal integer reading of the start of `text` (atoi): optional blanks and
// sign, then digits; 0 without digits. Saturates instead of overflowing.
int32_t textToInt(const std::string& text);

}  // namespace kvr::script
