#pragma once

// What the filter sources share: autoreleasing creation and the parameter clamp.

#include <new>

namespace bolt {
namespace extension {
namespace filter_support {

// The object autoreleased, or null when allocation failed.
template <typename T>
T* autoreleased(T* object) {
    if (object) object->autorelease();
    return object;
}

// Raised to the lower bound, then lowered to the upper one; not a number ends at the upper bound.
inline float clampParameter(float value, float lower, float upper) {
    if (value < lower) value = lower;
    if (!(value <= upper)) value = upper;
    return value;
}

}  // namespace filter_support
}  // namespace extension
}  // namespace bolt
