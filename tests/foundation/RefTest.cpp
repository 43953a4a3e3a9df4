/*
 * Checks the life cycle of a Ref: counting, deletion at zero, deferred release through autorelease
 * pools, and the notice sent to a script observer at death. Tracked objects write their id into a
 * list as they die, so the tests compare which objects died and in what order. The pool manager
 * and the observer are global state, which TearDown cleans up so that no test leaks into the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Ref.h"

namespace bolt {
namespace ref_test {

// Records its own destruction so tests can see exactly when a release deletes it.
class Tracked : public Ref {
public:
    explicit Tracked(std::vector<unsigned>* deaths) : _deaths(deaths) {}
    ~Tracked() override {
        // The id is stored instead of the pointer, since the object is gone by the time a test
        // reads the list.
        if (_deaths) _deaths->push_back(_ID);
        if (onDestroy) onDestroy();
    }
    // The returned object's only reference is owed to the current pool: unless the caller retains
    // it, the next clear deletes it.
    static Tracked* create(std::vector<unsigned>* deaths) {
        auto* t = new Tracked(deaths);
        t->autorelease();
        return t;
    }
    // Runs inside the destructor, after the id is recorded, so a test can act in the middle of a
    // pool's clear.
    std::function<void()> onDestroy;

private:
    std::vector<unsigned>* _deaths;
};

class FakeEngine : public ScriptObjectObserver {
public:
    explicit FakeEngine(int kind) : kind(kind) {}
    int getScriptKind() override { return kind; }
    // Only the address is kept. The object is being destroyed, so the stored pointer must not be
    // followed.
    void forgetScriptObject(Ref* object) override { forgotten.push_back(object); }
    int kind;
    std::vector<Ref*> forgotten;
};

class RefTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Objects still pending write to the fixture's list when they die, so they must be
        // released here, before the fixture's members are destroyed.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        Ref::setScriptObjectObserver(nullptr);
    }
    AutoreleasePool* pool() { return AutoreleasePoolManager::getInstance()->getCurrentPool(); }
    std::vector<unsigned> deaths;
};

TEST_F(RefTest, CountStartsAtOneAndReleaseAtZeroDeletes) {
    auto* t = new Tracked(&deaths);
    EXPECT_EQ(t->getReferenceCount(), 1u);
    t->retain();
    EXPECT_EQ(t->getReferenceCount(), 2u);
    t->release();
    EXPECT_TRUE(deaths.empty());
    // Read before the release below, which deletes the object.
    const unsigned id = t->_ID;
    t->release();
    EXPECT_EQ(deaths, std::vector<unsigned>{id});
}

TEST_F(RefTest, IdsIncreaseAcrossObjects) {
    auto* a = new Tracked(nullptr);
    auto* b = new Tracked(nullptr);
    EXPECT_GT(a->_ID, 0u);
    // Holds only if no other Ref is constructed between the two.
    EXPECT_EQ(b->_ID, a->_ID + 1);
    a->release();
    b->release();
}

TEST_F(RefTest, UnretainedCreateDiesAtClearRetainedSurvives) {
    Tracked* lost = Tracked::create(&deaths);
    Tracked* kept = Tracked::create(&deaths);
    // The count goes to 2; the clear takes back one and leaves the 1 checked below.
    kept->retain();
    const unsigned lostId = lost->_ID;
    pool()->clear();
    EXPECT_EQ(deaths, std::vector<unsigned>{lostId});
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    kept->release();
}

TEST_F(RefTest, AutoreleasedTwiceIsReleasedTwiceInInsertionOrder) {
    auto* a = new Tracked(&deaths);
    auto* b = new Tracked(&deaths);
    const unsigned aId = a->_ID, bId = b->_ID;
    a->retain();  // count 2, autoreleased twice below
    a->autorelease();
    b->autorelease();
    a->autorelease();
    // The pool keeps one entry per autorelease, so the object added twice is listed twice.
    EXPECT_EQ(pool()->getObjectCount(), 3u);
    pool()->clear();
    // b dies at the second release, a at the third: insertion order.
    EXPECT_EQ(deaths, (std::vector<unsigned>{bId, aId}));
}

TEST_F(RefTest, AutoreleaseFromDestructorDuringClearWaitsForNextClear) {
    auto* second = new Tracked(&deaths);
    Tracked* first = Tracked::create(&deaths);
    // The second object enters the pool while the pool is releasing its list. Its one reference,
    // from new, is handed over there.
    first->onDestroy = [second] { second->autorelease(); };
    const unsigned firstId = first->_ID, secondId = second->_ID;
    pool()->clear();
    EXPECT_EQ(deaths, std::vector<unsigned>{firstId});
    // The late entry is neither released in the running clear nor lost with it.
    EXPECT_EQ(pool()->getObjectCount(), 1u);
    pool()->clear();
    EXPECT_EQ(deaths, (std::vector<unsigned>{firstId, secondId}));
}

// A frame's pool is cleared every frame: its list keeps what it has grown to, or every frame that
// autoreleases anything would allocate it again.
TEST_F(RefTest, ClearKeepsTheRoomThePoolHasGrownTo) {
    for (int i = 0; i < 400; ++i) Tracked::create(&deaths);
    const std::size_t grown = pool()->getCapacity();
    ASSERT_GE(grown, 400u);
    pool()->clear();
    EXPECT_EQ(deaths.size(), 400u);
    EXPECT_EQ(pool()->getObjectCount(), 0u);
    EXPECT_EQ(pool()->getCapacity(), grown);
}

TEST_F(RefTest, ClearingAnEmptyPoolDoesNothing) {
    pool()->clear();
    pool()->clear();
    EXPECT_EQ(pool()->getObjectCount(), 0u);
}

TEST_F(RefTest, EngineHearsOfDeathsAccordingToKindAndHandle) {
    struct Case {
        int kind;
        int handle;
        std::size_t calls;
    } cases[] = {{1, 0, 0}, {1, 7, 1}, {2, 0, 1}, {2, 3, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        FakeEngine engine(c.kind);
        Ref::setScriptObjectObserver(&engine);
        auto* t = new Tracked(nullptr);
        t->_luaID = c.handle;
        t->release();
        EXPECT_EQ(engine.forgotten.size(), c.calls) << "kind " << c.kind << " handle " << c.handle;
        // The engine dies at the end of this pass, so the global pointer to it must be dropped
        // first.
        Ref::setScriptObjectObserver(nullptr);
    }
}

TEST_F(RefTest, DestroyedManagerReleasesPendingAndComesBackFresh) {
    Tracked::create(&deaths);
    // Destroying the manager releases what its pool still held; the next getInstance builds a new
    // manager with one named pool.
    AutoreleasePoolManager::destroyInstance();
    EXPECT_EQ(deaths.size(), 1u);
    Tracked* again = Tracked::create(&deaths);
    EXPECT_EQ(pool()->getName(), "bolt autorelease pool");
    EXPECT_EQ(AutoreleasePoolManager::getInstance()->getPoolCount(), 1u);
    EXPECT_TRUE(pool()->contains(again));
}

TEST_F(RefTest, InnerPoolBecomesCurrentUntilDestroyed) {
    AutoreleasePool* outer = pool();
    {
        // Constructing a pool makes it the current one. Its destructor releases what it holds and
        // makes the outer pool current again.
        AutoreleasePool inner("inner");
        EXPECT_EQ(pool(), &inner);
        Tracked::create(&deaths);
    }
    EXPECT_EQ(deaths.size(), 1u);
    EXPECT_EQ(pool(), outer);
}

}  // namespace ref_test
}  // namespace bolt
