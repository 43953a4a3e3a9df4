#include "bolt/foundation/math/MathUtil.h"

#include <cmath>

namespace bolt {

void MathUtil::multiplyMatrixByScalar(const float* m, float scalar, float* dst) {
    for (int i = 0; i < 16; ++i) dst[i] = m[i] * scalar;
}

namespace mathutil_detail {

// Without the FMA instruction set the compiler turns std::fma into a library call per element, ten
// times slower than the instruction; on x86-64 Linux a second copy is built for processors that have
// it and chosen at load time. ThreadSanitizer builds keep one copy: the load-time chooser runs
// before that sanitizer's runtime is ready and crashes the program.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("fma", "default")))
#endif
void multiplyMatrixFused(const float* m1, const float* m2, float* dst) {
    // Into a temporary first: dst may be m1 or m2.
    float product[16];
    for (int c = 0; c < 4; ++c) {
        const float* column = m2 + c * 4;
        for (int r = 0; r < 4; ++r) {
            float sum = m1[r] * column[0];
            sum = std::fma(m1[4 + r], column[1], sum);
            sum = std::fma(m1[8 + r], column[2], sum);
            sum = std::fma(m1[12 + r], column[3], sum);
            product[c * 4 + r] = sum;
        }
    }
    for (int i = 0; i < 16; ++i) dst[i] = product[i];
}

}  // namespace mathutil_detail

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst) {
    mathutil_detail::multiplyMatrixFused(m1, m2, dst);
}

void MathUtil::transposeMatrix(const float* m, float* dst) {
    const float t[16] = {m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                         m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
    for (int i = 0; i < 16; ++i) dst[i] = t[i];
}

void MathUtil::transformVec4ToVec3(const float* m, float x, float y, float z, float w, float* dst) {
    const float rx = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    const float ry = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    const float rz = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[0] = rx;
    dst[1] = ry;
    dst[2] = rz;
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst) {
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    dst[0] = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    dst[1] = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    dst[2] = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[3] = x * m[3] + y * m[7] + z * m[11] + w * m[15];
}

void MathUtil::crossVec3(const float* a, const float* b, float* dst) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

}  // namespace bolt
