/*
 * Loads particle effect files from the test data folder and checks that their affectors end up on
 * the technique, survive copying and act on particles while it runs. In each file the loaded
 * system is an outer object, and its first child is the technique that holds the affectors,
 * observers and particles. The tests therefore take that child first and then inspect, clone or
 * update it directly.
 */
#include <gtest/gtest.h>

#include "bolt/particle3d/affectors/colliders/PUSphereCollider.h"
#include "bolt/particle3d/affectors/forces/PUForceFieldAffector.h"
#include "bolt/particle3d/affectors/forces/PULinearForceAffector.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/observers/PUObserver.h"
#include "tests/particle3d/support/pucoreSupport.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace affector_script_file_tests {

using puaffect_test::affectorAt;

class PUAffectorScriptFileTest : public pucore_test::ParticleCoreTest {};

// Affector objects of an effect file reach their technique through the script front end.
TEST_F(PUAffectorScriptFileTest, AffectorsOfAnEffectFileJoinTheirTechnique) {
    PUParticleSystem3D* system = PUParticleSystem3D::create(BOLT_TEST_DATA_DIR "/puaffect/affected.pu");
    ASSERT_NE(system, nullptr);
    ASSERT_EQ(system->getChildren().size(), 1u);
    auto* technique = dynamic_cast<PUParticleSystem3D*>(system->getChildren().at(0));
    ASSERT_NE(technique, nullptr);
    // Checked before the lookups by index, which follow the order 0 wind, 1 collider, 2 force
    // field.
    ASSERT_EQ(technique->getPUAffectors().size(), 3u);

    auto* wind = affectorAt<PULinearForceAffector>(technique, 0);
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->getName(), "wind");
    EXPECT_EQ(wind->getTypeName(), "LinearForce");
    // Lookup by name has to give the very object found at index 0, not an equal one.
    EXPECT_EQ(technique->getAffector("wind"), wind);
    auto* ball = affectorAt<PUSphereCollider>(technique, 1);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->getRadius(), 40.0f);
    EXPECT_EQ(ball->getCollisionType(), PUBaseCollider::Flow);
    auto* swirl = affectorAt<PUForceFieldAffector>(technique, 2);
    ASSERT_NE(swirl, nullptr);
    EXPECT_EQ(swirl->getOctaves(), 3);
    EXPECT_TRUE(swirl->isMovementSet());
}

// A copy of a copy keeps the technique's affectors and observers: each copy made through the
// registries carries its kind on.
TEST_F(PUAffectorScriptFileTest, ACopyOfACopyKeepsItsAffectorsAndObservers) {
    PUParticleSystem3D* source = PUParticleSystem3D::create(BOLT_TEST_DATA_DIR "/puaffect/affected.pu");
    PUParticleSystem3D* observed = PUParticleSystem3D::create(BOLT_TEST_DATA_DIR "/observers/short_lived.pu");
    ASSERT_TRUE(source && observed);
    // The two effects complement each other: the first is loaded for its affectors, the second for
    // its observers.
    for (PUParticleSystem3D* system : {source, observed}) {
        auto* technique = dynamic_cast<PUParticleSystem3D*>(system->getChildren().at(0));
        ASSERT_NE(technique, nullptr);
        PUParticleSystem3D* copy = technique->clone();
        ASSERT_NE(copy, nullptr);
        // The second clone sees only the first copy, so anything the first clone failed to carry
        // over is missing here.
        PUParticleSystem3D* copyOfCopy = copy->clone();
        ASSERT_NE(copyOfCopy, nullptr);
        ASSERT_EQ(copyOfCopy->getPUAffectors().size(), technique->getPUAffectors().size());
        for (std::size_t i = 0; i < technique->getPUAffectors().size(); ++i)
            EXPECT_EQ(copyOfCopy->getPUAffectors()[i]->getTypeName(), technique->getPUAffectors()[i]->getTypeName());
        ASSERT_EQ(copyOfCopy->getObservers().size(), technique->getObservers().size());
        for (std::size_t i = 0; i < technique->getObservers().size(); ++i)
            EXPECT_EQ(copyOfCopy->getObservers()[i]->getObserverType(), technique->getObservers()[i]->getObserverType());
    }
    // Guards the loop above, which would also pass if the technique had no observers to compare.
    EXPECT_EQ(dynamic_cast<PUParticleSystem3D*>(observed->getChildren().at(0))->getObservers().size(), 2u);
}

// An effect file's emitter and affector run together: the oldest particle after three updates of
// 0.1 s has been pushed by the wind twice since it was emitted.
TEST_F(PUAffectorScriptFileTest, AnEffectFileRunsItsAffectorOnEmittedParticles) {
    // A fixed seed makes whatever draws on std::rand repeat from run to run.
    std::srand(5);
    PUParticleSystem3D* system = PUParticleSystem3D::create(BOLT_TEST_DATA_DIR "/puaffect/windy.pu");
    ASSERT_NE(system, nullptr);
    auto* technique = dynamic_cast<PUParticleSystem3D*>(system->getChildren().at(0));
    ASSERT_NE(technique, nullptr);
    system->startParticleSystem();
    for (int step = 0; step < 3; ++step) {
        // Updates the technique directly with a fixed step, so the result does not depend on real
        // time.
        technique->forceUpdate(0.1f);
    }
    ParticlePool& pool = technique->getParticlePool();
    ASSERT_GE(pool.getActiveCount(), 1u);
    auto* oldest = static_cast<PUParticle3D*>(pool.getFirstActive());
    puaffect_test::expectVec3Near(oldest->motion, Vec3(3, 10, 0), 1e-3f);
    // The y of 2 is two moves of 0.1 s at speed 10. The x of 0.5 is one move at 2 and one at 3, (2
    // + 3) * 0.1, so the wind added 1 between them and changed the motion before the last move.
    puaffect_test::expectVec3Near(oldest->position, Vec3(0.5f, 2, 0), 1e-3f);
    system->stopParticleSystem();
}

}  // namespace affector_script_file_tests
}  // namespace bolt
