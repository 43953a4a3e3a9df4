/*
 * Checks 2D affine transforms and their conversion to and from 4x4 matrices. Most tests push a
 * point through two routes that should agree, such as a combined transform against its steps
 * applied in turn, and compare within a small tolerance. One deliberately lopsided transform
 * serves most of them, so an element in the wrong place changes the result. Exact comparison is
 * kept for values that should pass through without rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/foundation/math/AffineTransform.h"

namespace bolt {
namespace affine_transform_test {

const float kPi = static_cast<float>(M_PI);

// The tolerance is absolute and applies to each coordinate separately; passing 0 demands an exact
// match.
void expectPointNear(const Vec2& expected, const Vec2& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
}

void expectRectNear(const Rect& expected, const Rect& actual, float tolerance = 1e-5f) {
    EXPECT_NEAR(expected.origin.x, actual.origin.x, tolerance);
    EXPECT_NEAR(expected.origin.y, actual.origin.y, tolerance);
    EXPECT_NEAR(expected.size.width, actual.size.width, tolerance);
    EXPECT_NEAR(expected.size.height, actual.size.height, tolerance);
}

// A transform with every element different, so swapped elements show.
const AffineTransform kSkewed(2.0f, 0.5f, -1.0f, 3.0f, 7.0f, -4.0f);

TEST(AffineTransformTest, ApplyToPoint) {
    // x is a*x + c*y + tx = 2 - 2 + 7 = 7, and y is b*x + d*y + ty = 0.5 + 6 - 4 = 2.5.
    expectPointNear(Vec2(7 + 2 * 1 - 1 * 2, -4 + 0.5f * 1 + 3 * 2),
                    applyAffineTransformToPoint(Vec2(1, 2), kSkewed));
    expectPointNear(Vec2(1, 2), applyAffineTransformToPoint(Vec2(1, 2), AffineTransform::IDENTITY), 0.0f);

    // Evaluated in double: 2^24 + 1 + 1 is 2^24 + 2, where float steps would lose each 1 to rounding.
    const AffineTransform t(1, 0, 1, 1, 1, 0);
    EXPECT_EQ(16777218.0f, applyAffineTransformToPoint(Vec2(16777216.0f, 1.0f), t).x);
}

TEST(AffineTransformTest, ApplyToRectGivesTheBoundingBoxOfTheCorners) {
    const AffineTransform quarterTurn = rotateAffineTransform(AffineTransform::IDENTITY, kPi / 2);
    // (x, y) -> (-y, x): the 10x20 box at (0, 0) lands at (-20, 0) as a 20x10 box.
    expectRectNear(Rect(-20, 0, 20, 10), applyAffineTransformToRect(Rect(0, 0, 10, 20), quarterTurn));

    // Corners (1, 2) and (3, 4) land on (-1, -2) and (-3, -4). The origin has to be taken again
    // from the smallest values, because moving only the old origin would leave the box on the
    // wrong side.
    const AffineTransform flip(-1, 0, 0, -1, 0, 0);
    expectRectNear(Rect(-3, -4, 2, 2), applyAffineTransformToRect(Rect(1, 2, 2, 2), flip));

    // The same through a matrix.
    float m[16];
    affineTransformToMatrix(quarterTurn, m);
    expectRectNear(Rect(-20, 0, 20, 10), applyTransformToRect(Rect(0, 0, 10, 20), Mat4(m)));
}

TEST(AffineTransformTest, TranslateAndRotateActBeforeTheTransform) {
    const Vec2 p(3, -2);
    const AffineTransform translated = translateAffineTransform(kSkewed, 5, 6);
    // The offset passes through the transform instead of being added to its translation: tx
    // becomes 7 + 2*5 - 1*6 = 11 and ty becomes -4 + 0.5*5 + 3*6 = 16.5.
    expectPointNear(applyAffineTransformToPoint(p + Vec2(5, 6), kSkewed),
                    applyAffineTransformToPoint(p, translated));

    const AffineTransform rotated = rotateAffineTransform(kSkewed, 0.7f);
    // Also ties the direction of rotation to the vector class: both must turn the same way for the
    // same angle in radians.
    const Vec2 turned = p.rotatedAroundPivot(Vec2::ZERO, 0.7f);
    expectPointNear(applyAffineTransformToPoint(turned, kSkewed), applyAffineTransformToPoint(p, rotated));
}

TEST(AffineTransformTest, ConcatAppliesTheFirstThenTheSecond) {
    // Maps (x, y) to (10 - y, 20 + x). The point goes to (12.5, -10.75) and then to (20.75, 32.5);
    // swapping the two transforms would give a different answer.
    const AffineTransform second(0.0f, 1.0f, -1.0f, 0.0f, 10.0f, 20.0f);
    const Vec2 p(1.5f, -2.5f);
    expectPointNear(applyAffineTransformToPoint(applyAffineTransformToPoint(p, kSkewed), second),
                    applyAffineTransformToPoint(p, concatAffineTransforms(kSkewed, second)));

    // The matrix form multiplies as written.
    Mat4 a, b;
    Mat4::createTranslation(1, 2, 3, &a);
    Mat4::createScale(2, 2, 2, &b);
    // The right-hand matrix acts first, the opposite of the affine form: (1, 1) is scaled to (2,
    // 2) and then moved to (3, 4). The other order would give (4, 6).
    const Mat4 ab = concatTransforms(a, b);
    expectPointNear(Vec2(3, 4), applyTransformToPoint(Vec2(1, 1), ab));
}

TEST(AffineTransformTest, InvertUndoesTheTransform) {
    // The determinant is 2*3 - 0.5*(-1) = 6.5, well away from zero, so the inverse exists and
    // rounding stays small.
    const AffineTransform inverse = invertAffineTransform(kSkewed);
    const AffineTransform both = concatAffineTransforms(kSkewed, inverse);
    const float expected[6] = {1, 0, 0, 1, 0, 0};
    const float actual[6] = {both.a, both.b, both.c, both.d, both.tx, both.ty};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(expected[i], actual[i], 1e-5f) << i;
    expectPointNear(Vec2(4, 9),
                    applyAffineTransformToPoint(applyAffineTransformToPoint(Vec2(4, 9), kSkewed), inverse));

    // A singular transform has no inverse: the result is not finite rather than made up.
    const AffineTransform singular = invertAffineTransform(AffineTransform(0, 0, 0, 1, 5, 5));
    EXPECT_FALSE(std::isfinite(singular.a) && std::isfinite(singular.d) && std::isfinite(singular.tx));
}

TEST(AffineTransformTest, MatrixRoundTripAndLayout) {
    float m[16];
    // Filling with an odd value first exposes any element that the conversion fails to write.
    for (float& e : m) e = 42.0f;
    affineTransformToMatrix(kSkewed, m);
    // Column by column: (a, b, 0, 0), (c, d, 0, 0), (0, 0, 1, 0), (tx, ty, 0, 1).
    const float expected[16] = {2, 0.5f, 0, 0, -1, 3, 0, 0, 0, 0, 1, 0, 7, -4, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(expected[i], m[i]) << i;

    // Starts from zeros, and none of the expected elements is zero, so a skipped one would show.
    AffineTransform back(0, 0, 0, 0, 0, 0);
    matrixToAffineTransform(m, &back);
    EXPECT_EQ(kSkewed.a, back.a);
    EXPECT_EQ(kSkewed.b, back.b);
    EXPECT_EQ(kSkewed.c, back.c);
    EXPECT_EQ(kSkewed.d, back.d);
    EXPECT_EQ(kSkewed.tx, back.tx);
    EXPECT_EQ(kSkewed.ty, back.ty);

    // The matrix and the affine form move points alike.
    const Vec2 p(-3, 8);
    expectPointNear(applyAffineTransformToPoint(p, kSkewed), applyTransformToPoint(p, Mat4(m)));
}

}  // namespace affine_transform_test
}  // namespace bolt
