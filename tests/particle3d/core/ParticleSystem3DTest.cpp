#include <gtest/gtest.h>

#include <memory>

#include "bolt/foundation/AutoreleasePool.h"
#include "tests/particle3d/support/pucoreSupport.h"

namespace bolt {
namespace pucore_test {
namespace {

using State = ParticleSystem3D::State;

class ParticleSystem3DTest : public ParticleCoreTest {
protected:
    void SetUp() override {
        ParticleCoreTest::SetUp();
        system = BareParticleSystem::create();
        render = LoggingRender::create(&log);
        system->setRender(render);
    }
    BareParticleSystem* system = nullptr;
    LoggingRender* render = nullptr;
    Log log;
};

TEST_F(ParticleSystem3DTest, DefaultsAreStoppedWithAlphaBlendAndNoQuota) {
    EXPECT_EQ(system->getState(), 0);
    EXPECT_EQ(system->getBlendFunc().src, 0x302u);
    EXPECT_EQ(system->getBlendFunc().dst, 0x303u);
    EXPECT_EQ(system->getParticleQuota(), 0u);
    EXPECT_FALSE(system->isKeepLocal());
    EXPECT_TRUE(system->isEnabled());
}

// Each row: the operations from a fresh system, the state reached and the render notices sent.
TEST_F(ParticleSystem3DTest, PlayStateMachine) {
    struct Case {
        const char* ops;  // s start, t stop, p pause, r resume
        int state;
        Log notices;
    } cases[] = {
        {"", 0, {}},
        {"s", 1, {"render:start"}},
        {"ss", 1, {"render:start"}},  // starting a running system sends nothing
        {"t", 0, {}},                 // stopping a stopped one neither
        {"p", 0, {}},                 // pausing a stopped system leaves it stopped
        {"sr", 1, {"render:start"}},  // resuming a running one leaves it running
        {"sp", 2, {"render:start"}},
        {"spr", 1, {"render:start"}},
        {"spt", 0, {"render:start", "render:stop"}},
        {"sps", 1, {"render:start", "render:start"}},  // a paused system goes through start again
        {"stt", 0, {"render:start", "render:stop"}},
    };
    for (const Case& c : cases) {
        auto* fresh = BareParticleSystem::create();
        Log notices;
        fresh->setRender(LoggingRender::create(&notices));
        for (const char* op = c.ops; *op; ++op) {
            if (*op == 's') fresh->startParticleSystem();
            if (*op == 't') fresh->stopParticleSystem();
            if (*op == 'p') fresh->pauseParticleSystem();
            if (*op == 'r') fresh->resumeParticleSystem();
        }
        EXPECT_EQ(fresh->getState(), c.state) << c.ops;
        EXPECT_EQ(notices, c.notices) << c.ops;
        fresh->stopParticleSystem();
    }
}

TEST_F(ParticleSystem3DTest, ComponentsAreRetainedOnceAndReleasedWhenReplaced) {
    auto* emitter = LoggingEmitter::create(&log);
    system->setEmitter(emitter);
    system->setEmitter(emitter);  // the same emitter again: no extra reference
    EXPECT_EQ(emitter->getReferenceCount(), 2u);
    EXPECT_EQ(emitter->getParticleSystem(), system);

    auto* affector = LoggingAffector::create("a", &log);
    system->addAffector(affector);
    system->addAffector(affector);
    system->addAffector(nullptr);
    EXPECT_EQ(system->getAffectors().size(), 1u);
    EXPECT_EQ(affector->getReferenceCount(), 2u);

    system->setEmitter(nullptr);
    EXPECT_EQ(emitter->getReferenceCount(), 1u);
    EXPECT_EQ(system->getEmitter(), nullptr);
    system->setRender(nullptr);
    EXPECT_EQ(render->getReferenceCount(), 1u);
}

// A script can hand one system's part to another. The part stays with the system that holds it;
// once let go it may move, and its link back never outlives the system it names.
TEST_F(ParticleSystem3DTest, APartHeldByAnotherSystemIsNotTakenAndItsLinkEndsWithItsSystem) {
    auto* emitter = LoggingEmitter::create(&log);
    auto* affector = LoggingAffector::create("a", &log);
    system->setEmitter(emitter);
    system->addAffector(affector);
    auto* other = BareParticleSystem::create();
    other->setEmitter(emitter);
    other->addAffector(affector);
    other->setRender(render);
    EXPECT_EQ(other->getEmitter(), nullptr);
    EXPECT_TRUE(other->getAffectors().empty());
    EXPECT_EQ(other->getRender(), nullptr);
    EXPECT_EQ(emitter->getParticleSystem(), system);
    EXPECT_EQ(affector->getParticleSystem(), system);
    EXPECT_EQ(render->getParticleSystem(), system);

    system->setEmitter(nullptr);
    system->removeAllAffector();
    system->setRender(nullptr);
    {
        AutoreleasePool shortLived("short-lived system");
        auto* holder = BareParticleSystem::create();
        holder->setEmitter(emitter);
        holder->addAffector(affector);
        holder->setRender(render);
        EXPECT_EQ(emitter->getParticleSystem(), holder);
        EXPECT_EQ(render->getParticleSystem(), holder);
    }
    EXPECT_EQ(emitter->getParticleSystem(), nullptr);
    EXPECT_EQ(affector->getParticleSystem(), nullptr);
    EXPECT_EQ(render->getParticleSystem(), nullptr);
}

TEST_F(ParticleSystem3DTest, RemoveAffectorByIndexShiftsTheRestAndIgnoresBadIndices) {
    auto* a = LoggingAffector::create("a", &log);
    auto* b = LoggingAffector::create("b", &log);
    auto* c = LoggingAffector::create("c", &log);
    system->addAffector(a);
    system->addAffector(b);
    system->addAffector(c);
    system->removeAffector(3);
    system->removeAffector(-1);
    EXPECT_EQ(system->getAffectors().size(), 3u);
    system->removeAffector(1);
    ASSERT_EQ(system->getAffectors().size(), 2u);
    EXPECT_EQ(system->getAffectorAt(1), c);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    system->removeAllAffector();
    EXPECT_TRUE(system->getAffectors().empty());
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(c->getReferenceCount(), 1u);
}

TEST_F(ParticleSystem3DTest, DrawNeedsAParticleCount) {
    system->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(log.empty());
    system->aliveOverride = 1;
    system->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, Log({"render:draw"}));
}

// The base update runs the emitter and then each affector on every active particle; a
// component that retires the particle under the cursor does not stop the walk.
TEST_F(ParticleSystem3DTest, UpdateWalksParticlesThroughEmitterThenAffectors) {
    Particle3D particles[3];
    for (int i = 0; i < 3; ++i) {
        particles[i].width = static_cast<float>(i + 1);
        system->getParticlePool().addFreeParticle(&particles[i]);
        system->getParticlePool().takeFreeParticle();
    }
    system->setEmitter(LoggingEmitter::create(&log));
    auto* first = LoggingAffector::create("a", &log);
    first->retireWidth = 2.0f;
    system->addAffector(first);
    system->addAffector(LoggingAffector::create("b", &log));

    system->update(0.1f);  // stopped: nothing
    EXPECT_TRUE(log.empty());
    system->startParticleSystem();
    log.clear();
    system->update(0.1f);
    EXPECT_EQ(log, Log({"emitter:1", "a:1", "b:1", "emitter:2", "a:2", "b:2", "emitter:3", "a:3", "b:3"}));
    EXPECT_EQ(system->getParticlePool().getActiveCount(), 2u);
    system->pauseParticleSystem();
    log.clear();
    system->update(0.1f);
    EXPECT_TRUE(log.empty());
    system->stopParticleSystem();
}

}  // namespace
}  // namespace pucore_test
}  // namespace bolt
