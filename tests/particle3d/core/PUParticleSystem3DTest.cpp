#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/particle3d/support/pucoreSupport.h"

namespace bolt {
namespace pucore_test {
namespace {

// One technique with one test emitter; the tests add what they need and drive update themselves.
class PUParticleSystem3DTest : public ParticleCoreTest {
protected:
    void SetUp() override {
        ParticleCoreTest::SetUp();
        technique = PUParticleSystem3D::create();
        technique->retain();
        emitter = TestEmitter::create("e", &log);
        technique->addEmitter(emitter);
    }
    void TearDown() override {
        technique->release();
        ParticleCoreTest::TearDown();
    }

    std::vector<float> heights() const {
        std::vector<float> out;
        for (Particle3D* p : technique->getParticlePool().getActiveParticleList()) out.push_back(p->position.y);
        return out;
    }

    PUParticleSystem3D* technique = nullptr;
    TestEmitter* emitter = nullptr;
    Log log;
};

TEST_F(PUParticleSystem3DTest, Defaults) {
    auto* fresh = PUParticleSystem3D::create();
    EXPECT_EQ(fresh->getParticleQuota(), 500u);
    EXPECT_EQ(fresh->getEmittedEmitterQuota(), 50u);
    EXPECT_EQ(fresh->getEmittedSystemQuota(), 10u);
    EXPECT_EQ(fresh->getDefaultWidth(), 50.0f);
    EXPECT_EQ(fresh->getDefaultHeight(), 50.0f);
    EXPECT_EQ(fresh->getDefaultDepth(), 50.0f);
    EXPECT_EQ(fresh->getParticleSystemScaleVelocity(), 1.0f);
    EXPECT_EQ(fresh->getMaxVelocity(), 9999.0f);
    EXPECT_FALSE(fresh->isMaxVelocitySet());
    fresh->setEmittedEmitterQuota(1u << 30);  // script quotas are bounded
    EXPECT_EQ(fresh->getEmittedEmitterQuota(), PUParticleSystem3D::MAX_EMITTED_QUOTA);
}

// The order of one update: preparation, emission (behaviours, emitter, affectors, listeners), the
// pre-update hooks, each particle (behaviours, emitters, affectors, observers), the post-update hooks.
TEST_F(PUParticleSystem3DTest, UpdateRunsTheComponentsInProtocolOrder) {
    technique->addAffector(TestAffector::create("a", &log));
    technique->addObserver(TestObserver::create("o", &log));
    technique->addBehaviourTemplate(TestBehaviour::create(&log));
    technique->setRender(TestRender::create(&log));
    TestListener listener(&log);
    technique->addListener(&listener);
    technique->setParticleQuota(4);
    technique->startParticleSystem();  // a start always runs the stop steps first
    EXPECT_EQ(log, Log({"o:stop", "e:stop", "a:stop", "o:start", "e:start", "a:start"}));
    log.clear();

    technique->update(0.1f);
    const Log emission = {"e:count", "behaviour:emitted", "e:emitted", "a:emitted", "listener:emitted"};
    const Log before = {"e:pre", "a:pre", "o:pre"};
    const Log after = {"e:post", "a:post", "o:post"};
    Log expected = {"render:prepare", "behaviour:prepare", "e:prepare", "a:prepare"};
    expected.insert(expected.end(), emission.begin(), emission.end());
    expected.insert(expected.end(), before.begin(), before.end());
    for (const char* step : {"behaviour:update", "e:update", "a:affect", "render:update-first", "o:observe-first"})
        expected.push_back(step);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(log, expected);

    log.clear();
    technique->update(0.1f);  // prepared once; the second particle comes after the first
    expected = emission;
    expected.insert(expected.end(), before.begin(), before.end());
    for (const char* step : {"behaviour:update", "e:update", "a:affect", "render:update-first", "o:observe-first",
                             "behaviour:update", "e:update", "a:affect", "render:update", "o:observe"})
        expected.push_back(step);
    expected.insert(expected.end(), after.begin(), after.end());
    EXPECT_EQ(log, expected);
    technique->removeAllListener();
}

TEST_F(PUParticleSystem3DTest, PoolsAreFilledOnceAndOnlyRelinked) {
    technique->setParticleQuota(6);
    emitter->perUpdate = 2;
    emitter->life = 0.25f;
    technique->startParticleSystem();
    technique->update(0.1f);
    const ParticlePool& pool = technique->getParticlePool();
    std::set<Particle3D*> all(pool.getActiveParticleList().begin(), pool.getActiveParticleList().end());
    all.insert(pool.getFreeParticleList().begin(), pool.getFreeParticleList().end());
    ASSERT_EQ(all.size(), 6u);
    for (int frame = 0; frame < 20; ++frame) {
        technique->update(0.1f);
        if (frame == 10) technique->startParticleSystem();  // a restart keeps the same particles
    }
    std::set<Particle3D*> after(pool.getActiveParticleList().begin(), pool.getActiveParticleList().end());
    after.insert(pool.getFreeParticleList().begin(), pool.getFreeParticleList().end());
    EXPECT_EQ(after, all);
    EXPECT_TRUE(technique->arePoolsPrepared());
}

// Five asked for with three free: three come out, spread along their paths by 0, 1/5 and 2/5 of
// the frame, and the rest of the request is dropped without notice.
TEST_F(PUParticleSystem3DTest, EmissionCapsAtThePoolAndSpreadsAlongTheFrame) {
    technique->setParticleQuota(3);
    emitter->perUpdate = 5;
    emitter->quiet = true;
    technique->startParticleSystem();
    technique->update(0.1f);
    ASSERT_EQ(technique->getAliveParticleCount(), 3);
    // 10 per second for 0, 0.02 and 0.04 s; a particle does not move further in its first update.
    const std::vector<float> expected = {0.0f, 0.2f, 0.4f};
    const std::vector<float> got = heights();
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-5) << i;
}

TEST_F(PUParticleSystem3DTest, ForceEmissionNeedsAnEnabledSystemAndDoesNotAdvance) {
    technique->setParticleQuota(4);
    emitter->perUpdate = 0;
    emitter->setPosition(Vec3(3, 4, 5));
    technique->startParticleSystem();
    technique->update(0.1f);
    technique->setEnabled(false);
    technique->forceEmission(emitter, 2);
    EXPECT_EQ(technique->getAliveParticleCount(), 0);
    technique->setEnabled(true);
    technique->forceEmission(emitter, 2);
    ASSERT_EQ(technique->getAliveParticleCount(), 2);
    for (Particle3D* p : technique->getParticlePool().getActiveParticleList()) EXPECT_EQ(p->position, Vec3(3, 4, 5));
}

// A script can let a technique's emitters go while their particles live: no particle keeps naming
// them, and one let go (a slave or a handler may still hold it) emits nothing here.
TEST_F(PUParticleSystem3DTest, EmittersLetGoLeaveNoParticleNamingThem) {
    emitter->quiet = true;
    technique->setParticleQuota(4);
    technique->startParticleSystem();
    technique->update(0.1f);
    ASSERT_EQ(technique->getAliveParticleCount(), 1);
    emitter->retain();
    technique->removeAllEmitter();
    for (Particle3D* p : technique->getParticlePool().getActiveParticleList())
        EXPECT_EQ(static_cast<PUParticle3D*>(p)->emittedBy, nullptr);
    technique->forceEmission(emitter, 1);
    EXPECT_EQ(technique->getAliveParticleCount(), 1);
    emitter->release();
    scene_test::drainAutoreleasePool();  // the emitter is gone
    auto* next = TestEmitter::create("next", &log);
    next->quiet = true;
    technique->addEmitter(next);
    technique->update(0.1f);  // moves the particle the old emitter made
    EXPECT_EQ(technique->getAliveParticleCount(), 2);
}

// A particle whose life left equals the frame is processed once more and expires in the next
// update; behaviours and then listeners hear of the expiry, and observers still see it.
TEST_F(PUParticleSystem3DTest, ExpiryComesInTheUpdateAfterTheLastFullFrame) {
    technique->setParticleQuota(1);
    technique->addBehaviourTemplate(TestBehaviour::create(&log));
    technique->addObserver(TestObserver::create("o", &log));
    TestListener listener(&log);
    technique->addListener(&listener);
    emitter->life = 0.5f;
    emitter->quiet = true;
    technique->startParticleSystem();
    technique->update(0.25f);  // emitted with 0.5 s, then 0.25 taken off
    auto* particle = static_cast<PUParticle3D*>(technique->getParticlePool().getActiveParticleList().front());
    EXPECT_FLOAT_EQ(particle->lifeLeft, 0.25f);
    emitter->perUpdate = 0;
    log.clear();
    technique->update(0.25f);  // exactly the life left: processed
    EXPECT_EQ(technique->getAliveParticleCount(), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "behaviour:update"), 1);
    log.clear();
    technique->update(0.25f);
    EXPECT_EQ(technique->getAliveParticleCount(), 0);
    EXPECT_EQ(log, Log({"o:pre", "behaviour:expired", "listener:expired", "o:observe-first-expired", "o:post"}));
    EXPECT_TRUE(particle->hasEvent(PUParticle3D::EVENT_EXPIRED));
    technique->removeAllListener();
}

TEST_F(PUParticleSystem3DTest, StoppedTechniqueLetsItsParticlesLiveOutThenStops) {
    technique->setParticleQuota(5);
    emitter->life = 0.3f;
    technique->startParticleSystem();
    technique->update(0.1f);
    technique->update(0.1f);
    technique->stopParticleSystem();
    log.clear();
    const float before = heights().front();
    technique->update(0.1f);  // nothing new, the two move on
    EXPECT_EQ(std::count(log.begin(), log.end(), "e:count"), 1);  // asked, but a stopped system emits nothing
    EXPECT_EQ(technique->getAliveParticleCount(), 2);
    EXPECT_GT(heights().front(), before);
    EXPECT_EQ(std::count(log.begin(), log.end(), "e:stop"), 0);
    technique->update(0.1f);
    technique->update(0.1f);
    ASSERT_EQ(technique->getAliveParticleCount(), 0);
    log.clear();
    technique->update(0.1f);  // the first update that finds none left sends the stop notices
    EXPECT_EQ(log, Log({"e:stop", "e:unprepare"}));
}

TEST_F(PUParticleSystem3DTest, StartingARunningTechniqueRestartsIt) {
    technique->setParticleQuota(5);
    technique->addAffector(TestAffector::create("a", &log));
    technique->startParticleSystem();
    technique->update(0.1f);
    technique->update(0.1f);
    ASSERT_EQ(technique->getAliveParticleCount(), 2);
    log.clear();
    technique->startParticleSystem();
    EXPECT_EQ(log, Log({"e:stop", "a:stop", "e:unprepare", "a:unprepare", "e:start", "a:start"}));
    EXPECT_EQ(technique->getAliveParticleCount(), 0);
    EXPECT_EQ(technique->getParticlePool().getFreeCount(), 5u);
    EXPECT_EQ(technique->getState(), 1);
}

TEST_F(PUParticleSystem3DTest, MotionScalesWithVelocityFactorAndIsCapped) {
    technique->setParticleQuota(1);
    emitter->perUpdate = 0;
    emitter->quiet = true;
    technique->startParticleSystem();
    technique->update(0.0f);
    technique->forceEmission(emitter, 1);
    technique->update(0.1f);  // still flagged as emitted in this update: it does not move yet
    EXPECT_EQ(heights().front(), 0.0f);
    technique->setParticleSystemScaleVelocity(2.0f);
    technique->update(0.1f);
    EXPECT_NEAR(heights().front(), 2.0f, 1e-5);  // 10/s x 0.1 s x 2
    technique->setMaxVelocity(5.0f);
    technique->update(0.1f);
    EXPECT_NEAR(heights().front(), 3.0f, 1e-5);  // capped to 5/s
}

TEST_F(PUParticleSystem3DTest, KeptLocalParticlesFollowTheNode) {
    technique->setParticleQuota(1);
    emitter->perUpdate = 0;
    emitter->speed = 0.0f;
    emitter->quiet = true;
    technique->setKeepLocal(true);
    technique->startParticleSystem();
    technique->update(0.0f);
    technique->forceEmission(emitter, 1);
    technique->setPosition3D(Vec3(5, 0, 0));
    technique->update(0.1f);  // the node moved during this frame: positionDelta is known after it
    technique->update(0.1f);
    EXPECT_EQ(technique->getParticlePool().getActiveParticleList().front()->position, Vec3(5, 0, 0));
    technique->setKeepLocal(false);
    technique->setPosition3D(Vec3(9, 0, 0));
    technique->update(0.1f);
    technique->update(0.1f);
    EXPECT_EQ(technique->getParticlePool().getActiveParticleList().front()->position, Vec3(5, 0, 0));
}

TEST_F(PUParticleSystem3DTest, EmittedEmittersTravelAsParticlesAndEmitIntoThePools) {
    auto* spawner = TestEmitter::create("s", &log);
    spawner->setEmitsKind(PUEmitter::EMITS_EMITTER);
    spawner->setEmitsName("child");
    spawner->quiet = true;
    emitter->setName("child");
    emitter->quiet = true;
    emitter->life = 10.0f;
    technique->addEmitter(spawner);
    technique->setEmittedEmitterQuota(3);
    technique->setParticleQuota(20);
    technique->startParticleSystem();
    technique->update(0.1f);
    ASSERT_TRUE(emitter->isMarkedForEmission());
    const ParticlePool& emitterPool = technique->getEmittedEmitterParticlePool().at("child");
    EXPECT_EQ(emitterPool.getActiveCount() + emitterPool.getFreeCount(), 3u);
    EXPECT_EQ(emitterPool.getActiveCount(), 1u);
    // The template emits nothing itself; its copy, carried by the particle, emitted one.
    auto* carrier = static_cast<PUParticle3D*>(emitterPool.getActiveParticleList().front());
    EXPECT_EQ(carrier->kind, PUParticle3D::EMITTER);
    EXPECT_NE(carrier->carriedComponent, emitter);
    EXPECT_EQ(technique->getParticlePool().getActiveCount(), 1u);
    EXPECT_EQ(technique->getAliveParticleCount(), 2);
    for (int i = 0; i < 5; ++i) technique->update(0.1f);
    EXPECT_EQ(emitterPool.getActiveCount(), 3u);  // the quota caps the emitted emitters
    EXPECT_EQ(technique->getAliveParticleCount(), 3 + static_cast<int>(technique->getParticlePool().getActiveCount()));
}

class PUContainerTest : public ParticleCoreTest {
protected:
    // A container with technique "fire" (one particle per update) and technique "spark", which
    // "fire"'s second emitter emits as technique copies.
    void SetUp() override {
        ParticleCoreTest::SetUp();
        container = PUParticleSystem3D::create();
        container->retain();
        fire = PUParticleSystem3D::create();
        fire->setName("fire");
        fire->setParticleQuota(10);
        fire->setEmittedSystemQuota(2);
        auto* visual = TestEmitter::create("fire", &log);
        visual->quiet = true;
        visual->life = 10.0f;
        fire->addEmitter(visual);
        auto* techniques = TestEmitter::create("fireT", &log);
        techniques->quiet = true;
        techniques->life = 10.0f;
        techniques->setEmitsKind(PUEmitter::EMITS_TECHNIQUE);
        techniques->setEmitsName("spark");
        fire->addEmitter(techniques);
        spark = TestTechnique::create();
        spark->setName("spark");
        spark->setParticleQuota(4);
        auto* sparkEmitter = TestEmitter::create("spark", &log);
        sparkEmitter->quiet = true;
        sparkEmitter->life = 10.0f;
        spark->addEmitter(sparkEmitter);
        container->addChild(fire);
        container->addChild(spark);
    }
    void TearDown() override {
        if (container) container->release();
        ParticleCoreTest::TearDown();
    }
    PUParticleSystem3D* container = nullptr;
    PUParticleSystem3D* fire = nullptr;
    PUParticleSystem3D* spark = nullptr;
    Log log;
};

TEST_F(PUContainerTest, EmittedTechniquesRunAsCopiesAndCountTheirParticles) {
    container->startParticleSystem();
    EXPECT_EQ(fire->getParentParticleSystem(), container);
    fire->update(0.1f);
    spark->update(0.1f);
    EXPECT_TRUE(spark->isMarkedForEmission());
    EXPECT_EQ(spark->getAliveParticleCount(), 0);  // the template does not run itself
    const ParticlePool& copies = fire->getEmittedSystemParticlePool().at("spark");
    ASSERT_EQ(copies.getActiveCount(), 1u);
    auto* carrier = static_cast<PUParticle3D*>(copies.getActiveParticleList().front());
    auto* copy = static_cast<PUParticleSystem3D*>(carrier->carriedComponent);
    EXPECT_TRUE(copy->isMarkedForEmission());
    EXPECT_EQ(copy->getAliveParticleCount(), 1);  // it emitted in the same update
    // visual 1 + technique particle 1 + the copy's own particle
    EXPECT_EQ(fire->getAliveParticleCount(), 3);
    fire->update(0.1f);
    EXPECT_EQ(fire->getAliveParticleCount(), 2 + 2 + 3);  // 2 visual, 2 copies with 2 and 1 particles
}

// The container owns its techniques; a technique's link back ends when it leaves the container or
// the container goes, and a setup copied into a system of the script's does not take it along.
// The copies a technique emits share its container.
TEST_F(PUContainerTest, TheContainerLinkEndsWithTheContainerAndStaysOutOfCopies) {
    container->startParticleSystem();
    ASSERT_EQ(fire->getParentParticleSystem(), container);
    auto* standalone = PUParticleSystem3D::create();
    fire->copyAttributesTo(standalone);
    EXPECT_EQ(standalone->getParentParticleSystem(), nullptr);
    PUParticleSystem3D* emittedCopy = fire->clone();
    emittedCopy->retain();
    EXPECT_EQ(emittedCopy->getParentParticleSystem(), container);

    fire->retain();
    container->removeChild(fire);
    EXPECT_EQ(fire->getParentParticleSystem(), nullptr);
    fire->startParticleSystem();
    fire->update(0.1f);
    EXPECT_GT(fire->getAliveParticleCount(), 0);
    fire->release();

    spark->retain();
    container->release();
    container = nullptr;
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(spark->getParentParticleSystem(), nullptr);
    EXPECT_EQ(emittedCopy->getParentParticleSystem(), nullptr);
    spark->startParticleSystem();
    spark->update(0.1f);
    spark->release();
    emittedCopy->release();
}

TEST_F(PUContainerTest, PauseAndStopReachTheTechniques) {
    container->startParticleSystem();
    container->stopParticleSystem();
    EXPECT_EQ(fire->getState(), 0);
    container->startParticleSystem();
    fire->stopParticleSystem();  // the container runs, its technique does not
    container->pauseParticleSystem();
    EXPECT_EQ(spark->getState(), 2);
    EXPECT_EQ(fire->getState(), 0);
    container->stopParticleSystem();
    container->pauseParticleSystem();  // a stopped container still pauses its running techniques
    spark->startParticleSystem();
    container->pauseParticleSystem();
    EXPECT_EQ(spark->getState(), 2);
    container->resumeParticleSystem();
    EXPECT_EQ(spark->getState(), 1);
}

// Inside a container that keeps its particles local, a technique that does not turns its particles
// with the container, about the technique's position, unless its render turns them itself.
TEST_F(PUContainerTest, LocalContainerTurnsTheParticlesOfItsTechniques) {
    for (bool renderRotates : {false, true}) {
        auto* box = PUParticleSystem3D::create();
        box->setKeepLocal(true);
        auto* technique = PUParticleSystem3D::create();
        auto* still = TestEmitter::create("still", nullptr);
        still->perUpdate = 0;
        still->speed = 0.0f;
        still->setPosition(Vec3(10, 0, 0));
        technique->addEmitter(still);
        auto* render = TestRender::create(nullptr);
        render->setRotatesAutomatically(renderRotates);
        technique->setRender(render);
        technique->setParticleQuota(1);
        box->addChild(technique);
        box->startParticleSystem();
        technique->update(0.0f);
        technique->forceEmission(still, 1);
        box->setRotationQuat(Quaternion(Vec3(0, 0, 1), static_cast<float>(M_PI / 2)));
        technique->update(0.1f);
        const Vec3 expected = renderRotates ? Vec3(10, 0, 0) : Vec3(0, 10, 0);
        const Vec3 got = technique->getParticlePool().getActiveParticleList().front()->position;
        EXPECT_NEAR(got.x, expected.x, 1e-4) << renderRotates;
        EXPECT_NEAR(got.y, expected.y, 1e-4) << renderRotates;
        box->stopParticleSystem();
    }
}

TEST_F(PUContainerTest, DrawingHandsTheParticlesToTheRenderAndDrawsTechniqueCopies) {
    fire->setRender(TestRender::create(&log));
    spark->setRender(TestRender::create(&log));
    container->startParticleSystem();
    log.clear();
    fire->draw(nullptr, Mat4::IDENTITY, 0);  // nothing alive: nothing drawn
    EXPECT_TRUE(log.empty());
    fire->update(0.1f);
    log.clear();
    fire->draw(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(log, Log({"render:draw", "render:draw"}));  // its own particles, then the spark copy's
}

// A technique that emits copies of itself must not clone itself without end while its pools fill.
TEST_F(PUContainerTest, ATechniqueEmittingItselfFillsItsPoolsOnce) {
    auto* self = TestEmitter::create("self", &log);
    self->quiet = true;
    self->setEmitsKind(PUEmitter::EMITS_TECHNIQUE);
    self->setEmitsName("spark");
    spark->addEmitter(self);
    spark->setEmittedSystemQuota(2);
    container->startParticleSystem();
    fire->update(0.1f);
    EXPECT_GT(fire->getAliveParticleCount(), 0);
}

TEST_F(PUParticleSystem3DTest, AListenerMayRemoveItselfWhileTold) {
    technique->setParticleQuota(3);
    emitter->perUpdate = 2;
    emitter->quiet = true;
    TestListener leaving(&log);
    leaving.removeSelfOnEmission = true;
    TestListener staying(&log);
    technique->addListener(&leaving);
    technique->addListener(&staying);
    technique->addListener(&staying);  // once only
    technique->startParticleSystem();
    technique->update(0.1f);
    // first particle: both told, leaving goes; second particle: staying only
    EXPECT_EQ(std::count(log.begin(), log.end(), "listener:emitted"), 3);
    EXPECT_EQ(technique->getListeners().size(), 1u);
    technique->removeAllListener();
}

TEST_F(PUParticleSystem3DTest, CopyKeepsTheSetupAndEmptiesThePools) {
    technique->setParticleQuota(7);
    technique->setMaxVelocity(3.0f);
    technique->setMaterialName("flare");
    technique->setName("t");
    technique->addBehaviourTemplate(TestBehaviour::create(&log));
    technique->startParticleSystem();
    auto* target = PUParticleSystem3D::create();
    target->addEmitter(TestEmitter::create("old", &log));
    target->startParticleSystem();
    target->update(0.1f);
    ASSERT_EQ(target->getAliveParticleCount(), 1);
    technique->copyAttributesTo(target);
    EXPECT_EQ(target->getAliveParticleCount(), 0);
    EXPECT_EQ(target->getParticlePool().getFreeCount(), 0u);
    EXPECT_EQ(target->getParticleQuota(), 7u);
    EXPECT_EQ(target->getMaxVelocity(), 3.0f);
    EXPECT_TRUE(target->isMaxVelocitySet());
    EXPECT_EQ(target->getMaterialName(), "flare");
    EXPECT_EQ(target->getName(), "t");
    EXPECT_EQ(target->getState(), 1);
    ASSERT_EQ(target->getBehaviourTemplates().size(), 1u);
    EXPECT_NE(target->getBehaviourTemplates()[0], technique->getBehaviourTemplates()[0]);
    EXPECT_EQ(target->getBehaviourTemplates()[0]->getParticleSystem(), target);
    EXPECT_EQ(target->getEmitter("old"), nullptr);
    target->stopParticleSystem();
}

}  // namespace
}  // namespace pucore_test
}  // namespace bolt
