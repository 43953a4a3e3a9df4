/*
 * Fills in a PUTextureAnimator from script properties: the time step, the range of cells, the
 * animation type and the random start. Values are converted to the setter's type inside the
 * callbacks.
 */
#include "bolt/particle3d/affectors/rotation/PUTextureAnimatorTranslator.h"

#include "bolt/particle3d/affectors/rotation/PUTextureAnimator.h"

namespace bolt {

bool PUTextureAnimatorTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    auto* affector = affectorOf<PUTextureAnimator>(node);
    if (!affector) return false;
    if (Common::isEitherKeyword(node, KW_TIME_STEP, KW_TIME_STEP_ANIMATION)) {
        // Reading a time step also switches the animator to the shared clock. A script without one
        // leaves each particle with a pace taken from its life.
        return Common::applyFloat(node, [affector](float value) { affector->setAnimationTimeStep(value); });
    }
    // Cells are 16-bit indices: larger numbers wrap.
    if (Common::isEitherKeyword(node, KW_TEXANIM_START_TEXTURE_COORDS_RANGE, KW_TEXTURE_COORDS_START)) {
        return Common::applyUInt(node, [affector](unsigned value) {
            // The cast keeps the low 16 bits, so 65537 becomes cell 1.
            affector->setTextureCoordsStart(static_cast<uint16_t>(value));
        });
    }
    if (Common::isEitherKeyword(node, KW_TEXANIM_END_TEXTURE_COORDS_RANGE, KW_TEXTURE_COORDS_END)) {
        return Common::applyUInt(node, [affector](unsigned value) {
            affector->setTextureCoordsEnd(static_cast<uint16_t>(value));
        });
    }
    // This property has a single keyword, so it is passed for both spellings.
    if (Common::isEitherKeyword(node, KW_TEXTURE_ANIMATION_TYPE, KW_TEXTURE_ANIMATION_TYPE)) {
        // The position in this array is cast straight to the type: KW_UP_DOWN at 1 becomes UpDown.
        // Reordering either list alone would select the wrong animation.
        const unsigned types[] = {KW_LOOP, KW_UP_DOWN, KW_RANDOM};  // in the order of the enumeration
        return Common::applyChoice(node, types, [affector](size_t index) {
            affector->setTextureAnimationType(static_cast<PUTextureAnimator::TextureAnimationType>(index));
        });
    }
    if (Common::isEitherKeyword(node, KW_TEXTURE_START_RANDOM, KW_TEXTURE_START_RANDOM)) {
        return Common::applyBool(node, [affector](bool value) { affector->setStartRandom(value); });
    }
    return false;
}

bool PUTextureAnimatorTranslator::handleChildObject(PUScriptCompiler* /*compiler*/,
                                                    PUAbstractNode* /*node*/) {
    // All settings are plain properties, so nested objects are declined.
    return false;
}

}  // namespace bolt
