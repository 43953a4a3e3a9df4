#pragma once

#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Moves a node by an offset in a number of parabolic hops of the given height above the straight
// line. Additive like MoveBy.
class JumpBy : public ActionInterval {
public:
    // A negative number of jumps is refused with a log line: the action then stands still for its
    // duration.
    static JumpBy* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpBy* clone() const override;
    JumpBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    JumpBy() = default;

    Vec2 _startPosition;
    Vec2 _delta;
    float _height = 0.0f;
    int _jumps = 0;
    Vec2 _previousPosition;
};

// Jumps a node to a position; the offset is taken when the action starts.
class JumpTo : public JumpBy {
public:
    // A negative number of jumps is refused as for JumpBy.
    static JumpTo* create(float duration, const Vec2& position, float height, int jumps);

    bool initWithDuration(float duration, const Vec2& position, float height, int jumps);

    JumpTo* clone() const override;
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    JumpTo() = default;

    Vec2 _endPosition;
    bool _hasEnd = false;  // false after a refused creation: the action then does not move
};

}  // namespace bolt
