/*
 * Chooses a translator for a script object by walking a small table of nesting rules, and drives
 * the passes over the top-level nodes of particle and material scripts. The translators sit in one
 * array indexed by family, and two typed raw pointers alias its system and material entries, so
 * that each pass can set its target on them. The passes hand their nodes straight to those two
 * translators, without consulting the table. Targets are kept on shared translators, so they are
 * set before each node is translated.
 */
#include "bolt/particle3d/script/PUTranslateManager.h"

#include "bolt/particle3d/affectors/PUAffectorTranslator.h"
#include "bolt/particle3d/core/PUBehaviourTranslator.h"
#include "bolt/particle3d/emitters/PUEmitterTranslator.h"
#include "bolt/particle3d/handlers/PUEventHandlerTranslator.h"
#include "bolt/particle3d/observers/PUObserverTranslator.h"
#include "bolt/particle3d/render/PURendererTranslator.h"
#include "bolt/particle3d/script/PUMaterialTranslator.h"
#include "bolt/particle3d/script/PUParticleSystem3DTranslator.h"
#include "bolt/particle3d/script/PUScriptCompiler.h"
#include "bolt/particle3d/script/PUTechniqueTranslator.h"

namespace bolt {

namespace translate_manager_detail {

// One row of the table: a class keyword, up to two parent classes it may sit under, and the slot
// in the translator array that serves it.
struct NestingRule {
    unsigned className;
    unsigned parentA;  // PUScriptKeywordTable::SIZE: any parent, or none
    unsigned parentB;
    PUTranslateManager::Family family;
};

// Tested before any parent is compared, so this value is never looked up as a keyword.
constexpr unsigned ANY_PARENT = PUScriptKeywordTable::SIZE;

// In the order they are tried; the first rule whose class name matches decides.
const NestingRule NESTING_RULES[] = {
    {KW_SYSTEM, ANY_PARENT, ANY_PARENT, PUTranslateManager::SystemFamily},
    {KW_MATERIAL, ANY_PARENT, ANY_PARENT, PUTranslateManager::MaterialFamily},
    {KW_TECHNIQUE, KW_SYSTEM, KW_ALIAS, PUTranslateManager::TechniqueFamily},
    {KW_RENDERER, KW_TECHNIQUE, KW_ALIAS, PUTranslateManager::RendererFamily},
    {KW_EMITTER, KW_TECHNIQUE, KW_ALIAS, PUTranslateManager::EmitterFamily},
    {KW_AFFECTOR, KW_TECHNIQUE, KW_ALIAS, PUTranslateManager::AffectorFamily},
    {KW_BEHAVIOUR, KW_TECHNIQUE, KW_ALIAS, PUTranslateManager::BehaviourFamily},
    {KW_OBSERVER, KW_TECHNIQUE, KW_ALIAS, PUTranslateManager::ObserverFamily},
    {KW_HANDLER, KW_OBSERVER, KW_ALIAS, PUTranslateManager::EventHandlerFamily},
};

}  // namespace translate_manager_detail

PUTranslateManager* PUTranslateManager::getInstance() {
    static PUTranslateManager instance;
    return &instance;
}

PUTranslateManager::PUTranslateManager() {
    auto system = std::make_unique<PUParticleSystem3DTranslator>();
    // The raw pointer is taken before the move, which leaves the local null. It stays valid
    // because setTranslator refuses to replace this family.
    _systemTranslator = system.get();
    _translators[SystemFamily] = std::move(system);
    _translators[TechniqueFamily] = std::make_unique<PUTechniqueTranslator>();
    _translators[RendererFamily] = std::make_unique<PURendererTranslator>();
    _translators[EmitterFamily] = std::make_unique<PUEmitterTranslator>();
    _translators[AffectorFamily] = std::make_unique<PUAffectorTranslator>();
    auto material = std::make_unique<BTPUMaterialTranslator>();
    _materialTranslator = material.get();
    _translators[MaterialFamily] = std::move(material);
    _translators[EventHandlerFamily] = std::make_unique<PUEventHandlerTranslator>();
    _translators[ObserverFamily] = std::make_unique<PUObserverTranslator>();
    _translators[BehaviourFamily] = std::make_unique<PUBehaviourTranslator>();
}

PUTranslateManager::~PUTranslateManager() {
    // The index is signed so that the countdown can pass zero and end. Slots emptied through
    // setTranslator are harmless here.
    for (int family = FamilyCount - 1; family >= 0; --family) {
        _translators[family].reset();
    }
}

PUScriptTranslator* PUTranslateManager::findTranslator(PUAbstractNode* node) {
    using namespace translate_manager_detail;
    // This check is what makes the downcast below valid.
    if (node == nullptr || node->type != PUAbstractNode::Object) {
        return nullptr;
    }
    const auto* object = static_cast<const PUObjectAbstractNode*>(node);
    const PUObjectAbstractNode* parent = nullptr;
    // A parent that is not an object counts as no parent, so only the rules open to any parent can
    // then succeed.
    if (object->parent != nullptr && object->parent->type == PUAbstractNode::Object) {
        parent = static_cast<const PUObjectAbstractNode*>(object->parent);
    }
    for (const NestingRule& rule : NESTING_RULES) {
        if (!PUScriptKeywordTable::matches(object->className, rule.className)) {
            continue;
        }
        if (rule.parentA == ANY_PARENT) {
            // Can still be null for a family whose translator was replaced by null, here and
            // below.
            return _translators[rule.family].get();
        }
        if (parent != nullptr && (PUScriptKeywordTable::matches(parent->className, rule.parentA) ||
                                  PUScriptKeywordTable::matches(parent->className, rule.parentB))) {
            return _translators[rule.family].get();
        }
        // A technique directly under an emitter ends here: its row matches by class, neither
        // KW_SYSTEM nor KW_ALIAS matches the parent, and no later row is tried.
        return nullptr;
    }
    return nullptr;
}

void PUTranslateManager::translateSystemNodes(PUParticleSystem3D* system, PUAbstractNodeList& nodes) {
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    // Done once for the whole list, before any node is translated: a technique looks for its
    // system in its parent node's context.
    clearContexts(nodes);
    for (auto& node : nodes) {
        // Set again for each node, so that every one starts from the caller's system whatever the
        // previous translation left behind.
        _systemTranslator->setSystem(system);
        _systemTranslator->translateNode(compiler, node.get());
    }
}

void PUTranslateManager::translateMaterialNodes(PUMaterialLibrary* library, PUAbstractNodeList& nodes) {
    PUScriptCompiler* compiler = PUScriptCompiler::getInstance();
    // The library is given for these nodes only: a library of the caller's may be gone by the
    // time a material object of a particle script reaches the translator.
    PUMaterialLibrary* previous = _materialTranslator->getLibrary();
    clearContexts(nodes);
    for (auto& node : nodes) {
        _materialTranslator->setLibrary(library);
        _materialTranslator->translateNode(compiler, node.get());
    }
    // Puts back the earlier library rather than null, so a pass started inside another leaves the
    // outer one's library in place.
    _materialTranslator->setLibrary(previous);
}

std::unique_ptr<PUScriptTranslator> PUTranslateManager::setTranslator(Family family,
                                                                      std::unique_ptr<PUScriptTranslator> translator) {
    if (family < 0 || family >= FamilyCount || family == SystemFamily || family == MaterialFamily) {
        return translator;
    }
    // After the swap the parameter holds the previous translator, and returning it passes
    // ownership to the caller, who destroys it by ignoring the result.
    std::swap(_translators[family], translator);
    return translator;
}

PUScriptTranslator* PUTranslateManager::getTranslator(Family family) const {
    return family >= 0 && family < FamilyCount ? _translators[family].get() : nullptr;
}

}  // namespace bolt
