#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/MainThreadQueue.h"
#include "tests/director/FakeDirectorHooks.h"
#include "tests/director/FakeScriptEngine.h"

namespace bolt {
namespace director_test {

using fake_director::FakeLabel;
using fake_director::FakeNode;
using fake_director::FakeRenderer;
using Lines = std::vector<std::string>;

// What the application layer was told; function-pointer hooks cannot capture.
struct AppRecord {
    std::vector<double> intervals;
    int restarts = 0;
    FakeNode* relaunchScene = nullptr;
};
AppRecord* appRecord = nullptr;
// Reset and purge steps write here; the fixture owns it.
std::vector<std::string>* stepLog = nullptr;

class TickProbe : public Ref {};

class DirectorTest : public fake_director::DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        appRecord = &app;
        stepLog = &steps;
        ApplicationHooks hooks;
        hooks.setAnimationInterval = [](double seconds) { appRecord->intervals.push_back(seconds); };
        hooks.restarted = []() {
            appRecord->restarts++;
            // The application launches again: its scripts run a first scene.
            if (appRecord->relaunchScene)
                Director::getInstance()->runWithScene(appRecord->relaunchScene->scene());
        };
        installApplicationHooks(hooks);
    }
    void TearDown() override {
        DirectorFixture::TearDown();
        appRecord = nullptr;
        stepLog = nullptr;
        ScriptEngineRegistry::destroyInstance();
    }

    // Runs a in a started director and draws its first frame.
    void runFirstScene(FakeNode& a) {
        makeDirector();
        withView();
        director->runWithScene(a.scene());
        tick();
    }

    // A transition from one scene to another.
    FakeNode& transition(const char* name, FakeNode& out, FakeNode& in) {
        FakeNode& t = node(name, true);
        t.outScene = &out;
        t.inScene = &in;
        return t;
    }

    // Ends the director, which lets go of every scene it held.
    void endAndExpectAllReleased(std::initializer_list<FakeNode*> scenes) {
        director->end();
        director->mainLoop();
        forgetDirector();
        for (FakeNode* scene : scenes) EXPECT_EQ(scene->refs, 1) << scene->name;
    }

    AppRecord app;
    std::vector<std::string> steps;
};

TEST_F(DirectorTest, OneFrameUpdatesThenSwitchesRendersDrawsAndSwaps) {
    makeDirector();
    withView();
    FakeNode& a = node("a");
    int key = 0;
    std::vector<float> userDeltas;
    director->getScheduler()->scheduleEveryFrame(
        [&](float dt) {
            userDeltas.push_back(dt);
            fake_director::record("user:update");
        },
        &key, 0, false);
    director->runWithScene(a.scene());
    rec.calls.clear();

    tick();
    EXPECT_EQ(rec.calls, (Lines{"view:poll", "actions:update", "user:update", "renderer:clear", "a:enter",
                                "a:enterDone", "a:physics", "a:render", "renderer:draw", "view:swap"}));

    tick(0.02);
    tick(0.05);
    ASSERT_EQ(userDeltas.size(), 3u);
    EXPECT_EQ(userDeltas[0], 0.0f);  // first frame after startAnimation
    EXPECT_NEAR(userDeltas[1], 0.02f, 1e-6);
    EXPECT_NEAR(userDeltas[2], 0.05f, 1e-6);
    auto* actions = fake_director::FakeActionManager::of(director->getActionManager());
    EXPECT_EQ(actions->deltas, userDeltas);
    EXPECT_EQ(director->getTotalFrames(), 3u);
    EXPECT_EQ(view.swaps, 3);
    EXPECT_EQ(director->getRunningScene(), a.scene());
    ASSERT_FALSE(app.intervals.empty());
    EXPECT_DOUBLE_EQ(app.intervals.back(), 1.0 / 60);
}

TEST_F(DirectorTest, DrawnFrameClearsTheAutoreleasePoolAndStoppedAnimationDrawsNothing) {
    makeDirector();
    auto* probe = new TickProbe();
    probe->retain();
    probe->autorelease();
    tick();
    EXPECT_EQ(probe->getReferenceCount(), 1u);

    director->stopAnimation();
    probe->retain();
    probe->autorelease();
    const unsigned frames = director->getTotalFrames();
    tick();
    EXPECT_EQ(director->getTotalFrames(), frames);
    EXPECT_EQ(probe->getReferenceCount(), 2u);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    probe->release();
}

TEST_F(DirectorTest, DeltaTimeCases) {
    struct Case {
        const char* name;
        std::function<void(Director*)> before;
        double step;
        float expected;
    };
    const std::vector<Case> cases = {
        {"plain frame", [](Director*) {}, 0.25, 0.25f},
        {"after startAnimation", [](Director* d) { d->startAnimation(); }, 0.5, 0.0f},
        {"after resume",
         [](Director* d) {
             d->pause();
             d->resume();
         },
         0.5, 0.0f},
        {"after setNextDeltaTimeZero", [](Director* d) { d->setNextDeltaTimeZero(true); }, 0.5, 0.0f},
        {"clock stepped backwards", [](Director*) {}, -3.0, 0.0f},
        {"long stall is not capped", [](Director*) {}, 30.0, 30.0f},
    };
    makeDirector();
    tick();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before(director);
        tick(c.step);
        EXPECT_NEAR(director->getDeltaTime(), c.expected, 1e-4);
        EXPECT_FALSE(director->isNextDeltaTimeZero());
    }
}

TEST_F(DirectorTest, PausedFramesDrawButRunNoCallbacksUntilResumed) {
    FakeNode& a = node("a");
    runFirstScene(a);
    int key = 0;
    int userUpdates = 0;
    director->getScheduler()->scheduleEveryFrame([&](float) { userUpdates++; }, &key, 0, false);

    director->pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(app.intervals.back(), 0.25);
    bool queuedRan = false;
    EXPECT_TRUE(queueOnMainThread([&] { queuedRan = true; }));
    rec.calls.clear();
    tick(0.25);
    tick(0.25);
    EXPECT_EQ(rec.count("actions:update"), 0);
    EXPECT_EQ(userUpdates, 0);
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(rec.count("a:render"), 2);
    EXPECT_EQ(rec.count("renderer:draw"), 2);
    EXPECT_EQ(rec.count("view:swap"), 2);

    director->resume();
    EXPECT_FALSE(director->isPaused());
    EXPECT_DOUBLE_EQ(app.intervals.back(), 1.0 / 60);
    tick(0.3);
    EXPECT_EQ(director->getDeltaTime(), 0.0f);
    EXPECT_EQ(userUpdates, 1);
    EXPECT_TRUE(queuedRan);
}

TEST_F(DirectorTest, ReplaceSceneExitsAndCleansTheOldSceneBeforeEnteringTheNew) {
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    runFirstScene(a);
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone"}));

    director->replaceScene(b.scene());
    EXPECT_TRUE(director->isSendCleanupToScene());
    EXPECT_TRUE(a.lifecycle.size() == 2 && b.lifecycle.empty());  // nothing is called before the switch
    rec.calls.clear();
    tick();
    EXPECT_EQ(rec.startingWith("a:"), (Lines{"a:exitStart", "a:exit", "a:cleanup"}));
    EXPECT_EQ(rec.startingWith("b:"), (Lines{"b:enter", "b:enterDone", "b:physics", "b:render"}));
    EXPECT_EQ(director->getRunningScene(), b.scene());
    EXPECT_EQ(a.refs, 1);  // nothing holds the old scene any more
}

TEST_F(DirectorTest, PushSceneExitsWithoutCleanupAndPopReturns) {
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    runFirstScene(a);

    director->pushScene(b.scene());
    EXPECT_FALSE(director->isSendCleanupToScene());
    tick();
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit"}));
    EXPECT_EQ(b.lifecycle, (Lines{"enter", "enterDone"}));
    EXPECT_EQ(director->getSceneStack().size(), 2u);

    director->popScene();
    tick();
    EXPECT_EQ(b.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "cleanup"}));
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "enter", "enterDone"}));
    EXPECT_EQ(director->getRunningScene(), a.scene());
    EXPECT_EQ(b.refs, 1);
}

// A transition made over the running scene plays: the switch starts the outgoing scene's exit,
// enters the incoming scene, then the transition; touches are off while it plays. Its hand-over
// finishes both scenes' calls and cleans up what nothing holds.
TEST_F(DirectorTest, ATransitionPlaysBetweenItsScenesAndHandsOver) {
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    FakeNode& t = node("t", true);
    t.outScene = &a;
    t.inScene = &b;
    runFirstScene(a);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());

    director->replaceScene(t.scene());
    rec.calls.clear();
    tick();
    EXPECT_EQ(rec.calls, (Lines{"view:poll", "actions:update", "renderer:clear", "t:begin", "a:exitStart", "b:enter",
                                "t:enter", "t:enterDone", "t:physics", "t:render", "renderer:draw", "view:swap"}));
    EXPECT_EQ(director->getRunningScene(), t.scene());
    EXPECT_FALSE(director->getEventDispatcher()->isEnabled());

    director->handOverTransition(b.scene());  // not a transition that plays: nothing
    director->handOverTransition(t.scene());
    EXPECT_EQ(director->getSceneStack(), (std::vector<Scene*>{b.scene()}));
    rec.calls.clear();
    tick();
    EXPECT_EQ(rec.startingWith("a:"), (Lines{"a:exit", "a:cleanup"}));
    EXPECT_EQ(rec.startingWith("b:"), (Lines{"b:enterDone", "b:physics", "b:render"}));
    EXPECT_EQ(rec.startingWith("t:"), (Lines{"t:stop", "t:exitStart", "t:exit", "t:cleanup"}));
    EXPECT_EQ(director->getRunningScene(), b.scene());
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(t.refs, 1);
}

// Every scene change while a transition plays stops it. The scenes it held leave the stage unless
// the new top wants them; those that nothing holds any more are cleaned up once. A transition that
// does not go from the scene that runs does not play: its incoming scene takes its place at once.
TEST_F(DirectorTest, ASceneChangeWhileATransitionPlaysStopsItAndLeavesEachSceneOnce) {
    struct Case {
        const char* how;
        Lines a, b, t, other, u;  // what each hears after the change
        const char* running;
    };
    const Lines none;
    const Case cases[] = {
        {"pop", {"exit", "enter", "enterDone"}, {"exitStart", "exit", "cleanup"},
         {"stop", "exitStart", "exit", "cleanup"}, none, none, "a"},
        {"replace", {"exit"}, {"exitStart", "exit", "cleanup"}, {"stop", "exitStart", "exit", "cleanup"},
         {"enter", "enterDone"}, none, "other"},
        {"push", {"exit"}, {"exitStart", "exit"}, {"stop", "exitStart", "exit"}, {"enter", "enterDone"}, none,
         "other"},
        // A second transition goes from the first, which stops and stays on the stage as its
        // outgoing scene; the first one's scenes leave, kept for their cleanup until the second ends.
        {"a transition from it", {"exit"}, {"exitStart", "exit"}, {"stop", "exitStart"}, {"enter"},
         {"begin", "enter", "enterDone"}, "u"},
        {"a transition from another scene", {"exit"}, {"exitStart", "exit", "cleanup"},
         {"stop", "exitStart", "exit", "cleanup"}, {"enter", "enterDone"}, {"stop", "cleanup"}, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::string how = c.how;
        FakeNode& a = node("a");
        FakeNode& b = node("b");
        FakeNode& t = node("t", true);
        t.outScene = &a;
        t.inScene = &b;
        FakeNode& other = node("other");
        FakeNode& u = node("u", true);
        u.inScene = &other;
        u.outScene = how == "a transition from it" ? &t : &a;
        runFirstScene(a);
        director->pushScene(t.scene());
        tick();
        for (FakeNode* scene : {&a, &b, &t}) scene->lifecycle.clear();

        if (how == "pop") {
            director->popScene();
        } else if (how == "push") {
            director->pushScene(other.scene());
        } else if (how == "replace") {
            director->replaceScene(other.scene());
        } else {
            director->replaceScene(u.scene());
        }
        tick();
        EXPECT_EQ(a.lifecycle, c.a);
        EXPECT_EQ(b.lifecycle, c.b);
        EXPECT_EQ(t.lifecycle, c.t);
        EXPECT_EQ(other.lifecycle, c.other);
        EXPECT_EQ(u.lifecycle, c.u);
        const std::string running = c.running;
        FakeNode& expected = running == "a" ? a : running == "u" ? u : other;
        EXPECT_EQ(director->getRunningScene(), expected.scene());
        endAndExpectAllReleased({&a, &b, &t, &other, &u});
    }
}

// Popped back to, a transition that was left before its end does not play again: it ends at once.
TEST_F(DirectorTest, ATransitionShownAgainEndsAtOnce) {
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    FakeNode& t = node("t", true);
    FakeNode& pause = node("pause");
    t.outScene = &a;
    t.inScene = &b;
    runFirstScene(a);
    director->replaceScene(t.scene());
    tick();
    director->pushScene(pause.scene());
    tick();
    EXPECT_FALSE(a.running || b.running || t.running);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    for (FakeNode* scene : {&a, &b, &t}) scene->lifecycle.clear();

    director->popScene();
    tick();
    EXPECT_EQ(director->getSceneStack(), (std::vector<Scene*>{b.scene()}));
    EXPECT_EQ(director->getRunningScene(), b.scene());
    EXPECT_EQ(b.lifecycle, (Lines{"enter", "enterDone"}));
    EXPECT_EQ(a.lifecycle, (Lines{"cleanup"}));
    EXPECT_EQ(t.lifecycle, (Lines{"stop", "cleanup"}));
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(t.refs, 1);
}

// A transition pushed again (or replacing its incoming scene) in the frame it handed over, before
// the switch took it off the stage, has played: it ends at once instead of staying on top for good.
TEST_F(DirectorTest, ATransitionGivenToTheStackAgainInTheFrameOfItsHandOverEndsAtOnce) {
    for (const char* how : {"push", "replace"}) {
        SCOPED_TRACE(how);
        FakeNode& a = node("a");
        FakeNode& b = node("b");
        FakeNode& t = transition("t", a, b);
        runFirstScene(a);
        director->replaceScene(t.scene());
        tick();
        director->handOverTransition(t.scene());
        if (std::string(how) == "push") {
            director->pushScene(t.scene());
        } else {
            director->replaceScene(t.scene());
        }
        tick();
        const std::vector<Scene*> stack = std::string(how) == "push" ? std::vector<Scene*>{b.scene(), b.scene()}
                                                                      : std::vector<Scene*>{b.scene()};
        EXPECT_EQ(director->getSceneStack(), stack);
        EXPECT_EQ(director->getRunningScene(), b.scene());
        EXPECT_TRUE(b.running);
        EXPECT_FALSE(a.running || t.running);
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        endAndExpectAllReleased({&a, &b, &t});
    }
}

TEST_F(DirectorTest, ReplaceTwiceInOneFrameCleansTheFirstAndEntersOnlyTheSecond) {
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    FakeNode& c = node("c");
    runFirstScene(a);

    director->replaceScene(b.scene());
    director->replaceScene(c.scene());
    tick();
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "cleanup"}));
    EXPECT_EQ(c.lifecycle, (Lines{"enter", "enterDone"}));
    EXPECT_EQ(b.lifecycle, (Lines{"cleanup"}));  // never ran, so no exit
    EXPECT_EQ(b.refs, 1);
    EXPECT_EQ(director->getSceneStack(), (std::vector<Scene*>{c.scene()}));
}

TEST_F(DirectorTest, PushThenPopInOneFrameLeavesTheRunningSceneAlone) {
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    runFirstScene(a);

    director->pushScene(b.scene());
    director->popScene();
    tick();
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone"}));
    EXPECT_EQ(b.lifecycle, (Lines{"cleanup"}));
    EXPECT_EQ(b.refs, 1);
    EXPECT_EQ(director->getRunningScene(), a.scene());
}

TEST_F(DirectorTest, PopToSceneStackLevel) {
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    FakeNode& c = node("c");
    runFirstScene(a);
    director->pushScene(b.scene());
    tick();
    director->pushScene(c.scene());
    tick();

    director->popToSceneStackLevel(3);  // at the stack size: nothing
    tick();
    EXPECT_EQ(director->getRunningScene(), c.scene());
    EXPECT_EQ(c.lifecycle, (Lines{"enter", "enterDone"}));

    director->popToSceneStackLevel(1);
    tick();
    EXPECT_EQ(b.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "cleanup"}));  // exited once
    EXPECT_EQ(c.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "cleanup"}));
    EXPECT_EQ(a.lifecycle.back(), "enterDone");
    EXPECT_EQ(director->getRunningScene(), a.scene());
    EXPECT_EQ(director->getSceneStack().size(), 1u);
    EXPECT_EQ(b.refs, 1);
    EXPECT_EQ(c.refs, 1);

    director->popToRootScene();  // already at the root
    tick();
    EXPECT_EQ(director->getRunningScene(), a.scene());
}

// A push and a pop to the root in one frame: the running scene is exited and cleaned up once, and
// the pushed scene, which only the stack held, is kept until its cleanup.
TEST_F(DirectorTest, PopToRootWithAPendingPushExitsTheRunningSceneOnce) {
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    FakeNode& pause = node("pause");
    runFirstScene(a);
    director->pushScene(b.scene());
    tick();
    director->pushScene(pause.scene());
    director->popToRootScene();
    EXPECT_GT(pause.refs, 1);
    tick();
    EXPECT_EQ(b.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "cleanup"}));
    EXPECT_EQ(pause.lifecycle, (Lines{"cleanup"}));
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "enter", "enterDone"}));
    EXPECT_EQ(pause.refs, 1);
}

// What a scene's handlers do, in the test that sets it; hooks cannot capture.
std::function<void(FakeNode&, const std::string&)> sceneHandler;

void installSceneHandlerHooks() {
    NodeHooks hooks = fake_director::fakeNodeHooks();
    hooks.onEnter = [](Node* n) {
        FakeNode::of(n)->running = true;
        FakeNode::of(n)->note("enter");
        if (sceneHandler) sceneHandler(*FakeNode::of(n), "enter");
    };
    hooks.onEnterTransitionDidFinish = [](Node* n) {
        FakeNode::of(n)->note("enterDone");
        if (sceneHandler) sceneHandler(*FakeNode::of(n), "enterDone");
    };
    hooks.onExit = [](Node* n) {
        FakeNode::of(n)->running = false;
        FakeNode::of(n)->note("exit");
        if (sceneHandler) sceneHandler(*FakeNode::of(n), "exit");
    };
    hooks.cleanup = [](Node* n) {
        FakeNode::of(n)->note("cleanup");
        if (sceneHandler) sceneHandler(*FakeNode::of(n), "cleanup");
    };
    installNodeHooks(hooks);
}

// A scene's handlers that change the scene stack while the switch runs: the switch goes on from
// where they left the stack, no scene is entered or exited twice, and each is cleaned up once.
TEST_F(DirectorTest, SceneHandlersThatChangeTheStackAreFollowed) {
    installSceneHandlerHooks();
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    FakeNode& c = node("c");
    FakeNode& d = node("d");
    runFirstScene(a);

    // The leaving scene's exit pops the last scene, the one pending: the director has nothing to
    // enter and ends; its reset cleans both up.
    director->replaceScene(b.scene());
    sceneHandler = [&](FakeNode& scene, const std::string& event) {
        if (&scene == &a && event == "exit") director->popScene();
    };
    tick();
    sceneHandler = nullptr;
    EXPECT_TRUE(b.lifecycle.empty());
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit"}));
    director->mainLoop();  // the end
    forgetDirector();
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "cleanup"}));
    EXPECT_EQ(b.lifecycle, (Lines{"cleanup"}));
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(b.refs, 1);

    // The entering scene's entry-finished handler pushes another: it leaves at once (a scene that
    // stays running below the pushed one would be updated and touched there).
    for (FakeNode* scene : {&a, &b, &c}) scene->lifecycle.clear();
    runFirstScene(a);
    director->replaceScene(b.scene());
    sceneHandler = [&](FakeNode& scene, const std::string& event) {
        if (&scene == &b && event == "enterDone") director->pushScene(c.scene());
    };
    tick();
    sceneHandler = nullptr;
    EXPECT_EQ(b.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit"}));
    EXPECT_EQ(c.lifecycle, (Lines{"enter", "enterDone"}));
    EXPECT_EQ(director->getRunningScene(), c.scene());
    director->popScene();
    tick();
    EXPECT_EQ(b.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "enter", "enterDone"}));
    director->end();
    director->mainLoop();
    forgetDirector();

    // A cleanup handler replaces the scene again: the scene that was to come never enters, and is
    // cleaned up; the one it asked for runs.
    for (FakeNode* scene : {&a, &b, &c, &d}) scene->lifecycle.clear();
    runFirstScene(a);
    director->replaceScene(b.scene());
    bool replaced = false;
    sceneHandler = [&](FakeNode& scene, const std::string& event) {
        if (&scene != &a || event != "cleanup" || replaced) return;
        replaced = true;
        director->replaceScene(d.scene());
    };
    tick();
    sceneHandler = nullptr;
    EXPECT_EQ(director->getRunningScene(), d.scene());
    EXPECT_EQ(b.lifecycle, (Lines{"cleanup"}));
    EXPECT_EQ(d.lifecycle, (Lines{"enter", "enterDone"}));
    EXPECT_EQ(b.refs, 1);
}

// A transition the stack takes again while it still waits for its cleanup brings back the scenes
// it holds that had theirs already: its incoming scene, entered again as it plays, is cleaned up
// again once nothing holds it.
TEST_F(DirectorTest, ATransitionTakenAgainBeforeItsCleanupTakesItsCleanedScenesAgain) {
    installSceneHandlerHooks();
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    FakeNode& t = transition("t", a, b);
    runFirstScene(a);
    // Taken and let go of in one frame: b, taken first, is cleaned up before t.
    director->pushScene(b.scene());
    director->replaceScene(t.scene());
    director->popScene();
    sceneHandler = [&](FakeNode& scene, const std::string& event) {
        if (&scene == &b && event == "cleanup") director->pushScene(t.scene());
    };
    tick();
    sceneHandler = nullptr;
    EXPECT_EQ(director->getRunningScene(), t.scene());
    EXPECT_EQ(b.lifecycle, (Lines{"cleanup", "enter"}));
    director->handOverTransition(t.scene());
    tick();
    director->popScene();
    tick();
    EXPECT_EQ(b.lifecycle, (Lines{"cleanup", "enter", "enterDone", "exitStart", "exit", "cleanup"}));
    EXPECT_EQ(t.lifecycle, (Lines{"begin", "enter", "enterDone", "stop", "exitStart", "exit", "cleanup"}));
    endAndExpectAllReleased({&a, &b, &t});
}

// Handlers that push a new scene on every entry never let the switch finish: it stops for the
// frame (a warning) rather than hang, and the frame is drawn.
TEST_F(DirectorTest, HandlersThatNeverStopChangingScenesDoNotHangTheFrame) {
    installSceneHandlerHooks();
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    runFirstScene(a);
    int pushes = 0;
    sceneHandler = [&](FakeNode& scene, const std::string& event) {
        if (event != "enter") return;
        ++pushes;
        director->pushScene((&scene == &a ? b : a).scene());
    };
    director->pushScene(b.scene());
    rec.calls.clear();
    tick();
    sceneHandler = nullptr;
    EXPECT_GT(pushes, 100);
    EXPECT_EQ(rec.count("view:swap"), 1);
}

TEST_F(DirectorTest, EndTearsEverythingDownAtTheNextPass) {
    FakeNode& a = node("a");
    runFirstScene(a);
    // Registered out of order: the slots decide, and a slot registered again is replaced.
    registerDirectorResetStep(DirectorResetSlot::GLStateCache, [] { stepLog->push_back("glState"); });
    registerDirectorResetStep(DirectorResetSlot::SpriteFrameCache,
                              [] { stepLog->push_back("spriteFrames"); });
    registerDirectorResetStep(DirectorResetSlot::BitmapFontConfigurations,
                              [] { stepLog->push_back("fonts"); });
    registerDirectorResetStep(DirectorResetSlot::ProgramCache, [] { stepLog->push_back("programs"); });
    registerDirectorResetStep(DirectorResetSlot::ProgramCache, [] { stepLog->push_back("programs2"); });
    registerDirectorResetStep(DirectorResetSlot::AnimationCache, [] { stepLog->push_back("animations"); });

    director->popScene();  // the last scene: ends the director
    const unsigned frames = director->getTotalFrames();
    rec.calls.clear();
    director->mainLoop();
    forgetDirector();

    EXPECT_EQ(steps, (Lines{"fonts", "animations", "spriteFrames", "programs2", "glState"}));
    EXPECT_EQ(rec.calls.back(), "textures:destroy");  // the texture cache goes last
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "cleanup"}));
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(view.ended, 1);
    EXPECT_EQ(view.refs, 1);
    EXPECT_EQ(fake_director::census().renderers, 0);
    EXPECT_EQ(fake_director::census().actionManagers, 0);
    EXPECT_GT(frames, 0u);
    // Nobody may hand work to the dead director's scheduler.
    EXPECT_FALSE(queueOnMainThread([] {}));

    Director* fresh = makeDirector();
    EXPECT_EQ(fresh->getTotalFrames(), 0u);
    EXPECT_EQ(fresh->getRunningScene(), nullptr);
    EXPECT_TRUE(queueOnMainThread([] {}));
}

// The program hosting the engine hears each drawn frame (before the swap) and the director's end
// (before its scenes exit and its view goes) through its own hooks, which removing every event
// listener does not touch.
TEST_F(DirectorTest, TheHostHearsEachFrameAndTheEndWhateverListenersAreRemoved) {
    FakeNode& a = node("a");
    runFirstScene(a);
    HostHooks hooks;
    hooks.frameDrawn = [] { fake_director::record("host:frameDrawn"); };
    hooks.directorEnding = [] { fake_director::record("host:ending"); };
    installHostHooks(hooks);
    director->getEventDispatcher()->removeAllEventListeners();

    rec.calls.clear();
    tick();
    const auto at = [this](const std::string& call) {
        return std::find(rec.calls.begin(), rec.calls.end(), call) - rec.calls.begin();
    };
    ASSERT_EQ(rec.count("host:frameDrawn"), 1);
    EXPECT_LT(at("renderer:draw"), at("host:frameDrawn"));
    EXPECT_LT(at("host:frameDrawn"), at("view:swap"));

    EXPECT_FALSE(director->isEnding());
    director->popScene();  // the last scene: ends the director
    EXPECT_TRUE(director->isEnding());
    rec.calls.clear();
    a.lifecycle.clear();
    director->mainLoop();
    forgetDirector();
    ASSERT_FALSE(rec.calls.empty());
    EXPECT_EQ(rec.calls.front(), "host:ending");
    EXPECT_EQ(rec.count("host:ending"), 1);
    EXPECT_EQ(rec.count("host:frameDrawn"), 0);
    EXPECT_EQ(a.lifecycle, (Lines{"exitStart", "exit", "cleanup"}));
    EXPECT_EQ(view.ended, 1);
}

TEST_F(DirectorTest, RestartResetsThenLetsTheApplicationLaunchAgain) {
    FakeNode& a = node("a");
    FakeNode& b = node("b");
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    runFirstScene(a);
    app.relaunchScene = &b;
    Director* before = director;

    director->restart();
    rec.calls.clear();
    tick();
    EXPECT_EQ(Director::getInstance(), before);
    EXPECT_EQ(a.lifecycle, (Lines{"enter", "enterDone", "exitStart", "exit", "cleanup"}));
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(rec.count("textures:destroy"), 1);
    EXPECT_EQ(rec.count("textures:create"), 1);
    ASSERT_EQ(engine->received.size(), 1u);
    EXPECT_EQ(engine->received[0].kind, kScriptEventRestart);
    EXPECT_EQ(app.restarts, 1);
    EXPECT_EQ(view.ended, 0);

    // The relaunched scene runs, and the actions are stepped again.
    rec.calls.clear();
    tick();
    tick();
    EXPECT_EQ(b.lifecycle, (Lines{"enter", "enterDone"}));
    EXPECT_EQ(rec.count("actions:update"), 2);
    EXPECT_EQ(rec.count("b:render"), 2);
}

TEST_F(DirectorTest, PurgeCachedDataRunsItsStepsAndNeedsAViewForTextures) {
    registerDirectorPurgeStep(DirectorPurgeSlot::SpriteFrames, [] { stepLog->push_back("spriteFrames"); });
    registerDirectorPurgeStep(DirectorPurgeSlot::FontAtlases, [] { stepLog->push_back("atlases"); });
    registerDirectorPurgeStep(DirectorPurgeSlot::BitmapFontConfigurations,
                              [] { stepLog->push_back("fonts"); });
    makeDirector();

    LogCapture log;
    director->purgeCachedData();
    EXPECT_EQ(steps, (Lines{"fonts", "atlases"}));
    EXPECT_EQ(rec.count("textures:removeUnused"), 0);
    EXPECT_FALSE(log.contains("fake texture info"));

    withView();
    steps.clear();
    director->purgeCachedData();
    EXPECT_EQ(steps, (Lines{"fonts", "atlases", "spriteFrames"}));
    EXPECT_EQ(rec.count("textures:removeUnused"), 1);
    EXPECT_TRUE(log.contains("fake texture info"));
}

TEST_F(DirectorTest, SettingTheViewSetsUpSizeGLDefaultsAndBuffersOnce) {
    makeDirector();
    EXPECT_EQ(director->getWinSize(), Size::ZERO);
    EXPECT_EQ(director->getVisibleSize(), Size::ZERO);

    withView();
    EXPECT_EQ(director->getOpenGLView(), view.view());
    EXPECT_EQ(director->getWinSize(), Size(1136, 640));
    EXPECT_EQ(view.refs, 2);
    EXPECT_EQ(view.viewport.size, Size(1136, 640));
    EXPECT_EQ(rec.count("blend:1,771"), 1);  // GL_ONE, GL_ONE_MINUS_SRC_ALPHA
    auto* renderer = FakeRenderer::of(director->getRenderer());
    EXPECT_FALSE(renderer->depthTest);
    EXPECT_EQ(renderer->prepared, 1);
    EXPECT_TRUE(director->getEventDispatcher()->isEnabled());

    withView();  // the same view again changes nothing
    EXPECT_EQ(renderer->prepared, 1);
    EXPECT_EQ(view.refs, 2);

    director->setAlphaBlending(false);
    EXPECT_EQ(rec.count("blend:1,0"), 1);
    director->setClearColor(Color4F(0.5f, 0.25f, 0, 1));
    EXPECT_EQ(renderer->clearColor, Color4F(0.5f, 0.25f, 0, 1));
    EXPECT_EQ(director->getWinSizeInPixels(), Size(1136, 640));
}

TEST_F(DirectorTest, FramePhaseEventsReachListenersOnceTheViewIsSet) {
    makeDirector();
    std::vector<std::string> heard;
    EventDispatcher* dispatcher = director->getEventDispatcher();
    for (const char* name : {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT,
                             Director::EVENT_AFTER_DRAW, Director::EVENT_PROJECTION_CHANGED}) {
        dispatcher->addCustomEventListener(name, [&, name](EventCustom* event) {
            heard.push_back(name);
            EXPECT_EQ(event->getUserPointer(), director);
        });
    }
    FakeNode& a = node("a");
    director->runWithScene(a.scene());
    tick();
    EXPECT_TRUE(heard.empty());  // dispatching is off until there is a view

    withView();
    tick();
    EXPECT_EQ(heard, (Lines{"director_after_update", "director_after_visit", "director_after_draw"}));

    heard.clear();
    director->pause();
    tick();
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(heard, (Lines{"director_after_visit", "director_after_draw", "director_projection_changed"}));

    // A restart drops every listener.
    director->restart();
    tick();
    heard.clear();
    director->startAnimation();
    tick();
    EXPECT_TRUE(heard.empty());
}

TEST_F(DirectorTest, OtherThreadsHandWorkToTheNextFrame) {
    makeDirector();
    std::atomic<int> ran{0};
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(queueOnMainThread([&] { ran++; }));
    });
    worker.join();
    EXPECT_EQ(ran.load(), 0);
    tick();
    EXPECT_EQ(ran.load(), 3);
}

TEST_F(DirectorTest, MissingHooksSkipTheirSteps) {
    clearDirectorHooks();
    installNodeHooks(NodeHooks{});
    makeDirector();
    EXPECT_EQ(director->getRenderer(), nullptr);
    EXPECT_EQ(director->getTextureCache(), nullptr);
    EXPECT_EQ(director->getActionManager(), nullptr);
    tick();
    director->setOpenGLView(view.view());
    director->setDisplayStats(true);
    director->purgeCachedData();
    director->restart();
    tick();
    director->startAnimation();
    tick();
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

TEST_F(DirectorTest, SceneCallsWithoutAScene) {
    makeDirector();
    LogCapture log;
    director->runWithScene(nullptr);
    director->pushScene(nullptr);
    director->replaceScene(nullptr);
    director->popScene();  // empty stack
    director->popToSceneStackLevel(-1);
    EXPECT_TRUE(director->getSceneStack().empty());
    tick();
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // A script's mistakes, each a warning on standard error.
    EXPECT_EQ(log.text(),
              "warning: Director::runWithScene: no scene given\n"
              "warning: Director::pushScene: no scene given\n"
              "warning: Director::replaceScene: no scene given\n"
              "warning: Director::popScene: the scene stack is empty\n"
              "warning: Director::popToSceneStackLevel: invalid level -1\n");
    // Nothing was asked to end.
    tick();
    EXPECT_EQ(director->getTotalFrames(), 2u);
}

// ---- statistics display ----

struct LabelRecord {
    int made = 0;
    int discarded = 0;
    std::vector<FakeLabel*> live;
};
LabelRecord* labelRecord = nullptr;

class DirectorStatsTest : public fake_director::DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        labelRecord = &labels;
        StatsLabelHooks hooks;
        hooks.create = [](const std::string& text, float) {
            fake_director::census().labels++;
            auto* label = new FakeLabel();
            label->text = text;
            label->id = labelRecord->made++;
            labelRecord->live.push_back(label);
            return reinterpret_cast<LabelAtlas*>(label);
        };
        hooks.release = [](LabelAtlas* l) {
            FakeLabel* label = FakeLabel::of(l);
            if (--label->refs > 0) return;
            fake_director::census().labels--;
            auto& live = labelRecord->live;
            live.erase(std::find(live.begin(), live.end(), label));
            delete label;
        };
        hooks.setString = [](LabelAtlas* l, const std::string& text) {
            FakeLabel::of(l)->text = text;
            FakeLabel::of(l)->setStringCalls++;
        };
        hooks.getString = [](const LabelAtlas* l) { return FakeLabel::of(l)->text; };
        hooks.setPosition = [](LabelAtlas* l, const Vec2& p) { FakeLabel::of(l)->position = p; };
        hooks.visit = [](LabelAtlas* l, Renderer*, const Mat4&, uint32_t) {
            fake_director::record("label" + std::to_string(FakeLabel::of(l)->id));
        };
        hooks.discardDigitTexture = [](TextureCache*) { labelRecord->discarded++; };
        installStatsLabelHooks(hooks);

        // Each scene render queues two draws of four vertices.
        NodeHooks nodes = fake_director::fakeNodeHooks();
        nodes.renderScene = [](Scene*, Renderer* r) {
            FakeRenderer::of(r)->batches += 2;
            FakeRenderer::of(r)->vertices += 8;
        };
        installNodeHooks(nodes);
    }
    void TearDown() override {
        DirectorFixture::TearDown();
        labelRecord = nullptr;
    }
    // Labels in the order made: frame rate, draw calls, vertices.
    FakeLabel* label(int i) { return labels.live.at(i); }

    LabelRecord labels;
};

TEST_F(DirectorStatsTest, LabelsAreBuiltWithTheViewAndStackedAboveTheOrigin) {
    makeDirector();
    view.origin = Vec2(5, 7);
    withView();
    ASSERT_EQ(labels.live.size(), 3u);
    EXPECT_EQ(label(0)->text, "00.0");
    EXPECT_EQ(label(1)->text, "000");
    EXPECT_EQ(label(2)->text, "00000");
    EXPECT_EQ(label(0)->position, Vec2(5, 7));
    EXPECT_EQ(label(1)->position, Vec2(5, 29));
    EXPECT_EQ(label(2)->position, Vec2(5, 51));
}

TEST_F(DirectorStatsTest, StatisticsShowCountsAndRefreshTheRateTenTimesASecond) {
    makeDirector();
    withView();
    director->setDisplayStats(true);
    FakeNode& a = node("a");
    director->runWithScene(a.scene());
    tick();
    const int rateUpdatesBefore = label(0)->setStringCalls;
    for (int i = 0; i < 60; ++i) tick(1.0 / 60);

    const int rateUpdates = label(0)->setStringCalls - rateUpdatesBefore;
    EXPECT_GE(rateUpdates, 5);
    EXPECT_LE(rateUpdates, 10);
    EXPECT_NEAR(director->getFrameRate(), 60.0f, 0.5f);
    EXPECT_TRUE(std::regex_match(label(0)->text, std::regex(R"(\d+\.\d / \d\.\d{3})"))) << label(0)->text;
    EXPECT_EQ(label(1)->text, "GL calls:     2");
    EXPECT_EQ(label(2)->text, "GL verts:     8");
    EXPECT_EQ(label(1)->setStringCalls, 1);  // only when the count changes

    // Vertex, draw-call, then frame-rate label, before the queues are drawn.
    rec.calls.clear();
    tick();
    EXPECT_EQ(rec.calls, (Lines{"view:poll", "actions:update", "renderer:clear", "a:physics", "label2",
                                "label1", "label0", "renderer:draw", "view:swap"}));
}

TEST_F(DirectorStatsTest, ContentScaleChangeRebuildsTheLabelsKeepingTheirTexts) {
    makeDirector();
    withView();
    director->setDisplayStats(true);
    FakeNode& a = node("a");
    director->runWithScene(a.scene());
    tick();
    tick();
    const std::string calls = label(1)->text;
    ASSERT_EQ(calls, "GL calls:     2");

    director->setContentScaleFactor(1.0f);  // unchanged: no rebuild
    EXPECT_EQ(labels.made, 3);
    EXPECT_EQ(labels.discarded, 0);

    director->setContentScaleFactor(2.0f);
    EXPECT_EQ(labels.made, 6);
    EXPECT_EQ(labels.discarded, 1);
    ASSERT_EQ(labels.live.size(), 3u);
    EXPECT_EQ(label(1)->text, calls);
    EXPECT_EQ(label(1)->position, Vec2(0, 11));  // spacing 22 / 2
    EXPECT_EQ(director->getWinSizeInPixels(), Size(2272, 1280));
}

// A factor a script may ask for that is no usable scale: the labels stay at one pixel a point.
TEST_F(DirectorStatsTest, UnusableContentScalesStackTheLabelsAsAtScaleOne) {
    makeDirector();
    withView();
    for (float scale : {0.0f, -2.0f, std::nanf(""), HUGE_VALF, 15.0f}) {
        SCOPED_TRACE(scale);
        director->setContentScaleFactor(scale);
        ASSERT_EQ(labels.live.size(), 3u);
        EXPECT_EQ(label(1)->position, Vec2(0, 22));
        EXPECT_EQ(label(2)->position, Vec2(0, 44));
    }
}

}  // namespace director_test
}  // namespace bolt
