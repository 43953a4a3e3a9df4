#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/actions/Repeat.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/actions/Spawn.h"
#include "bolt/scene/actions/Speed.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace action_manager_test {

using action_test::ActionFixture;
using action_test::countOf;
using action_test::Journal;
using action_test::Recorder;

using ActionManagerTest = ActionFixture;

TEST_F(ActionManagerTest, AFinishedActionIsStoppedAndItsTargetReleasedInTheSameFrame) {
    Node* node = makeNode();
    const unsigned int baseline = node->getReferenceCount();
    node->runAction(Recorder::create("a", 1.0f, &journal));
    EXPECT_EQ(node->getReferenceCount(), baseline + 1);
    frames(3, 0.5f);
    EXPECT_EQ(journal, (Journal{"a:start", "a:0", "a:0.5", "a:1", "a:stop"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(node->getReferenceCount(), baseline);
}

TEST_F(ActionManagerTest, TargetsAreSteppedInTheOrderTheyGotTheirFirstAction) {
    Node* a = makeNode();
    Node* b = makeNode();
    Node* c = makeNode();
    a->runAction(Recorder::create("a", 10.0f, &journal));
    b->runAction(Recorder::create("b", 10.0f, &journal));
    c->runAction(Recorder::create("c", 10.0f, &journal));
    // b loses its entry and comes back last.
    b->stopAllActions();
    b->runAction(Recorder::create("b", 10.0f, &journal));
    journal.clear();
    frames(1, 0.1f);
    EXPECT_EQ(journal, (Journal{"a:0", "c:0", "b:0"}));
}

// Actions that remove actions while they are being stepped: the one being stepped stays alive
// until its step has returned, gets no stop, and no other action is skipped or stepped twice.
TEST_F(ActionManagerTest, RemovalDuringAStep) {
    struct Case {
        const char* name;
        // Called from the second action's update with the node and the three actions.
        std::function<void(Node*, Recorder**)> remove;
        Journal expected;  // the frame after the first
        ssize_t left;
    };
    const Case cases[] = {
        {"itself", [](Node* n, Recorder** r) { n->stopAction(r[1]); }, {"a:0.1", "b:0.1", "c:0.1"}, 2},
        {"all of its target's", [](Node* n, Recorder**) { n->stopAllActions(); }, {"a:0.1", "b:0.1"}, 0},
        {"the one before it",
         [](Node* n, Recorder** r) { n->stopAction(r[0]); },
         {"a:0.1", "b:0.1", "c:0.1"},
         2},
        {"the one after it", [](Node* n, Recorder** r) { n->stopAction(r[2]); }, {"a:0.1", "b:0.1"}, 2},
        {"by its tag", [](Node* n, Recorder**) { n->stopAllActionsByTag(5); }, {"a:0.1", "b:0.1"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Node* node = makeNode();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        const unsigned int baseline = node->getReferenceCount();
        Recorder* actions[3];
        bool destroyed = false;
        for (int i = 0; i < 3; ++i) {
            actions[i] = Recorder::create(std::string(1, static_cast<char>('a' + i)), 1.0f, &journal);
            node->runAction(actions[i]);
        }
        actions[1]->setTag(5);
        actions[2]->setTag(5);
        // From here on only the manager holds the actions.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        frames(1, 0.0f);
        journal.clear();

        bool aliveAfterRemoval = false;
        bool removed = false;
        actions[1]->onDestroy = [&destroyed] { destroyed = true; };
        actions[1]->onUpdate = [&, node](float) {
            if (removed) return;
            removed = true;
            c.remove(node, actions);
            aliveAfterRemoval = !destroyed;
        };
        frames(1, 0.1f);
        EXPECT_TRUE(aliveAfterRemoval);
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(countOf(journal, "b:stop"), 0);
        EXPECT_EQ(node->getNumberOfRunningActions(), c.left);
        if (c.left == 0) {
            EXPECT_EQ(node->getReferenceCount(), baseline);
        }
        // Whatever was removed is gone; the rest carries on.
        frames(1, 0.1f);
        EXPECT_EQ(node->getNumberOfRunningActions(), c.left);
        node->stopAllActions();
    }
}

TEST_F(ActionManagerTest, ActionsAddedDuringAStep) {
    // Appended behind the action being stepped: stepped in the same pass.
    Node* node = makeNode();
    auto* first = Recorder::create("a", 1.0f, &journal);
    bool added = false;
    first->onUpdate = [&](float) {
        if (added) return;
        added = true;
        node->runAction(Recorder::create("b", 1.0f, &journal));
    };
    node->runAction(first);
    frames(1, 0.1f);
    EXPECT_EQ(journal, (Journal{"a:start", "a:0", "b:start", "b:0"}));
    node->stopAllActions();

    // Added after the step emptied its entry: the entry survives, and the newcomer (at the
    // place already stepped) starts stepping in the next frame.
    journal.clear();
    auto* replaced = Recorder::create("c", 1.0f, &journal);
    bool swapped = false;
    replaced->onUpdate = [&](float) {
        if (swapped) return;
        swapped = true;
        node->stopAllActions();
        node->runAction(Recorder::create("d", 1.0f, &journal));
    };
    node->runAction(replaced);
    frames(1, 0.1f);
    EXPECT_EQ(journal, (Journal{"c:start", "c:0", "d:start"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frames(2, 0.5f);
    EXPECT_EQ(journal.back(), "d:0.5");
}

TEST_F(ActionManagerTest, AnActionWhoseStopRemovesItIsReleasedOnce) {
    Node* node = makeNode();
    struct StopsItsTarget : Recorder {
        void stop() override {
            Node* target = getTarget();
            Recorder::stop();
            target->stopAllActions();
        }
    };
    auto* action = new StopsItsTarget();
    action->initWithDuration(0.5f);
    action->name = "a";
    action->journal = &journal;
    bool destroyed = false;
    action->onDestroy = [&destroyed] { destroyed = true; };
    node->runAction(action);
    action->release();
    frames(3, 0.5f);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(countOf(journal, "a:stop"), 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionManagerTest, PausedTargetsWaitAndAnExistingEntryKeepsItsPausedState) {
    Node* node = makeNode(false);  // not running: its actions are added paused
    node->runAction(Recorder::create("a", 1.0f, &journal));
    manager->addAction(Recorder::create("b", 1.0f, &journal), node, false);
    frames(3, 0.5f);
    EXPECT_EQ(journal, (Journal{"a:start", "b:start"}));

    manager->resumeTarget(node);
    frames(1, 0.5f);
    EXPECT_EQ(journal, (Journal{"a:start", "b:start", "a:0", "b:0"}));
    manager->pauseTarget(node);
    frames(2, 0.5f);
    EXPECT_EQ(journal.size(), 4u);
    node->onEnter();  // resumes the node, and so its actions
    frames(1, 0.5f);
    EXPECT_EQ(journal.back(), "b:0.5");
}

TEST_F(ActionManagerTest, PauseAllRunningActionsLeavesAlreadyPausedTargetsPaused) {
    Node* running = makeNode();
    Node* paused = makeNode(false);
    running->runAction(Recorder::create("r", 10.0f, &journal));
    paused->runAction(Recorder::create("p", 10.0f, &journal));
    const unsigned int runningRefs = running->getReferenceCount();
    {
        ActionManager::TargetList list = manager->pauseAllRunningActions();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.at(0), running);
        // The list keeps its nodes alive.
        EXPECT_EQ(running->getReferenceCount(), runningRefs + 1);
        frames(2, 0.5f);
        EXPECT_EQ(journal, (Journal{"r:start", "p:start"}));
        manager->resumeTargets(list);
    }
    EXPECT_EQ(running->getReferenceCount(), runningRefs);
    frames(1, 0.5f);
    EXPECT_EQ(journal, (Journal{"r:start", "p:start", "r:0"}));
}

TEST_F(ActionManagerTest, Tags) {
    Node* node = makeNode();
    Node* other = makeNode();
    auto* first = Recorder::create("first", 10.0f, &journal);
    auto* second = Recorder::create("second", 10.0f, &journal);
    auto* third = Recorder::create("third", 10.0f, &journal);
    auto* foreign = Recorder::create("foreign", 10.0f, &journal);
    for (Recorder* action : {foreign, first, second, third}) {
        action->setTag(7);
        node->runAction(action);
    }
    third->setTag(8);
    // An action stepped for node but belonging to another node by its original target.
    foreign->setOriginalTarget(other);

    // The lookup ignores the original target; removal by tag does not.
    EXPECT_EQ(node->getActionByTag(7), foreign);
    EXPECT_EQ(node->getActionByTag(8), third);
    EXPECT_EQ(node->getActionByTag(9), nullptr);
    node->stopActionByTag(7);
    EXPECT_EQ(node->getNumberOfRunningActions(), 3);
    EXPECT_EQ(node->getActionByTag(7), foreign);
    EXPECT_EQ(manager->getActionByTag(7, node), foreign);

    node->runAction(Recorder::create("fourth", 10.0f, &journal));
    node->getActionByTag(Action::INVALID_TAG)->setTag(7);
    node->stopAllActionsByTag(7);
    // foreign stays (other original target), third has another tag.
    EXPECT_EQ(node->getNumberOfRunningActions(), 2);
    EXPECT_EQ(node->getActionByTag(8), third);
    EXPECT_EQ(node->getActionByTag(7), foreign);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(other), 0);
    node->stopAllActions();
}

TEST_F(ActionManagerTest, RemovedActionsGetNoStopAndBadArgumentsAreIgnored) {
    LogCapture log;
    Node* node = makeNode();
    auto* action = Recorder::create("a", 1.0f, &journal);
    node->runAction(action);
    frames(2, 0.25f);
    node->stopAction(action);
    frames(1, 0.25f);
    EXPECT_EQ(journal, (Journal{"a:start", "a:0", "a:0.25"}));

    manager->addAction(nullptr, node, false);
    manager->addAction(action, nullptr, false);
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    EXPECT_TRUE(log.contains("ActionManager::addAction"));
    // Adding a running action again would step it twice per frame.
    node->runAction(action);
    node->runAction(action);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    node->stopAllActions();
}

// Letting an action go runs its destructor, and through it scripts that reach back into the
// manager: they may take away the entry being walked or the next one, start the walk again, or
// drop the last holder of the manager. Every removal still lets every action of the walk go, once,
// with no stop.
TEST_F(ActionManagerTest, RemovalsSurviveWhatTheActionsTheyLetGoDo) {
    struct Scene {
        ActionManager* manager;
        Node* first;
        Node* second;
    };
    struct Case {
        const char* name;
        // What the first node's first action does as it dies.
        std::function<void(const Scene&)> onDestroy;
        // The removal that starts it.
        std::function<void(const Scene&)> remove;
    };
    const auto removeAll = [](const Scene& s) { s.manager->removeAllActions(); };
    const auto stopFirst = [](const Scene& s) { s.first->stopAllActions(); };
    const Case cases[] = {
        {"every target's, losing the next target's entry", [](const Scene& s) { s.second->stopAllActions(); },
         removeAll},
        {"every target's, started again", [](const Scene& s) { s.manager->removeAllActions(); }, removeAll},
        {"every target's, losing the manager's last holder",
         [](const Scene& s) {
             s.first->setActionManager(nullptr);
             s.second->setActionManager(nullptr);
         },
         removeAll},
        {"one target's, asked again for the same target", stopFirst, stopFirst},
        {"by tag, losing the entry", stopFirst, [](const Scene& s) { s.first->stopAllActionsByTag(5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        // A manager of its own that only the two nodes hold.
        auto* own = new ActionManager();
        WeakRef<ActionManager> ownAlive(own);
        const Scene scene{own, makeNode(), makeNode()};
        for (Node* node : {scene.first, scene.second}) node->setActionManager(own);
        own->release();

        int destroyed = 0;
        auto* dying = new Recorder();
        dying->initWithDuration(1.0f);
        dying->name = "dying";
        dying->journal = &journal;
        dying->setTag(5);
        dying->onDestroy = [&] {
            ++destroyed;
            c.onDestroy(scene);
        };
        scene.first->runAction(dying);
        dying->release();
        for (Node* node : {scene.first, scene.first, scene.second, scene.second}) {
            auto* other = Recorder::create("other", 1.0f, &journal);
            other->onDestroy = [&destroyed] { ++destroyed; };
            node->runAction(other);
        }
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

        c.remove(scene);
        EXPECT_EQ(scene.first->getNumberOfRunningActions(), 0);
        if (ownAlive) ownAlive->removeAllActions();
        EXPECT_EQ(destroyed, 5);
        EXPECT_EQ(countOf(journal, "dying:stop") + countOf(journal, "other:stop"), 0);
        for (Node* node : {scene.first, scene.second}) node->setActionManager(nullptr);
        EXPECT_FALSE(ownAlive);
    }
}

// A step that empties its own target's entry leaves the entry to be deleted after the pass over it;
// the target may die with it, and its destructor may clean up nodes whose entries come later.
TEST_F(ActionManagerTest, ATargetLetGoAfterItsPassMayTakeLaterEntriesWithIt) {
    struct DyingNode : Node {
        std::function<void()> onDestroy;
        ~DyingNode() override { onDestroy(); }
    };
    Node* later = makeNode();
    bool parentGone = false;
    auto* parent = new DyingNode();
    parent->init();
    parent->setActionManager(manager);
    parent->onEnter();
    parent->onDestroy = [&] {
        parentGone = true;
        later->stopAllActions();
    };
    auto* stopper = Recorder::create("stopper", 1.0f, &journal);
    stopper->onUpdate = [parent](float) { parent->stopAllActions(); };
    parent->runAction(stopper);
    later->runAction(Recorder::create("later", 1.0f, &journal));
    parent->release();  // its entry holds it alone now
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    frames(1, 0.1f);
    EXPECT_TRUE(parentGone);
    EXPECT_EQ(journal, (Journal{"stopper:start", "later:start", "stopper:0", "later:0"}));
    EXPECT_EQ(later->getNumberOfRunningActions(), 0);
}

// One action object moves one node at a time: running it, or a wrapper holding it, on a second
// node while it runs on the first is refused, and the first node keeps it. Once it no longer runs
// there (removed, so with no stop), the second may have it.
TEST_F(ActionManagerTest, AnActionRunningOnOneNodeIsRefusedForAnother) {
    struct Case {
        const char* name;
        std::function<Action*(Recorder*)> wrap;
    };
    const Case cases[] = {
        {"itself", [](Recorder* a) { return a; }},
        {"in an ease", [](Recorder* a) { return EaseIn::create(a, 2.0f); }},
        {"in a sequence", [](Recorder* a) { return Sequence::create(DelayTime::create(0.5f), a); }},
        {"in a spawn", [](Recorder* a) { return Spawn::create(DelayTime::create(0.5f), a); }},
        {"repeated for ever", [](Recorder* a) { return RepeatForever::create(a); }},
        {"sped up", [](Recorder* a) { return Speed::create(a, 2.0f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* first = makeNode();
        Node* second = makeNode();
        auto* action = Recorder::create("m", 1.0f, &journal);
        first->runAction(action);
        {
            LogCapture log;
            second->runAction(c.wrap(action));
            EXPECT_TRUE(log.contains("already runs on another node")) << log.text();
        }
        EXPECT_EQ(ActionManager::runningElsewhere(c.wrap(action), second), action);
        EXPECT_EQ(second->getNumberOfRunningActions(), 0);
        EXPECT_EQ(action->getTarget(), first);
        // The same node may run it again inside another action.
        EXPECT_EQ(ActionManager::runningElsewhere(c.wrap(action), first), nullptr);

        first->stopAction(action);
        EXPECT_EQ(ActionManager::runningElsewhere(c.wrap(action), second), nullptr);
        second->runAction(c.wrap(action));
        EXPECT_EQ(second->getNumberOfRunningActions(), 1);
        second->stopAllActions();
    }
}

// An action kept after its node went forgets the node: asking for its target, or stepping it by
// hand, never reaches the freed node. That holds for the target of a running action and for the
// original target a finished one keeps.
TEST_F(ActionManagerTest, AnActionForgetsItsNodeOnceTheNodeIsGone) {
    Node* node = Node::create();
    node->setActionManager(manager);
    node->onEnter();
    auto* running = MoveBy::create(1.0f, Vec2(10.0f, 0.0f));
    auto* finished = Show::create();
    running->retain();
    finished->retain();
    node->runAction(running);
    node->runAction(finished);
    frames(2, 0.1f);
    EXPECT_EQ(finished->getTarget(), nullptr);
    EXPECT_EQ(finished->getOriginalTarget(), node);

    node->onExit();
    node->cleanup();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(running->getTarget(), nullptr);
    EXPECT_EQ(running->getOriginalTarget(), nullptr);
    EXPECT_EQ(finished->getOriginalTarget(), nullptr);
    running->update(0.5f);
    running->step(0.1f);
    manager->removeAction(running);
    running->release();
    finished->release();
}

TEST_F(ActionManagerTest, DestroyingTheManagerReleasesEverythingWithoutStops) {
    auto* own = new ActionManager();
    Node* node = makeNode();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    const unsigned int baseline = node->getReferenceCount();
    bool destroyed = false;
    auto* action = new Recorder();
    action->initWithDuration(1.0f);
    action->name = "a";
    action->journal = &journal;
    action->onDestroy = [&destroyed] { destroyed = true; };
    own->addAction(action, node, false);
    action->release();
    own->update(0.1f);
    EXPECT_EQ(node->getReferenceCount(), baseline + 1);

    own->release();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(countOf(journal, "a:stop"), 0);
    EXPECT_EQ(node->getReferenceCount(), baseline);
}

TEST_F(ActionManagerTest, TheDirectorMakesAndStepsItsActionManagerThroughTheHooks) {
    const ActionManagerHooks& hooks = actionManagerHooks();
    ASSERT_NE(hooks.create, nullptr);
    ASSERT_NE(hooks.update, nullptr);
    Director* director = scene_test::director();
    ASSERT_NE(director->getActionManager(), nullptr);

    // A node takes the director's manager, which the director's scheduler steps every frame.
    Node* node = Node::create();
    node->retain();
    node->onEnter();
    EXPECT_EQ(node->getActionManager(), director->getActionManager());
    node->runAction(Recorder::create("a", 0.5f, &journal));
    director->getScheduler()->runFrame(0.5f);
    director->getScheduler()->runFrame(0.5f);
    EXPECT_EQ(journal, (Journal{"a:start", "a:0", "a:1", "a:stop"}));
    node->onExit();
    node->release();

    ActionManager* made = hooks.create();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getReferenceCount(), 1u);
    hooks.retain(made);
    EXPECT_EQ(made->getReferenceCount(), 2u);
    hooks.release(made);
    hooks.release(made);
}

}  // namespace action_manager_test
}  // namespace bolt
