/*
 * Loads collider blocks from script text and reads the resulting settings back through the getters
 * of the concrete classes. One test covers accepted keywords, including the longer and shorter
 * spellings of the same setting; the other covers values that are turned down and leave the
 * default in place. No particle is simulated here, only the step from script to object is checked.
 */
#include <gtest/gtest.h>

#include "bolt/particle3d/affectors/colliders/PUBoxCollider.h"
#include "bolt/particle3d/affectors/colliders/PUInterParticleCollider.h"
#include "bolt/particle3d/affectors/colliders/PUPlaneCollider.h"
#include "bolt/particle3d/affectors/colliders/PUSphereCollider.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace collider_translator_tests {

using puaffect_test::affectorAt;
using puaffect_test::expectVec3Near;
using puaffect_test::techniqueFromScript;

// The blocks deliberately mix spellings: friction and collision_friction set the same field, as do
// bouncyness and collision_bouncyness, and intersection and collision_intersection. The numbers in
// the box block all differ, so a keyword wired to the wrong setter is noticed.
TEST(PUColliderTranslatorTest, EachShapeReadsItsOwnAndTheSharedKeywords) {
    PUParticleSystem3D* technique = techniqueFromScript(R"(
        affector BoxCollider {
            box_width 10
            box_collider_height 20
            box_depth 30
            inner_collision true
            friction 0.25
            collision_bouncyness 0.5
            collision_intersection box
            collision_type flow
        }
        affector SphereCollider {
            sphere_collider_radius 42
            inner_collision true
            collision_friction 0.75
            intersection point
        }
        affector PlaneCollider {
            plane_collider_normal 0 1 0
            bouncyness 0.3
        }
        affector InterParticleCollider {
            ip_adjustment 2.5
            collision_response angle_based_velocity
        })");
    // Affectors are stored in script order, which is what the indexes below rely on.
    ASSERT_EQ(technique->getPUAffectors().size(), 4u);

    auto* box = affectorAt<PUBoxCollider>(technique, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getWidth(), 10.0f);
    EXPECT_EQ(box->getHeight(), 20.0f);
    EXPECT_EQ(box->getDepth(), 30.0f);
    EXPECT_TRUE(box->isInnerCollision());
    EXPECT_EQ(box->getFriction(), 0.25f);
    EXPECT_EQ(box->getBouncyness(), 0.5f);
    EXPECT_EQ(box->getIntersectionType(), PUBaseCollider::Box);
    EXPECT_EQ(box->getCollisionType(), PUBaseCollider::Flow);

    auto* sphere = affectorAt<PUSphereCollider>(technique, 1);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getRadius(), 42.0f);
    EXPECT_TRUE(sphere->isInnerCollision());
    EXPECT_EQ(sphere->getFriction(), 0.75f);
    // Point is also the default, so this shows that the word does no harm rather than that it was
    // read.
    EXPECT_EQ(sphere->getIntersectionType(), PUBaseCollider::Point);

    auto* plane = affectorAt<PUPlaneCollider>(technique, 2);
    ASSERT_NE(plane, nullptr);
    expectVec3Near(plane->getNormal(), Vec3(0, 1, 0));
    EXPECT_EQ(plane->getBouncyness(), 0.3f);

    auto* ip = affectorAt<PUParticle3DInterParticleCollider>(technique, 3);
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->getAdjustment(), 2.5f);
    EXPECT_EQ(ip->getInteractionType(), PUParticle3DInterParticleCollider::AngleBasedVelocity);
}

// The box values fail in different ways: none is not an accepted word for the collision type,
// though the enum has such a value for use from code, sphere is not an intersection mode, wide is
// not a number, and friction has one number too many. A bad property does not discard its block,
// so all three affectors are still added.
TEST(PUColliderTranslatorTest, RejectedValuesSetNothing) {
    PUParticleSystem3D* technique = techniqueFromScript(R"(
        affector BoxCollider {
            collision_type none
            intersection sphere
            box_width wide
            friction 1 2
        }
        affector PlaneCollider {
            normal 0 1
        }
        affector InterParticleCollider {
            friction 0.5
            collision_response sideways
        })");
    ASSERT_EQ(technique->getPUAffectors().size(), 3u);
    auto* box = affectorAt<PUBoxCollider>(technique, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getCollisionType(), PUBaseCollider::Bounce);
    EXPECT_EQ(box->getIntersectionType(), PUBaseCollider::Point);
    EXPECT_EQ(box->getWidth(), 100.0f);
    EXPECT_EQ(box->getFriction(), 0.0f);
    auto* plane = affectorAt<PUPlaneCollider>(technique, 1);
    ASSERT_NE(plane, nullptr);
    // Two numbers do not make a vector, and the components that could be read are not applied
    // either.
    expectVec3Near(plane->getNormal(), Vec3(0, 0, 0));
    // The inter-particle collider does not read the shared collider keywords.
    auto* ip = affectorAt<PUParticle3DInterParticleCollider>(technique, 2);
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->getFriction(), 0.0f);
    // An unknown response word leaves the default, which is the average velocity mode.
    EXPECT_EQ(ip->getInteractionType(), PUParticle3DInterParticleCollider::AverageVelocity);
}

}  // namespace collider_translator_tests
}  // namespace bolt
