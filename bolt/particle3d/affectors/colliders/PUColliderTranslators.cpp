/*
 * Applies the properties of a collider's script object to the collider being built. Each property
 * handler finds the collider from the node, compares the node with its keywords and passes a
 * converted value to a setter. The box, sphere and plane handlers try their own keywords first and
 * hand what is left to the base handler, while the inter-particle handler stops at its own. True
 * means a value was applied; false covers an unknown keyword, a rejected value and a missing
 * collider alike. Nested objects are accepted by none of them.
 */
#include "bolt/particle3d/affectors/colliders/PUColliderTranslators.h"

#include "bolt/particle3d/affectors/PUAffectorTranslator.h"
#include "bolt/particle3d/affectors/colliders/PUBoxCollider.h"
#include "bolt/particle3d/affectors/colliders/PUInterParticleCollider.h"
#include "bolt/particle3d/affectors/colliders/PUPlaneCollider.h"
#include "bolt/particle3d/affectors/colliders/PUSphereCollider.h"

namespace bolt {

namespace collider_translator_detail {

using T = PUAffectorTranslator;

// The collider of the object that owns the property; null for a node that is not a property.
template <typename Collider>
Collider* colliderOf(const PUAbstractNode* node) {
    // The type is checked before affectorOf, which expects a property node.
    if (node == nullptr || node->type != PUAbstractNode::Property) {
        return nullptr;
    }
    // The cast is unchecked, so a handler must only be used on objects whose affector really is of
    // the Collider type. A null affector stays null and makes the handler return false.
    return static_cast<Collider*>(T::affectorOf(node));
}

}  // namespace collider_translator_detail

bool PUBaseColliderTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace collider_translator_detail;
    auto* collider = colliderOf<PUBaseCollider>(node);
    if (collider == nullptr) {
        return false;
    }
    if (T::isEitherKeyword(node, KW_FRICTION, KW_COLLISION_FRICTION)) {
        // A value that does not convert leaves the collider's current friction in place and
        // returns false.
        return T::applyFloat(node, [collider](float value) { collider->setFriction(value); });
    }
    if (T::isEitherKeyword(node, KW_BOUNCYNESS, KW_COLLISION_BOUNCYNESS)) {
        return T::applyFloat(node, [collider](float value) { collider->setBouncyness(value); });
    }
    if (T::isEitherKeyword(node, KW_INTERSECTION, KW_COLLISION_INTERSECTION)) {
        // In the order of the enumeration.
        const unsigned types[] = {KW_POINT, KW_BOX};
        // The index becomes the enumeration value directly: the second keyword has index 1, which
        // is Box. Reordering the list or the enumeration alone would swap the meanings.
        return T::applyChoice(node, types, [collider](size_t index) {
            collider->setIntersectionType(static_cast<PUBaseCollider::IntersectionType>(index));
        });
    }
    // This keyword has no second form, so it is passed for both arguments.
    if (T::isEitherKeyword(node, KW_COLLISION_TYPE, KW_COLLISION_TYPE)) {
        // A script cannot choose None.
        const unsigned types[] = {KW_BOUNCE, KW_FLOW};
        return T::applyChoice(node, types, [collider](size_t index) {
            // The index cannot be cast here as it is for the intersection type: Bounce is 1 but
            // its keyword has index 0, which would become None.
            collider->setCollisionType(index == 0 ? PUBaseCollider::Bounce : PUBaseCollider::Flow);
        });
    }
    return false;
}

bool PUBaseColliderTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

bool PUBoxColliderTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using namespace collider_translator_detail;
    auto* collider = colliderOf<PUBoxCollider>(node);
    if (collider == nullptr) {
        return false;
    }
    if (T::isEitherKeyword(node, KW_BOX_WIDTH, KW_BOX_COLLIDER_WIDTH)) {
        // Once one of the box's own keywords matches, its result is final; a rejected value does
        // not go on to the base handler.
        return T::applyFloat(node, [collider](float value) { collider->setWidth(value); });
    }
    if (T::isEitherKeyword(node, KW_BOX_HEIGHT, KW_BOX_COLLIDER_HEIGHT)) {
        return T::applyFloat(node, [collider](float value) { collider->setHeight(value); });
    }
    if (T::isEitherKeyword(node, KW_BOX_DEPTH, KW_BOX_COLLIDER_DEPTH)) {
        return T::applyFloat(node, [collider](float value) { collider->setDepth(value); });
    }
    if (T::isEitherKeyword(node, KW_INNER_COLLISION, KW_INNER_COLLISION)) {
        return T::applyBool(node, [collider](bool value) { collider->setInnerCollision(value); });
    }
    // A temporary is enough, because the base handler uses no members and finds the same collider
    // again from the node, this time as a PUBaseCollider.
    return PUBaseColliderTranslator().handleChildProperty(compiler, node);
}

bool PUBoxColliderTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

bool PUSphereColliderTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using namespace collider_translator_detail;
    auto* collider = colliderOf<PUSphereCollider>(node);
    if (collider == nullptr) {
        return false;
    }
    if (T::isEitherKeyword(node, KW_RADIUS, KW_SPHERE_COLLIDER_RADIUS)) {
        return T::applyFloat(node, [collider](float value) { collider->setRadius(value); });
    }
    if (T::isEitherKeyword(node, KW_INNER_COLLISION, KW_INNER_COLLISION)) {
        return T::applyBool(node, [collider](bool value) { collider->setInnerCollision(value); });
    }
    // Friction, bouncyness, intersection and collision type reach a sphere collider through this
    // call; without it they would be refused.
    return PUBaseColliderTranslator().handleChildProperty(compiler, node);
}

bool PUSphereColliderTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

bool PUPlaneColliderTranslator::handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) {
    using namespace collider_translator_detail;
    auto* collider = colliderOf<PUPlaneCollider>(node);
    if (collider == nullptr) {
        return false;
    }
    if (T::isEitherKeyword(node, KW_NORMAL, KW_PLANE_COLLIDER_NORMAL)) {
        // setNormal also rebuilds the plane, so the position known at this moment goes into its
        // offset.
        return T::applyVec3(node, [collider](const Vec3& value) { collider->setNormal(value); });
    }
    return PUBaseColliderTranslator().handleChildProperty(compiler, node);
}

bool PUPlaneColliderTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

bool PUInterParticleColliderTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace collider_translator_detail;
    // The lookup uses the concrete type because both setters below belong to it and not to
    // PUBaseCollider.
    auto* collider = colliderOf<PUParticle3DInterParticleCollider>(node);
    if (collider == nullptr) {
        return false;
    }
    if (T::isEitherKeyword(node, KW_ADJUSTMENT, KW_IP_ADJUSTMENT)) {
        return T::applyFloat(node, [collider](float value) { collider->setAdjustment(value); });
    }
    if (T::isEitherKeyword(node, KW_COLLISION_RESPONSE, KW_IP_COLLISION_RESPONSE)) {
        // In the order of the enumeration.
        const unsigned types[] = {KW_AVERAGE_VELOCITY, KW_ANGLE_BASED_VELOCITY};
        return T::applyChoice(node, types, [collider](size_t index) {
            // AverageVelocity is 0 and AngleBasedVelocity is 1, so the keyword index can be cast
            // as it stands.
            collider->setInteractionType(static_cast<PUParticle3DInterParticleCollider::InteractionType>(index));
        });
    }
    return false;
}

bool PUInterParticleColliderTranslator::handleChildObject(PUScriptCompiler* /*compiler*/, PUAbstractNode* /*node*/) {
    return false;
}

}  // namespace bolt
