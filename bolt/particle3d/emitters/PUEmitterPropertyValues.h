#pragma once

#include <string>

#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/script/PUAbstractNode.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

namespace pu_emitter_values {

// The whole-value readers of the translator base, in the form the setters below take.
inline bool propertyFloat(const PUPropertyAbstractNode* property, float& out) {
    return PUScriptTranslator::propertyFloat(property, out);
}
inline bool propertyBool(const PUPropertyAbstractNode* property, bool& out) {
    return PUScriptTranslator::propertyBool(property, out);
}
inline bool propertyUInt(const PUPropertyAbstractNode* property, unsigned& out) {
    return PUScriptTranslator::propertyUInt(property, out);
}
inline bool propertyString(const PUPropertyAbstractNode* property, std::string& out) {
    return PUScriptTranslator::propertyString(property, out);
}
inline bool propertyVec3(const PUPropertyAbstractNode* property, Vec3& out) {
    return PUScriptTranslator::propertyVec3(property, out);
}
inline bool propertyQuaternion(const PUPropertyAbstractNode* property, Quaternion& out) {
    return PUScriptTranslator::propertyQuaternion(property, out);
}
inline bool propertyColour(const PUPropertyAbstractNode* property, Vec4& out) {
    return PUScriptTranslator::propertyColour(property, out);
}

// Reads the property's value with `read` and hands it to the setter; false (nothing set) when the
// value does not pass.
template <class E, class Arg, class Value>
bool applyValue(E* target, const PUPropertyAbstractNode* property, void (E::*setter)(Arg),
                bool (*read)(const PUPropertyAbstractNode*, Value&)) {
    Value value{};
    if (!read(property, value)) {
        return false;
    }
    (target->*setter)(value);
    return true;
}

template <class E>
bool applyFloat(E* target, const PUPropertyAbstractNode* property, void (E::*setter)(float)) {
    return applyValue(target, property, setter, &propertyFloat);
}

template <class E>
bool applyBool(E* target, const PUPropertyAbstractNode* property, void (E::*setter)(bool)) {
    return applyValue(target, property, setter, &propertyBool);
}

template <class E>
bool applyString(E* target, const PUPropertyAbstractNode* property, void (E::*setter)(const std::string&)) {
    return applyValue(target, property, setter, &propertyString);
}

template <class E>
bool applyVec3(E* target, const PUPropertyAbstractNode* property, void (E::*setter)(const Vec3&)) {
    return applyValue(target, property, setter, &propertyVec3);
}

// True when the property's name is either form of a keyword (the short one or the prefixed one).
inline bool isEitherKeyword(const PUPropertyAbstractNode* property, unsigned shortForm, unsigned longForm) {
    return PUScriptTranslator::isKeyword(property, shortForm) || PUScriptTranslator::isKeyword(property, longForm);
}

// The emitter an "emitter" object built, as the kind T, for one of its properties; null when the
// property does not sit in such an object or the emitter is of another kind.
template <class T>
T* emitterOfProperty(const PUAbstractNode* node) {
    if (!node || node->type != PUAbstractNode::Property || !node->parent) {
        return nullptr;
    }
    return node->parent->contextAs<T>();
}

}  // namespace pu_emitter_values
}  // namespace bolt
