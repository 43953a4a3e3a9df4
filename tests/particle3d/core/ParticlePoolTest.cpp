/*
 * Checks how a pool moves particles between its free and active lists. Two tests share a fixture
 * that lends the pool five of its own particles and makes them all active: one retires particles
 * in the middle of a walk, the other empties and refills the active list and compares addresses. A
 * third test stands apart with heap particles, because it lets the pool delete them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/particle3d/core/Particle3D.h"
#include "bolt/particle3d/core/ParticlePool.h"

namespace bolt {
namespace {

// Five particles numbered by width, all active in order.
class ParticlePoolTest : public ::testing::Test {
protected:
    void SetUp() override { fill(); }
    // Emptying the pool first lets a test call this again between cases: a particle still listed
    // from the last case would otherwise be added twice.
    void fill() {
        pool.clearWithoutDestroying();
        for (int i = 0; i < 5; ++i) {
            particles[i].width = static_cast<float>(i + 1);
            pool.addFreeParticle(&particles[i]);
        }
        for (int i = 0; i < 5; ++i) pool.takeFreeParticle();
    }
    // The particles are members of the fixture, so the pool has to let go of them without deleting
    // them.
    void TearDown() override { pool.clearWithoutDestroying(); }

    static std::vector<int> numbers(const ParticlePool::ParticleList& list) {
        std::vector<int> out;
        for (const Particle3D* particle : list) out.push_back(static_cast<int>(particle->width));
        return out;
    }

    Particle3D particles[5];
    ParticlePool pool;
};

// Walks the pool, retiring the particles whose numbers are listed, and returns what the walk saw.
std::vector<int> walkRetiring(ParticlePool& pool, const std::vector<int>& retire) {
    std::vector<int> seen;
    for (Particle3D* p = pool.getFirstActive(); p; p = pool.getNextActive()) {
        const int number = static_cast<int>(p->width);
        // Recorded before any release, so a retired particle still counts as seen. Each retire
        // list names a number once; a repeated number would release twice in the same step.
        seen.push_back(number);
        for (int r : retire)
            if (r == number) pool.releaseCurrentParticle();
    }
    return seen;
}

TEST_F(ParticlePoolTest, RetiringDuringAWalkContinuesWithTheFollowingParticle) {
    struct Case {
        std::vector<int> retire;
        std::vector<int> active;
        std::vector<int> free;
    } cases[] = {
        {{1}, {2, 3, 4, 5}, {1}},
        {{3}, {1, 2, 4, 5}, {3}},
        {{5}, {1, 2, 3, 4}, {5}},
        {{1, 2}, {3, 4, 5}, {1, 2}},  // neighbours, the first included
        {{2, 4, 5}, {1, 3}, {2, 4, 5}},
        {{1, 2, 3, 4, 5}, {}, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        fill();
        EXPECT_EQ(walkRetiring(pool, c.retire), std::vector<int>({1, 2, 3, 4, 5}));
        EXPECT_EQ(numbers(pool.getActiveParticleList()), c.active);
        EXPECT_EQ(numbers(pool.getFreeParticleList()), c.free);
    }
}

TEST_F(ParticlePoolTest, ParticlesAreRelinkedNotCopied) {
    pool.releaseAllParticles();
    EXPECT_TRUE(pool.getActiveParticleList().empty());
    EXPECT_EQ(numbers(pool.getFreeParticleList()), std::vector<int>({1, 2, 3, 4, 5}));
    EXPECT_EQ(pool.getFirstActive(), nullptr);
    Particle3D* taken = pool.takeFreeParticle();
    EXPECT_EQ(taken, &particles[0]);
    EXPECT_EQ(pool.getActiveParticleList().back(), &particles[0]);
    for (int i = 0; i < 4; ++i) pool.takeFreeParticle();
    EXPECT_EQ(pool.takeFreeParticle(), nullptr);  // nothing free: nothing changes
    EXPECT_EQ(pool.getActiveCount(), 5u);
    EXPECT_EQ(pool.getFreeCount(), 0u);
}

TEST(ParticlePoolOwnership, DestroyAllDeletesEveryParticle) {
    ParticlePool pool;
    for (int i = 0; i < 3; ++i) pool.addFreeParticle(new Particle3D());
    // Leaves one particle active and two free, so the deletion has to cover both lists.
    pool.takeFreeParticle();
    pool.destroyAllParticles();  // the sanitizer's leak check sees a missed delete
    EXPECT_EQ(pool.getActiveCount() + pool.getFreeCount(), 0u);
}

}  // namespace
}  // namespace bolt
