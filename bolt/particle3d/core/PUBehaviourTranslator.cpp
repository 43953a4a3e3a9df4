/*
 * Turns a parsed object node into a behaviour. The object's name selects a kind translator and a
 * new behaviour from the registry, the technique in the parent's context receives that behaviour
 * as a template, and the children are then offered to the kind translator.
 */
#include "bolt/particle3d/core/PUBehaviourTranslator.h"

#include "bolt/particle3d/core/PUBehaviour.h"
#include "bolt/particle3d/core/PUBehaviourRegistry.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/script/PUScriptWarnings.h"

namespace bolt {

void PUBehaviourTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    // Cleared first, so an early return leaves null instead of the previous node's result.
    _behaviour = nullptr;
    if (!node || node->type != PUAbstractNode::Object) return;
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    const std::string& type = object->name;
    PUBehaviourRegistry* registry = PUBehaviourRegistry::getInstance();
    PUScriptTranslator* kindTranslator = type.empty() ? nullptr : registry->getTranslator(type);
    if (!kindTranslator) {
        warnUnknownKind(object);
        return;
    }
    _behaviour = registry->createBehaviour(type);
    if (!_behaviour) return;
    _behaviour->setBehaviourType(type);
    if (auto* technique = object->parent ? object->parent->contextAs<PUParticleSystem3D>() : nullptr) {
        technique->addBehaviourTemplate(_behaviour);
    }
    // Set before the loop, so the behaviour can already be reached through this node while its
    // children are translated.
    object->context = _behaviour;

    for (const auto& child : object->children) {
        if (child->type == PUAbstractNode::Property) {
            if (!kindTranslator->handleChildProperty(compiler, child.get())) noteUnexpectedProperty(compiler, child.get());
        } else if (child->type == PUAbstractNode::Object) {
            if (!kindTranslator->handleChildObject(compiler, child.get())) translateNestedObject(compiler, child.get());
        } else {
            noteUnexpectedAtom(compiler, child.get());
        }
    }
}

}  // namespace bolt
