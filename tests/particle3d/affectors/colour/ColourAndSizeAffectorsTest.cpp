/*
 * Tests the affectors that change a particle's colour, its extents and its speed. Each table row
 * builds an affector, sets up one particle by hand, runs one or more updates through the shared
 * helpers and compares the particle with values worked out from the rates and the step. Colour is
 * looked up by the share of life already used, while sizes and speeds change by rate times delta
 * time and so build up over updates. Each affector's copy is checked as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "bolt/particle3d/affectors/colour/PUColorAffector.h"
#include "bolt/particle3d/affectors/colour/PUScaleAffector.h"
#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffector.h"
#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "tests/particle3d/support/puaffect2Support.h"

namespace bolt {
namespace colour_size_affectors_test {

using affector_attributes::fixedValue;
using affector_test::AffectorTest;
using affector_test::expectVec3Near;
using affector_test::expectVec4Near;
using affector_test::runUpdate;
using affector_test::runUpdates;
using Operation = PUColorAffector::ColorOperation;

class ColourAndSizeAffectorsTest : public AffectorTest {};

// One colour table with the age at which it is sampled. The table is kept as a list of pairs
// because the affector takes its entries one by one through addColour.
struct ColourCase {
    const char* name;
    std::vector<std::pair<float, Vec4>> table;
    Operation operation;
    float age;  // fraction of a 10 s life already used
    Vec4 expected;
};

TEST_F(ColourAndSizeAffectorsTest, ColourFollowsTheTableOverTheParticlesAge) {
    const Vec4 red(1, 0, 0, 1);
    const Vec4 blue(0, 0, 1, 0.5f);
    // Between two keys the colour is linear. At age 0.6 the position in the segment is (0.6 - 0.2)
    // / 0.8 = 0.5, halfway from red to blue. At 0.1 it is -0.125, so red rises to 1.125 and blue
    // falls to -0.125; callers can therefore get components outside 0 to 1. After the last key the
    // last colour is held.
    const ColourCase cases[] = {
        {"one entry holds for the whole life", {{0.5f, red}}, Operation::Set, 0.9f, red},
        // Before the first key the first segment extends backwards, unclamped.
        {"before the first key",
         {{0.2f, red}, {1.0f, blue}},
         Operation::Set,
         0.1f,
         Vec4(1.125f, 0, -0.125f, 1.0625f)},
        {"between keys", {{0.2f, red}, {1.0f, blue}}, Operation::Set, 0.6f, Vec4(0.5f, 0, 0.5f, 0.75f)},
        {"after the last key", {{0.0f, red}, {0.5f, blue}}, Operation::Set, 0.8f, blue},
        // Tints the emission colour (0.5, 1, 1, 0.5).
        {"multiply",
         {{0.0f, Vec4(1, 0.5f, 0.25f, 1)}},
         Operation::Multiply,
         0.3f,
         Vec4(0.5f, 0.5f, 0.25f, 0.5f)},
    };
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* colour = PUColorAffector::create();
        for (const auto& entry : c.table) colour->addColour(entry.first, entry.second);
        colour->setColourOperation(c.operation);
        PUParticle3D particle;
        particle.lifeSpan = 10.0f;
        // Age is not stored on the particle but follows from the life left: an age of 0.6 means 4
        // of the 10 seconds remain.
        particle.lifeLeft = 10.0f * (1.0f - c.age);
        // Matters only to the multiply row; the set rows replace the colour, so the same value
        // there shows that it is ignored.
        particle.emissionColor = Vec4(0.5f, 1, 1, 0.5f);
        runUpdate(colour, {&particle}, 0.1f);
        expectVec4Near(particle.color, c.expected);
    }

    // With no entries the affector writes nothing, so the particle keeps its current colour and
    // does not fall back to its emission colour.
    auto* empty = PUColorAffector::create();
    PUParticle3D untouched;
    untouched.color = Vec4(0.1f, 0.2f, 0.3f, 0.4f);
    runUpdate(empty, {&untouched}, 0.1f);
    expectVec4Near(untouched.color, Vec4(0.1f, 0.2f, 0.3f, 0.4f));

    auto* copy = PUColorAffector::create();
    auto* source = PUColorAffector::create();
    source->addColour(0.25f, red);
    source->addColour(0.25f, blue);  // the same key replaces
    source->setColourOperation(Operation::Multiply);
    source->copyAttributesTo(copy);
    ASSERT_EQ(copy->getTimeColourMap().size(), 1u);
    EXPECT_EQ(copy->getTimeColourMap().at(0.25f), blue);
    EXPECT_EQ(copy->getColourOperation(), Operation::Multiply);
}

// Rates are in size units per second and apply to one extent each, except xyz, which drives all
// three.
struct ScaleCase {
    const char* name;
    float xyz;  // rates; NaN leaves the rate unset
    float x;
    float y;
    float z;
    int updates;
    Vec3 expected;  // width, height, depth after updates of 0.5 s from (2, 3, 4)
};

TEST_F(ColourAndSizeAffectorsTest, ScaleGrowsTheExtentsWhoseRatesAreSet) {
    // NaN serves as the marker because zero and negative numbers are valid rates. It never
    // compares equal to itself, hence the isnan tests below.
    const float unset = std::numeric_limits<float>::quiet_NaN();
    // In the shrinking row the width goes from 2 to 2 - 3 x 0.5 = 0.5; the next step would give -1
    // and is skipped, and so is the third. In the fourth row the common rate takes 0.5 off each
    // extent and the separate rates of 5 are not added. In the last row 5 would be taken off each
    // extent, which leaves none of them positive, so all keep their size.
    const ScaleCase cases[] = {
        {"only x grows", unset, 2.0f, unset, unset, 2, Vec3(4, 3, 4)},
        // Shrinking stops at the last positive width: a step to zero or below is ignored.
        {"x shrinks but never to nothing", unset, -3.0f, unset, unset, 3, Vec3(0.5f, 3, 4)},
        {"one rate for all three", 1.0f, unset, unset, unset, 2, Vec3(3, 4, 5)},
        {"the common rate wins over the others", -1.0f, 5.0f, 5.0f, 5.0f, 1, Vec3(1.5f, 2.5f, 3.5f)},
        {"the common rate clamps at zero, which keeps", -10.0f, unset, unset, unset, 1, Vec3(2, 3, 4)},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* scale = PUScaleAffector::create();
        if (!std::isnan(c.xyz)) scale->setScaleXYZ(fixedValue(c.xyz));
        if (!std::isnan(c.x)) scale->setScaleX(fixedValue(c.x));
        if (!std::isnan(c.y)) scale->setScaleY(fixedValue(c.y));
        if (!std::isnan(c.z)) scale->setScaleZ(fixedValue(c.z));
        PUParticle3D particle;
        particle.width = 2.0f;
        particle.height = 3.0f;
        particle.depth = 4.0f;
        runUpdates(scale, {&particle}, 0.5f, c.updates);
        expectVec3Near(Vec3(particle.width, particle.height, particle.depth), c.expected);
        // Expected even for the row in which no extent changed, so the flag says that the affector
        // has handled the particle, not that its size differs.
        EXPECT_TRUE(particle.hasOwnSize);
    }
}

TEST_F(ColourAndSizeAffectorsTest, ScaleReadsRatesOverLifeOrRunningTimeAndCopiesThem) {
    // A linear curve: rate 0 at the start, 4 at the end of the particle's life.
    auto* curve = new PUDynamicAttributeCurved();
    curve->addControlPoint(0.0f, 0.0f);
    curve->addControlPoint(1.0f, 4.0f);
    auto* scale = PUScaleAffector::create();
    scale->setScaleXYZ(curve);
    scale->setAffectSpecialisation(PUAffector::AffectSpecialisation::SpecialTtlDecrease);
    PUParticle3D particle;
    particle.width = particle.height = particle.depth = 1.0f;
    particle.lifeSpan = 4.0f;
    particle.lifeLeft = 2.0f;  // half-way: rate 2, specialisation 0.5
    // The growth is rate x specialisation x step = 2 x 0.5 x 0.5 = 0.5, which takes the width from
    // 1 to 1.5.
    runUpdate(scale, {&particle}, 0.5f);
    EXPECT_NEAR(particle.width, 1.5f, 1e-5f);

    auto* copy = PUScaleAffector::create();
    // Switched on after the update above, so that the update still read the curve by the
    // particle's life.
    scale->setSinceStartSystem(true);
    scale->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isScaleXYZSet());
    EXPECT_FALSE(copy->isScaleXSet());
    EXPECT_TRUE(copy->isSinceStartSystem());
    // The copy has to own a separate attribute object, so that the two affectors do not share one.
    // The value read next shows that the control points came along.
    ASSERT_NE(copy->getScaleXYZ(), scale->getScaleXYZ());
    EXPECT_NEAR(copy->getScaleXYZ()->getValue(0.5f), 2.0f, 1e-5f);
}

// The rate changes the length of the motion and keeps its direction. From length 5, a rate of 2
// adds 1 per step and reaches 7 after two, so (3, -4, 0) becomes 7/5 of itself, (4.2, -5.6, 0).
// With -6 the length goes 5, 2, -1, and a negative length means the opposite direction.
TEST_F(ColourAndSizeAffectorsTest, ScaleVelocityChangesSpeedAndCanRefuseToReverse) {
    struct Case {
        const char* name;
        float rate;
        bool stopAtFlip;
        int updates;
        Vec3 expected;  // motion after updates of 0.5 s from (3, -4, 0), length 5
    };
    const Case cases[] = {
        {"speeds up", 2.0f, false, 2, Vec3(4.2f, -5.6f, 0)},
        {"slows down", -2.0f, false, 2, Vec3(1.8f, -2.4f, 0)},
        // Lengths 5, 2, then -1 would reverse: refused, so the motion stops at length 2.
        {"stops short of reversing", -6.0f, true, 3, Vec3(1.2f, -1.6f, 0)},
        {"reverses without the stop", -6.0f, false, 2, Vec3(-0.6f, 0.8f, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* velocity = PUScaleVelocityAffector::create();
        velocity->setVelocityScale(fixedValue(c.rate));
        velocity->setStopAtFlip(c.stopAtFlip);
        PUParticle3D particle;
        particle.motion = Vec3(3, -4, 0);
        runUpdates(velocity, {&particle}, 0.5f, c.updates);
        expectVec3Near(particle.motion, c.expected);
    }

    // A particle at rest has no direction to scale along and stays at rest.
    auto* velocity = PUScaleVelocityAffector::create();
    PUParticle3D resting;
    runUpdate(velocity, {&resting}, 0.5f);
    // An exact comparison: a division by the zero length would leave NaN in the motion and fail
    // here.
    EXPECT_EQ(resting.motion, Vec3());

    auto* copy = PUScaleVelocityAffector::create();
    velocity->setVelocityScale(fixedValue(3.0f));
    velocity->setStopAtFlip(true);
    velocity->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isStopAtFlip());
    // The rate is fixed, so the argument passed to getValue does not affect the result.
    EXPECT_EQ(copy->getVelocityScale()->getValue(0.0f), 3.0f);
}

}  // namespace colour_size_affectors_test
}  // namespace bolt
