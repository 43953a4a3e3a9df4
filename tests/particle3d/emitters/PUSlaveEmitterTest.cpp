#include "bolt/particle3d/emitters/PUSlaveEmitter.h"

#include <gtest/gtest.h>

#include "bolt/particle3d/core/PUBehaviour.h"
#include "bolt/particle3d/emitters/BTPUBoxEmitter.h"
#include "bolt/particle3d/emitters/PUPointEmitter.h"
#include "tests/particle3d/support/puemitSupport.h"

namespace bolt {
namespace {

using puemit_test::fixed;

// A system of two techniques: "Master" with a box emitter named "Main" (and a point emitter named
// "Other" when asked), and a slave technique whose slave emitter follows "Master".
class PUSlaveEmitterTest : public puemit_test::EmitterTest {
protected:
    void SetUp() override {
        EmitterTest::SetUp();
        system = PUParticleSystem3D::create();
        system->retain();
        master = PUParticleSystem3D::create();
        master->setName("Master");
        slaveTechnique = PUParticleSystem3D::create();
        system->addChild(master);
        system->addChild(slaveTechnique);

        mainEmitter = BTPUBoxEmitter::create();
        mainEmitter->setName("Main");
        master->addEmitter(mainEmitter);
        slave = PUSlaveEmitter::create();
        slave->setMasterTechniqueName("Master");
        slaveTechnique->addEmitter(slave);
    }

    void TearDown() override {
        system->release();
        EmitterTest::TearDown();
    }

    // Starts the system and lets the slave technique prepare, which attaches the slave.
    void start() {
        system->startParticleSystem();
        slaveTechnique->forceUpdate(0.0f);
    }

    // Active particles of a technique's visual pool.
    static std::vector<PUParticle3D*> active(PUParticleSystem3D* technique) {
        std::vector<PUParticle3D*> result;
        for (Particle3D* p : technique->getParticlePool().getActiveParticleList()) {
            result.push_back(static_cast<PUParticle3D*>(p));
        }
        return result;
    }

    PUParticleSystem3D* system = nullptr;
    PUParticleSystem3D* master = nullptr;
    PUParticleSystem3D* slaveTechnique = nullptr;
    BTPUBoxEmitter* mainEmitter = nullptr;
    PUSlaveEmitter* slave = nullptr;
};

TEST_F(PUSlaveEmitterTest, EachMasterParticleBringsOneSlaveParticleWhereItStarted) {
    start();
    EXPECT_FALSE(slave->isEnabled());
    for (int i = 0; i < 10; ++i) master->forceUpdate(0.1f);
    const std::vector<PUParticle3D*> masters = active(master);
    const std::vector<PUParticle3D*> slaves = active(slaveTechnique);
    ASSERT_EQ(masters.size(), 10u);
    ASSERT_EQ(slaves.size(), masters.size());
    for (size_t i = 0; i < slaves.size(); ++i) {
        EXPECT_EQ(slaves[i]->emissionPosition, masters[i]->emissionPosition);
        EXPECT_NE(masters[i]->emissionPosition, Vec3(0, 0, 0));
        // The slave's default speed of 100 scales the master's motion.
        puemit_test::expectVec3Near(slaves[i]->emissionDirection * 100.0f, slaves[i]->motion);
        EXPECT_NEAR(slaves[i]->motion.length(), 100.0f * 100.0f, 1.0f);
    }
    // A restart attaches the slave again without a second registration.
    start();
    master->forceUpdate(0.1f);
    EXPECT_EQ(active(slaveTechnique).size(), 1u);
}

TEST_F(PUSlaveEmitterTest, MasterEmitterNameFiltersTheTriggers) {
    auto* other = PUPointEmitter::create();
    other->setName("Other");
    master->addEmitter(other);
    slave->setMasterEmitterName("Main");
    start();
    master->forceUpdate(1.0f);
    EXPECT_EQ(active(master).size(), 20u);
    EXPECT_EQ(active(slaveTechnique).size(), 10u);
}

TEST_F(PUSlaveEmitterTest, DisabledSlaveTechniqueRecordsButEmitsNothing) {
    slaveTechnique->setEnabled(false);
    start();
    master->forceUpdate(0.5f);
    EXPECT_EQ(active(slaveTechnique).size(), 0u);
    ASSERT_NE(slave->getMasterParticle(), nullptr);
    EXPECT_EQ(slave->getMasterParticle(), active(master).back());
    EXPECT_EQ(slave->getMasterPosition(), slave->getMasterParticle()->emissionPosition);
}

TEST_F(PUSlaveEmitterTest, SlaveBehavioursLearnTheirMaster) {
    auto* behaviour = PUSlaveBehaviour::create();
    behaviour->setBehaviourType("Slave");
    slaveTechnique->addBehaviourTemplate(behaviour);
    start();
    master->forceUpdate(0.1f);
    const std::vector<PUParticle3D*> slaves = active(slaveTechnique);
    ASSERT_EQ(slaves.size(), 1u);
    ASSERT_EQ(slaves[0]->ownBehaviours.size(), 1u);
    EXPECT_EQ(static_cast<PUSlaveBehaviour*>(slaves[0]->ownBehaviours[0])->masterParticle, active(master)[0]);
}

TEST_F(PUSlaveEmitterTest, ADestroyedSlaveLeavesItsMaster) {
    start();
    ASSERT_EQ(master->getListeners().size(), 1u);
    // The prepared slave is disabled, so the technique never unprepares it: its own end must
    // unregister it, or the master's next emission calls into freed memory.
    system->removeChild(slaveTechnique, true);
    slaveTechnique = nullptr;
    slave = nullptr;
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(master->getListeners().empty());
    master->forceUpdate(0.5f);
    EXPECT_EQ(active(master).size(), 5u);
}

TEST_F(PUSlaveEmitterTest, WithoutItsMasterTheSlaveNeverEmits) {
    slave->setMasterTechniqueName("Nobody");
    start();
    master->forceUpdate(1.0f);
    EXPECT_EQ(active(slaveTechnique).size(), 0u);
    EXPECT_TRUE(master->getListeners().empty());
}

}  // namespace
}  // namespace bolt
