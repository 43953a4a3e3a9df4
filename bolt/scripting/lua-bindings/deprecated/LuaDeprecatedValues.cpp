/*
 * Copies the contents of an older array into the containers used by current engine functions, and
 * creates boxed floats. The public functions differ only in the class they keep: all go through
 * convert, which handles empty input, clearing and null slots, and hands each remaining object to
 * a callback that tests its class with dynamic_cast.
 */
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecatedValues.h"

#include <new>
#include <string>
#include <type_traits>

#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "bolt/scene/actions/Action.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaValueBoxes.h"
#include "bolt/text-and-drawing/menus/MenuItem.h"

namespace bolt {

__Float* __Float::create(float value) {
    auto* box = new (std::nothrow) __Float(value);
    // The box belongs to the autorelease pool, so a caller that keeps it must retain it. A failed
    // allocation gives null.
    if (box) box->autorelease();
    return box;
}

namespace lua_deprecated {

namespace {

// Calls add for every non-null slot in order, after clearing the container.
template <class Container, class Add>
bool convert(const __Array* array, Container* out, Add add) {
    if (array == nullptr || out == nullptr || array->count() == 0) return false;
    out->clear();
    for (ssize_t i = 0; i < array->count(); ++i) {
        Ref* object = array->data->items[i];
        if (object != nullptr) add(object);
    }
    // True means the array had slots, not that anything was kept: three objects of other classes
    // leave the container empty.
    return true;
}

template <class T, class Container>
bool convertObjects(const __Array* array, Container* out) {
    return convert(array, out, [out](Ref* object) {
        if (auto* kept = dynamic_cast<T*>(object)) {
            // The two container kinds name their append differently, so the call is picked at
            // compile time.
            if constexpr (std::is_same<Container, std::vector<T*>>::value) {
                out->push_back(kept);
            } else {
                out->pushBack(kept);
            }
        }
    });
}

}  // namespace

bool arrayToSpriteFrames(const __Array* array, Vector<SpriteFrame*>* out) {
    return convertObjects<SpriteFrame>(array, out);
}

bool arrayToActions(const __Array* array, std::vector<FiniteTimeAction*>* out) {
    return convertObjects<FiniteTimeAction>(array, out);
}

bool arrayToMenuItems(const __Array* array, Vector<MenuItem*>* out) {
    return convertObjects<MenuItem>(array, out);
}

bool arrayToLayers(const __Array* array, std::vector<Layer*>* out) {
    return convertObjects<Layer>(array, out);
}

bool arrayToValues(const __Array* array, ValueVector* out) {
    return convert(array, out, [out](Ref* object) {
        if (auto* text = dynamic_cast<__String*>(object)) {
            // Passing the length keeps text after an embedded zero byte.
            out->push_back(Value(std::string(text->getCString(), text->length())));
        } else if (auto* number = dynamic_cast<__Double*>(object)) {
            out->push_back(Value(number->getValue()));
        } else if (auto* single = dynamic_cast<__Float*>(object)) {
            out->push_back(Value(single->getValue()));
        } else if (auto* integer = dynamic_cast<__Integer*>(object)) {
            out->push_back(Value(integer->getValue()));
        } else if (auto* flag = dynamic_cast<__Bool*>(object)) {
            out->push_back(Value(flag->getValue()));
        }
    });
}

}  // namespace lua_deprecated
}  // namespace bolt
