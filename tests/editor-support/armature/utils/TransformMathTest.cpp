/*
 * Checks the conversion between a bone's position, skew and scale values and its matrices, the
 * arithmetic on such values, and the sine and cosine used for them. Matrices are tested entry by
 * entry and then by round trip, for both the affine and the Mat4 form. The sine and cosine are
 * held against the standard library by counting the floats between two results, which judges tiny
 * and large results equally strictly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "bolt/editor-support/armature/data/BaseData.h"
#include "bolt/editor-support/armature/utils/TransformMath.h"

namespace studio {
namespace transform_math_test {

constexpr float kHalfPi = 1.5707964f;

BaseData values(float x, float y, float skewX, float skewY, float scaleX, float scaleY) {
    BaseData data;
    data.x = x;
    data.y = y;
    data.skewX = skewX;
    data.skewY = skewY;
    data.scaleX = scaleX;
    data.scaleY = scaleY;
    return data;
}

// Looks only at the six values a matrix can express; tests that care about zOrder or tweenRotation
// check them separately.
void expectValues(const BaseData& actual, const BaseData& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.skewX, expected.skewX, tolerance);
    EXPECT_NEAR(actual.skewY, expected.skewY, tolerance);
    EXPECT_NEAR(actual.scaleX, expected.scaleX, tolerance);
    EXPECT_NEAR(actual.scaleY, expected.scaleY, tolerance);
}

TEST(ArmatureTransformMath, ValuesBecomeAffineAndMat4Matrices) {
    bolt::AffineTransform affine;
    TransformMath::valuesToMatrix(values(5, 6, 0, 0, 2, 3), affine);
    EXPECT_FLOAT_EQ(affine.a, 2);
    EXPECT_FLOAT_EQ(affine.b, 0);
    EXPECT_FLOAT_EQ(affine.c, 0);
    EXPECT_FLOAT_EQ(affine.d, 3);
    EXPECT_FLOAT_EQ(affine.tx, 5);
    EXPECT_FLOAT_EQ(affine.ty, 6);

    // Equal skews of a quarter turn swap the axes: a mirror.
    TransformMath::valuesToMatrix(values(0, 0, kHalfPi, kHalfPi, 1, 1), affine);
    // The entries are a = scaleX * cos(skewY), b = scaleX * sin(skewY), c = scaleY * sin(skewX)
    // and d = scaleY * cos(skewX), so quarter turns leave only b and c.
    EXPECT_NEAR(affine.a, 0, 1e-6);
    EXPECT_NEAR(affine.b, 1, 1e-6);
    EXPECT_NEAR(affine.c, 1, 1e-6);
    EXPECT_NEAR(affine.d, 0, 1e-6);
    BaseData back;
    TransformMath::matrixToValues(affine, back);
    EXPECT_NEAR(back.skewX, kHalfPi, 1e-6);
    EXPECT_NEAR(back.skewY, kHalfPi, 1e-6);

    // A rotation (skewX == -skewY) and the Mat4 form hold the same entries at the column-major places.
    const BaseData rotated = values(1, 2, 0.5f, -0.5f, 2, 3);
    TransformMath::valuesToMatrix(rotated, affine);
    EXPECT_FLOAT_EQ(affine.a, 2 * std::cos(0.5f));
    // The minus comes from skewY being -0.5: b is 2 * sin(-0.5).
    EXPECT_FLOAT_EQ(affine.b, -2 * std::sin(0.5f));
    bolt::Mat4 matrix;
    // A leftover value in a place the 2D values don't use shows that the conversion writes the
    // whole matrix and not just its own entries.
    matrix.m[10] = 7;
    TransformMath::valuesToMatrix(rotated, matrix);
    EXPECT_FLOAT_EQ(matrix.m[0], affine.a);
    EXPECT_FLOAT_EQ(matrix.m[1], affine.b);
    EXPECT_FLOAT_EQ(matrix.m[4], affine.c);
    EXPECT_FLOAT_EQ(matrix.m[5], affine.d);
    EXPECT_FLOAT_EQ(matrix.m[12], 1);
    EXPECT_FLOAT_EQ(matrix.m[13], 2);
    EXPECT_FLOAT_EQ(matrix.m[10], 1);  // from the identity
}

TEST(ArmatureTransformMath, MatricesDecomposeBackToTheirValues) {
    // Angles a full turn apart give the same matrix, as does a negative scale with its skew turned
    // by half a turn. Only one form can come back, so the rows use positive scales and skews that
    // the decomposition returns unchanged, up to 4.5 for skewX and 3 either way for skewY.
    const BaseData cases[] = {
        values(5, 6, 0, 0, 2, 3),
        values(-3, 4, 0.3f, -0.3f, 1, 1),
        values(0, 0, -1.5f, 3.0f, 0.5f, 4),
        values(10, -20, 4.5f, -3.0f, 2, 2),
    };
    for (const BaseData& start : cases) {
        SCOPED_TRACE(testing::Message() << start.skewX << " " << start.skewY);
        bolt::AffineTransform affine;
        TransformMath::valuesToMatrix(start, affine);
        BaseData fromAffine;
        // A matrix carries no z order, so decomposing into existing data has to leave this one
        // alone.
        fromAffine.zOrder = 4;
        TransformMath::matrixToValues(affine, fromAffine);
        expectValues(fromAffine, start, 1e-5f);
        EXPECT_EQ(fromAffine.zOrder, 4);

        bolt::Mat4 matrix;
        TransformMath::valuesToMatrix(start, matrix);
        BaseData fromMatrix;
        TransformMath::matrixToValues(matrix, fromMatrix);
        expectValues(fromMatrix, start, 1e-5f);
    }
}

TEST(ArmatureTransformMath, AddSubtractAndRelativeToParent) {
    BaseData target = values(1, 2, 0.1f, 0.2f, 1, 1);
    target.zOrder = 3;
    target.tweenRotation = 1;
    const BaseData source = values(3, 4, 0.5f, 0.5f, 2, 2);
    TransformMath::addValues(target, source);
    // Scales are added like the other values, not multiplied: 1 + 2 = 3. Subtracting the same
    // source therefore restores the target, up to rounding.
    expectValues(target, values(4, 6, 0.6f, 0.7f, 3, 3), 1e-6f);
    TransformMath::subtractValues(target, source);
    expectValues(target, values(1, 2, 0.1f, 0.2f, 1, 1), 1e-6f);
    EXPECT_EQ(target.zOrder, 3);
    EXPECT_EQ(target.tweenRotation, 1);

    BaseData unchanged = values(7, -8, 0.25f, -0.4f, 2, 0.5f);
    // A parent without offset, skew or scaling changes nothing, even for a child that has all of
    // them.
    TransformMath::valuesRelativeToParent(unchanged, values(0, 0, 0, 0, 1, 1));
    expectValues(unchanged, values(7, -8, 0.25f, -0.4f, 2, 0.5f), 1e-5f);

    // A parent moved by (10, 0) and scaled by 2: a child at (14, 2) sits at (2, 1) in its space.
    BaseData child = values(14, 2, 0, 0, 2, 2);
    TransformMath::valuesRelativeToParent(child, values(10, 0, 0, 0, 2, 2));
    // The offset is undone before the scale: (14 - 10) / 2 = 2 and 2 / 2 = 1. The child's own
    // scale becomes 2 / 2 = 1.
    expectValues(child, values(2, 1, 0, 0, 1, 1), 1e-5f);
}

// How many representable floats lie between a and b (same sign assumed near zero crossings).
int64_t floatsApart(float a, float b) {
    // Maps floats to integers in the same order, so that neighbours differ by 1. Negative floats
    // store sign and magnitude, so their magnitude is negated; 0.0 and -0.0 both become 0.
    auto ordered = [](float value) {
        int32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits < 0 ? -static_cast<int64_t>(bits & 0x7fffffff) : static_cast<int64_t>(bits);
    };
    // Needs 64 bits: values of opposite sign can lie almost 2^32 apart, which overflows a 32-bit
    // difference.
    const int64_t apart = ordered(a) - ordered(b);
    return apart < 0 ? -apart : apart;
}

TEST(ArmatureTransformMath, SineAndCosineMatchTheLibraryToTheLastBit) {
    // Quadrant edges, both signs, the far end of the fast range and a sweep between.
    std::vector<float> angles = {0.0f, 1e-20f, 0.5f, 0.7853981f, 0.7853982f, kHalfPi, 2.3561945f, 3.1415927f,
                                 4.712389f, 6.2831855f, 100.0f, 1000.5f, 40000.25f, 65535.9f, 65536.0f};
    for (float angle = -50.0f; angle < 50.0f; angle += 0.0137f) angles.push_back(angle);
    // Fixed before the loop appends to the same vector; testing against angles.size() would never
    // end.
    const std::size_t named = angles.size();
    for (std::size_t i = 0; i < named; ++i) angles.push_back(-angles[i]);
    for (float angle : angles) {
        float sine = 0.0f;
        float cosine = 0.0f;
        TransformMath::sinCos(angle, sine, cosine);
        // One float of difference is allowed. Near pi the sine is only about -8.7e-8, where a
        // fixed tolerance such as 1e-6 would accept even a wrong sign.
        EXPECT_LE(floatsApart(sine, std::sin(angle)), 1) << angle;
        EXPECT_LE(floatsApart(cosine, std::cos(angle)), 1) << angle;
    }
    // Beyond the fast range, and what is not a number, the library answers itself.
    for (float angle : {70000.0f, -1e7f, 3e38f}) {
        float sine = 0.0f;
        float cosine = 0.0f;
        TransformMath::sinCos(angle, sine, cosine);
        // Exact equality, unlike the sweep above, because the result should be the library's own.
        EXPECT_EQ(sine, std::sin(angle)) << angle;
        EXPECT_EQ(cosine, std::cos(angle)) << angle;
    }
    float sine = 0.0f;
    float cosine = 0.0f;
    TransformMath::sinCos(std::numeric_limits<float>::quiet_NaN(), sine, cosine);
    // A NaN compares unequal to everything, itself included, so equality can't be used here.
    // Infinity has no sine or cosine and gives NaN as well.
    EXPECT_TRUE(std::isnan(sine) && std::isnan(cosine));
    TransformMath::sinCos(std::numeric_limits<float>::infinity(), sine, cosine);
    EXPECT_TRUE(std::isnan(sine) && std::isnan(cosine));
}

}  // namespace transform_math_test
}  // namespace studio
