#include "bolt/particle3d/script/PUParticleSystem3DTranslator.h"

#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/script/PUScriptWarnings.h"

namespace bolt {

void PUParticleSystem3DTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    if (node == nullptr || node->type != PUAbstractNode::Object || _system == nullptr) {
        return;  // a top-level property or atom of a script, or nothing to fill
    }
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    // An unnamed system builds nothing: its techniques are never created.
    if (object->name.empty()) {
        warnScriptNode(object, object->className + " has no name; it builds nothing");
        return;
    }
    PUParticleSystem3D* system = _system;
    // Every top-level object of a script fills the system, whatever its class; but a node's context
    // is the runtime object of the node's own class, which the translators of its children rely on
    // (a handler casts its parent's to an observer), so only a system object carries the system.
    if (PUScriptKeywordTable::matches(object->className, KW_SYSTEM)) {
        object->context = system;
    }
    system->setName(object->name);

    for (auto& child : object->children) {
        PUAbstractNode* item = child.get();
        if (item->type == PUAbstractNode::Object) {
            translateNestedObject(compiler, item);
        } else if (item->type == PUAbstractNode::Property) {
            auto* property = static_cast<PUPropertyAbstractNode*>(item);
            if (isKeyword(property, KW_SCALE)) {
                Vec3 scale;
                if (propertyVec3(property, scale)) {
                    system->setScaleX(scale.x);
                    system->setScaleY(scale.y);
                    system->setScaleZ(scale.z);
                }
            } else if (isKeyword(property, KW_SCALE_VELOCITY)) {
                float scaleVelocity = 0.0f;
                if (propertyFloat(property, scaleVelocity)) {
                    system->setParticleSystemScaleVelocity(scaleVelocity);
                }
            } else if (isKeyword(property, KW_KEEP_LOCAL)) {
                bool keepLocal = false;
                if (propertyBool(property, keepLocal)) {
                    system->setKeepLocal(keepLocal);
                }
            } else if (!PUScriptKeywordTable::isKeyword(property->name)) {
                // The format's other system keywords are taken without effect; a name that is no
                // keyword at all is a typing mistake.
                noteUnexpectedProperty(compiler, property);
            }
        } else {
            noteUnexpectedAtom(compiler, item);
        }
    }
}

}  // namespace bolt
