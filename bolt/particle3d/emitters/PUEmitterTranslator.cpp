/*
 * Builds an emitter from a script object and fills it in from the object's children. translateNode
 * looks up the kind, creates the emitter, attaches it to the parent's particle system and stores
 * it as the object's context, then walks the children in script order. Shared properties and
 * nested attributes are matched against tables of keywords and setters. What those do not
 * recognise goes to the kind's translator, and what is still left goes to the general handling of
 * nested objects or is noted as unexpected.
 */
#include "bolt/particle3d/emitters/PUEmitterTranslator.h"

#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUDynamicAttributeTranslator.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/emitters/PUEmitterPropertyValues.h"
#include "bolt/particle3d/emitters/PUEmitterRegistry.h"
#include "bolt/particle3d/script/PUScriptWarnings.h"

namespace bolt {

namespace pu_emitter_translator_detail {

// A keyword and the setter it applies to, for each kind of value the common properties take.
template <class Value>
struct KeywordSetter {
    unsigned keyword;
    // Value is the setter's exact parameter type, such as const Vec3&; applyValue deduces the
    // plain type to read into from the reader function.
    void (PUEmitter::*setter)(Value);
};

constexpr KeywordSetter<bool> kBoolKeywords[] = {
    {KW_ENABLED, &PUEmitter::setEnabled},
    {KW_AUTO_DIRECTION, &PUEmitter::setAutoDirection},
    {KW_KEEP_LOCAL, &PUEmitter::setKeepLocal},
    {KW_FORCE_EMISSION, &PUEmitter::setForceEmission},
};

constexpr KeywordSetter<const Vec3&> kVec3Keywords[] = {
    {KW_POSITION, &PUEmitter::setPosition},
    {KW_DIRECTION, &PUEmitter::setDirection},
};

// The settings that take a dynamic attribute, as a plain number or as a nested attribute object.
constexpr KeywordSetter<PUDynamicAttribute*> kAttributeKeywords[] = {
    {KW_EMISSION_RATE, &PUEmitter::setEmissionRate},
    {KW_TIME_TO_LIVE, &PUEmitter::setTimeToLive},
    {KW_MASS, &PUEmitter::setMass},
    {KW_VELOCITY, &PUEmitter::setVelocity},
    {KW_DURATION, &PUEmitter::setDuration},
    {KW_REPEAT_DELAY, &PUEmitter::setRepeatDelay},
    {KW_ANGLE, &PUEmitter::setAngle},
    {KW_ALL_PARTICLE_DIMENSIONS, &PUEmitter::setAllParticleDimensions},
    {KW_PARTICLE_WIDTH, &PUEmitter::setParticleWidth},
    {KW_PARTICLE_HEIGHT, &PUEmitter::setParticleHeight},
    {KW_PARTICLE_DEPTH, &PUEmitter::setParticleDepth},
};

// Two spellings share one setter for the start and for the end, so if a script gives both, the one
// written later is applied last.
constexpr KeywordSetter<uint16_t> kFrameKeywords[] = {
    {KW_START_TEXTURE_COORDS_RANGE, &PUEmitter::setTextureCoordsStart},
    {KW_START_TEXTURE_COORDS, &PUEmitter::setTextureCoordsStart},
    {KW_END_TEXTURE_COORDS_RANGE, &PUEmitter::setTextureCoordsEnd},
    {KW_END_TEXTURE_COORDS, &PUEmitter::setTextureCoordsEnd},
    {KW_TEXTURE_COORDS, &PUEmitter::setTextureCoords},
};

constexpr KeywordSetter<const Quaternion&> kOrientationKeywords[] = {
    {KW_ORIENTATION, &PUEmitter::setOrientation},
    {KW_START_ORIENTATION_RANGE, &PUEmitter::setOrientationRangeStart},
    {KW_RANGE_START_ORIENTATION, &PUEmitter::setOrientationRangeStart},
    {KW_END_ORIENTATION_RANGE, &PUEmitter::setOrientationRangeEnd},
    {KW_RANGE_END_ORIENTATION, &PUEmitter::setOrientationRangeEnd},
};

constexpr KeywordSetter<const Vec4&> kColourKeywords[] = {
    {KW_START_COLOUR_RANGE, &PUEmitter::setColorRangeStart},
    {KW_END_COLOUR_RANGE, &PUEmitter::setColorRangeEnd},
    {KW_COLOUR, &PUEmitter::setColor},
};

struct EmitsKindWord {
    unsigned keyword;
    uint32_t kind;
};

constexpr EmitsKindWord kEmitsKindWords[] = {
    {KW_VISUAL_PARTICLE, PUEmitter::EMITS_VISUAL_PARTICLE},
    {KW_TECHNIQUE_PARTICLE, PUEmitter::EMITS_TECHNIQUE},
    {KW_EMITTER_PARTICLE, PUEmitter::EMITS_EMITTER},
    {KW_AFFECTOR_PARTICLE, PUEmitter::EMITS_AFFECTOR},
    {KW_SYSTEM_PARTICLE, PUEmitter::EMITS_SYSTEM},
};

// "emits <kind word> <name>": exactly two values; an unknown kind word keeps the kind but the name
// still applies.
void applyEmits(PUEmitter* emitter, const PUPropertyAbstractNode* property) {
    if (property->values.size() != 2) {
        return;
    }
    std::string word;
    // A first value that is not a string drops the whole property, name included, before anything
    // is set.
    if (!PUScriptTranslator::parseStringValue(property->values[0].get(), word)) {
        return;
    }
    for (const EmitsKindWord& entry : kEmitsKindWords) {
        if (PUScriptKeywordTable::matches(word, entry.keyword)) {
            emitter->setEmitsKind(entry.kind);
            break;
        }
    }
    // The kind may already be set by now, so a second value that does not read as a string changes
    // the kind and leaves the name as it was.
    std::string name;
    if (PUScriptTranslator::parseStringValue(property->values[1].get(), name)) {
        emitter->setEmitsName(name);
    }
}

// A nested dynamic-attribute object ("emission_rate dyn_random { ... }"); false for other objects.
bool translateAttributeObject(PUScriptCompiler* compiler, PUEmitter* emitter, PUObjectAbstractNode* child) {
    for (const auto& entry : kAttributeKeywords) {
        // The child's class name is the setting's keyword, so an emission_rate object selects
        // setEmissionRate.
        if (!PUScriptKeywordTable::matches(child->className, entry.keyword)) {
            continue;
        }
        PUDynamicAttributeTranslator attributeTranslator;
        attributeTranslator.translateNode(compiler, child);
        PUDynamicAttribute* attribute = attributeTranslator.getDynamicAttribute();
        // With no attribute built the emitter keeps its current value, and the object still counts
        // as handled, so no other translator sees it.
        if (attribute) {
            (emitter->*entry.setter)(attribute);
        }
        return true;
    }
    return false;
}

// One of the properties every emitter has; false when the name is none of them. A value that does
// not convert is skipped, the property still counting as handled.
bool translateCommonProperty(PUEmitter* emitter, PUPropertyAbstractNode* property) {
    using namespace pu_emitter_values;

    // The tables are tried in turn until a keyword matches, and a match returns true whether or
    // not the value was read, so a shared keyword does not reach the kind's translator.
    for (const auto& entry : kBoolKeywords) {
        if (PUScriptTranslator::isKeyword(property, entry.keyword)) {
            applyValue(emitter, property, entry.setter, &propertyBool);
            return true;
        }
    }
    for (const auto& entry : kVec3Keywords) {
        if (PUScriptTranslator::isKeyword(property, entry.keyword)) {
            applyValue(emitter, property, entry.setter, &propertyVec3);
            return true;
        }
    }
    for (const auto& entry : kOrientationKeywords) {
        if (PUScriptTranslator::isKeyword(property, entry.keyword)) {
            applyValue(emitter, property, entry.setter, &propertyQuaternion);
            return true;
        }
    }
    for (const auto& entry : kAttributeKeywords) {
        if (PUScriptTranslator::isKeyword(property, entry.keyword)) {
            // The setters take only dynamic attributes, so a plain number is wrapped in a fixed
            // one; a property and a nested object thus end in the same setter.
            float value = 0.0f;
            if (propertyFloat(property, value)) {
                (emitter->*entry.setter)(PUEmitter::createFixedAttribute(value));
            }
            return true;
        }
    }
    for (const auto& entry : kFrameKeywords) {
        if (PUScriptTranslator::isKeyword(property, entry.keyword)) {
            // For example 65537 is 0x10001 and becomes frame 1, while 65535 is the largest number
            // kept as it is.
            unsigned value = 0;
            if (propertyUInt(property, value)) {
                // Frames are 16-bit: only the low bits of a larger number count.
                (emitter->*entry.setter)(static_cast<uint16_t>(value & 0xFFFFu));
            }
            return true;
        }
    }
    for (const auto& entry : kColourKeywords) {
        if (PUScriptTranslator::isKeyword(property, entry.keyword)) {
            applyValue(emitter, property, entry.setter, &propertyColour);
            return true;
        }
    }
    if (PUScriptTranslator::isKeyword(property, KW_EMITS)) {
        applyEmits(emitter, property);
        return true;
    }
    return false;
}

}  // namespace pu_emitter_translator_detail

using namespace pu_emitter_translator_detail;

// Returning early on a node that is not an object, or on an unknown kind, leaves the emitter of
// the previous call in getEmitter; a failed creation leaves null there.
void PUEmitterTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    auto* object = dynamic_cast<PUObjectAbstractNode*>(node);
    if (!object) {
        return;
    }
    const std::string& type = object->name;
    PUScriptTranslator* kindTranslator = PUEmitterRegistry::getInstance()->getTranslator(type);
    if (!kindTranslator) {
        warnUnknownKind(object);
        return;
    }
    _emitter = PUEmitterRegistry::getInstance()->createEmitter(type);
    if (!_emitter) {
        return;
    }
    _emitter->setTypeName(type);
    // The emitter is attached before its properties are read, so addEmitter sees one with only its
    // type name set. Without a particle system as the parent's context it is still filled in, but
    // not attached here.
    if (auto* technique = object->parent ? object->parent->contextAs<PUParticleSystem3D>() : nullptr) {
        technique->addEmitter(_emitter);
    }
    // The name is optional: only the first value is read, and without one the emitter keeps the
    // name it was created with.
    if (!object->values.empty()) {
        std::string name;
        if (parseStringValue(object->values.front().get(), name)) {
            _emitter->setName(name);
        }
    }
    // This has to come before the children are walked: emitterOfProperty finds the emitter through
    // the parent's context, and without it the kind's own properties would be noted as unexpected.
    object->context = _emitter;

    // A nested object may reach this same translator again (through an alias): keep ours at hand.
    PUEmitter* emitter = _emitter;
    for (const auto& child : object->children) {
        if (child->type == PUAbstractNode::Object) {
            auto* childObject = static_cast<PUObjectAbstractNode*>(child.get());
            if (translateAttributeObject(compiler, emitter, childObject)) {
                continue;
            }
            // Tested before the kind's translator is asked, so this object passes without effect
            // and is not handled as a general nested object.
            if (childObject->className == PUScriptKeywordTable::text(KW_CAMERA_DEPENDENCY)) {
                continue;
            }
            if (!kindTranslator->handleChildObject(compiler, childObject)) {
                translateNestedObject(compiler, childObject);
            }
        } else if (child->type == PUAbstractNode::Property) {
            auto* property = static_cast<PUPropertyAbstractNode*>(child.get());
            // The shared keywords come first, so the kind's translator gets only names they do not
            // cover. Its false can also mean a value that did not convert; such a property is
            // noted as unexpected, while a shared one with a bad value is skipped silently.
            if (!translateCommonProperty(emitter, property) && !kindTranslator->handleChildProperty(compiler, property)) {
                noteUnexpectedProperty(compiler, property);
            }
        } else {
            noteUnexpectedAtom(compiler, child.get());
        }
    }
    // A nested translation may have replaced the member; putting it back makes getEmitter return
    // the emitter of this call, not that of an inner object.
    _emitter = emitter;
}

}  // namespace bolt
