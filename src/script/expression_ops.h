// The arithmetic of expressions, shared by the node walker, the compiled code and the folding of
// constant parts, so that all three compute the very same numbers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "script/expression_program.h"
#include "script/number_text.h"

namespace kvr::script::ops {

// Exponents are applied by repeated multiplication; beyond this many factors (where the product
// has long since settled at 0, infinity or a value near 1) the rest is applied at once.
inline constexpr double kExactPowerSteps = 100000;

// Values above this are capped with an overflow error where a product chain ends.
inline constexpr double kOverflowLimit = 1e301;

inline double power(double base, double exponent) {
    if (!(exponent >= 1)) return 1;  // also NaN
    const double count = std::floor(exponent);
    double result = 1;
    const double exact = std::min(count, kExactPowerSteps);
    for (double i = 1; i <= exact; ++i) result *= base;
    if (count > exact) result *= std::pow(base, count - exact);
    return result;
}

inline double divide(double v, double r) { return r == 0 ? 0.0 : v / r; }

inline double logic(bool andOp, double v, double r) {
    const int32_t l = truncateToInt(v), ri = truncateToInt(r);
    return static_cast<double>(andOp ? (l & ri) : (l | ri));
}

// The binary operators of compiled code, or false for any other operation.
inline bool binary(CodeOp op, double v, double r, double& out) {
    switch (op) {
    case CodeOp::And: out = logic(true, v, r); return true;
    case CodeOp::Or: out = logic(false, v, r); return true;
    case CodeOp::Less: out = v < r; return true;
    case CodeOp::Greater: out = v > r; return true;
    case CodeOp::LessEqual: out = v <= r; return true;
    case CodeOp::GreaterEqual: out = v >= r; return true;
    case CodeOp::Equal: out = v == r; return true;
    case CodeOp::NotEqual: out = v != r; return true;
    case CodeOp::KeepLeft: out = v; return true;
    case CodeOp::Add: out = v + r; return true;
    case CodeOp::Subtract: out = v - r; return true;
    case CodeOp::Multiply: out = v * r; return true;
    case CodeOp::Divide: out = divide(v, r); return true;
    case CodeOp::Power: out = power(v, r); return true;
    default: return false;
    }
}

}  // namespace kvr::script::ops
