#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "bolt/foundation/TextUtils.h"
#include "bolt/particle3d/core/PUDirections.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUHermiteSpline.h"
#include "bolt/particle3d/core/PURandom.h"

namespace bolt {
namespace {

// Attributes are owned outright by their holders; the tests hold them the same way.
struct ReleaseRef {
    void operator()(Ref* ref) const { ref->release(); }
};
template <class T>
using Owned = std::unique_ptr<T, ReleaseRef>;

template <class T, class... Args>
Owned<T> make(Args... args) {
    return Owned<T>(new T(args...));
}

TEST(PUDynamicAttributeTest, RandomStaysWithinItsRange) {
    sharedRandomEngine().seed(7);
    auto fixedRange = make<PUDynamicAttributeRandom>();
    fixedRange->setMinMax(2.0f, 2.0f);
    auto reversed = make<PUDynamicAttributeRandom>();
    reversed->setMinMax(5.0f, 1.0f);
    bool sawDifferent = false;
    float first = reversed->getValue();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(fixedRange->getValue(), 2.0f);
        const float v = reversed->getValue();
        EXPECT_GT(v, 1.0f);
        EXPECT_LE(v, 5.0f);
        sawDifferent = sawDifferent || v != first;
    }
    EXPECT_TRUE(sawDifferent);
}

// The largest 32-bit and 31-bit outputs, divided in double, round to exactly 1 as floats; a random
// attribute with min 5 and max 1 would then give 1, outside (1, 5].
TEST(PUDynamicAttributeTest, RandomFractionsStayBelowOne) {
    for (double largest : {4294967295.0 / 4294967296.0, 2147483647.0 / 2147483648.0}) {
        EXPECT_LT(pu_random::belowOne(largest), 1.0f) << largest;
        EXPECT_GT(pu_random::belowOne(largest), 0.9999f) << largest;
    }
    EXPECT_EQ(pu_random::belowOne(0.25), 0.25f);
}

TEST(PUDynamicAttributeTest, LinearCurve) {
    auto curve = make<PUDynamicAttributeCurved>();
    EXPECT_EQ(curve->getValue(0.5f), 0.0f);  // no points
    curve->addControlPoint(0.0f, 0.0f);
    curve->addControlPoint(1.0f, 10.0f);
    struct {
        float x, y;
    } cases[] = {{0.5f, 5.0f}, {-1.0f, -10.0f}, {3.0f, 10.0f}, {0.0f, 0.0f}, {1.0f, 10.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(curve->getValue(c.x), c.y) << c.x;

    auto single = make<PUDynamicAttributeCurved>();
    single->addControlPoint(0.5f, 7.0f);
    for (float x : {-2.0f, 0.5f, 9.0f}) EXPECT_EQ(single->getValue(x), 7.0f);
}

TEST(PUDynamicAttributeTest, Oscillation) {
    auto sine = make<PUDynamicAttributeOscillate>();
    EXPECT_NEAR(sine->getValue(0.0f), 0.0f, 1e-6);
    EXPECT_NEAR(sine->getValue(0.25f), 1.0f, 1e-6);
    auto square = make<PUDynamicAttributeOscillate>();
    square->setOscillationType(PUDynamicAttributeOscillate::OSCT_SQUARE);
    EXPECT_NEAR(square->getValue(0.25f), 1.0f, 1e-6);
    EXPECT_EQ(square->getValue(0.0f), -1.0f);  // a sine of exactly 0 is not above 0
    square->setBase(3.0f);
    square->setAmplitude(2.0f);
    square->setPhase(static_cast<float>(M_PI / 2));
    EXPECT_NEAR(square->getValue(0.0f), 5.0f, 1e-5);
}

TEST(PUDynamicAttributeTest, CopiesOnlyOntoTheSameKindAndMergeControlPoints) {
    auto fixed = make<PUDynamicAttributeFixed>();
    fixed->setValue(4.0f);
    auto random = make<PUDynamicAttributeRandom>();
    fixed->copyAttributesTo(random.get());  // another kind: untouched
    fixed->copyAttributesTo(nullptr);
    EXPECT_EQ(random->getValue(), 0.0f);
    Owned<PUDynamicAttribute> fixedCopy(fixed->clone());
    EXPECT_EQ(fixedCopy->getType(), PUDynamicAttribute::DAT_FIXED);
    EXPECT_EQ(fixedCopy->getValue(), 4.0f);

    auto source = make<PUDynamicAttributeCurved>();
    source->addControlPoint(2.0f, 20.0f);
    auto target = make<PUDynamicAttributeCurved>();
    target->addControlPoint(1.0f, 10.0f);
    target->addControlPoint(0.0f, 0.0f);
    source->copyAttributesTo(target.get());
    ASSERT_EQ(target->getControlPoints().size(), 3u);  // kept and added, then sorted
    EXPECT_EQ(target->getControlPoints()[0].x, 0.0f);
    EXPECT_EQ(target->getControlPoints()[2].x, 2.0f);
    EXPECT_EQ(target->getRange(), 2.0f);
    EXPECT_FLOAT_EQ(target->getValue(1.5f), 15.0f);
}

// A curve whose points share one x has no range (one point, or a copy of one): a spline read
// divided by it and indexed the spline with the resulting NaN, and a linear read divided by the
// zero gap between equal x.
TEST(PUDynamicAttributeTest, CurvesWithoutRangeGiveTheirFirstPoint) {
    auto onePoint = make<PUDynamicAttributeCurved>(PUDynamicAttributeCurved::IT_SPLINE);
    onePoint->addControlPoint(0.5f, 7.0f);
    Owned<PUDynamicAttributeCurved> copy(onePoint->clone());
    ASSERT_EQ(copy->getRange(), 0.0f);
    for (float x : {0.0f, 0.5f, 3.0f, -1.0f}) EXPECT_EQ(copy->getValue(x), 7.0f) << x;

    auto sameX = make<PUDynamicAttributeCurved>(PUDynamicAttributeCurved::IT_SPLINE);
    sameX->addControlPoint(1.0f, 3.0f);
    sameX->addControlPoint(1.0f, 9.0f);
    sameX->processControlPoints();
    const float value = sameX->getValue(0.0f);
    EXPECT_TRUE(value == 3.0f || value == 9.0f) << value;  // equal x sort in no fixed order

    auto linearSameX = make<PUDynamicAttributeCurved>();
    linearSameX->addControlPoint(1.0f, 3.0f);
    linearSameX->addControlPoint(1.0f, 9.0f);
    for (float x : {0.0f, 1.0f, 2.0f}) EXPECT_FALSE(std::isnan(linearSameX->getValue(x))) << x;
    EXPECT_EQ(linearSameX->getValue(0.0f), 3.0f);
}

TEST(PUDynamicAttributeTest, SplineCurveFollowsItsPointsFromZero) {
    auto curve = make<PUDynamicAttributeCurved>(PUDynamicAttributeCurved::IT_SPLINE);
    curve->addControlPoint(0.0f, 0.0f);
    curve->addControlPoint(1.0f, 1.0f);
    curve->addControlPoint(2.0f, 0.0f);
    EXPECT_EQ(curve->getValue(1.0f), 0.0f);  // not processed yet: the spline is empty
    curve->processControlPoints();
    EXPECT_FLOAT_EQ(curve->getValue(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(curve->getValue(5.0f), 0.0f);   // past the end holds the last point
    EXPECT_FLOAT_EQ(curve->getValue(-1.0f), 0.0f);  // before the start holds the first
}

TEST(PUHermiteSplineTest, InterpolatesWithNeighbourTangents) {
    PUHermiteSpline spline;
    spline.addPoint(Vec3(0, 0, 0));
    spline.addPoint(Vec3(1, 1, 0));
    spline.addPoint(Vec3(2, 0, 0));
    ASSERT_EQ(spline.getTangents().size(), 3u);
    EXPECT_EQ(spline.getTangents()[0], Vec3(0.5f, 0.5f, 0));
    EXPECT_EQ(spline.getTangents()[1], Vec3(1, 0, 0));
    EXPECT_EQ(spline.interpolate(0.5f), Vec3(1, 1, 0));
    // t = 0.25 is the middle of the first segment: the Hermite blend with both tangents.
    const Vec3 expected = Vec3(0, 0, 0) * 0.5f + Vec3(1, 1, 0) * 0.5f + Vec3(0.5f, 0.5f, 0) * 0.125f +
                          Vec3(1, 0, 0) * -0.125f;
    EXPECT_EQ(spline.interpolate(0.25f), expected);
    EXPECT_EQ(spline.interpolate(1.0f), Vec3(2, 0, 0));
    EXPECT_EQ(spline.interpolate(7u, 0.5f), Vec3(2, 0, 0));  // past the last segment: the last point
}

TEST(PUHermiteSplineTest, ClosedSplineSharesItsEndTangent) {
    PUHermiteSpline spline;
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 1, 0), Vec3(0, 0, 0)}) spline.addPoint(p);
    EXPECT_EQ(spline.getTangents()[0], Vec3(0, -0.5f, 0));  // 0.5 (P1 - P(n-2))
    EXPECT_EQ(spline.getTangents()[3], spline.getTangents()[0]);
}

TEST(PUDirectionsTest, PerpendicularDirection) {
    EXPECT_EQ(perpendicularDirection(Vec3(1, 0, 0)), Vec3(0, 0, 1));
    EXPECT_EQ(perpendicularDirection(Vec3(0, 0, 1)), Vec3(0, 1, 0));
    EXPECT_EQ(perpendicularDirection(Vec3(0, 3, 0)), Vec3(0, 0, -1));
}

TEST(PUDirectionsTest, RandomDeviantDirectionDeviatesByTheAngle) {
    std::srand(11);
    const Vec3 v(0, 1, 0);
    for (int i = 0; i < 20; ++i) {
        const Vec3 d = randomDeviantDirection(v, 0.5f);
        EXPECT_NEAR(d.length(), 1.0f, 1e-5);
        EXPECT_NEAR(std::acos(std::min(1.0f, d.dot(v))), 0.5f, 1e-3);
    }
    EXPECT_EQ(randomDeviantDirection(v, 0.0f), v);
}

}  // namespace
}  // namespace bolt
