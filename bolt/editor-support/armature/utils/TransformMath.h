#pragma once

// Armature data keeps transforms as values (position, two skews in radians, two scales); these
// turn them into matrices and back and combine them. Stateless: the data loader thread uses
// them too.

#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/foundation/math/Mat4.h"

namespace studio {

class BaseData;

class TransformMath {
public:
    // The matrix's linear part from skews and scales: (a, b) the image of the x axis, (c, d) that
    // of y.
    static void linearPart(float skewX, float skewY, float scaleX, float scaleY, float& a, float& b, float& c,
                           float& d);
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

}  // namespace studio
