#pragma once

#include <cstdint>

namespace bolt {

// Fractal improved gradient noise: a sum of octaves of the absolute value of single-octave noise,
// each octave at twice the frequency of the one before and its amplitude times the persistence.
class PUNoise3D {
public:
    PUNoise3D() = default;
    virtual ~PUNoise3D() {}

    // Stores the octave settings and fills the permutation table.
    void configure(uint16_t octaves, double frequency, double amplitude, double persistence);
    // 0 for no octaves; the table must have been filled by configure.
    double fractalNoise(double x, double y, double z) const;

    uint16_t getOctaves() const { return _octaves; }
    double getFrequency() const { return _frequency; }
    double getAmplitude() const { return _amplitude; }
    double getPersistence() const { return _persistence; }

private:
    // |noise| of one octave: 0 at every lattice point.
    double noise(double x, double y, double z) const;

    int32_t _permutation[512] = {};
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
};

}  // namespace bolt
