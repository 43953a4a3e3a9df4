#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

namespace bolt {

// Floating-point numbers that come from outside (script arguments, sizes and scales set by scripts,
// file contents) reach whole-number types through here. Converting NaN, an infinity or a value past
// the target's range is undefined behaviour, so the value is checked before it is converted.

// Whether the value, truncated toward zero, is a value of Int. False for NaN and the infinities.
template <typename Int, typename Float>
inline bool fitsInteger(Float value) {
    static_assert(std::is_integral<Int>::value && std::is_floating_point<Float>::value,
                  "a floating-point value checked against an integer type");
    const Float whole = std::trunc(value);
    // 2^digits is exact in every floating type, where the largest Int may not be.
    const Float limit = std::ldexp(Float(1), std::numeric_limits<Int>::digits);
    const Float lowest = std::numeric_limits<Int>::is_signed ? -limit : Float(0);
    return whole >= lowest && whole < limit;
}

// The value truncated toward zero, clamped to Int's range; NaN gives 0.
template <typename Int, typename Float>
inline Int clampToInteger(Float value) {
    if (fitsInteger<Int>(value)) return static_cast<Int>(value);
    if (std::isnan(value)) return Int(0);
    return value < Float(0) ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
}

}  // namespace bolt
