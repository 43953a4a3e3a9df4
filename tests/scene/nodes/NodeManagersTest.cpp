/*
 * Checks the records through which nodes reach their director, scheduler, action manager and event
 * dispatcher. Nodes with the same set share one reference-counted NodeManagers record, and
 * changing a manager moves a node to another record instead of altering the shared one. The tests
 * make nodes, swap managers on the director or on single nodes, then compare record pointers and
 * see which scheduler ticks whom. A table of slots lets the same steps run for each kind of
 * manager. Since the director outlives each test, the fixture saves its managers and restores
 * them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/NodeManagers.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace node_managers_tests {

// A node that shows which record it holds.
class RecordProbe : public scene_test::ProbeNode {
public:
    // The pool owns the new node, so a test that drains the pool must retain any node it goes on
    // using.
    static RecordProbe* create() {
        auto* node = new (std::nothrow) RecordProbe();
        if (node) node->autorelease();
        return node;
    }
    // Equal pointers mean a shared record. The pointer is not retained: it is good only while a
    // node or another holder keeps the record alive.
    const NodeManagers* record() const { return managers(); }
    Director* madeUnder() const { return director(); }

private:
    RecordProbe() : ProbeNode("probe", nullptr) {}
};

// Counts its own destruction, to see when the last holder let it go.
class CountedScheduler : public Scheduler {
public:
    // The counter has to outlive the scheduler, which writes to it as it dies.
    explicit CountedScheduler(int* destroyed) : _destroyed(destroyed) {}
    ~CountedScheduler() override { ++*_destroyed; }

private:
    int* _destroyed;
};

// One of the three managers, reached generically: how to make a fresh one, hand it to the
// director or to one node, and read it back from a node or a record.
struct ManagerSlot {
    const char* name;
    // Returns an object the caller owns by one reference and has to release.
    std::function<Ref*()> make;
    // The setters cast down without a check, so a slot must be handed only managers from its own
    // make or read through its own ofNode.
    std::function<void(Director*, Ref*)> giveDirector;
    std::function<void(Node*, Ref*)> giveNode;
    // A missing manager comes back as a null Ref, since the cast keeps null.
    std::function<Ref*(Node*)> ofNode;
    std::function<Ref*(const NodeManagers*)> ofRecord;
};

const std::vector<ManagerSlot>& managerSlots() {
    // Built once and never changed, so a slot's address identifies it: the tests skip the slot
    // under test by comparing addresses.
    static const std::vector<ManagerSlot> slots = {
        {"scheduler", [] { return static_cast<Ref*>(new Scheduler()); },
         [](Director* d, Ref* m) { d->setScheduler(static_cast<Scheduler*>(m)); },
         [](Node* n, Ref* m) { n->setScheduler(static_cast<Scheduler*>(m)); },
         [](Node* n) { return static_cast<Ref*>(n->getScheduler()); },
         [](const NodeManagers* r) { return static_cast<Ref*>(r->scheduler()); }},
        {"action manager", [] { return static_cast<Ref*>(new ActionManager()); },
         [](Director* d, Ref* m) { d->setActionManager(static_cast<ActionManager*>(m)); },
         [](Node* n, Ref* m) { n->setActionManager(static_cast<ActionManager*>(m)); },
         [](Node* n) { return static_cast<Ref*>(n->getActionManager()); },
         [](const NodeManagers* r) { return static_cast<Ref*>(r->actionManager()); }},
        {"event dispatcher", [] { return static_cast<Ref*>(new EventDispatcher()); },
         [](Director* d, Ref* m) { d->setEventDispatcher(static_cast<EventDispatcher*>(m)); },
         [](Node* n, Ref* m) { n->setEventDispatcher(static_cast<EventDispatcher*>(m)); },
         [](Node* n) { return static_cast<Ref*>(n->getEventDispatcher()); },
         [](const NodeManagers* r) { return static_cast<Ref*>(r->eventDispatcher()); }},
    };
    return slots;
}

// The director is shared by every test of the binary: its managers are put back afterwards.
class NodeManagersTest : public scene_test::SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        director = scene_test::director();
        scheduler = director->getScheduler();
        actionManager = director->getActionManager();
        dispatcher = director->getEventDispatcher();
        ASSERT_TRUE(scheduler && actionManager && dispatcher);
        // The director may be given other managers during a test and let go of these. The
        // references taken here keep them alive until TearDown.
        scheduler->retain();
        actionManager->retain();
        dispatcher->retain();
    }
    void TearDown() override {
        // The managers go back to the director before the fixture drops its own references; the
        // other way round, the last reference could go first.
        director->setScheduler(scheduler);
        director->setActionManager(actionManager);
        director->setEventDispatcher(dispatcher);
        scheduler->release();
        actionManager->release();
        dispatcher->release();
        SceneGraphTest::TearDown();
    }

    // The director and the managers it had before the test. Tests use them directly even while the
    // director holds others or none.
    Director* director = nullptr;
    Scheduler* scheduler = nullptr;
    ActionManager* actionManager = nullptr;
    EventDispatcher* dispatcher = nullptr;
};

TEST_F(NodeManagersTest, NodesMadeUnderOneDirectorShareOneRecord) {
    RecordProbe* first = RecordProbe::create();
    RecordProbe* second = RecordProbe::create();
    // Equal managers alone are not the point here: both nodes must hold the very same record
    // object.
    const NodeManagers* record = first->record();
    EXPECT_EQ(second->record(), record);
    EXPECT_EQ(record->director(), director);
    EXPECT_EQ(record->scheduler(), scheduler);
    EXPECT_EQ(record->actionManager(), actionManager);
    EXPECT_EQ(record->eventDispatcher(), dispatcher);
    EXPECT_EQ(first->madeUnder(), director);

    // One reference per node, nothing else per node.
    const uint32_t held = record->referenceCount();
    RecordProbe* third = RecordProbe::create();
    EXPECT_EQ(third->record(), record);
    EXPECT_EQ(record->referenceCount(), held + 1);
}

TEST_F(NodeManagersTest, NodesMadeAfterADirectorSwapTakeTheNewManagerAndOlderOnesKeepTheirs) {
    for (const ManagerSlot& slot : managerSlots()) {
        SCOPED_TRACE(slot.name);
        RecordProbe* older = RecordProbe::create();
        // Safe to hold without a retain, as the fixture keeps the original managers alive.
        Ref* previous = slot.ofNode(older);
        Ref* fresh = slot.make();
        slot.giveDirector(director, fresh);
        RecordProbe* young = RecordProbe::create();
        // The swap leads to one new record, not one per node, so a second young node is needed to
        // tell.
        RecordProbe* younger = RecordProbe::create();

        EXPECT_EQ(slot.ofNode(older), previous);
        EXPECT_EQ(slot.ofNode(young), fresh);
        EXPECT_EQ(younger->record(), young->record());
        EXPECT_NE(young->record(), older->record());
        // Only the swapped manager differs.
        for (const ManagerSlot& other : managerSlots()) {
            if (&other == &slot) continue;
            EXPECT_EQ(other.ofNode(young), other.ofNode(older)) << other.name;
        }
        EXPECT_EQ(young->madeUnder(), director);

        // The director is handed the old manager back before the next slot's turn, so each round
        // starts from the same set and only one manager differs at a time.
        slot.giveDirector(director, previous);
        fresh->release();
        // Frees this round's nodes, and with them their hold on the fresh manager's record.
        scene_test::drainAutoreleasePool();
    }
}

TEST_F(NodeManagersTest, TimersAndActionsLandOnTheManagersTheNodeWasMadeWith) {
    RecordProbe* older = RecordProbe::create();
    auto* freshScheduler = new Scheduler();
    auto* freshActions = new ActionManager();
    director->setScheduler(freshScheduler);
    director->setActionManager(freshActions);
    RecordProbe* young = RecordProbe::create();

    for (Node* node : {static_cast<Node*>(older), static_cast<Node*>(young)}) {
        node->onEnter();
        node->scheduleUpdate();
        // Five seconds outlast the short frames below, so the action is still running when it is
        // counted.
        node->runAction(DelayTime::create(5.0f));
    }
    // Only the old scheduler ticks here, so only the older node may update; the fresh one then
    // does the same for the young node alone.
    scheduler->runFrame(0.1f);
    EXPECT_EQ(older->updates, 1);
    EXPECT_EQ(young->updates, 0);
    freshScheduler->runFrame(0.1f);
    EXPECT_EQ(older->updates, 1);
    EXPECT_EQ(young->updates, 1);

    EXPECT_EQ(actionManager->getNumberOfRunningActionsInTarget(older), 1);
    EXPECT_EQ(actionManager->getNumberOfRunningActionsInTarget(young), 0);
    EXPECT_EQ(freshActions->getNumberOfRunningActionsInTarget(young), 1);
    EXPECT_EQ(freshActions->getNumberOfRunningActionsInTarget(older), 0);

    // Exit and cleanup take each node's timer and action off the managers it was made with,
    // whatever the director holds by now.
    for (Node* node : {static_cast<Node*>(older), static_cast<Node*>(young)}) {
        node->onExit();
        node->cleanup();
    }
    EXPECT_EQ(freshActions->getNumberOfRunningActionsInTarget(young), 0);
    // One more frame shows that the timer is gone: the count stays at 1.
    freshScheduler->runFrame(0.1f);
    EXPECT_EQ(young->updates, 1);
    // Drops just the test's own references; the director keeps using both managers until TearDown
    // puts the old ones back.
    freshScheduler->release();
    freshActions->release();
}

TEST_F(NodeManagersTest, ANodesOwnManagerLeavesItsSiblingsAlone) {
    for (const ManagerSlot& slot : managerSlots()) {
        SCOPED_TRACE(slot.name);
        RecordProbe* left = RecordProbe::create();
        RecordProbe* middle = RecordProbe::create();
        RecordProbe* right = RecordProbe::create();
        const NodeManagers* shared = left->record();
        Ref* original = slot.ofNode(left);
        Ref* own = slot.make();

        // The node moves to a record that differs in this one manager, while the record its
        // siblings hold stays as it was.
        slot.giveNode(middle, own);
        EXPECT_EQ(slot.ofNode(middle), own);
        EXPECT_EQ(slot.ofNode(left), original);
        EXPECT_EQ(slot.ofNode(right), original);
        EXPECT_EQ(left->record(), shared);
        EXPECT_EQ(right->record(), shared);
        EXPECT_EQ(middle->madeUnder(), director);
        for (const ManagerSlot& other : managerSlots()) {
            if (&other == &slot) continue;
            EXPECT_EQ(other.ofNode(middle), other.ofNode(left)) << other.name;
        }

        // A second node moved to the same manager shares the changed record, and new nodes still
        // share the director's.
        slot.giveNode(right, own);
        // Records are matched by what they hold: the same director and the same three managers
        // lead to the same record, even for nodes changed one by one.
        EXPECT_EQ(right->record(), middle->record());
        EXPECT_EQ(RecordProbe::create()->record(), shared);

        // Setting the manager it already has changes nothing; going back rejoins the shared record.
        const NodeManagers* changed = middle->record();
        slot.giveNode(middle, own);
        EXPECT_EQ(middle->record(), changed);
        slot.giveNode(middle, original);
        EXPECT_EQ(middle->record(), shared);

        // No manager at all is a value like any other.
        slot.giveNode(left, nullptr);
        EXPECT_EQ(slot.ofNode(left), nullptr);
        // The middle node had just rejoined the shared record, so this shows that clearing the
        // left node's manager did not write into it.
        EXPECT_EQ(slot.ofNode(middle), original);

        // The right node still reaches this manager through its record, so it lives on until the
        // drain lets that node go.
        own->release();
        scene_test::drainAutoreleasePool();
    }
}

TEST_F(NodeManagersTest, TheLastNodeToGoReleasesTheRecordAndItsManagers) {
    struct Case {
        const char* name;
        bool viaDirector;  // else each node is given the scheduler itself
    };
    for (const Case& c : {Case{"made under it", true}, Case{"given it", false}}) {
        SCOPED_TRACE(c.name);
        int destroyed = 0;
        auto* timers = new CountedScheduler(&destroyed);
        // With the scheduler on the director, the nodes below pick it up as they are made; in the
        // other case they start on the director's usual record and are moved one at a time.
        if (c.viaDirector) director->setScheduler(timers);
        std::vector<RecordProbe*> nodes;
        for (int i = 0; i < 3; ++i) {
            RecordProbe* node = RecordProbe::create();
            if (!c.viaDirector) node->setScheduler(timers);
            // Keeps the node past the drain below, so that the loop further down decides when each
            // one goes.
            node->retain();
            node->onEnter();
            node->scheduleUpdate();
            nodes.push_back(node);
        }
        // From here the director, the test and the pool let go in turn, leaving the three nodes'
        // shared record as the scheduler's last holder.
        director->setScheduler(scheduler);
        timers->release();
        scene_test::drainAutoreleasePool();

        // Fatal, because the lines below call into the scheduler.
        ASSERT_EQ(destroyed, 0);
        const NodeManagers* record = nodes.front()->record();
        EXPECT_EQ(record->scheduler(), timers);
        EXPECT_EQ(nodes.back()->record(), record);
        timers->runFrame(0.1f);
        for (RecordProbe* node : nodes) EXPECT_EQ(node->updates, 1);

        for (RecordProbe* node : nodes) {
            // Checked before each release, so it also holds with one node left: two of three
            // releases must not free the scheduler, the third must.
            EXPECT_EQ(destroyed, 0);
            node->onExit();
            node->release();
        }
        EXPECT_EQ(destroyed, 1);

        // The freed record is forgotten: a node made now gets a live one (a stale cache would be
        // read here, which the address sanitizer reports).
        RecordProbe* later = RecordProbe::create();
        if (!c.viaDirector) later->setScheduler(scheduler);
        EXPECT_EQ(later->getScheduler(), scheduler);
        scene_test::drainAutoreleasePool();
    }
}

TEST_F(NodeManagersTest, WithoutADirectorTheRecordIsEmptyAndStillCopiesOnWrite) {
    // With no director there is still a record, one shared empty one, so callers need no null
    // check. The call hands over a reference, given back by the last line of the test.
    NodeManagers* none = NodeManagers::acquireFor(nullptr);
    EXPECT_EQ(none, NodeManagers::none());
    EXPECT_EQ(none->director(), nullptr);
    EXPECT_EQ(none->scheduler(), nullptr);
    EXPECT_EQ(none->actionManager(), nullptr);
    EXPECT_EQ(none->eventDispatcher(), nullptr);

    int destroyed = 0;
    auto* timers = new CountedScheduler(&destroyed);
    // The empty record is not changed. The result is a record with the scheduler added, and it
    // comes with a reference the caller has to release.
    NodeManagers* own = none->withScheduler(timers);
    // From now on only the new record keeps the scheduler alive.
    timers->release();
    EXPECT_EQ(own->director(), nullptr);
    EXPECT_EQ(own->scheduler(), timers);
    EXPECT_EQ(own->actionManager(), nullptr);
    // The same request finds the same record and adds a second reference, so two releases are
    // needed before it goes.
    NodeManagers* again = none->withScheduler(timers);
    EXPECT_EQ(again, own);
    // Taking the only manager out again leads back to the shared empty record instead of making
    // another.
    NodeManagers* back = own->withScheduler(nullptr);
    EXPECT_EQ(back, none);
    back->release();
    again->release();
    own->release();
    // The second release of the changed record freed it, and its scheduler with it.
    EXPECT_EQ(destroyed, 1);
    none->release();
}

TEST_F(NodeManagersTest, ANodeMadeWhileTheDirectorHasNoManagersWorksWithout) {
    // The fixture still holds the real managers, so they outlive this and can be used below.
    director->setScheduler(nullptr);
    director->setActionManager(nullptr);
    director->setEventDispatcher(nullptr);
    RecordProbe* node = RecordProbe::create();
    // The record is not the one for no director: it lacks managers but still names the director.
    EXPECT_EQ(node->madeUnder(), director);
    EXPECT_EQ(node->getScheduler(), nullptr);
    EXPECT_EQ(node->getActionManager(), nullptr);
    EXPECT_EQ(node->getEventDispatcher(), nullptr);

    // Every front end is a quiet no-op.
    node->onEnter();
    node->scheduleUpdate();
    // Driven by hand, this shows that the node did not register with the old scheduler by some
    // other way.
    scheduler->runFrame(0.1f);
    EXPECT_EQ(node->updates, 0);
    // The action is handed back even though nothing runs it, so callers can go on using the
    // result.
    EXPECT_NE(node->runAction(DelayTime::create(1.0f)), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    node->pause();
    node->resume();
    node->onExit();
    node->cleanup();

    // Given a scheduler later, it uses it.
    node->setScheduler(scheduler);
    node->onEnter();
    // Asked for again, because the earlier call had no scheduler to register with.
    node->scheduleUpdate();
    scheduler->runFrame(0.1f);
    EXPECT_EQ(node->updates, 1);
    // Takes the node's timer off the original scheduler, which the later tests go on using.
    node->onExit();
    node->cleanup();
}

}  // namespace node_managers_tests
}  // namespace bolt
