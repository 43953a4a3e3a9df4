#pragma once

#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Moves a node by a fixed offset. Moves are additive: whatever else moved the node between two
// updates stays applied, so several position actions can drive one node at once.
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float duration, const Vec2& deltaPosition);
    static MoveBy* create(float duration, const Vec3& deltaPosition);

    bool initWithDuration(float duration, const Vec3& deltaPosition);

    MoveBy* clone() const override;
    MoveBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    MoveBy() = default;

    Vec3 _positionDelta;
    Vec3 _startPosition;
    Vec3 _previousPosition;
};

// Moves a node to a position; the offset is taken when the action starts.
class MoveTo : public MoveBy {
public:
    static MoveTo* create(float duration, const Vec2& position);
    static MoveTo* create(float duration, const Vec3& position);

    bool initWithDuration(float duration, const Vec3& position);

    MoveTo* clone() const override;
    // No reverse: the place the node came from is not known until it runs.
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    MoveTo() = default;

    Vec3 _endPosition;
};

}  // namespace bolt
