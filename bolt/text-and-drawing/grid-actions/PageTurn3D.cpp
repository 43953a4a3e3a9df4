#include "bolt/text-and-drawing/grid-actions/PageTurn3D.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace bolt {

namespace page_turn_detail {
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
}  // namespace page_turn_detail

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize) {
    return createInitialised(new (std::nothrow) PageTurn3D(), duration, gridSize);
}

Grid3D* PageTurn3D::getGrid() {
    Grid3D* grid = Grid3D::create(_gridSize);
    if (grid) grid->setNeedDepthTestForBlit(true);
    return grid;
}

PageTurn3D* PageTurn3D::clone() const {
    return PageTurn3D::create(_duration, _gridSize);
}

void PageTurn3D::update(float t) {
    using page_turn_detail::kHalfPi;
    using page_turn_detail::kPi;

    const float tt = std::max(0.0f, t - 0.25f);
    const float ay = -100.0f - tt * tt * 500.0f;
    const float theta = kHalfPi - kHalfPi * std::sqrt(t);
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);

    for (int i = 0; i <= gridColumns(); ++i) {
        for (int j = 0; j <= gridRows(); ++j) {
            const Vec2 pos(static_cast<float>(i), static_cast<float>(j));
            Vec3 p = originalVertexAt(pos);
            const float R = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
            const float r = R * sinTheta;
            if (sinTheta == 0.0f) {
                // Fully turned: the cone has closed to a line. The formulas below would divide by
                // zero and give NaN; their limit is the page rolled up at x = 0.
                p.x = 0.0f;
                p.y = R + ay;
                p.z = 0.5f;
                storeVertex(pos, p);
                continue;
            }
            const float alpha = std::asin(p.x / R);
            const float beta = alpha / sinTheta;
            const float cosBeta = std::cos(beta);

            p.x = static_cast<double>(beta) <= static_cast<double>(kPi) ? r * std::sin(beta) : 0.0f;
            p.y = R + ay - r * (1.0f - cosBeta) * sinTheta;
            p.z = (r * (1.0f - cosBeta) * cosTheta) / 7.0f;
            // Never quite flat, so the turned part stays in front of what lies under the page.
            if (p.z < 0.5f) p.z = 0.5f;
            storeVertex(pos, p);
        }
    }
}

}  // namespace bolt
