/*
 * Tests actions of zero duration: visibility changes, placement, callbacks and self-removal. Each
 * test attaches actions to nodes driven by the fixture's manager, steps a few frames, and checks
 * both the effect and that no finished action is left running. The lifetime tests empty the
 * autorelease pool at chosen moments, so that only the references under test keep an object alive.
 * The last test wraps instants in composites and counts how often they fire.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/actions/Repeat.h"
#include "bolt/scene/actions/ReverseTime.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/actions/Spawn.h"
#include "bolt/scene/actions/TargetedAction.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace instant_action_test {

using action_test::ActionFixture;
using action_test::Recorder;

using InstantActionTest = ActionFixture;

// A node that reports its destruction.
class MortalNode : public Node {
public:
    // The node belongs to the autorelease pool on return, so a caller that needs it beyond the
    // next pool clear must have another owner for it. The flag behind the pointer must outlive the
    // node, because the destructor writes to it.
    static MortalNode* create(bool* destroyed) {
        auto* node = new (std::nothrow) MortalNode();
        node->_destroyed = destroyed;
        node->autorelease();
        return node;
    }
    // Writes through the pointer without checking it, so a node has to come from create, which
    // sets it.
    ~MortalNode() override { *_destroyed = true; }

private:
    bool* _destroyed = nullptr;
};

// Each row is checked twice, right after runAction and again after one frame, to show that adding
// an instant action changes nothing until the manager steps it.
TEST_F(InstantActionTest, VisibilityAndPlacementChangeOnTheFirstFrameAfterTheyWereAdded) {
    struct Case {
        const char* name;
        // A factory rather than a finished action, so each action is built inside the loop just
        // before it runs.
        std::function<FiniteTimeAction*()> make;
        bool visibleBefore;
        bool visibleAfter;
        Vec2 positionAfter;
    };
    const Vec2 start(1.0f, 2.0f);
    const Vec2 place(30.0f, -4.0f);
    // Reversing show hides and reversing hide shows, whereas toggle and place reverse to the same
    // effect: a reversed place still moves the node to its target and does not bring back the old
    // position.
    const Case cases[] = {
        {"show", [] { return Show::create(); }, false, true, start},
        {"hide", [] { return Hide::create(); }, true, false, start},
        {"toggle a visible node", [] { return ToggleVisibility::create(); }, true, false, start},
        {"toggle a hidden node", [] { return ToggleVisibility::create(); }, false, true, start},
        {"place", [&] { return Place::create(place); }, true, true, place},
        {"show reversed", [] { return Show::create()->reverse(); }, true, false, start},
        {"hide reversed", [] { return Hide::create()->reverse(); }, false, true, start},
        {"toggle reversed", [] { return ToggleVisibility::create()->reverse(); }, true, false, start},
        {"place reversed", [&] { return Place::create(place)->reverse(); }, true, true, place},
        {"hide cloned", [] { return Hide::create()->clone(); }, true, false, start},
        {"place cloned", [&] { return Place::create(place)->clone(); }, true, true, place},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        // Both properties are set before the action is added, so a row that expects no change,
        // such as the position in the show rows, has a known value to compare with.
        node->setVisible(c.visibleBefore);
        node->setPosition(start);
        FiniteTimeAction* action = c.make();
        ASSERT_NE(action, nullptr);
        EXPECT_FLOAT_EQ(action->getDuration(), 0.0f);
        node->runAction(action);
        EXPECT_EQ(node->isVisible(), c.visibleBefore);
        frames(1, 0.1f);
        EXPECT_EQ(node->isVisible(), c.visibleAfter);
        EXPECT_FLOAT_EQ(node->getPosition().x, c.positionAfter.x);
        EXPECT_FLOAT_EQ(node->getPosition().y, c.positionAfter.y);
        // A single frame both applies the action and retires it.
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    }
}

// Covers both callback forms: one without arguments and one that receives the node it runs on.
TEST_F(InstantActionTest, CallFuncIsCalledOnceOnTheNextFrame) {
    Node* node = makeNode();
    int calls = 0;
    Node* seen = nullptr;
    node->runAction(CallFunc::create([&calls] { ++calls; }));
    node->runAction(CallFuncN::create([&seen](Node* target) { seen = target; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(seen, nullptr);
    // Three frames, although one would be enough to fire, so that a callback repeated on later
    // frames would push the count above 1.
    frames(3, 0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, node);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // Empty callables do nothing.
    node->runAction(CallFunc::create(nullptr));
    // The empty callable must still finish like a normal action, which the count of running
    // actions below confirms.
    node->runAction(CallFuncN::create(nullptr));
    frames(1, 0.1f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// The callback stops every action of its node, including the one that is executing at that moment,
// so the manager has to cope with its list changing in the middle of a step.
TEST_F(InstantActionTest, CallFuncThatStopsAllActionsOfItsNodeIsSafe) {
    Node* node = makeNode();
    int calls = 0;
    node->runAction(CallFunc::create([&calls, node] {
        ++calls;
        node->stopAllActions();
    }));
    // Added after the callback and long enough to outlast the test, so it can only disappear by
    // being stopped.
    node->runAction(Recorder::create("later", 5.0f, &journal));
    // Only the manager holds the callback action while it runs.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // The second frame would expose a callback that fired again or a stopped action that was still
    // being stepped.
    frames(2, 0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    // The start is the sole entry: the callback removed the recorder before it logged anything
    // more.
    EXPECT_EQ(journal, (action_test::Journal{"later:start"}));
}

// With cleanup, leaving the parent also stops the node's actions and nothing keeps it alive.
// Without cleanup, the node leaves its parent but its other action goes on running and holds it.
TEST_F(InstantActionTest, RemoveSelf) {
    for (bool cleanup : {true, false}) {
        SCOPED_TRACE(cleanup ? "with cleanup" : "without cleanup");
        journal.clear();
        Node* parent = makeNode();
        bool destroyed = false;
        MortalNode* child = MortalNode::create(&destroyed);
        // The child is not made by the fixture's makeNode, so it is given the test's manager by
        // hand, before any action is run on it.
        child->setActionManager(manager);
        parent->addChild(child);
        // Held by its parent and, while it has actions, by the manager.
        child->runAction(Recorder::create("other", 5.0f, &journal));
        // The variant without cleanup passes through reverse and clone, which shows that both
        // carry the flag over; a copy falling back to cleanup would stop the other action.
        child->runAction(cleanup ? RemoveSelf::create(true) : RemoveSelf::create(false)->reverse()->clone());
        // An extra reference for the second branch, which still reads the child after its parent
        // has let go and after stopAllActions has ended the manager's hold.
        if (!cleanup) child->retain();
        // Drops the pool's reference to the child, so its destruction now depends on the parent,
        // the manager and, without cleanup, the retain above.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        frames(1, 0.1f);
        EXPECT_TRUE(parent->getChildren().empty());
        if (cleanup) {
            // The cleanup removed the remover too: the child went at the end of the pass.
            EXPECT_TRUE(destroyed);
        } else {
            EXPECT_FALSE(destroyed);
            EXPECT_EQ(child->getParent(), nullptr);
            // The one left is the five-second recorder; the remover itself has finished.
            EXPECT_EQ(child->getNumberOfRunningActions(), 1);
            child->stopAllActions();
            child->release();
            // Proves that the test held the last reference, so stopAllActions must have released
            // the manager's.
            EXPECT_TRUE(destroyed);
        }
    }
}

// Follows a callback's optional target object through cloning and reference counts, and checks
// that reversed and cloned callbacks still call their callable.
TEST_F(InstantActionTest, CallFuncTargetObjectAndClones) {
    int calls = 0;
    auto* plain = CallFunc::create([&calls] { ++calls; });
    Node* holder = Node::create();
    // Taken as a baseline so that the check below measures only what setTargetCallback adds.
    const unsigned int holderRefs = holder->getReferenceCount();

    auto* withObject = CallFunc::create([&calls] { ++calls; });
    // Keeps the action through the pool clear at the end of the test; the matching release comes
    // after it.
    withObject->retain();
    withObject->setTargetCallback(holder);
    EXPECT_EQ(withObject->getTargetCallback(), holder);
    EXPECT_EQ(holder->getReferenceCount(), holderRefs + 1);

    Node* node = makeNode();
    // A clone without a target object calls the same callable; with one, it keeps the object
    // and calls nothing.
    node->runAction(plain->clone());
    node->runAction(plain->reverse());
    CallFunc* objectClone = withObject->clone();
    EXPECT_EQ(objectClone->getTargetCallback(), holder);
    node->runAction(objectClone);
    frames(1, 0.1f);
    // One call from the clone of the plain action and one from its reverse; the clone carrying a
    // target object adds none.
    EXPECT_EQ(calls, 2);

    Node* seen = nullptr;
    auto* nodeCall = CallFuncN::create([&seen](Node* target) { seen = target; });
    node->runAction(nodeCall->clone());
    frames(1, 0.1f);
    EXPECT_EQ(seen, node);

    // Frees the clones and drops the pool's reference to the holder, leaving withObject as its one
    // owner. The retain below raises the count to 2, and releasing withObject brings it back to 1.
    // Without that retain the holder would be gone before its count could be read.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    holder->retain();  // survives the object clone and withObject
    withObject->release();
    EXPECT_EQ(holder->getReferenceCount(), 1u);
    holder->release();
}

// Composites that update an instant member directly fire it once per run, not on every frame.
TEST_F(InstantActionTest, InstantMembersOfCompositesFireOncePerRun) {
    // Each composite receives a toggle and a counter. The toggle alone would miss an even number
    // of surplus firings, since they cancel out; the counter catches those.
    struct Case {
        const char* name;
        std::function<FiniteTimeAction*(FiniteTimeAction* toggle, FiniteTimeAction* count, Node* node)> make;
        // Expected firings per run. The node starts visible, so an odd number leaves it hidden and
        // an even number leaves it visible.
        int calls;
        bool visibleAfter;
    };
    const Case cases[] = {
        {"sequence after a delay",
         [](FiniteTimeAction* t, FiniteTimeAction* c, Node*) {
             // The delay spans several frames, so the sequence is updated repeatedly before the
             // instants are due and must not fire them early or twice.
             return Sequence::create(DelayTime::create(0.25f), t, c, nullptr);
         },
         1, false},
        {"lone in a sequence",
         [](FiniteTimeAction* t, FiniteTimeAction* c, Node*) {
             return Sequence::create(Sequence::create(t), Sequence::create(c), nullptr);
         },
         1, false},
        {"spawn of two instants",
         [](FiniteTimeAction* t, FiniteTimeAction* c, Node*) { return Spawn::create(t, c, nullptr); }, 1,
         false},
        {"spawn with a longer action",
         [](FiniteTimeAction* t, FiniteTimeAction* c, Node*) {
             // The spawn lasts as long as the delay, so it keeps being updated for frames after
             // the instants have fired.
             return Spawn::create(t, c, DelayTime::create(0.5f), nullptr);
         },
         1, false},
        {"targeted",
         [](FiniteTimeAction* t, FiniteTimeAction* c, Node* n) {
             // The target is the same node that runs the spawn, so the visibility check reads the
             // same node as in the other rows.
             return Spawn::create(TargetedAction::create(n, t), TargetedAction::create(n, c), nullptr);
         },
         1, false},
        {"reverse time",
         [](FiniteTimeAction* t, FiniteTimeAction* c, Node*) {
             return Spawn::create(ReverseTime::create(t), ReverseTime::create(c), nullptr);
         },
         1, false},
        {"reverse of a reverse time",
         [](FiniteTimeAction* t, FiniteTimeAction* c, Node*) {
             return Spawn::create(ReverseTime::create(t)->reverse(), ReverseTime::create(c)->reverse(),
                                  nullptr);
         },
         1, false},
        {"repeat x 3",
         [](FiniteTimeAction* t, FiniteTimeAction* c, Node*) {
             // Every repetition counts as a run of its own: three calls, and three toggles that
             // end hidden.
             return Spawn::create(Repeat::create(t, 3), Repeat::create(c, 3), nullptr);
         },
         3, false},
        {"repeat x 2",
         [](FiniteTimeAction* t, FiniteTimeAction* c, Node*) {
             // The even counterpart: two toggles cancel out and the node ends visible, so the call
             // count is what proves that they ran.
             return Spawn::create(Repeat::create(t, 2), Repeat::create(c, 2), nullptr);
         },
         2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        int calls = 0;
        FiniteTimeAction* action =
            c.make(ToggleVisibility::create(), CallFunc::create([&calls] { ++calls; }), node);
        ASSERT_NE(action, nullptr);
        node->runAction(action);
        // Ten frames of 0.1 amount to one second, twice the longest composite, which leaves idle
        // frames in which a repeated firing would show up.
        frames(10, 0.1f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(node->isVisible(), c.visibleAfter);
    }
}

}  // namespace instant_action_test
}  // namespace bolt
