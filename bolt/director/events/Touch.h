#pragma once

#include <functional>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

// One finger on the screen. The GL view keeps one per touch slot and updates it for every phase;
// the stored points are in view coordinates (origin at the top left, design resolution).
class Touch : public Ref {
public:
    Touch() = default;

    // The first call on a new touch makes start, previous and current point equal, so the first
    // delta is zero.
    void setTouchInfo(int id, float x, float y);

    // The GL view's slot number, 0 to 14.
    int getID() const { return _id; }
    int getId() const { return _id; }

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

    // The same points in GL coordinates (origin at the bottom left).
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    // Movement since the previous update, in GL coordinates.
    Vec2 getDelta() const;

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

// View-to-GL conversion of touch and mouse points: the director's convertToGL unless a converter is
// installed (tests and tools that run without a director install their own; an empty one restores
// the director's).
using ViewToGLConverter = std::function<Vec2(const Vec2& viewPoint)>;
void setViewToGLConverter(ViewToGLConverter converter);
Vec2 convertViewToGL(const Vec2& viewPoint);

}  // namespace bolt
