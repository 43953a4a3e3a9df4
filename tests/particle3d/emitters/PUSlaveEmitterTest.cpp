#include "bolt/particle3d/emitters/PUSlaveEmitter.h"

#include <gtest/gtest.h>

#include "bolt/foundation/WeakRef.h"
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
        if (system) system->release();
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

// A slave hears its own emission when it listens to its own technique, or through a slave of its
// master that listens to its technique: each master particle still brings one slave particle, and
// nothing re-enters (it would, once per particle, until the pool is full or the stack is gone).
TEST_F(PUSlaveEmitterTest, SlavesInACycleEmitOncePerMasterParticle) {
    struct Case {
        const char* name;
        const char* masterOfMastersSlave;  // the technique the extra slave in "Master" follows
        size_t masterParticles;            // per particle of "Main"
        size_t slaveParticles;
    } cases[] = {
        {"its own technique", "Master", 2, 2},
        {"each other's", "Slaves", 2, 1},
    };
    slaveTechnique->setName("Slaves");
    for (const Case& c : cases) {
        auto* extra = PUSlaveEmitter::create();
        extra->setMasterTechniqueName(c.masterOfMastersSlave);
        master->removeAllEmitter();
        master->addEmitter(mainEmitter);
        master->addEmitter(extra);
        master->setParticleQuota(50);
        start();
        master->forceUpdate(0.0f);
        master->clearAllParticles();
        slaveTechnique->clearAllParticles();
        for (int i = 0; i < 5; ++i) master->forceUpdate(0.1f);
        EXPECT_EQ(active(master).size(), 5 * c.masterParticles) << c.name;
        EXPECT_EQ(active(slaveTechnique).size(), 5 * c.slaveParticles) << c.name;
    }
}

// Slaves of two techniques that follow each other keep neither alive: both go with their system.
TEST_F(PUSlaveEmitterTest, SlavesFollowingEachOtherKeepNeitherTechniqueAlive) {
    slaveTechnique->setName("Slaves");
    auto* back = PUSlaveEmitter::create();
    back->setMasterTechniqueName("Slaves");
    master->addEmitter(back);
    start();
    master->forceUpdate(0.1f);
    ASSERT_EQ(master->getListeners().size(), 1u);
    ASSERT_EQ(slaveTechnique->getListeners().size(), 1u);
    WeakRef<PUParticleSystem3D> masterLink(master);
    WeakRef<PUParticleSystem3D> slaveLink(slaveTechnique);
    system->release();
    system = nullptr;
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(masterLink.get(), nullptr);
    EXPECT_EQ(slaveLink.get(), nullptr);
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
