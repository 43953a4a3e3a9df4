#pragma once

#include <string>

#include "bolt/particle3d/handlers/PUEventHandlerKindTranslator.h"

namespace bolt {

// Applies a named affector of the technique (or of a sibling technique) to the particle, whatever the
// affector's own enabled state; with pre/post set, the affector's pre- and post-update hooks run
// around it.
class PUDoAffectorEventHandler : public PUEventHandler {
public:
    static PUDoAffectorEventHandler* create();

    void handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;

    const std::string& getAffectorName() const { return _affectorName; }
    void setAffectorName(const std::string& affectorName) { _affectorName = affectorName; }
    bool getPrePost() const { return _prePost; }
    void setPrePost(bool prePost) { _prePost = prePost; }

private:
    std::string _affectorName;
    bool _prePost = false;
};

// "force_affector" <name>, "pre_post" <bool>.
class PUDoAffectorEventHandlerTranslator : public PUEventHandlerKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
