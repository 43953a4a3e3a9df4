#pragma once

// The conversions from the older __Array to the containers the current engine functions take. Each
// keeps the objects of the wanted class (or a derived one) in the array's order and skips null
// slots and objects of other classes. An empty or missing array leaves the container as it is and
// answers false; otherwise the container is cleared, filled and the answer is true.

#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/Value.h"

namespace bolt {

class __Array;
class FiniteTimeAction;
class Layer;
class MenuItem;
class SpriteFrame;

// A 32-bit float as an engine object, beside __Bool, __Double and __Integer: older native code puts
// such boxes in arrays that scripts hand to the value-taking functions.
class __Float : public Ref {
public:
    explicit __Float(float value) : _value(value) {}
    // Autoreleased.
    static __Float* create(float value);
    float getValue() const { return _value; }

private:
    float _value;
};

namespace lua_deprecated {

bool arrayToSpriteFrames(const __Array* array, Vector<SpriteFrame*>* out);
bool arrayToActions(const __Array* array, std::vector<FiniteTimeAction*>* out);
bool arrayToMenuItems(const __Array* array, Vector<MenuItem*>* out);
bool arrayToLayers(const __Array* array, std::vector<Layer*>* out);
// __String, __Double, __Float, __Integer and __Bool, tested in this order, become values of kind
// string, double, float, integer and boolean.
bool arrayToValues(const __Array* array, ValueVector* out);

}  // namespace lua_deprecated
}  // namespace bolt
