/*
 * Keeps one table that pairs each affector type name with a translator object and a function that
 * makes the affector. The constructor fills the table once and no later method adds to it, so
 * lookups hand out pointers into it that hold until the registry is destroyed. getTranslator and
 * createAffector both go through find and differ only in which half of the entry they use. A
 * script reader asks for the translator first, because a null affector alone does not tell an
 * unknown name from an abstract kind.
 */
#include "bolt/particle3d/affectors/PUAffectorRegistry.h"

#include "bolt/particle3d/affectors/colliders/PUBoxCollider.h"
#include "bolt/particle3d/affectors/colliders/PUColliderTranslators.h"
#include "bolt/particle3d/affectors/colliders/PUInterParticleCollider.h"
#include "bolt/particle3d/affectors/colliders/PUPlaneCollider.h"
#include "bolt/particle3d/affectors/colliders/PUSphereCollider.h"
#include "bolt/particle3d/affectors/colour/PUColorAffector.h"
#include "bolt/particle3d/affectors/colour/PUColorAffectorTranslator.h"
#include "bolt/particle3d/affectors/colour/PUScaleAffector.h"
#include "bolt/particle3d/affectors/colour/PUScaleAffectorTranslator.h"
#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffector.h"
#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUAlignAffector.h"
#include "bolt/particle3d/affectors/flocking/PUAlignAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffector.h"
#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUFlockCenteringAffector.h"
#include "bolt/particle3d/affectors/flocking/PUFlockCenteringAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffector.h"
#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffectorTranslator.h"
#include "bolt/particle3d/affectors/follower/PUParticleFollower.h"
#include "bolt/particle3d/affectors/follower/PUParticleFollowerTranslator.h"
#include "bolt/particle3d/affectors/follower/PUPathFollower.h"
#include "bolt/particle3d/affectors/follower/PUPathFollowerTranslator.h"
#include "bolt/particle3d/affectors/forces/PUForceFieldAffector.h"
#include "bolt/particle3d/affectors/forces/PUForceTranslators.h"
#include "bolt/particle3d/affectors/forces/PULinearForceAffector.h"
#include "bolt/particle3d/affectors/forces/PUSineForceAffector.h"
#include "bolt/particle3d/affectors/motion/PUGravityAffector.h"
#include "bolt/particle3d/affectors/motion/PUGravityAffectorTranslator.h"
#include "bolt/particle3d/affectors/motion/PUJetAffector.h"
#include "bolt/particle3d/affectors/motion/PUJetAffectorTranslator.h"
#include "bolt/particle3d/affectors/motion/PULineAffector.h"
#include "bolt/particle3d/affectors/motion/PULineAffectorTranslator.h"
#include "bolt/particle3d/affectors/motion/PURandomiser.h"
#include "bolt/particle3d/affectors/motion/PURandomiserTranslator.h"
#include "bolt/particle3d/affectors/motion/PUVortexAffector.h"
#include "bolt/particle3d/affectors/motion/PUVortexAffectorTranslator.h"
#include "bolt/particle3d/affectors/rotation/PUGeometryRotator.h"
#include "bolt/particle3d/affectors/rotation/PUGeometryRotatorTranslator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureAnimator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureAnimatorTranslator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureRotator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureRotatorTranslator.h"

namespace bolt {

namespace affector_registry_detail {

// Gives every affector class a factory of the same function type, so that one plain pointer in
// Kind can hold any of them. The class needs a static create() callable without arguments, whose
// result converts to PUAffector*.
template <typename Affector>
PUAffector* createKind() {
    return Affector::create();
}

}  // namespace affector_registry_detail

// A new kind needs one add call here. Its name must not repeat an earlier one, since find stops at
// the first match and the later entry would never be reached.
PUAffectorRegistry::PUAffectorRegistry() {
    using affector_registry_detail::createKind;
    // In the order the type names are compared; translators are destroyed in the reverse order.
    auto add = [this](const char* typeName, std::unique_ptr<PUScriptTranslator> translator, PUAffector* (*create)()) {
        // Only the pointer to the name is stored, not its characters, so callers have to pass text
        // that outlives the registry, as the string literals below do. The translator is moved
        // because the entry becomes its sole owner.
        _kinds.push_back(Kind{typeName, std::move(translator), create});
    };
    add("Align", std::make_unique<PUAlignAffectorTranslator>(), createKind<PUAlignAffector>);
    // With a null factory the name is still found by getTranslator, while createAffector answers
    // null for it. The same holds for the next entry.
    add("Dummy02", std::make_unique<PUBaseColliderTranslator>(), nullptr);
    add("Dummy01", std::make_unique<PUBaseForceAffectorTranslator>(), nullptr);
    add("BoxCollider", std::make_unique<PUBoxColliderTranslator>(), createKind<PUBoxCollider>);
    add("CollisionAvoidance", std::make_unique<PUCollisionAvoidanceAffectorTranslator>(),
        createKind<PUCollisionAvoidanceAffector>);
    // The script's spelling and the class's differ here: the text compared is "Colour", although
    // the class is PUColorAffector.
    add("Colour", std::make_unique<PUColorAffectorTranslator>(), createKind<PUColorAffector>);
    add("FlockCentering", std::make_unique<PUFlockCenteringAffectorTranslator>(),
        createKind<PUFlockCenteringAffector>);
    add("ForceField", std::make_unique<PUForceFieldAffectorTranslator>(), createKind<PUForceFieldAffector>);
    add("GeometryRotator", std::make_unique<PUGeometryRotatorTranslator>(), createKind<PUGeometryRotator>);
    add("Gravity", std::make_unique<PUGravityAffectorTranslator>(), createKind<PUGravityAffector>);
    // The script name is shorter than the class name; only the string given here is matched
    // against scripts.
    add("InterParticleCollider", std::make_unique<PUInterParticleColliderTranslator>(),
        createKind<PUParticle3DInterParticleCollider>);
    add("Jet", std::make_unique<PUJetAffectorTranslator>(), createKind<PUJetAffector>);
    add("Line", std::make_unique<PULineAffectorTranslator>(), createKind<PULineAffector>);
    add("LinearForce", std::make_unique<PULinearForceAffectorTranslator>(), createKind<PULinearForceAffector>);
    add("ParticleFollower", std::make_unique<PUParticleFollowerTranslator>(), createKind<PUParticleFollower>);
    add("PathFollower", std::make_unique<PUPathFollowerTranslator>(), createKind<PUPathFollower>);
    add("PlaneCollider", std::make_unique<PUPlaneColliderTranslator>(), createKind<PUPlaneCollider>);
    add("Randomiser", std::make_unique<PURandomiserTranslator>(), createKind<PURandomiser>);
    add("Scale", std::make_unique<PUScaleAffectorTranslator>(), createKind<PUScaleAffector>);
    add("ScaleVelocity", std::make_unique<PUScaleVelocityAffectorTranslator>(), createKind<PUScaleVelocityAffector>);
    add("SineForce", std::make_unique<PUSineForceAffectorTranslator>(), createKind<PUSineForceAffector>);
    add("SphereCollider", std::make_unique<PUSphereColliderTranslator>(), createKind<PUSphereCollider>);
    add("TextureAnimator", std::make_unique<PUTextureAnimatorTranslator>(), createKind<PUTextureAnimator>);
    add("TextureRotator", std::make_unique<PUTextureRotatorTranslator>(), createKind<PUTextureRotator>);
    add("VelocityMatching", std::make_unique<PUVelocityMatchingAffectorTranslator>(),
        createKind<PUVelocityMatchingAffector>);
    add("Vortex", std::make_unique<PUVortexAffectorTranslator>(), createKind<PUVortexAffector>);
}

// Entries are removed from the back, so the translator of "Vortex" goes first and that of "Align"
// last. Leaving it to the vector's own destructor would not guarantee that order.
PUAffectorRegistry::~PUAffectorRegistry() {
    while (!_kinds.empty()) {
        _kinds.pop_back();
    }
}

// The static local is built during the first call, and the language makes that construction happen
// once even if several threads arrive together. All callers share this one object, and therefore
// the same translator objects, so anything a translator stores in itself carries over from one use
// to the next.
PUAffectorRegistry* PUAffectorRegistry::getInstance() {
    static PUAffectorRegistry registry;
    return &registry;
}

// A linear scan with an exact, case-sensitive comparison: "Align" matches the first entry, "align"
// runs through all 26 and gives null. The returned pointer refers to an element of _kinds and
// stays valid because the vector does not grow after construction.
const PUAffectorRegistry::Kind* PUAffectorRegistry::find(const std::string& typeName) const {
    for (const Kind& kind : _kinds) {
        if (typeName == kind.typeName) {
            return &kind;
        }
    }
    return nullptr;
}

// The registry keeps ownership through the entry's unique_ptr, so the caller must not delete the
// result.
PUScriptTranslator* PUAffectorRegistry::getTranslator(const std::string& typeName) const {
    const Kind* kind = find(typeName);
    return kind ? kind->translator.get() : nullptr;
}

PUAffector* PUAffectorRegistry::createAffector(const std::string& typeName) const {
    const Kind* kind = find(typeName);
    // The factory pointer is tested before the call because "Dummy01" and "Dummy02" are found but
    // have none; calling through it would be undefined.
    return kind && kind->create ? kind->create() : nullptr;
}

}  // namespace bolt
