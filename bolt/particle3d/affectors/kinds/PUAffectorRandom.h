#pragma once

#include <cstdlib>
#include <random>

#include "bolt/foundation/TextUtils.h"

namespace bolt {
namespace affector_random {

// The C library's generator as a fraction in [0, 1]: what effect scripts were tuned against for
// jitter and random axes, so seeding srand reproduces a run.
inline float unitFraction() {
    return static_cast<float>(std::rand()) * 4.656613e-10f;
}

// In [-1, 1].
inline float signedFraction() {
    return 2.0f * unitFraction() - 1.0f;
}

// The engine's shared Mersenne Twister as a fraction in [0, 1).
inline float engineFraction() {
    return static_cast<float>(static_cast<double>(sharedRandomEngine()()) * (1.0 / 4294967296.0));
}

}  // namespace affector_random
}  // namespace bolt
