#pragma once

#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"

namespace bolt {

class Node;
class Sprite;

namespace extension {

// Hue in degrees from 0 up to 360 (-1 for black, not a number for any other grey); saturation and
// value from 0 to 1.
struct HsvColour {
    double h = 0;
    double s = 0;
    double v = 0;
};

// Channels from 0 to 1.
struct RgbaColour {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
};

namespace detail {
// Stores an engine object in a holder's slot: the new one retained before the old one is released,
// nothing when it is the same.
template <class T>
void assignRetained(T*& slot, T* value) {
    if (slot == value) return;
    if (value) value->retain();
    if (slot) slot->release();
    slot = value;
}

// The two-phase creation the controls share: the new object autoreleased when its initialiser
// succeeded, else deleted and null.
template <class T>
T* autoreleaseIfInitialised(T* made, bool initialised) {
    if (made && initialised) {
        made->autorelease();
        return made;
    }
    delete static_cast<Ref*>(made);
    return nullptr;
}
}  // namespace detail

// Helpers the control widgets share.
struct ControlCommon {
    // A sprite of the named frame placed on the target; null when the frame is unknown.
    static Sprite* addSpriteToTarget(const std::string& spriteName, Node* target, const Vec2& pos,
                                     const Vec2& anchor);
    static HsvColour hsvFromRgb(const RgbaColour& value);
    // Alpha is always 1.
    static RgbaColour rgbFromHsv(const HsvColour& value);
    // The smallest rectangle holding both; a zero rectangle takes part like any other.
    static Rect rectUnion(const Rect& src1, const Rect& src2);
    // The colour's channels times 255, each truncated.
    static Color3B toColor3B(const RgbaColour& value);
};

}  // namespace extension
}  // namespace bolt
