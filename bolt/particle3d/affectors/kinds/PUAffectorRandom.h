#pragma once

#include "bolt/particle3d/core/PURandom.h"

namespace bolt {
namespace affector_random {

// The C library's generator as a fraction: what effect scripts were tuned against for jitter and
// random axes, so seeding srand reproduces a run.
inline float unitFraction() {
    return pu_random::randomFraction();
}

// In [-1, 1).
inline float signedFraction() {
    return 2.0f * unitFraction() - 1.0f;
}

// The engine's shared Mersenne Twister as a fraction in [0, 1).
using pu_random::engineFraction;

}  // namespace affector_random
}  // namespace bolt
