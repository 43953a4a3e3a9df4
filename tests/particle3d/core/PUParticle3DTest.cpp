/*
 * Checks a single particle by itself, with no technique or emitter around it: starting values,
 * size, speed and behaviours. Each test builds its particle on the stack and sets the fields
 * directly. Behaviour templates have to be adopted before processing, because the particle runs
 * its own copies of them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/particle3d/core/PUBehaviour.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "tests/particle3d/support/pucoreSupport.h"

namespace bolt {
namespace pucore_test {
namespace {

using PUParticle3DTest = ParticleCoreTest;

TEST_F(PUParticle3DTest, NewParticleDefaults) {
    PUParticle3D p;
    EXPECT_EQ(p.lifeLeft, 10.0f);
    EXPECT_EQ(p.lifeSpan, 10.0f);
    EXPECT_EQ(p.mass, 1.0f);
    EXPECT_FLOAT_EQ(p.radius, 0.87f);
    EXPECT_EQ(p.color, Vec4(1, 1, 1, 1));
    EXPECT_EQ(p.spinAxis, Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(p.frameTime, 0.1f);
    EXPECT_EQ(p.kind, PUParticle3D::VISUAL);
    EXPECT_EQ(p.events, 0u);
}

TEST_F(PUParticle3DTest, OwnSizeKeepsZeroExtentsAndUpdatesRadius) {
    PUParticle3D p;
    p.width = 2.0f;
    p.depth = 3.0f;
    // Zero means "leave this extent alone", so only the height changes; the radius becomes half
    // the largest extent, 5 / 2 = 2.5.
    p.setOwnSize(0.0f, 5.0f, 0.0f);
    EXPECT_TRUE(p.hasOwnSize);
    EXPECT_EQ(p.width, 2.0f);
    EXPECT_EQ(p.height, 5.0f);
    EXPECT_EQ(p.depth, 3.0f);
    EXPECT_EQ(p.radius, 2.5f);
}

TEST_F(PUParticle3DTest, CurrentSpeed) {
    PUParticle3D p;
    p.motion = Vec3(3, 4, 0);
    p.emissionSpeed = 2.0f;
    EXPECT_FLOAT_EQ(p.currentSpeed(), 10.0f);  // no motion length recorded: speed x |motion|
    p.emissionMotionLength = 10.0f;
    // Speed x |motion| / recorded length: 2 x 5 / 10 = 1.
    EXPECT_FLOAT_EQ(p.currentSpeed(), 1.0f);
}

TEST_F(PUParticle3DTest, ProcessBehavioursSetsLifeFractionAndRunsOwnCopies) {
    auto* slaveTemplate = PUSlaveBehaviour::create();
    slaveTemplate->setBehaviourType("Slave");
    PUParticle3D master;
    master.position = Vec3(7, 8, 9);
    PUParticle3D p;
    // The same template given twice must yield two separate copies.
    p.adoptBehaviourTemplates({slaveTemplate, slaveTemplate});
    ASSERT_EQ(p.ownBehaviours.size(), 2u);
    EXPECT_NE(p.ownBehaviours[0], slaveTemplate);
    EXPECT_EQ(p.ownBehaviours[0]->getBehaviourType(), "Slave");
    // Only the second copy gets a master, so the position check below proves processing reaches
    // past the first.
    static_cast<PUSlaveBehaviour*>(p.ownBehaviours[1])->masterParticle = &master;

    p.lifeSpan = 8.0f;
    p.lifeLeft = 2.0f;
    p.processBehaviours(0.1f);
    // The fraction is the part already lived: 1 - 2 / 8.
    EXPECT_FLOAT_EQ(p.lifeFraction, 0.75f);
    EXPECT_EQ(p.position, Vec3(7, 8, 9));

    // A zero life span (a script can give one) must not make the fraction NaN.
    p.lifeSpan = 0.0f;
    // Both values are zero because 0 / 0 is what yields NaN; a non-zero life left would give
    // infinity.
    p.lifeLeft = 0.0f;
    p.processBehaviours(0.1f);
    EXPECT_FALSE(std::isnan(p.lifeFraction));
}

}  // namespace
}  // namespace pucore_test
}  // namespace bolt
