/*
 * Turns an affector block of a parsed particle script into an affector object with its settings.
 * translateNode looks the type name up in the registry, creates the affector, attaches it to the
 * enclosing technique, and then walks the block's children. Properties shared by all affectors are
 * handled here, and the rest go to the translator of that kind. The new affector is held in
 * _affector for the shared properties and in the node's context, where affectorOf finds it again
 * from a property. The read helpers check a property's values before parsing them.
 */
#include "bolt/particle3d/affectors/PUAffectorTranslator.h"

#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/affectors/PUAffectorRegistry.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/script/PUScriptWarnings.h"

namespace bolt {

namespace affector_translator_detail {

// Every particle of every update is checked against the excluded names, so a script keeps to a
// handful of them; names past this many are ignored.
constexpr size_t kMaxExcludedEmitters = 64;

}  // namespace affector_translator_detail

// Works only once translateNode has stored the affector as the context of the enclosing object,
// which it does before visiting any child.
PUAffector* PUAffectorTranslator::affectorOf(const PUAbstractNode* property) {
    if (property == nullptr || property->parent == nullptr) {
        return nullptr;
    }
    return property->parent->contextAs<PUAffector>();
}

// The node type is tested first because the cast below is unchecked and valid only for a property
// node.
bool PUAffectorTranslator::isEitherKeyword(const PUAbstractNode* node, unsigned keyword, unsigned otherKeyword) {
    if (node == nullptr || node->type != PUAbstractNode::Property) {
        return false;
    }
    const auto* property = static_cast<const PUPropertyAbstractNode*>(node);
    return isKeyword(property, keyword) || isKeyword(property, otherKeyword);
}

// The value check has to pass before anything else: the cast needs a property node, and front()
// needs at least one value. False means that either the check or the parse failed. The other
// single-value readers follow the same pattern.
bool PUAffectorTranslator::readFloat(const PUAbstractNode* property, float& out) {
    if (!checkPropertyValues(property, ValueFloat)) {
        return false;
    }
    return parseFloatValue(static_cast<const PUPropertyAbstractNode*>(property)->values.front().get(), out);
}

bool PUAffectorTranslator::readUInt(const PUAbstractNode* property, unsigned& out) {
    if (!checkPropertyValues(property, ValueUInt)) {
        return false;
    }
    return parseUIntValue(static_cast<const PUPropertyAbstractNode*>(property)->values.front().get(), out);
}

bool PUAffectorTranslator::readBool(const PUAbstractNode* property, bool& out) {
    if (!checkPropertyValues(property, ValueBool)) {
        return false;
    }
    return parseBoolValue(static_cast<const PUPropertyAbstractNode*>(property)->values.front().get(), out);
}

bool PUAffectorTranslator::readString(const PUAbstractNode* property, std::string& out) {
    if (!checkPropertyValues(property, ValueString)) {
        return false;
    }
    return parseStringValue(static_cast<const PUPropertyAbstractNode*>(property)->values.front().get(), out);
}

bool PUAffectorTranslator::readVec3(const PUAbstractNode* property, Vec3& out) {
    if (!checkPropertyValues(property, ValueVec3)) {
        return false;
    }
    const auto& values = static_cast<const PUPropertyAbstractNode*>(property)->values;
    // Parsing goes into a copy, so a vector that fails partway leaves the caller's value whole
    // instead of half overwritten.
    Vec3 value = out;
    if (!parseVec3Values(values.begin(), values.end(), value)) {
        return false;
    }
    out = value;
    return true;
}

void PUAffectorTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (node == nullptr || node->type != PUAbstractNode::Object) {
        return;
    }
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string& typeName = object->name;
    PUAffectorRegistry* registry = PUAffectorRegistry::getInstance();
    PUScriptTranslator* kindTranslator = registry->getTranslator(typeName);
    if (kindTranslator == nullptr) {
        warnUnknownKind(object);
        return;
    }
    // Null here means an abstract kind, since unknown names have already been turned away with a
    // warning. Its block is skipped without reading the children.
    _affector = registry->createAffector(typeName);
    if (_affector == nullptr) {
        return;
    }
    _affector->setTypeName(typeName);

    const PUAbstractNode* parent = object->parent;
    auto* technique = parent != nullptr ? parent->contextAs<PUParticleSystem3D>() : nullptr;
    // An affector under any other parent is still created and filled in, but it is not added to a
    // system. Adding comes before the children are read, so the affector already belongs to its
    // technique while its properties are handled.
    if (technique != nullptr && parent->type == PUAbstractNode::Object &&
        PUScriptKeywordTable::matches(static_cast<const PUObjectAbstractNode*>(parent)->className, KW_TECHNIQUE)) {
        technique->addAffector(_affector);
    }

    // The block's first value, if there is one, is the affector's name; without it the name stays
    // as created.
    if (!object->values.empty()) {
        std::string name;
        if (parseStringValue(object->values.front().get(), name)) {
            _affector->setName(name);
        }
    }
    // Has to precede the loop, because affectorOf reaches the affector through this context when
    // the children are translated.
    object->context = _affector;

    for (const auto& child : object->children) {
        PUAbstractNode* item = child.get();
        if (item->type == PUAbstractNode::Object) {
            // The kind's translator gets the first chance at a nested object, and the general path
            // takes only what it declines.
            if (!kindTranslator->handleChildObject(compiler, item)) {
                translateNestedObject(compiler, item);
            }
        } else if (item->type == PUAbstractNode::Property) {
            auto* property = static_cast<PUPropertyAbstractNode*>(item);
            // Shared keywords win: the kind's translator is not asked about a property that
            // handleCommonProperty recognised. Only one that both decline is noted as unexpected.
            if (!handleCommonProperty(property) && !kindTranslator->handleChildProperty(compiler, property)) {
                noteUnexpectedProperty(compiler, property);
            }
        } else {
            noteUnexpectedAtom(compiler, item);
        }
    }
}

// The result says whether the keyword was recognised, not whether its value was usable. A shared
// property with an unreadable value still answers true, so it is not passed on to the kind's
// translator.
bool PUAffectorTranslator::handleCommonProperty(PUPropertyAbstractNode* property) {
    PUAffector* affector = _affector;
    if (isKeyword(property, KW_ENABLED)) {
        applyBool(property, [affector](bool value) { affector->setEnabled(value); });
    } else if (isKeyword(property, KW_POSITION)) {
        applyVec3(property, [affector](const Vec3& value) { affector->setPosition(value); });
    } else if (isKeyword(property, KW_MASS_AFFECTOR)) {
        applyFloat(property, [affector](float value) { affector->setMass(value); });
    } else if (isKeyword(property, KW_AFFECT_SPECIALISATION)) {
        // In the order of the enumeration.
        const unsigned specialisations[] = {KW_SPECIAL_DEFAULT, KW_SPECIAL_TTL_INCREASE, KW_SPECIAL_TTL_DECREASE};
        // The index of the matched keyword is cast straight to the enumeration, so both orders
        // must stay in step: KW_SPECIAL_TTL_DECREASE at index 2 becomes SpecialTtlDecrease, which
        // is 2.
        applyChoice(property, specialisations, [affector](size_t index) {
            affector->setAffectSpecialisation(static_cast<PUAffector::AffectSpecialisation>(index));
        });
    } else if (isKeyword(property, KW_EXCLUDE_EMITTER)) {
        if (hasValues(property)) {
            for (const auto& value : property->values) {
                std::string emitterName;
                // Measured on the affector's own list, so the limit spans repeated properties.
                // Duplicates do not use it up: with 63 names held, a repeated name still leaves
                // room for one new one.
                if (_affector->getExcludedEmitters().size() >= affector_translator_detail::kMaxExcludedEmitters) {
                    break;
                }
                if (parseStringValue(value.get(), emitterName)) {
                    _affector->addExcludedEmitter(emitterName);
                }
            }
        }
    } else {
        return false;
    }
    return true;
}

}  // namespace bolt
