/*
 * Computes a non-negative gradient noise value for a point in space and sums several octaves of
 * it. configure has to run first, because it fills the permutation table through which each
 * lattice corner is hashed; until then the table is all zeros. fractalNoise then calls noise once
 * per octave with scaled coordinates. noise finds the unit cell around the point, hashes its eight
 * corners to gradients and blends their contributions with the fade weights.
 */
#include "bolt/particle3d/affectors/forces/PUNoise3D.h"

#include <cmath>

namespace bolt {
namespace noise3d_detail {

// The permutation of the improved noise reference; the table holds it twice so that hashed indices
// up to 511 need no wrapping.
const uint8_t kReferencePermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,
    142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252,
    219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,
    175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230,
    220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209,
    76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186,
    3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,
    227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,
    221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178,
    185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,
    145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,
    45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,
    215, 61,  156, 180};

// The quintic 6t^5 - 15t^4 + 10t^3 maps 0 to 0, 0.5 to 0.5 and 1 to 1. Its first and second
// derivatives vanish at both ends, so neighbouring cells join without a visible seam.
double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double lerp(double t, double a, double b) {
    return a + t * (b - a);
}

// One of twelve gradient directions (four repeated), picked by the low four bits of the hash.
double grad(int hash, double x, double y, double z) {
    // Bits 0 and 1 choose the signs, the whole value chooses the two axes. Hash 0 gives x + y, and
    // hash 12 gives y + x, one of the repeated directions.
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

}  // namespace noise3d_detail

void PUNoise3D::configure(uint16_t octaves, double frequency, double amplitude, double persistence) {
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    for (int i = 0; i < 256; ++i) {
        _permutation[i] = noise3d_detail::kReferencePermutation[i];
        _permutation[i + 256] = noise3d_detail::kReferencePermutation[i];
    }
}

double PUNoise3D::fractalNoise(double x, double y, double z) const {
    double total = 0.0;
    double frequency = _frequency;
    double amplitude = _amplitude;
    // With amplitude 1 and persistence 0.5, three octaves weigh 1, 0.5 and 0.25. The sum is not
    // divided by the total weight, so more octaves can raise the result.
    for (uint16_t octave = 0; octave < _octaves; ++octave) {
        total += amplitude * noise(frequency * x, frequency * y, frequency * z);
        frequency *= 2.0;
        amplitude *= _persistence;
    }
    return total;
}

double PUNoise3D::noise(double x, double y, double z) const {
    using noise3d_detail::fade;
    using noise3d_detail::grad;
    using noise3d_detail::lerp;
    // Infinity or NaN has no lattice cell, and converting it to int would be undefined, so such an
    // octave contributes nothing.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        return 0.0;
    }
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double fz = std::floor(z);
    // Far coordinates would overflow the integer conversion; the cell only matters modulo 256, so
    // reduce in floating point first.
    const int X = static_cast<int>(std::fmod(fx, 256.0) + 256.0) & 255;
    // fmod keeps the sign of its argument, so 256 is added before masking: cell -1 becomes 255,
    // and cell 3 becomes 259, which masks back to 3.
    const int Y = static_cast<int>(std::fmod(fy, 256.0) + 256.0) & 255;
    const int Z = static_cast<int>(std::fmod(fz, 256.0) + 256.0) & 255;
    // From here on the coordinates are offsets inside the cell, from 0 up to 1.
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = fade(x);
    const double v = fade(y);
    const double w = fade(z);
    const int* p = _permutation;
    // Table entries and cell coordinates are at most 255, so each sum is at most 510 and the + 1
    // lookups stay within the 512 entries.
    const int A = p[X] + Y;
    const int AA = p[A] + Z;
    const int AB = p[A + 1] + Z;
    const int B = p[X + 1] + Y;
    const int BA = p[B] + Z;
    const int BB = p[B + 1] + Z;
    // Blends the corners along x, then y, then z. Subtracting 1 from an offset measures it from
    // the far corner on that axis.
    const double value =
        lerp(w,
             lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                  lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
             lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                  lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
    return std::fabs(value);
}

}  // namespace bolt
