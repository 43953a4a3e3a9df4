/*
 * Exercises the box, sphere, plane and inter-particle colliders on single hand-placed particles. A
 * case gives a start position and motion, runs the collider's preUpdate followed by
 * processParticle, and compares position, motion and the collision event with worked-out values.
 * The colliders look ahead by motion times delta time, so a particle can collide while still on
 * the permitted side; one already on the wrong side is handled from where it stands. Further tests
 * cover rescaling, spin changes and copying. Most cases use a step of 0.5, so half the motion is
 * the distance travelled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "bolt/particle3d/affectors/colliders/PUBoxCollider.h"
#include "bolt/particle3d/affectors/colliders/PUInterParticleCollider.h"
#include "bolt/particle3d/affectors/colliders/PUPlaneCollider.h"
#include "bolt/particle3d/affectors/colliders/PUSphereCollider.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace collider_tests {

using puaffect_test::expectVec3Near;
using puaffect_test::placeParticle;

// Some checks mask events with this bit and ignore the rest, while others compare the whole field
// and so also demand that no other event was raised.
constexpr uint32_t kCollided = PUParticle3D::EVENT_COLLIDED;

// One start state with the state expected after a single update. Motion is per unit of time, so it
// is multiplied by the step before being added to a position.
struct ColliderCase {
    // Printed with failures to tell which row of a table went wrong.
    const char* what;
    Vec3 position;
    Vec3 motion;
    Vec3 expectedPosition;
    Vec3 expectedMotion;
    bool collides;
};

// Runs one update of the collider (step scale = delta time: no technique, speed factor 1) on one
// particle and checks where it ends up.
template <typename Collider>
void runCase(Collider* collider, const ColliderCase& c, float deltaTime) {
    PUParticle3D particle;
    placeParticle(particle, c.position, c.motion);
    // The per-update preparation comes before the particle is processed. Tests that rescale a
    // collider do so before this call.
    collider->preUpdate(deltaTime);
    collider->processParticle(&particle, true, deltaTime);
    // Placed ahead of the expectations so that failures inside expectVec3Near also name the case.
    SCOPED_TRACE(c.what);
    expectVec3Near(particle.position, c.expectedPosition);
    expectVec3Near(particle.motion, c.expectedMotion);
    EXPECT_EQ((particle.events & kCollided) != 0, c.collides);
}

// A box of 100 at the origin: faces at -50 and 50 on every axis.
TEST(PUBoxColliderTest, KeepsParticlesOutsideOrInside) {
    // The inner flag turns the box round: particles are kept within the faces instead of outside
    // them.
    struct BoxCase {
        ColliderCase c;
        bool inner;
        PUBaseCollider::CollisionType type;
        float friction;
    };
    // In the first row the next z is 60 - 50 x 0.5 = 35, inside the face at 50, so the motion
    // flips but the position stays at 60. A particle already on the wrong side is first moved back
    // one step: 10 - 4 x 0.5 = 8 in the third row and 70 - 10 x 0.5 = 65 for the inner box. In the
    // flow row (3, 0, -50) loses its z and is multiplied by -0.5, giving (-1.5, 0, 0); with zero
    // friction the same product is zero, so the particle stops.
    const BoxCase cases[] = {
        {{"would enter: bounces off the nearest face, stays", {0, 0, 60}, {0, 0, -50}, {0, 0, 60}, {0, 0, 50}, true},
         false, PUBaseCollider::Bounce, 0.0f},
        {{"stays outside: untouched", {0, 0, 200}, {0, 0, -50}, {0, 0, 200}, {0, 0, -50}, false},
         false, PUBaseCollider::Bounce, 0.0f},
        {{"found inside: stepped back, then the x face bounces it", {10, 0, 0}, {4, 0, 0}, {8, 0, 0}, {-4, 0, 0}, true},
         false, PUBaseCollider::Bounce, 0.0f},
        {{"inner, would leave", {0, 0, 40}, {0, 0, 50}, {0, 0, 40}, {0, 0, -50}, true},
         true, PUBaseCollider::Bounce, 0.0f},
        {{"inner, found outside: stepped back, then bounced", {0, 0, 70}, {0, 0, 10}, {0, 0, 65}, {0, 0, -10}, true},
         true, PUBaseCollider::Bounce, 0.0f},
        {{"inner, stays inside", {0, 0, 0}, {0, 0, 10}, {0, 0, 0}, {0, 0, 10}, false},
         true, PUBaseCollider::Bounce, 0.0f},
        {{"flow without friction stops the particle", {0, 0, 60}, {0, 0, -50}, {0, 0, 60}, {0, 0, 0}, true},
         false, PUBaseCollider::Flow, 0.0f},
        {{"flow zeroes the face's component, then scales by -friction", {0, 0, 60}, {3, 0, -50}, {0, 0, 60},
          {-1.5f, 0, 0}, true},
         false, PUBaseCollider::Flow, 0.5f},
        {{"no response: only the event", {0, 0, 60}, {0, 0, -50}, {0, 0, 60}, {0, 0, -50}, true},
         false, PUBaseCollider::None, 0.0f},
    };
    for (const BoxCase& bc : cases) {
        // A new collider per row keeps settings from leaking into the next case.
        PUBoxCollider* box = PUBoxCollider::create();
        box->setInnerCollision(bc.inner);
        box->setCollisionType(bc.type);
        box->setFriction(bc.friction);
        runCase(box, bc.c, 0.5f);
    }
}

// Point mode tests the particle's centre alone, whereas box mode adds half its width, height and
// depth on both sides. The next centre is 58 - 10 x 0.5 = 53, and an extent of 10 reaches 5
// further, down to 48, which is past the face at 50.
TEST(PUBoxColliderTest, BoxIntersectionCountsTheParticleExtentAndScaleGrowsTheBox) {
    PUParticle3D particle;
    particle.width = particle.height = particle.depth = 10.0f;
    // The point at 53 stays outside; the particle's own box (48..58) reaches into the collider.
    PUBoxCollider* asPoint = PUBoxCollider::create();
    PUBoxCollider* asBox = PUBoxCollider::create();
    asBox->setIntersectionType(PUBaseCollider::Box);
    for (PUBoxCollider* box : {asPoint, asBox}) {
        // The particle is placed again for each collider, because a bounce changes its motion.
        placeParticle(particle, Vec3(0, 0, 58), Vec3(0, 0, -10));
        box->preUpdate(0.5f);
        box->processParticle(&particle, false, 0.5f);
        expectVec3Near(particle.motion, box == asBox ? Vec3(0, 0, 10) : Vec3(0, 0, -10));
    }

    // Rescaled by 2 the faces are at +-100: a particle heading from 90 towards 65 bounces.
    PUBoxCollider* scaled = PUBoxCollider::create();
    scaled->setBouncyness(0.5f);
    scaled->onRescaled(Vec3(2, 2, 2));
    // This start separates the two sizes: the next z is 90 - 25 = 65, which is inside faces at 100
    // but would be outside unscaled faces at 50. The motion of -50 is reversed and multiplied by
    // the bouncyness of 0.5, hence 25.
    placeParticle(particle, Vec3(0, 0, 90), Vec3(0, 0, -50));
    scaled->preUpdate(0.5f);
    scaled->processParticle(&particle, false, 0.5f);
    expectVec3Near(particle.motion, Vec3(0, 0, 25));
    expectVec3Near(scaled->getBox()._max, Vec3(100, 100, 100));
}

// A sphere of radius 100 at the origin.
TEST(PUSphereColliderTest, KeepsParticlesOutsideOrInside) {
    struct SphereCase {
        ColliderCase c;
        bool inner;
        PUBaseCollider::CollisionType type;
    };
    // The glancing row shows where the normal comes from. The next point is (0, 130 - 100, 40) =
    // (0, 30, 40), at distance 50, so the normal is (0, 0.6, 0.8). Mirroring (0, -200, 0) about it
    // gives (0, -56, 192), whose length is still 200. The flow row lands on 99.99 and not 100
    // because the radius is 100 x 3 x 0.3333 even at scale 1. At the centre there is no direction
    // to push along, so the position is kept while the event is still raised.
    const SphereCase cases[] = {
        {{"would enter: mirrored about the tangent plane", {0, 0, 120}, {0, 0, -100}, {0, 0, 120}, {0, 0, 100}, true},
         false, PUBaseCollider::Bounce},
        {{"glancing entry keeps the speed", {0, 130, 40}, {0, -200, 0}, {0, 130, 40}, {0, -56, 192}, true},
         false, PUBaseCollider::Bounce},
        {{"found inside, flow: put on the sphere along its line", {0, 0, 50}, {0, 0, 0}, {0, 0, 99.99f}, {0, 0, 0}, true},
         false, PUBaseCollider::Flow},
        {{"inner, would leave", {0, 0, 90}, {0, 0, 40}, {0, 0, 90}, {0, 0, -40}, true}, true, PUBaseCollider::Bounce},
        {{"inner, stays inside", {0, 0, 10}, {0, 0, 40}, {0, 0, 10}, {0, 0, 40}, false}, true, PUBaseCollider::Bounce},
        {{"flow at the very centre stays put", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, true},
         false, PUBaseCollider::Flow},
    };
    for (const SphereCase& sc : cases) {
        PUSphereCollider* sphere = PUSphereCollider::create();
        sphere->setInnerCollision(sc.inner);
        sphere->setCollisionType(sc.type);
        runCase(sphere, sc.c, 0.5f);
    }
}

TEST(PUSphereColliderTest, ScaledRadiusUsesTheTruncatedThird) {
    // 100 x (2 + 2 + 2) x 0.3333 = 199.98: a particle resting at 199.99 is outside, which it would
    // not be with a true third (200).
    PUSphereCollider* sphere = PUSphereCollider::create();
    sphere->onRescaled(Vec3(2, 2, 2));
    PUParticle3D particle;
    // With zero motion the next position equals the current one, so the result depends only on the
    // radius. The two heights, 199.99 and 199.97, lie on either side of 199.98.
    placeParticle(particle, Vec3(0, 199.99f, 0), Vec3(0, 0, 0));
    sphere->preUpdate(0.1f);
    sphere->processParticle(&particle, true, 0.1f);
    EXPECT_EQ(particle.events & kCollided, 0u);
    placeParticle(particle, Vec3(0, 199.97f, 0), Vec3(0, 0, 0));
    sphere->processParticle(&particle, true, 0.1f);
    EXPECT_EQ(particle.events & kCollided, kCollided);

    // Box intersection is not supported by the sphere: nothing happens.
    sphere->setIntersectionType(PUBaseCollider::Box);
    // This point is deep inside the sphere and would collide in point mode, so the empty event
    // field shows that the mode was ignored altogether.
    placeParticle(particle, Vec3(0, 10, 0), Vec3(0, 5, 0));
    sphere->processParticle(&particle, true, 0.1f);
    EXPECT_EQ(particle.events, 0u);
}

TEST(PUPlaneColliderTest, BouncesFlowsAndCollidesEverywhereWithoutANormal) {
    struct PlaneCase {
        ColliderCase c;
        Vec3 normal;
        PUBaseCollider::CollisionType type;
        float bouncyness;
    };
    // In the first row the next y is 1 - 4 x 0.5 = -1, so the motion is mirrored to (3, 4, 0) and
    // halved by the bouncyness. In the flow rows the particle is stepped back from -1 to 0 and
    // then pushed out along the normal as given, ending at 1 for a unit normal and at 2 for one of
    // length 2. A zero normal puts every point at distance 0, which counts as a collision: x goes
    // from 5 to 4, and mirroring about a zero vector leaves the motion as it was.
    const PlaneCase cases[] = {
        {{"would cross: mirrored, times bouncyness", {0, 1, 0}, {3, -4, 0}, {0, 1, 0}, {1.5f, 2, 0}, true},
         {0, 1, 0}, PUBaseCollider::Bounce, 0.5f},
        {{"stays above", {0, 10, 0}, {3, -4, 0}, {0, 10, 0}, {3, -4, 0}, false}, {0, 1, 0}, PUBaseCollider::Bounce, 1},
        {{"below: stepped back, then flows out along the normal", {0, -1, 0}, {0, -2, 0}, {0, 1, 0}, {0, -2, 0}, true},
         {0, 1, 0}, PUBaseCollider::Flow, 1},
        {{"the normal is not normalised", {0, -1, 0}, {0, -2, 0}, {0, 2, 0}, {0, -2, 0}, true},
         {0, 2, 0}, PUBaseCollider::Flow, 1},
        {{"zero normal: every particle is stepped back", {5, 5, 5}, {2, 0, 0}, {4, 5, 5}, {2, 0, 0}, true},
         {0, 0, 0}, PUBaseCollider::Bounce, 1},
    };
    for (const PlaneCase& pc : cases) {
        PUPlaneCollider* plane = PUPlaneCollider::create();
        plane->setNormal(pc.normal);
        plane->setCollisionType(pc.type);
        plane->setBouncyness(pc.bouncyness);
        runCase(plane, pc.c, 0.5f);
    }
}

// The offset is minus the dot product of normal and position, here -(1 x 10) = -10, and moving the
// collider alone does not refresh it. Code that changes the position has to rescale for the plane
// to follow.
TEST(PUPlaneColliderTest, PlaneGoesThroughThePositionAtRescaleOnly) {
    PUPlaneCollider* plane = PUPlaneCollider::create();
    plane->setNormal(Vec3(0, 1, 0));
    plane->setPosition(Vec3(0, 10, 0));
    EXPECT_FLOAT_EQ(plane->getPlaneOffset(), 0.0f);  // the plane is fixed until a rescale
    plane->onRescaled(Vec3(3, 3, 3));
    EXPECT_FLOAT_EQ(plane->getPlaneOffset(), -10.0f);
    expectVec3Near(plane->getScale(), Vec3(1, 1, 1));  // the plane collider keeps no scale

    PUParticle3D particle;
    // The next y is 11 - 4 x 0.5 = 9, just below the plane at 10. With the old offset of 0 the
    // particle would have stayed well above it and kept its motion.
    placeParticle(particle, Vec3(0, 11, 0), Vec3(0, -4, 0));
    plane->preUpdate(0.5f);
    plane->processParticle(&particle, true, 0.5f);
    expectVec3Near(particle.motion, Vec3(0, 4, 0));
}

// Every collision scrambles the spin of a visual particle by (friction - 1) with a random sign,
// and leaves emitted components' spin alone.
TEST(PUColliderTest, CollisionScramblesTheSpinOfVisualParticlesOnly) {
    // A friction of 3 gives a factor of 2 in size, so a spin of 1.5 becomes 3 or -3 and the
    // texture spin of -0.5 becomes -1 or 1.
    PUBoxCollider* box = PUBoxCollider::create();
    box->setFriction(3.0f);
    // Fixes the random sequence so that a run can be repeated with the same C library; 40 draws
    // leave ample room for both signs to turn up.
    std::srand(7);
    bool sawBothSigns[2] = {false, false};
    for (int i = 0; i < 40; ++i) {
        PUParticle3D particle;
        placeParticle(particle, Vec3(0, 0, 60), Vec3(0, 0, -50));
        particle.spinSpeed = 1.5f;
        particle.textureSpinSpeed = -0.5f;
        box->preUpdate(0.5f);
        box->processParticle(&particle, true, 0.5f);
        ASSERT_NEAR(std::fabs(particle.spinSpeed), 3.0f, 1e-6f);
        // The spins start in the ratio 3 to -1. The ratio survives only if both are multiplied by
        // the same factor, so one random sign is shared by the pair.
        EXPECT_FLOAT_EQ(particle.textureSpinSpeed * 3.0f, -particle.spinSpeed * 1.0f);
        sawBothSigns[particle.spinSpeed > 0 ? 1 : 0] = true;
    }
    EXPECT_TRUE(sawBothSigns[0] && sawBothSigns[1]);

    PUParticle3D emitterParticle;
    emitterParticle.kind = PUParticle3D::EMITTER;
    placeParticle(emitterParticle, Vec3(0, 0, 60), Vec3(0, 0, -50));
    emitterParticle.spinSpeed = 1.5f;
    // The box still has the state prepared in the loop, so no further preUpdate is needed. The
    // collision itself works as usual for this kind of particle; only the spin change is skipped.
    box->processParticle(&emitterParticle, true, 0.5f);
    expectVec3Near(emitterParticle.motion, Vec3(0, 0, 50));
    EXPECT_EQ(emitterParticle.spinSpeed, 1.5f);
    EXPECT_EQ(emitterParticle.events, kCollided);
}

// Processing has no visible effect on position, motion or events, so for this collider the tests
// otherwise look at stored settings alone.
TEST(PUColliderTest, InterParticleColliderLeavesParticlesAlone) {
    PUParticle3DInterParticleCollider* collider = PUParticle3DInterParticleCollider::create();
    PUParticle3D particle;
    placeParticle(particle, Vec3(1, 2, 3), Vec3(4, 5, 6));
    collider->preUpdate(0.5f);
    collider->processParticle(&particle, true, 0.5f);
    expectVec3Near(particle.position, Vec3(1, 2, 3));
    expectVec3Near(particle.motion, Vec3(4, 5, 6));
    EXPECT_EQ(particle.events, 0u);
}

// The values differ from the defaults and from one another, so a forgotten or swapped field in
// copyAttributesTo shows up. The position and mass are set on the source to prove that they do not
// travel.
TEST(PUColliderTest, CopiesCarryTheSettingsButNotTheCommonPositionOrMass) {
    PUBoxCollider* box = PUBoxCollider::create();
    box->setFriction(0.25f);
    box->setBouncyness(0.75f);
    box->setIntersectionType(PUBaseCollider::Box);
    box->setCollisionType(PUBaseCollider::Flow);
    box->setWidth(10);
    box->setHeight(20);
    box->setDepth(30);
    box->setInnerCollision(true);
    box->setName("walls");
    box->setPosition(Vec3(1, 2, 3));
    box->setMass(5);
    PUBoxCollider* copy = PUBoxCollider::create();
    box->copyAttributesTo(copy);
    EXPECT_EQ(copy->getFriction(), 0.25f);
    EXPECT_EQ(copy->getBouncyness(), 0.75f);
    EXPECT_EQ(copy->getIntersectionType(), PUBaseCollider::Box);
    EXPECT_EQ(copy->getCollisionType(), PUBaseCollider::Flow);
    EXPECT_EQ(copy->getWidth(), 10);
    EXPECT_EQ(copy->getHeight(), 20);
    EXPECT_EQ(copy->getDepth(), 30);
    EXPECT_TRUE(copy->isInnerCollision());
    EXPECT_EQ(copy->getName(), "walls");
    expectVec3Near(copy->getPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(copy->getMass(), 1.0f);

    PUPlaneCollider* plane = PUPlaneCollider::create();
    plane->setNormal(Vec3(0, 0, 1));
    PUPlaneCollider* planeCopy = PUPlaneCollider::create();
    // Has to come before the copy: the offset is worked out during copyAttributesTo, and a later
    // setPosition would not change it. With normal (0, 0, 1) and z = 7 the result is -7.
    planeCopy->setPosition(Vec3(0, 0, 7));
    plane->copyAttributesTo(planeCopy);
    // The copy's plane goes through the copy's own position.
    EXPECT_FLOAT_EQ(planeCopy->getPlaneOffset(), -7.0f);

    PUParticle3DInterParticleCollider* ip = PUParticle3DInterParticleCollider::create();
    ip->setAdjustment(2);
    ip->setInteractionType(PUParticle3DInterParticleCollider::AngleBasedVelocity);
    PUParticle3DInterParticleCollider* ipCopy = PUParticle3DInterParticleCollider::create();
    ip->copyAttributesTo(ipCopy);
    EXPECT_EQ(ipCopy->getAdjustment(), 2);
    EXPECT_EQ(ipCopy->getInteractionType(), PUParticle3DInterParticleCollider::AngleBasedVelocity);
}

}  // namespace collider_tests
}  // namespace bolt
