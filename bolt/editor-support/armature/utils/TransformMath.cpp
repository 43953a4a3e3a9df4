/*
 * Turns position, skews and scales into affine or 4x4 matrices and reads them back, with the
 * linear part left to linearPart in the header. The way back measures where the unit axes land:
 * their angles give the skews, their lengths the scales. Nothing is kept between calls; each
 * writes only to the argument it is handed.
 */
#include "bolt/editor-support/armature/utils/TransformMath.h"

#include <cmath>

#include "bolt/editor-support/armature/data/BaseData.h"

namespace studio {

namespace {
constexpr float kHalfPi = 1.5707964f;

// Skews from the images of the unit axes, taken relative to the translation.
void setSkews(const bolt::Vec2& yAxis, const bolt::Vec2& xAxis, BaseData& values) {
    // linearPart puts the y axis at angle pi/2 - skewX, so this solves for skewX: an unturned axis
    // (0, 1) has angle pi/2 and gives 0. Whole turns are lost, as atan2 only covers -pi to pi.
    values.skewX = -(std::atan2(yAxis.y, yAxis.x) - kHalfPi);
    values.skewY = std::atan2(xAxis.y, xAxis.x);
}
}  // namespace

void TransformMath::valuesToMatrix(const BaseData& values, bolt::AffineTransform& matrix) {
    linearPart(values.skewX, values.skewY, values.scaleX, values.scaleY, matrix.a, matrix.b, matrix.c, matrix.d);
    matrix.tx = values.x;
    matrix.ty = values.y;
}

void TransformMath::valuesToMatrix(const BaseData& values, bolt::Mat4& matrix) {
    // Only six entries are set below; the identity supplies the rest, so z passes through
    // unchanged.
    matrix = bolt::Mat4::IDENTITY;
    linearPart(values.skewX, values.skewY, values.scaleX, values.scaleY, matrix.m[0], matrix.m[1], matrix.m[4],
               matrix.m[5]);
    matrix.m[12] = values.x;
    matrix.m[13] = values.y;
}

void TransformMath::matrixToValues(const bolt::AffineTransform& matrix, BaseData& values) {
    bolt::Vec2 yAxis = bolt::applyAffineTransformToPoint(bolt::Vec2(0, 1), matrix);
    bolt::Vec2 xAxis = bolt::applyAffineTransformToPoint(bolt::Vec2(1, 0), matrix);
    // The transformed points include the translation; without taking it off, the angles would
    // depend on where the matrix sits.
    yAxis.subtract(bolt::Vec2(matrix.tx, matrix.ty));
    xAxis.subtract(bolt::Vec2(matrix.tx, matrix.ty));
    setSkews(yAxis, xAxis, values);
    // A length is never negative, so a mirrored axis comes back as a turn: scaleX -1 with no skew
    // reads as scaleX 1 and skewY half a turn.
    values.scaleX = std::sqrt(matrix.a * matrix.a + matrix.b * matrix.b);
    values.scaleY = std::sqrt(matrix.c * matrix.c + matrix.d * matrix.d);
    values.x = matrix.tx;
    values.y = matrix.ty;
}

void TransformMath::matrixToValues(const bolt::Mat4& matrix, BaseData& values) {
    const bolt::Vec2 translation(matrix.m[12], matrix.m[13]);
    bolt::Vec2 yAxis = bolt::applyTransformToPoint(bolt::Vec2(0, 1), matrix);
    bolt::Vec2 xAxis = bolt::applyTransformToPoint(bolt::Vec2(1, 0), matrix);
    yAxis.subtract(translation);
    xAxis.subtract(translation);
    setSkews(yAxis, xAxis, values);
    values.scaleX = std::sqrt(matrix.m[0] * matrix.m[0] + matrix.m[1] * matrix.m[1]);
    values.scaleY = std::sqrt(matrix.m[4] * matrix.m[4] + matrix.m[5] * matrix.m[5]);
    values.x = matrix.m[12];
    values.y = matrix.m[13];
}

// Scales are summed, not multiplied: 1 plus 0.25 gives 1.25, and a source scale of 0 changes
// nothing.
void TransformMath::addValues(BaseData& target, const BaseData& source) {
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

void TransformMath::subtractValues(BaseData& target, const BaseData& source) {
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

void TransformMath::valuesRelativeToParent(BaseData& values, const BaseData& parent) {
    bolt::AffineTransform matrix;
    bolt::AffineTransform parentMatrix;
    valuesToMatrix(values, matrix);
    valuesToMatrix(parent, parentMatrix);
    // Multiplying by the parent's inverse takes the parent's transform out: with an unturned,
    // unscaled parent at x 10, x 15 becomes 5. A parent scale of 0 has no inverse, so both scales
    // must be nonzero.
    matrix = bolt::concatAffineTransforms(matrix, bolt::invertAffineTransform(parentMatrix));
    matrixToValues(matrix, values);
}

}  // namespace studio
