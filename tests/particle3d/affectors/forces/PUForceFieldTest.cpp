#include <gtest/gtest.h>

#include <cmath>

#include "bolt/particle3d/affectors/forces/PUForceField.h"
#include "bolt/particle3d/affectors/forces/PUNoise3D.h"

namespace bolt {
namespace force_field_tests {

struct NoiseCase {
    const char* what;
    uint16_t octaves;
    double persistence;
    double x, y, z;
    double expected;
};

// Values of the improved noise reference at these points; the field takes their absolute value and
// sums octaves at doubling frequency and amplitude times the persistence.
TEST(PUNoise3DTest, FractalNoiseMatchesTheReferenceNoise) {
    const NoiseCase cases[] = {
        {"reference point", 1, 1.0, 3.14, 42.0, 7.0, 0.13691995878400012},
        {"negative noise is returned positive", 1, 1.0, 0.5, 0.5, 0.5, 0.25},
        {"cells below zero", 1, 1.0, -0.3, 1.7, 2.2, 0.029045453419571002},
        {"two octaves, persistence 3", 2, 3.0, 0.3, 0.6, 0.9, 1.2845909946298368},
        {"lattice point", 3, 2.0, 0.0, 0.0, 0.0, 0.0},
        {"lattice point away from the origin", 1, 1.0, 5.0, -2.0, 300.0, 0.0},
        {"no octaves", 0, 1.0, 3.14, 42.0, 7.0, 0.0},
    };
    for (const NoiseCase& c : cases) {
        PUNoise3D noise;
        noise.configure(c.octaves, 1.0, 1.0, c.persistence);
        EXPECT_NEAR(noise.fractalNoise(c.x, c.y, c.z), c.expected, 1e-12) << c.what;
    }
}

TEST(PUNoise3DTest, FarAndNonFiniteCoordinatesStayDefined) {
    PUNoise3D noise;
    noise.configure(2, 1.0, 1.0, 1.0);
    const double far = noise.fractalNoise(1e12 + 0.5, -1e15, 3.25);
    EXPECT_TRUE(std::isfinite(far));
    EXPECT_EQ(noise.fractalNoise(NAN, 0.5, 0.5), 0.0);
    EXPECT_EQ(noise.fractalNoise(0.5, INFINITY, 0.5), 0.0);
}

// The force is the central difference of the noise along each axis, at positions mapped into the
// unit cube by the world size.
TEST(PUForceFieldTest, RealTimeSampleIsTheCentralDifferenceInsideTheCube) {
    PURealTimeForceFieldCalculationFactory calculation;
    calculation.rebuild(64, 2, Vec3(100.0f, 200.0f, 400.0f), 1.0, 1.0, 0.5);
    PUNoise3D noise;
    noise.configure(2, 1.0, 1.0, 0.5);

    const Vec3 position(30.0f, 100.0f, 100.0f);  // maps to (0.3, 0.5, 0.25)
    const float delta = 0.125f;
    Vec3 force(7.0f, 7.0f, 7.0f);
    calculation.sampleForce(position, force, delta);
    const float mx = 30.0f * (1.0f / 100.0f), my = 100.0f * (1.0f / 200.0f), mz = 100.0f * (1.0f / 400.0f);
    EXPECT_FLOAT_EQ(force.x, static_cast<float>(noise.fractalNoise(mx + delta, my, mz) -
                                                noise.fractalNoise(mx - delta, my, mz)));
    EXPECT_FLOAT_EQ(force.y, static_cast<float>(noise.fractalNoise(mx, my + delta, mz) -
                                                noise.fractalNoise(mx, my - delta, mz)));
    EXPECT_FLOAT_EQ(force.z, static_cast<float>(noise.fractalNoise(mx, my, mz + delta) -
                                                noise.fractalNoise(mx, my, mz - delta)));
    EXPECT_NE(force.x, 7.0f);
}

TEST(PUForceFieldTest, PositionsOutsideTheCubeLeaveTheForceAlone) {
    PURealTimeForceFieldCalculationFactory calculation;
    calculation.rebuild(64, 2, Vec3(500.0f, 500.0f, 500.0f), 1.0, 1.0, 1.0);
    const Vec3 outside[] = {Vec3(550.0f, 250.0f, 250.0f), Vec3(250.0f, -1.0f, 250.0f), Vec3(NAN, 250.0f, 250.0f)};
    for (const Vec3& position : outside) {
        Vec3 force(1.0f, 2.0f, 3.0f);
        calculation.sampleForce(position, force, 1.0f);
        EXPECT_EQ(force, Vec3(1.0f, 2.0f, 3.0f)) << position.x << " " << position.y;
    }
    // The faces belong to the cube: the far corner maps to (1, 1, 1) and is sampled.
    Vec3 force(1.0f, 2.0f, 3.0f);
    calculation.sampleForce(Vec3(500.0f, 500.0f, 500.0f), force, 0.25f);
    EXPECT_NE(force, Vec3(1.0f, 2.0f, 3.0f));
}

TEST(PUForceFieldTest, ZeroWorldSizeKeepsThePreviousMapping) {
    PURealTimeForceFieldCalculationFactory calculation;
    calculation.rebuild(64, 1, Vec3(10.0f, 10.0f, 10.0f), 1.0, 1.0, 1.0);
    calculation.setWorldSize(Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(calculation.getWorldSize(), Vec3(10.0f, 10.0f, 10.0f));
    calculation.rebuild(64, 1, Vec3(0.0f, 0.0f, 0.0f), 1.0, 1.0, 1.0);
    // Still mapped by 1/10: 20 units out is outside, 5 units in is inside.
    Vec3 force(9.0f, 9.0f, 9.0f);
    calculation.sampleForce(Vec3(20.0f, 5.0f, 5.0f), force, 0.1f);
    EXPECT_EQ(force, Vec3(9.0f, 9.0f, 9.0f));
    calculation.sampleForce(Vec3(3.0f, 5.0f, 5.0f), force, 0.1f);
    EXPECT_NE(force, Vec3(9.0f, 9.0f, 9.0f));
}

TEST(PUForceFieldTest, BuildCentresTheCubeAndMatrixTypeHasNoCalculation) {
    PUForceField field;
    Vec3 force(5.0f, 5.0f, 5.0f);
    field.sampleForce(Vec3(0.0f, 0.0f, 0.0f), force, 1.0f);
    EXPECT_EQ(force, Vec3(0.0f, 0.0f, 0.0f));

    // There is no matrix calculation: a field that never had one stays without.
    field.build(PUForceField::Matrix, Vec3(10.0f, 0.0f, 0.0f), 64, 2, 1.0, 1.0, 1.0, Vec3(100.0f, 100.0f, 100.0f));
    EXPECT_EQ(field.getCalculation(), nullptr);
    EXPECT_EQ(field.getForceFieldType(), PUForceField::Matrix);
    EXPECT_EQ(field.getOrigin(), Vec3(-40.0f, -50.0f, -50.0f));

    field.build(PUForceField::RealTime, Vec3(10.0f, 0.0f, 0.0f), 64, 2, 1.0, 1.0, 1.0, Vec3(100.0f, 100.0f, 100.0f));
    PUForceFieldCalculationFactory* realTime = field.getCalculation();
    ASSERT_NE(realTime, nullptr);
    // build hands its settings to the calculation only; the field keeps its own.
    EXPECT_EQ(field.getWorldSize(), PUForceField::kDefaultWorldSize);
    EXPECT_EQ(realTime->getWorldSize(), Vec3(100.0f, 100.0f, 100.0f));
    EXPECT_EQ(realTime->getForceFieldSize(), 1u);

    // Sampling is relative to the origin: near the centre of the cube is sampled, past its face not.
    field.sampleForce(Vec3(10.0f, 0.0f, 0.0f) + Vec3(3.0f, 7.0f, 11.0f), force, 0.05f);
    EXPECT_NE(force, Vec3(0.0f, 0.0f, 0.0f));
    field.sampleForce(Vec3(61.0f, 0.0f, 0.0f), force, 0.05f);
    EXPECT_EQ(force, Vec3(0.0f, 0.0f, 0.0f));

    // Asking for a matrix afterwards keeps the real-time calculation, rebuilt with the field's own
    // settings (its default world size of 500).
    field.setForceFieldType(PUForceField::Matrix);
    EXPECT_EQ(field.getCalculation(), realTime);
    EXPECT_EQ(realTime->getWorldSize(), PUForceField::kDefaultWorldSize);
}

TEST(PUForceFieldTest, FieldSettersReachTheCalculation) {
    PUForceField field;
    field.setOctaves(4);  // no calculation yet: only stored
    EXPECT_EQ(field.getOctaves(), 4);
    field.build(PUForceField::RealTime, 64, 2, Vec3(50.0f, 50.0f, 50.0f), 1.0, 1.0, 1.0);
    EXPECT_EQ(field.getCalculation()->getOctaves(), 2);
    field.setOctaves(3);
    field.setPersistence(0.25);
    field.setWorldSize(Vec3(20.0f, 20.0f, 20.0f));
    EXPECT_EQ(field.getCalculation()->getOctaves(), 3);
    EXPECT_EQ(field.getCalculation()->getPersistence(), 0.25);
    EXPECT_EQ(field.getCalculation()->getWorldSize(), Vec3(20.0f, 20.0f, 20.0f));
    // A real-time rebuild keeps the type and replaces the calculation with the field's settings.
    field.setForceFieldType(PUForceField::RealTime);
    EXPECT_EQ(field.getCalculation()->getOctaves(), 3);
    EXPECT_EQ(field.getCalculation()->getWorldSize(), Vec3(20.0f, 20.0f, 20.0f));
}

}  // namespace force_field_tests
}  // namespace bolt
