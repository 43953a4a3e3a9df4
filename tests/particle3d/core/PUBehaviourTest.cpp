/*
 * Checks that the registry builds a slave behaviour from its exact type name, and that a slave
 * copies position and motion from its master on update. The test links the two through
 * masterParticle. With no master, or once the master carries the expired event, an update leaves
 * the particle where it was.
 */
#include <gtest/gtest.h>

#include "bolt/particle3d/core/PUBehaviour.h"
#include "bolt/particle3d/core/PUBehaviourRegistry.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "tests/particle3d/support/pucoreSupport.h"

namespace bolt {
namespace pucore_test {
namespace {

using PUBehaviourTest = ParticleCoreTest;

TEST_F(PUBehaviourTest, RegistryKnowsExactlySlave) {
    auto* registry = PUBehaviourRegistry::getInstance();
    EXPECT_NE(dynamic_cast<PUSlaveBehaviour*>(registry->createBehaviour("Slave")), nullptr);
    for (const char* name : {"slave", "Slaves", "", "Sla"}) EXPECT_EQ(registry->createBehaviour(name), nullptr) << name;
}

TEST_F(PUBehaviourTest, SlaveFollowsItsMasterUntilTheMasterExpires) {
    auto* slave = PUSlaveBehaviour::create();
    PUParticle3D master;
    master.position = Vec3(1, 2, 3);
    master.motion = Vec3(0, 5, 0);
    PUParticle3D particle;
    particle.position = Vec3(9, 9, 9);
    slave->updateParticle(&particle, 0.1f);  // no master yet
    EXPECT_EQ(particle.position, Vec3(9, 9, 9));

    slave->masterParticle = &master;
    slave->updateParticle(&particle, 0.1f);
    EXPECT_EQ(particle.position, Vec3(1, 2, 3));
    EXPECT_EQ(particle.motion, Vec3(0, 5, 0));

    // The master moves after expiring, so a particle still at (1, 2, 3) proves the copying has
    // stopped.
    master.addEvent(PUParticle3D::EVENT_EXPIRED);
    master.position = Vec3(4, 4, 4);
    slave->updateParticle(&particle, 0.1f);
    EXPECT_EQ(particle.position, Vec3(1, 2, 3));

    slave->setBehaviourType("Slave");
    // A clone keeps the type name but starts without a master.
    PUSlaveBehaviour* copy = slave->clone();
    EXPECT_EQ(copy->masterParticle, nullptr);
    EXPECT_EQ(copy->getBehaviourType(), "Slave");
}

}  // namespace
}  // namespace pucore_test
}  // namespace bolt
