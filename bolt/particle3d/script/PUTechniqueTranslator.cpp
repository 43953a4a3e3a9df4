/*
 * Builds one PUParticleSystem3D from an object node and sets it up from the node's children.
 * translateNode creates the system, adds it to the container found in the parent's context and
 * publishes it as its own node's context. Then it walks the children in order, passing objects to
 * their translators and matching properties against a chain of keywords. A setter runs only after
 * its value has been read successfully, so a malformed property leaves the earlier setting in
 * place. If a property stands twice, the later valid one is applied last.
 */
#include "bolt/particle3d/script/PUTechniqueTranslator.h"

#include <algorithm>

#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/script/PUMaterial.h"

namespace bolt {

namespace technique_translator_detail {

// A quota, held to the system's cap: every particle of a quota is allocated when the technique is
// first prepared, and scripts arrive by hot update.
bool readQuota(const PUPropertyAbstractNode* property, unsigned cap, unsigned& value) {
    if (!PUScriptTranslator::propertyUInt(property, value)) {
        return false;
    }
    // "-1" reads as the largest unsigned number and so ends at the cap. With a cap of 100, 250
    // would become 100 and 40 would stay 40.
    value = std::min(value, cap);
    return true;
}

// Keywords a technique accepts without acting on them.
bool isIgnoredKeyword(const PUPropertyAbstractNode* property) {
    static const unsigned ignored[] = {KW_EMITTED_AFFECTOR_QUOTA,
                                       KW_EMITTED_SYSTEM_QUOTA,
                                       KW_LOD_INDEX,
                                       KW_SPATIAL_HASHING_CELL_DIMENSION,
                                       KW_SPATIAL_HASHING_CELL_OVERLAP,
                                       KW_SPATIAL_HASHTABLE_SIZE,
                                       KW_SPATIAL_HASHING_UPDATE_INTERVAL,
                                       KW_USE_ALIAS};
    // A match here only silences the warning translateNode would give. A keyword that gains an
    // effect needs its own branch in that chain, which is tested before this list.
    for (unsigned keyword : ignored) {
        if (PUScriptTranslator::isKeyword(property, keyword)) {
            return true;
        }
    }
    return false;
}

}  // namespace technique_translator_detail

void PUTechniqueTranslator::translateNode(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using namespace technique_translator_detail;
    if (node == nullptr || node->type != PUAbstractNode::Object) {
        return;
    }
    auto* object = static_cast<PUObjectAbstractNode*>(node);
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    if (technique == nullptr) {
        return;
    }
    _system = technique;
    // The container (a system, or whatever an enclosing alias built) holds the technique.
    if (auto* container = object->parent != nullptr ? object->parent->contextAs<PUParticleSystem3D>() : nullptr) {
        container->addChild(technique);
    }
    technique->setName(object->name);
    // Must be set before the loop: translators of nested objects attach what they build to the
    // object in this node's context.
    object->context = technique;

    for (auto& child : object->children) {
        PUAbstractNode* item = child.get();
        if (item->type == PUAbstractNode::Object) {
            translateNestedObject(compiler, item);
            continue;
        }
        if (item->type != PUAbstractNode::Property) {
            noteUnexpectedAtom(compiler, item);
            continue;
        }
        auto* property = static_cast<PUPropertyAbstractNode*>(item);
        // Fresh for each child, so no value carries over from one property to the next.
        float f = 0.0f;
        bool b = false;
        unsigned u = 0;
        if (isKeyword(property, KW_ENABLED)) {
            if (propertyBool(property, b)) technique->setEnabled(b);
        } else if (isKeyword(property, KW_POSITION)) {
            Vec3 position;
            if (propertyVec3(property, position)) technique->setPosition3D(position);
        } else if (isKeyword(property, KW_KEEP_LOCAL)) {
            if (propertyBool(property, b)) technique->setKeepLocal(b);
        } else if (isKeyword(property, KW_VISUAL_PARTICLE_QUOTA)) {
            if (readQuota(property, PUParticleSystem3D::MAX_PARTICLE_QUOTA, u)) technique->setParticleQuota(u);
        } else if (isKeyword(property, KW_EMITTED_EMITTER_QUOTA)) {
            if (readQuota(property, PUParticleSystem3D::MAX_EMITTED_QUOTA, u)) technique->setEmittedEmitterQuota(u);
        } else if (isKeyword(property, KW_EMITTED_TECHNIQUE_QUOTA)) {
            // A technique is itself a PUParticleSystem3D, which fits the setter's name.
            // KW_EMITTED_SYSTEM_QUOTA is a different keyword and is only ignored.
            if (readQuota(property, PUParticleSystem3D::MAX_EMITTED_QUOTA, u)) technique->setEmittedSystemQuota(u);
        } else if (isKeyword(property, KW_MATERIAL)) {
            std::string name;
            if (propertyString(property, name)) {
                technique->setMaterialName(name);
                // The material must be in the library already: scripts load their materials first.
                if (PUMaterial* material = PUMaterialLibrary::getInstance()->getMaterial(name)) {
                    // Only the blend function is taken from the material here. If the library does
                    // not know the name, the name is set all the same and the blend function stays
                    // as it was.
                    technique->setBlendFunc(material->blendFunc);
                }
            }
        } else if (isKeyword(property, KW_DEFAULT_PARTICLE_WIDTH)) {
            if (propertyFloat(property, f)) technique->setDefaultWidth(f);
        } else if (isKeyword(property, KW_DEFAULT_PARTICLE_HEIGHT)) {
            if (propertyFloat(property, f)) technique->setDefaultHeight(f);
        } else if (isKeyword(property, KW_DEFAULT_PARTICLE_DEPTH)) {
            if (propertyFloat(property, f)) technique->setDefaultDepth(f);
        } else if (isKeyword(property, KW_MAX_VELOCITY)) {
            if (propertyFloat(property, f)) technique->setMaxVelocity(f);
        } else if (!isIgnoredKeyword(property)) {
            // Reached when neither the chain nor the ignored list knows the name.
            noteUnexpectedProperty(compiler, property);
        }
    }
}

}  // namespace bolt
