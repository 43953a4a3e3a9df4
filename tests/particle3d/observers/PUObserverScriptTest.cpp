/*
 * Runs an effect script from disk through simulated time and checks that the observers it declares
 * act on the particles of their own technique. One lambda advances the technique and lists its
 * active particles, another counts the frozen ones, so each check reads the state after a known
 * number of updates.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bolt/particle3d/core/PUParticle3D.h"
#include "tests/particle3d/support/puobserveSupport.h"

namespace bolt {
namespace observer_script_tests {

using puobserve_test::PUObserveTest;

class PUObserverScriptTest : public PUObserveTest {};

TEST_F(PUObserverScriptTest, EffectFileObserversActOnTheirTechnique) {
    PUParticleSystem3D* technique = techniqueFromFile("observers/short_lived.pu");
    ASSERT_NE(technique, nullptr);
    ASSERT_EQ(technique->getObservers().size(), 2u);
    EXPECT_NE(technique->getObserver("old"), nullptr);
    auto particlesAfter = [technique](int updates) {
        for (int update = 0; update < updates; ++update) {
            technique->update(0.1f);
        }
        std::vector<PUParticle3D*> particles;
        for (Particle3D* particle : technique->getParticlePool().getActiveParticleList()) {
            particles.push_back(static_cast<PUParticle3D*>(particle));
        }
        return particles;
    };
    auto frozen = [](const std::vector<PUParticle3D*>& particles) {
        return std::count_if(particles.begin(), particles.end(), [](PUParticle3D* p) { return p->frozen; });
    };
    technique->startParticleSystem();
    EXPECT_EQ(frozen(particlesAfter(5)), 1);

    // The lambda keeps advancing the same technique, so this is the state after update 40, or 4
    // seconds in.
    const std::vector<PUParticle3D*> particles = particlesAfter(35);
    EXPECT_GE(particles.size(), 10u);
    EXPECT_LE(particles.size(), 13u);
    for (PUParticle3D* particle : particles) {
        // Age is lifeSpan minus lifeLeft; 1.15 falls between 11 and 12 steps of 0.1, so rounding
        // cannot tip the result.
        EXPECT_TRUE(particle->lifeLeft <= 0.0f || particle->lifeSpan - particle->lifeLeft < 1.15f);
    }
    EXPECT_EQ(frozen(particles), 0);  // the first one has expired since, and no other was frozen
}

}  // namespace observer_script_tests
}  // namespace bolt
