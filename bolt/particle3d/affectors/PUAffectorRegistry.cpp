#include "bolt/particle3d/affectors/PUAffectorRegistry.h"

#include "bolt/particle3d/affectors/colliders/PUBoxCollider.h"
#include "bolt/particle3d/affectors/colliders/PUColliderTranslators.h"
#include "bolt/particle3d/affectors/colliders/PUInterParticleCollider.h"
#include "bolt/particle3d/affectors/colliders/PUPlaneCollider.h"
#include "bolt/particle3d/affectors/colliders/PUSphereCollider.h"
#include "bolt/particle3d/affectors/forces/PUForceFieldAffector.h"
#include "bolt/particle3d/affectors/forces/PUForceTranslators.h"
#include "bolt/particle3d/affectors/forces/PULinearForceAffector.h"
#include "bolt/particle3d/affectors/forces/PUSineForceAffector.h"

namespace bolt {

namespace affector_registry_detail {

template <typename Affector>
PUAffector* createKind() {
    return Affector::create();
}

}  // namespace affector_registry_detail

PUAffectorRegistry::PUAffectorRegistry() {
    using affector_registry_detail::createKind;
    // In the order the type names are compared; translators are destroyed in the reverse order.
    auto add = [this](const char* typeName, std::unique_ptr<PUScriptTranslator> translator, PUAffector* (*create)()) {
        _kinds.push_back(Kind{typeName, std::move(translator), create});
    };
    add("Dummy02", std::make_unique<PUBaseColliderTranslator>(), nullptr);
    add("Dummy01", std::make_unique<PUBaseForceAffectorTranslator>(), nullptr);
    add("BoxCollider", std::make_unique<PUBoxColliderTranslator>(), createKind<PUBoxCollider>);
    add("ForceField", std::make_unique<PUForceFieldAffectorTranslator>(), createKind<PUForceFieldAffector>);
    add("InterParticleCollider", std::make_unique<PUInterParticleColliderTranslator>(),
        createKind<PUParticle3DInterParticleCollider>);
    add("LinearForce", std::make_unique<PULinearForceAffectorTranslator>(), createKind<PULinearForceAffector>);
    add("PlaneCollider", std::make_unique<PUPlaneColliderTranslator>(), createKind<PUPlaneCollider>);
    add("SineForce", std::make_unique<PUSineForceAffectorTranslator>(), createKind<PUSineForceAffector>);
    add("SphereCollider", std::make_unique<PUSphereColliderTranslator>(), createKind<PUSphereCollider>);
}

PUAffectorRegistry::~PUAffectorRegistry() {
    while (!_kinds.empty()) {
        _kinds.pop_back();
    }
}

PUAffectorRegistry* PUAffectorRegistry::getInstance() {
    static PUAffectorRegistry registry;
    return &registry;
}

const PUAffectorRegistry::Kind* PUAffectorRegistry::find(const std::string& typeName) const {
    for (const Kind& kind : _kinds) {
        if (typeName == kind.typeName) {
            return &kind;
        }
    }
    return nullptr;
}

PUScriptTranslator* PUAffectorRegistry::getTranslator(const std::string& typeName) const {
    const Kind* kind = find(typeName);
    return kind ? kind->translator.get() : nullptr;
}

PUAffector* PUAffectorRegistry::createAffector(const std::string& typeName) const {
    const Kind* kind = find(typeName);
    return kind && kind->create ? kind->create() : nullptr;
}

}  // namespace bolt
