#pragma once

#include <memory>

#include "bolt/particle3d/script/PUAbstractNode.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

class PUParticleSystem3D;
class PUMaterialLibrary;
class PUParticleSystem3DTranslator;
class BTPUMaterialTranslator;

// Holds one translator per object family and decides which one translates an object node: the one
// place where the nesting rules of the particle-script language are enforced (a technique only
// inside a system, components only inside a technique, handlers only inside an observer, "alias"
// accepted as parent everywhere). Which kind of emitter, affector... an object describes is left
// to the family translator and its registry.
class PUTranslateManager {
public:
    // The families, in the order their translators are made (and the reverse of their destruction).
    enum Family {
        SystemFamily = 0,
        TechniqueFamily,
        RendererFamily,
        EmitterFamily,
        AffectorFamily,
        MaterialFamily,
        EventHandlerFamily,
        ObserverFamily,
        BehaviourFamily,
        FamilyCount,
    };

    static PUTranslateManager* getInstance();

    PUTranslateManager();
    PUTranslateManager(const PUTranslateManager&) = delete;
    PUTranslateManager& operator=(const PUTranslateManager&) = delete;
    virtual ~PUTranslateManager();

    // The translator of an object node by its class name and its parent's class name; null for a
    // property, an atom, an unknown class or a family object under the wrong parent.
    virtual PUScriptTranslator* findTranslator(PUAbstractNode* node);

    // Translates every top-level node of a particle script into `system`: the system translator
    // fills the given system rather than creating one.
    void translateSystemNodes(PUParticleSystem3D* system, PUAbstractNodeList& nodes);
    // Translates every top-level node of a material script into materials of `library`.
    void translateMaterialNodes(PUMaterialLibrary* library, PUAbstractNodeList& nodes);

    // The manager makes the translator of every family itself. setTranslator replaces the one of a
    // family (the manager owns the new one; null leaves the family without translator) and hands
    // back the previous one, for stand-ins in tests. The system and material translators are fixed,
    // since translateSystemNodes and translateMaterialNodes drive them: asking to replace one of
    // them changes nothing and hands back the translator given.
    std::unique_ptr<PUScriptTranslator> setTranslator(Family family, std::unique_ptr<PUScriptTranslator> translator);
    PUScriptTranslator* getTranslator(Family family) const;

private:
    std::unique_ptr<PUScriptTranslator> _translators[FamilyCount];
    PUParticleSystem3DTranslator* _systemTranslator = nullptr;
    BTPUMaterialTranslator* _materialTranslator = nullptr;
};

}  // namespace bolt
