#pragma once

#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/actions/Action.h"

namespace bolt {

// Keeps its target (usually a layer) placed so that the followed node stays in the middle of the
// screen, optionally clamped so that the view never leaves a world rectangle. It finishes when the
// followed node leaves the running scene.
class Follow : public Action {
public:
    // Null when the followed node is null. The zero rectangle means no boundary.
    static Follow* create(Node* followedNode, const Rect& rect = Rect::ZERO);

    ~Follow() override;

    bool isBoundarySet() const { return _boundarySet; }
    void setBoundarySet(bool value) { _boundarySet = value; }

    void step(float dt) override;
    bool isDone() const override;
    void stop() override;
    Follow* clone() const override;
    Follow* reverse() const override;

protected:
    Follow() = default;
    bool initWithTarget(Node* followedNode, const Rect& rect);

    Node* _followedNode = nullptr;
    bool _boundarySet = false;
    bool _boundaryFullyCovered = false;
    Vec2 _halfScreenSize;
    Vec2 _fullScreenSize;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;
    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    Rect _worldRect;
};

}  // namespace bolt
