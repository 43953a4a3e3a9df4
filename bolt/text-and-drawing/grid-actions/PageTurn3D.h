#pragma once

#include "bolt/foundation/math/Geometry.h"
#include "bolt/text-and-drawing/grid-actions/GridAction.h"

namespace bolt {

// Bends the picture like a page being turned from its bottom-right corner: the mesh is rolled
// around a cone whose apex slides down as the turn goes on. At the end the page is rolled up into
// the line x = 0 and no longer shows. Lifted vertices keep a z of at least 0.5, and the grid
// blits with the depth test on, so the page's back hides what lies under it.
class PageTurn3D : public Grid3DAction {
public:
    static PageTurn3D* create(float duration, const Size& gridSize);

    // A new Grid3D of the grid size that blits with the depth test.
    Grid3D* getGrid() override;

    PageTurn3D* clone() const override;
    void update(float t) override;

protected:
    PageTurn3D() = default;
};

}  // namespace bolt
