#pragma once

// Armature data keeps transforms as values (position, two skews in radians, two scales); these
// turn them into matrices and back and combine them. Stateless: the data loader thread uses
// them too.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/foundation/math/Mat4.h"

namespace studio {

class BaseData;

class TransformMath {
public:
    // The matrix's linear part from skews and scales: (a, b) the image of the x axis, (c, d) that
    // of y.
    static inline void linearPart(float skewX, float skewY, float scaleX, float scaleY, float& a, float& b, float& c,
                                  float& d);
    // The sine and cosine of `angle` (radians), rounded from double precision: what std::sin and
    // std::cos give but for the rare last bit, at a fraction of the cost, for the angles bones
    // turn through. Far angles, infinities and NaN take std::sin and std::cos.
    static inline void sinCos(float angle, float& sine, float& cosine);
    static void valuesToMatrix(const BaseData& values, bolt::AffineTransform& matrix);
    static void valuesToMatrix(const BaseData& values, bolt::Mat4& matrix);
    // Only position, skews and scales of `values` are written.
    static void matrixToValues(const bolt::AffineTransform& matrix, BaseData& values);
    static void matrixToValues(const bolt::Mat4& matrix, BaseData& values);

    // Position, skews and scales, component by component; z order, tween rotation and colour stay.
    static void addValues(BaseData& target, const BaseData& source);
    static void subtractValues(BaseData& target, const BaseData& source);

    // Re-expresses `values`, given in the parent's space, in the space the parent lives in.
    static void valuesRelativeToParent(BaseData& values, const BaseData& parent);
};

inline void TransformMath::sinCos(float angle, float& sine, float& cosine) {
    const double x = angle;
    // Beyond this the two-part reduction below loses bits.
    if (!(std::fabs(x) <= 65536.0)) {
        sine = std::sin(angle);
        cosine = std::cos(angle);
        return;
    }
    // The nearest multiple n of pi/2, by the rounding of a sum with 1.5 * 2^52; x - n pi/2 in
    // [-pi/4, pi/4] with pi/2 in two parts, the first exact when multiplied by n.
    constexpr double kTwoOverPi = 0.63661977236758134308;
    constexpr double kRoundingShift = 6755399441055744.0;
    constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
    constexpr double kHalfPiLow = 6.07710050650619224932e-11;
    const double shifted = x * kTwoOverPi + kRoundingShift;
    uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const auto quadrant = static_cast<uint32_t>(bits);
    const double n = shifted - kRoundingShift;
    const double r = (x - n * kHalfPiHigh) - n * kHalfPiLow;
    const double r2 = r * r;
    // Taylor series to the terms whose remainder on [-pi/4, pi/4] stays below 1e-9.
    const double s = r + r * r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880))));
    const double c =
        1.0 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800)))));
    const double sineOut = (quadrant & 1) ? c : s;
    const double cosineOut = (quadrant & 1) ? s : c;
    sine = static_cast<float>((quadrant & 2) ? -sineOut : sineOut);
    cosine = static_cast<float>(((quadrant + 1) & 2) ? -cosineOut : cosineOut);
}

inline void TransformMath::linearPart(float skewX, float skewY, float scaleX, float scaleY, float& a, float& b,
                                      float& c, float& d) {
    float sine;
    float cosine;
    if (skewX == -skewY) {
        // One rotation: one sine and cosine keep the two axes exactly perpendicular.
        sinCos(skewX, sine, cosine);
        a = scaleX * cosine;
        b = -scaleX * sine;
        c = scaleY * sine;
        d = scaleY * cosine;
        return;
    }
    sinCos(skewY, sine, cosine);
    a = scaleX * cosine;
    b = scaleX * sine;
    sinCos(skewX, sine, cosine);
    c = scaleY * sine;
    d = scaleY * cosine;
}

}  // namespace studio
