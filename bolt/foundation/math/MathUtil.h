#pragma once

namespace bolt {

// Kernels on raw column-major float arrays (element c*4 + r is row r of column c). The value types
// call them for their heavy operations; in every kernel dst may be the same array as an input.
class MathUtil {
public:
    // dst = m * s, element by element.
    static void multiplyMatrixByScalar(const float* m, float scalar, float* dst);

    // dst = m1 * m2. Each element accumulates its four products with fused multiply-adds, so the
    // rounding is the same on every platform that has them.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);

    static void transposeMatrix(const float* m, float* dst);

    // The first three rows of m * (x, y, z, w).
    static void transformVec4ToVec3(const float* m, float x, float y, float z, float w, float* dst);

    // m * v, all four rows.
    static void transformVec4(const float* m, const float* v, float* dst);

    // dst = a x b; both inputs are read before anything is written.
    static void crossVec3(const float* a, const float* b, float* dst);
};

}  // namespace bolt
