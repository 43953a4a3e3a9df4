#include <gtest/gtest.h>

#include <string>

#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "tests/particle3d/support/pucoreSupport.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace affector_technique_tests {

using puaffect_test::expectVec3Near;
using puaffect_test::techniqueFromScript;

// Emits one particle, once, at a fixed position and motion with a life of one second.
class OneShotEmitter : public PUEmitter {
public:
    static OneShotEmitter* create(const Vec3& position, const Vec3& motion) {
        auto* emitter = new OneShotEmitter(position, motion);
        emitter->setName("shot");
        emitter->autorelease();
        return emitter;
    }
    PUEmitter* clone() override { return create(_startPosition, _startMotion); }
    unsigned int countParticlesToEmit(float /*deltaTime*/) override {
        const unsigned int count = _pending;
        _pending = 0;
        return count;
    }
    void onParticleEmitted(PUParticle3D* particle) override {
        particle->emittedBy = this;
        particle->position = _startPosition;
        particle->motion = _startMotion;
        particle->emissionSpeed = _startMotion.length();
        particle->emissionMotionLength = _startMotion.length();
        particle->lifeSpan = particle->lifeLeft = 1.0f;
    }

private:
    OneShotEmitter(const Vec3& position, const Vec3& motion) : _startPosition(position), _startMotion(motion) {}
    Vec3 _startPosition;
    Vec3 _startMotion;
    unsigned int _pending = 1;
};

class PUAffectorTechniqueTest : public pucore_test::ParticleCoreTest {};

// One particle under the script's affector for three updates of 0.1 s. The technique moves a
// particle only from the update after its emission, after its affectors have run.
TEST_F(PUAffectorTechniqueTest, EachFamilyActsOnTheParticlesOfItsTechnique) {
    struct Case {
        const char* script;
        Vec3 position;
        Vec3 motion;
        Vec3 expectedPosition;
        Vec3 expectedMotion;
    };
    const Case cases[] = {
        {"affector LinearForce { force_vector 0 -10 0 }", {0, 0, 0}, {1, 0, 0}, {0.2f, -0.5f, 0}, {1, -3, 0}},
        {"affector LinearForce { force_vector 0 -10 0 \n exclude_emitter shot }", {0, 0, 0}, {1, 0, 0}, {0.2f, 0, 0},
         {1, 0, 0}},
        // The life fraction rises by 0.1 each update: 0, then 0.1, then 0.2 of the step's force.
        {"affector LinearForce { force_vector 0 -10 0 \n affect_specialisation special_ttl_increase }", {0, 0, 0},
         {1, 0, 0}, {0.2f, -0.04f, 0}, {1, -0.3f, 0}},
        {"affector LinearForce { force_vector 0 0 0 \n enabled false }", {0, 0, 0}, {1, 0, 0}, {0.2f, 0, 0}, {1, 0, 0}},
        // Would reach z = 30 inside the box: bounces back out at once.
        {"affector BoxCollider { bouncyness 0.5 }", {0, 0, 60}, {0, 0, -300}, {0, 0, 90}, {0, 0, 150}},
        {"affector SphereCollider { radius 50 }", {0, 0, 80}, {0, 0, -400}, {0, 0, 160}, {0, 0, 400}},
        // The plane goes through the affector's position (y = -10) when the technique rescales it: the
        // particle flows back up by its step in the first and third updates, and falls in between.
        {"affector PlaneCollider { normal 0 1 0 \n position 0 -10 0 \n collision_type flow }", {0, 0, 0},
         {0, -150, 0}, {0, 0, 0}, {0, -150, 0}},
        {"affector InterParticleCollider { }", {0, 0, 0}, {1, 2, 3}, {0.2f, 0.4f, 0.6f}, {1, 2, 3}},
        // Far outside the field's cube: no force.
        {"affector ForceField { force 1000 }", {900, 0, 0}, {10, 0, 0}, {902, 0, 0}, {10, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        PUParticleSystem3D* technique = techniqueFromScript(c.script);
        ASSERT_EQ(technique->getPUAffectors().size(), 1u);
        technique->setParticleQuota(4);
        technique->addEmitter(OneShotEmitter::create(c.position, c.motion));
        technique->startParticleSystem();
        for (int step = 0; step < 3; ++step) {
            technique->forceUpdate(0.1f);
        }
        ParticlePool& pool = technique->getParticlePool();
        ASSERT_EQ(pool.getActiveCount(), 1u);
        auto* particle = static_cast<PUParticle3D*>(pool.getFirstActive());
        expectVec3Near(particle->position, c.expectedPosition, 1e-3f);
        expectVec3Near(particle->motion, c.expectedMotion, 1e-3f);
        technique->stopParticleSystem();
    }
}

}  // namespace affector_technique_tests
}  // namespace bolt
