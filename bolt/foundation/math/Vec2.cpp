#include "bolt/foundation/math/Vec2.h"

namespace bolt {

// Constant-initialised, so it is usable from other static initialisers.
const Vec2 Vec2::ZERO(0.0f, 0.0f);

Vec2 Vec2::rotatedAroundPivot(const Vec2& pivot, float angle) const {
    const float dx = x - pivot.x;
    const float dy = y - pivot.y;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return Vec2(pivot.x + dx * c - dy * s, pivot.y + dx * s + dy * c);
}

bool Vec2::lineIntersectionParameters(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* S,
                                      float* T) {
    // Exact comparisons on purpose: only a truly empty segment has no direction.
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) return false;

    const float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) return false;

    if (S) *S = ((D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x)) / denom;
    if (T) *T = ((B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x)) / denom;
    return true;
}

}  // namespace bolt
