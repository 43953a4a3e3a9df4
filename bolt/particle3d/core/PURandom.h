#pragma once

#include <cstdint>
#include <cstdlib>

#include "bolt/foundation/TextUtils.h"

namespace bolt {
namespace pu_random {

// The two random sources of the particle system. Which one an operation draws from is part of its
// behaviour (seeded tests and tuned effects replay exact sequences), so each call site names its
// source.

// A fraction computed in double, as a float that stays below 1: the largest outputs of either source
// would otherwise round up to exactly 1.
inline float belowOne(double fraction) {
    const auto value = static_cast<float>(fraction);
    return value < 1.0f ? value : 0.99999994f;
}

// The C library's rand() / 2^31: a fraction in [0, 1).
inline float randomFraction() { return belowOne(static_cast<double>(std::rand()) / 2147483648.0); }

// One 32-bit output of the process-wide Mersenne Twister / 2^32: a fraction in [0, 1).
inline float engineFraction() { return belowOne(static_cast<double>(sharedRandomEngine()()) / 4294967296.0); }

// A texture cell picked from start to end (both included, each about as likely when start <= end)
// by a fraction u in [0, 1): start + (end + 0.999 - start) * u, truncated. Worked in double: in float
// the sum rounds up to end + 1 once the cells reach 32768, past the last 16-bit cell at the top.
inline uint16_t frameBetween(uint16_t start, uint16_t end, float u) {
    const double first = start;
    const double pick = first + (static_cast<double>(end) + 0.999 - first) * static_cast<double>(u);
    const double low = start < end ? first : static_cast<double>(end);
    const double high = start < end ? static_cast<double>(end) : first;
    return static_cast<uint16_t>(pick < low ? low : pick >= high + 1.0 ? high : pick);
}

}  // namespace pu_random
}  // namespace bolt
