/*
 * Carries script properties over to the force affectors. A property handler finds the affector
 * behind the node, compares keywords and passes the value to the matching setter; a missing
 * affector or an unknown keyword gives false. The linear force has no properties of its own and
 * the sine force adds two, so both leave the rest to the base force translator. The force field
 * handler also keeps the field from rebuilding while a value is stored.
 */
#include "bolt/particle3d/affectors/forces/PUForceTranslators.h"

#include <cstdint>

#include "bolt/particle3d/affectors/PUAffectorTranslator.h"
#include "bolt/particle3d/affectors/forces/PUForceFieldAffector.h"
#include "bolt/particle3d/affectors/forces/PUSineForceAffector.h"

namespace bolt {

namespace force_translator_detail {

using T = PUAffectorTranslator;

// Each octave costs six noise evaluations per particle and update; past a few dozen the octaves'
// frequencies leave single-precision positions behind and only the cost grows. A script asking for
// more gets this many.
constexpr unsigned kMaxScriptOctaves = 32;

// Gives null for a missing node or one that is not a property. The cast is not checked at run
// time, so Affector must be the type of the node's affector or one of its bases.
template <typename Affector>
Affector* affectorOf(const PUAbstractNode* node) {
    if (node == nullptr || node->type != PUAbstractNode::Property) {
        return nullptr;
    }
    return static_cast<Affector*>(T::affectorOf(node));
}

// Stops at the first matching keyword. Passing the same keyword twice means that the property has
// just one spelling.
bool applyForceFieldProperty(PUForceFieldAffector* affector, const PUAbstractNode* node) {
    if (T::isEitherKeyword(node, KW_FORCEFIELD_TYPE, KW_FORCEFIELD_TYPE)) {
        // In the order of the enumeration.
        const unsigned types[] = {KW_REALTIME, KW_MATRIX};
        // The index is cast straight to the enumeration: KW_MATRIX sits at index 1, the value of
        // Matrix. A new type needs the same place in both.
        return T::applyChoice(node, types, [affector](size_t index) {
            affector->setForceFieldType(static_cast<PUForceField::ForceFieldType>(index));
        });
    }
    if (T::isEitherKeyword(node, KW_DELTA, KW_DELTA)) {
        return T::applyFloat(node, [affector](float value) { affector->setDelta(value); });
    }
    if (T::isEitherKeyword(node, KW_FORCE, KW_FORCE)) {
        return T::applyFloat(node, [affector](float value) { affector->setForce(value); });
    }
    if (T::isEitherKeyword(node, KW_OCTAVES, KW_OCTAVES)) {
        return T::applyUInt(node, [affector](unsigned value) {
            const unsigned octaves = value & 0xFFFFu;  // kept to 16 bits
            // The limit comes after the cut to 16 bits: 40 becomes 32, while 65537 is cut to 1 and
            // stays 1.
            affector->setOctaves(static_cast<uint16_t>(octaves < kMaxScriptOctaves ? octaves : kMaxScriptOctaves));
        });
    }
    if (T::isEitherKeyword(node, KW_FREQUENCY, KW_FREQUENCY)) {
        return T::applyFloat(node, [affector](float value) { affector->setFrequency(value); });
    }
    if (T::isEitherKeyword(node, KW_AMPLITUDE, KW_AMPLITUDE)) {
        return T::applyFloat(node, [affector](float value) { affector->setAmplitude(value); });
    }
    if (T::isEitherKeyword(node, KW_PERSISTENCE, KW_PERSISTENCE)) {
        return T::applyFloat(node, [affector](float value) { affector->setPersistence(value); });
    }
    if (T::isEitherKeyword(node, KW_FORCEFIELD_SIZE, KW_FORCEFIELD_SIZE)) {
        // Passed on without a limit; the real-time calculation ignores the size, so a large one
        // adds no work.
        return T::applyUInt(node, [affector](unsigned value) { affector->setForceFieldSize(value); });
    }
    if (T::isEitherKeyword(node, KW_WORLDSIZE, KW_WORLDSIZE)) {
        return T::applyVec3(node, [affector](const Vec3& value) { affector->setWorldSize(value); });
    }
    if (T::isEitherKeyword(node, KW_IGNORE_NEGATIVE_X, KW_IGNORE_NEGATIVE_X)) {
        return T::applyBool(node, [affector](bool value) { affector->setIgnoreNegativeX(value); });
    }
    if (T::isEitherKeyword(node, KW_IGNORE_NEGATIVE_Y, KW_IGNORE_NEGATIVE_Y)) {
        return T::applyBool(node, [affector](bool value) { affector->setIgnoreNegativeY(value); });
    }
    if (T::isEitherKeyword(node, KW_IGNORE_NEGATIVE_Z, KW_IGNORE_NEGATIVE_Z)) {
        return T::applyBool(node, [affector](bool value) { affector->setIgnoreNegativeZ(value); });
    }
    if (T::isEitherKeyword(node, KW_MOVEMENT, KW_MOVEMENT)) {
        // The order in the script matters: a zero movement after a positive frequency turns
        // swaying off, though the frequency stays stored.
        return T::applyVec3(node, [affector](const Vec3& value) { affector->setMovement(value); });
    }
    if (T::isEitherKeyword(node, KW_MOVEMENT_FREQUENCY, KW_MOVEMENT_FREQUENCY)) {
        return T::applyFloat(node, [affector](float value) { affector->setMovementFrequency(value); });
    }
    return false;
}

}  // namespace force_translator_detail

bool PUBaseForceAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace force_translator_detail;
    auto* affector = affectorOf<PUBaseForceAffector>(node);
    if (affector == nullptr) {
        return false;
    }
    if (T::isEitherKeyword(node, KW_FORCE_VECTOR, KW_FORCE_AFF_VECTOR)) {
        return T::applyVec3(node, [affector](const Vec3& value) { affector->setForceVector(value); });
    }
    if (T::isEitherKeyword(node, KW_FORCE_APPLICATION, KW_FORCE_AFF_APPLICATION)) {
        // In the order of the enumeration.
        const unsigned applications[] = {KW_AVERAGE, KW_ADD};
        // KW_AVERAGE gives index 0 and KW_ADD gives 1, the values of Average and Add.
        return T::applyChoice(node, applications, [affector](size_t index) {
            affector->setForceApplication(static_cast<PUBaseForceAffector::ForceApplication>(index));
        });
    }
    return false;
}

// A base force is described by properties alone, so a child object is refused.
bool PUBaseForceAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

bool PULinearForceAffectorTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // The base handler works from the node alone, so a temporary translator is enough. The
    // affector must derive from PUBaseForceAffector for the cast made there.
    return PUBaseForceAffectorTranslator().handleChildProperty(compiler, node);
}

bool PULinearForceAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

bool PUSineForceAffectorTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using namespace force_translator_detail;
    auto* affector = affectorOf<PUSineForceAffector>(node);
    if (affector == nullptr) {
        return false;
    }
    if (T::isEitherKeyword(node, KW_MIN_FREQUENCY, KW_SINEF_AFF_FREQUENCY_MIN)) {
        return T::applyFloat(node, [affector](float value) { affector->setFrequencyMin(value); });
    }
    if (T::isEitherKeyword(node, KW_MAX_FREQUENCY, KW_SINEF_AFF_FREQUENCY_MAX)) {
        return T::applyFloat(node, [affector](float value) { affector->setFrequencyMax(value); });
    }
    // Anything but the two frequency limits goes to the base handler, which looks up the same
    // affector again as a PUBaseForceAffector.
    return PUBaseForceAffectorTranslator().handleChildProperty(compiler, node);
}

bool PUSineForceAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

bool PUForceFieldAffectorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace force_translator_detail;
    auto* affector = affectorOf<PUForceFieldAffector>(node);
    if (affector == nullptr) {
        return false;
    }
    // While generation is suppressed, a setter changes only the affector's own copy, so a script
    // line does not rebuild the field. The values reach it together when prepare builds it.
    affector->setSuppressGeneration(true);
    const bool applied = applyForceFieldProperty(affector, node);
    // Every path must come through here, or later setter calls would no longer reach the field.
    // The early returns inside applyForceFieldProperty cannot skip it.
    affector->setSuppressGeneration(false);
    return applied;
}

bool PUForceFieldAffectorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

}  // namespace bolt
