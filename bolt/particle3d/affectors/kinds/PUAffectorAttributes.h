#pragma once

namespace bolt {

class PUDynamicAttribute;

// How the affectors hold their dynamic attributes: each attribute belongs to one affector, which
// releases the one it replaces and gives copies clones of its own.
namespace affector_attributes {

// A new fixed attribute of the value, owned by the caller (null only when memory runs out).
PUDynamicAttribute* fixedValue(float value);

// Puts the attribute (ownership passes) in the slot and releases what the slot held before.
void replace(PUDynamicAttribute*& slot, PUDynamicAttribute* attribute);

// A clone owned by the caller, or null for null.
PUDynamicAttribute* cloneOf(PUDynamicAttribute* attribute);

}  // namespace affector_attributes
}  // namespace bolt
