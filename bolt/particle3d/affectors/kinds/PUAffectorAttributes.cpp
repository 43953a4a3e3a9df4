/*
 * Creates, swaps and clones the dynamic attributes that affectors own, so that each one has a
 * single owner.
 */
#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"

#include <new>

#include "bolt/particle3d/core/PUDynamicAttribute.h"

namespace bolt {
namespace affector_attributes {

PUDynamicAttribute* fixedValue(float value) {
    auto* attribute = new (std::nothrow) PUDynamicAttributeFixed();
    if (attribute) attribute->setValue(value);
    return attribute;
}

void replace(PUDynamicAttribute*& slot, PUDynamicAttribute* attribute) {
    // Storing the attribute already held must not release it, or the slot would point to a
    // released object.
    if (slot == attribute) return;
    if (slot) slot->release();
    slot = attribute;
}

PUDynamicAttribute* cloneOf(PUDynamicAttribute* attribute) {
    return attribute ? attribute->clone() : nullptr;
}

}  // namespace affector_attributes
}  // namespace bolt
