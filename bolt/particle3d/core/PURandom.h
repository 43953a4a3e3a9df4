#pragma once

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

}  // namespace pu_random
}  // namespace bolt
