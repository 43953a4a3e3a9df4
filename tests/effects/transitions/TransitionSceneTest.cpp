#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/EventTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/effects/transitions/FadeTransitions.h"
#include "bolt/effects/transitions/GridTransitions.h"
#include "bolt/effects/transitions/MotionTransitions.h"
#include "bolt/effects/transitions/ProgressTransitions.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "tests/effects/transitions/TransitionTestSupport.h"

namespace bolt {
namespace transitions_test {

// A scene that writes its life-cycle calls into a log as "label:call".
class LogScene : public Scene {
public:
    static LogScene* create(const std::string& label, std::vector<std::string>* log) {
        auto* scene = new (std::nothrow) LogScene(label, log);
        if (scene && scene->init()) {
            scene->autorelease();
            return scene;
        }
        delete scene;
        return nullptr;
    }

    void onEnter() override {
        note("enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("enterDone");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Scene::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Scene::cleanup();
    }

private:
    LogScene(std::string label, std::vector<std::string>* log) : _label(std::move(label)), _log(log) {}
    void note(const char* call) { _log->push_back(_label + ":" + call); }

    std::string _label;
    std::vector<std::string>* _log;
};

using Strings = std::vector<std::string>;

// ---- the director and the scenes' enter and exit calls ----

TEST_F(TransitionsTest, TheTransitionDrivesTheEnterAndExitCallsOfBothScenes) {
    struct Case {
        const char* how;
        bool push;
        Strings whenDone;
    };
    const Case cases[] = {
        // Replaced: the outgoing scene is cleaned up after the transition exits.
        {"replace", false, {"a:exit", "b:enterDone", "a:cleanup"}},
        // Pushed: the outgoing scene stays on the stack, so it is not cleaned up.
        {"push", true, {"a:exit", "b:enterDone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Strings log;
        LogScene* a = LogScene::create("a", &log);
        LogScene* b = LogScene::create("b", &log);
        runScene(a);
        log.clear();

        TransitionScene* transition = TransitionFade::create(0.5f, b);
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->getOutScene(), a);
        if (c.push) {
            director->pushScene(transition);
        } else {
            director->replaceScene(transition);
        }
        frame(1.0 / 60.0);
        EXPECT_EQ(log, (Strings{"a:exitStart", "b:enter"}));
        EXPECT_TRUE(a->isRunning());
        EXPECT_TRUE(b->isRunning());

        log.clear();
        ASSERT_TRUE(runUntilRunning(b));
        EXPECT_EQ(log, c.whenDone);
        EXPECT_FALSE(a->isRunning());
        EXPECT_TRUE(b->isRunning());
        EXPECT_TRUE(b->isVisible());
        // The outgoing scene may be shown again later.
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(director->getSceneStack().size(), c.push ? 2u : 1u);

        renderer_test::endDirectorIfItHasScenes();
        SetUp();
    }
}

TEST_F(TransitionsTest, WithNothingRunningTheOutgoingSceneIsANewEmptyOne) {
    Scene* incoming = coloured(renderer_test::kGreen);
    TransitionScene* transition = TransitionMoveInL::create(0.25f, incoming);
    ASSERT_NE(transition, nullptr);
    Scene* outgoing = transition->getOutScene();
    ASSERT_NE(outgoing, nullptr);
    EXPECT_NE(outgoing, incoming);
    EXPECT_EQ(outgoing->getChildrenCount(), 1u);  // its default camera only

    runScene(transition);
    ASSERT_TRUE(runUntilRunning(incoming));
    EXPECT_EQ(incoming->getPosition(), Vec2(0, 0));
}

// ---- input ----

TEST_F(TransitionsTest, NoTouchReachesEitherSceneUntilTheTransitionExits) {
    Scene* a = coloured(renderer_test::kRed);
    Scene* b = coloured(renderer_test::kGreen);
    int touchesA = 0, touchesB = 0;
    const auto listen = [this](Node* node, int* count) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegin = [count](Touch*, Event*) {
            ++*count;
            return false;
        };
        director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    };
    listen(a->getChildren().back(), &touchesA);
    listen(b->getChildren().back(), &touchesB);

    Touch* touch = new Touch();
    touch->setTouchInfo(0, 100, 100);
    const auto tap = [this, touch] {
        EventTouch event;
        event.setEventCode(EventTouch::EventCode::BEGAN);
        event.getTouchList().push_back(touch);
        director->getEventDispatcher()->dispatchEvent(&event);
    };

    runScene(a);
    tap();
    EXPECT_EQ(touchesA, 1);

    TransitionScene* transition = TransitionSlideInL::create(0.5f, b);
    ASSERT_NE(transition, nullptr);
    startTransition(transition);
    // Both scenes run during the transition, yet neither hears the touches.
    ASSERT_TRUE(a->isRunning());
    ASSERT_TRUE(b->isRunning());
    for (int i = 0; i < 3; ++i) {
        frame(0.1);
        tap();
    }
    EXPECT_EQ(touchesA, 1);
    EXPECT_EQ(touchesB, 0);

    ASSERT_TRUE(runUntilRunning(b));
    tap();
    EXPECT_EQ(touchesA, 1);
    EXPECT_EQ(touchesB, 1);
    touch->release();
}

// ---- creators ----

TEST_F(TransitionsTest, CreatorsAnswerNullForArgumentsNoTransitionCanRunWith) {
    using Make = std::function<TransitionScene*(float, Scene*)>;
    const std::vector<std::pair<const char*, Make>> creators = {
        {"TransitionScene", [](float d, Scene* s) { return TransitionScene::create(d, s); }},
        {"Oriented", [](float d, Scene* s) { return TransitionSceneOriented::create(d, s, 1); }},
        {"FlipX", [](float d, Scene* s) { return TransitionFlipX::create(d, s, 0); }},
        {"FlipY", [](float d, Scene* s) { return TransitionFlipY::create(d, s); }},
        {"ZoomFlipAngular", [](float d, Scene* s) { return TransitionZoomFlipAngular::create(d, s, 1); }},
        {"Fade", [](float d, Scene* s) { return TransitionFade::create(d, s); }},
        {"FadeColour", [](float d, Scene* s) { return TransitionFade::create(d, s, Color3B(9, 9, 9)); }},
        {"CrossFade", [](float d, Scene* s) { return TransitionCrossFade::create(d, s); }},
        {"PageTurn", [](float d, Scene* s) { return TransitionPageTurn::create(d, s, true); }},
        {"TurnOffTiles", [](float d, Scene* s) { return TransitionTurnOffTiles::create(d, s); }},
        {"SplitRows", [](float d, Scene* s) { return TransitionSplitRows::create(d, s); }},
        {"FadeDown", [](float d, Scene* s) { return TransitionFadeDown::create(d, s); }},
        {"SlideInB", [](float d, Scene* s) { return TransitionSlideInB::create(d, s); }},
        {"ProgressInOut", [](float d, Scene* s) { return TransitionProgressInOut::create(d, s); }},
    };
    Scene* running = coloured(renderer_test::kRed);
    runScene(running);
    Scene* other = coloured(renderer_test::kGreen);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();

    for (const auto& creator : creators) {
        SCOPED_TRACE(creator.first);
        const Make& make = creator.second;
        EXPECT_EQ(make(1.0f, nullptr), nullptr);
        EXPECT_EQ(make(1.0f, running), nullptr);
        EXPECT_EQ(make(-1.0f, other), nullptr);
        EXPECT_EQ(make(nan, other), nullptr);
        EXPECT_EQ(make(infinity, other), nullptr);
        // The same creator with sound arguments makes one; a duration of 0 is allowed.
        TransitionScene* made = make(0.0f, other);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->getInScene(), other);
        EXPECT_EQ(made->getOutScene(), running);
    }

    // A transition is not its own incoming scene, nor initialised twice.
    TransitionScene* transition = TransitionScene::create(1.0f, other);
    ASSERT_NE(transition, nullptr);
    EXPECT_FALSE(transition->initWithDuration(1.0f, Scene::create()));
    EXPECT_EQ(transition->getInScene(), other);
}

TEST_F(TransitionsTest, OrientedCreatorsKeepTheOrientationAndTheirDefaults) {
    Scene* scene = coloured(renderer_test::kGreen);
    struct Case {
        const char* name;
        TransitionSceneOriented* made;
        int orientation;
    };
    const Case cases[] = {
        {"FlipX", TransitionFlipX::create(1, scene), 1},
        {"FlipY", TransitionFlipY::create(1, scene), 0},
        {"FlipAngular", TransitionFlipAngular::create(1, scene), 1},
        {"ZoomFlipX", TransitionZoomFlipX::create(1, scene), 1},
        {"ZoomFlipY", TransitionZoomFlipY::create(1, scene), 0},
        {"ZoomFlipAngular", TransitionZoomFlipAngular::create(1, scene), 1},
        {"FlipY given 1", TransitionFlipY::create(1, scene, 1), 1},
        {"Oriented given 7", TransitionSceneOriented::create(1, scene, 7), 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.made, nullptr);
        EXPECT_EQ(c.made->getOrientation(), c.orientation);
    }
}

// A transition draws its incoming scene and the scene it replaces: added below either (or below
// anything they draw), it would draw itself, and is refused with a warning. Added elsewhere it
// stays a node like any other, and it still runs to its end.
TEST_F(TransitionsTest, ATransitionIsNotAddedBelowEitherOfItsScenes) {
    using Make = std::function<TransitionScene*(float, Scene*)>;
    const std::vector<std::pair<const char*, Make>> kinds = {
        // Its scenes themselves, and stand-ins that draw them.
        {"Fade", [](float d, Scene* s) { return TransitionFade::create(d, s); }},
        {"PageTurn", [](float d, Scene* s) { return TransitionPageTurn::create(d, s, false); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.first);
        Scene* stage = coloured(renderer_test::kRed);
        runScene(stage);
        Scene* next = coloured(renderer_test::kGreen);
        Node* inside = Node::create();
        next->addChild(inside);
        TransitionScene* outer = kind.second(0.1f, next);
        ASSERT_NE(outer, nullptr);
        LogCapture capture;
        // A transition goes to a scene, not to another transition.
        EXPECT_EQ(kind.second(0.1f, outer), nullptr);
        EXPECT_TRUE(capture.contains("the incoming scene is a transition")) << capture.text();
        stage->addChild(outer);   // the scene it replaces
        next->addChild(outer);    // its incoming scene
        inside->addChild(outer);  // a node of its incoming scene
        EXPECT_EQ(outer->getParent(), nullptr);
        EXPECT_TRUE(capture.contains("warning: Node::addChild: " + HoldLinks::describe(outer) + " contains " +
                                     HoldLinks::describe(stage) + ", which cannot contain itself; refused"))
            << capture.text();
        TransitionScene* inner = kind.second(0.1f, coloured(renderer_test::kBlue));
        ASSERT_NE(inner, nullptr);

        Node* elsewhere = Node::create();
        elsewhere->addChild(inner);
        EXPECT_EQ(inner->getParent(), elsewhere) << "a node that neither of its scenes holds";
        elsewhere->removeChild(inner, true);
        startTransition(outer);
        EXPECT_TRUE(runUntilRunning(next));
        renderer_test::endDirectorIfItHasScenes();
        SetUp();
    }
}

// Two transitions cannot draw each other through their incoming scenes: the second step is refused,
// and every scene and transition is freed once the director lets go of them.
TEST_F(TransitionsTest, TransitionsCannotHoldEachOtherThroughTheirScenes) {
    int deaths = 0;
    struct CountedScene : Scene {
        explicit CountedScene(int* deaths) : deaths(deaths) {}
        ~CountedScene() override { ++*deaths; }
        int* deaths;
    };
    auto counted = [&deaths] {
        auto* scene = new CountedScene(&deaths);
        scene->init();
        scene->autorelease();
        return scene;
    };
    Scene* stage = coloured(renderer_test::kRed);
    runScene(stage);
    Scene* first = counted();
    Scene* second = counted();
    TransitionScene* toFirst = TransitionFade::create(1.0f, first);
    TransitionScene* toSecond = TransitionFade::create(1.0f, second);
    ASSERT_NE(toFirst, nullptr);
    ASSERT_NE(toSecond, nullptr);
    first->addChild(toSecond);
    EXPECT_EQ(toSecond->getParent(), first);
    LogCapture capture;
    second->addChild(toFirst);  // second -> toFirst -> first -> toSecond -> second
    EXPECT_EQ(toFirst->getParent(), nullptr);
    EXPECT_TRUE(capture.contains("which cannot contain itself; refused")) << capture.text();
    stage->addChild(second);
    EXPECT_TRUE(second->isRunning());
    frame(1.0 / 60.0);
    stage->removeChild(second, true);
    frame(1.0 / 60.0);
    EXPECT_EQ(director->getRunningScene(), stage);
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(deaths, 2) << "a scene left in a cycle is never freed";
}

// A transition whose incoming scene, or the scene that runs, has it below already (made without its
// creator, added, then initialised) refuses its initialisation: false, a warning, nothing held.
TEST_F(TransitionsTest, InitialisationIsRefusedWhenEitherSceneHoldsTheTransition) {
    struct Bare : TransitionScene {};
    Scene* stage = coloured(renderer_test::kRed);
    runScene(stage);
    for (const bool belowTheRunningScene : {false, true}) {
        SCOPED_TRACE(belowTheRunningScene ? "below the running scene" : "below its incoming scene");
        Scene* next = Scene::create();
        auto* transition = new Bare();
        transition->autorelease();
        (belowTheRunningScene ? static_cast<Scene*>(stage) : next)->addChild(transition);
        const unsigned int nextCount = next->getReferenceCount();
        const unsigned int stageCount = stage->getReferenceCount();
        LogCapture capture;
        EXPECT_FALSE(transition->initWithDuration(0.1f, next));
        EXPECT_TRUE(capture.contains("warning: TransitionScene::initWithDuration: " +
                                     HoldLinks::describe(belowTheRunningScene ? stage : next) + " contains " +
                                     HoldLinks::describe(transition) +
                                     ", which cannot contain itself; refused"))
            << capture.text();
        EXPECT_EQ(transition->getInScene(), nullptr);
        EXPECT_EQ(transition->getOutScene(), nullptr);
        EXPECT_EQ(next->getReferenceCount(), nextCount);
        EXPECT_EQ(stage->getReferenceCount(), stageCount);
        transition->removeFromParent();
        EXPECT_TRUE(transition->initWithDuration(0.1f, next)) << "once neither holds it";
    }
    frame(1.0 / 60.0);
    EXPECT_EQ(director->getRunningScene(), stage);
}

// ---- the end of a transition ----

TEST_F(TransitionsTest, FinishPutsBothScenesBackWhateverTheActionsDidButTheAnchors) {
    const std::vector<std::pair<const char*, std::function<TransitionScene*(Scene*)>>> kinds = {
        {"RotoZoom", [](Scene* s) { return TransitionRotoZoom::create(0.4f, s); }},
        {"JumpZoom", [](Scene* s) { return TransitionJumpZoom::create(0.4f, s); }},
        {"ShrinkGrow", [](Scene* s) { return TransitionShrinkGrow::create(0.4f, s); }},
        {"ZoomFlipX", [](Scene* s) { return TransitionZoomFlipX::create(0.4f, s); }},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.first);
        Scene* outgoing = coloured(renderer_test::kRed);
        Scene* incoming = coloured(renderer_test::kGreen);
        runScene(outgoing);
        TransitionScene* transition = kind.second(incoming);
        ASSERT_NE(transition, nullptr);
        startTransition(transition);
        frame(0.3);
        ASSERT_TRUE(runUntilRunning(incoming));
        for (Scene* scene : {outgoing, incoming}) {
            EXPECT_TRUE(scene->isVisible());
            EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
            EXPECT_EQ(scene->getScaleX(), 1.0f);
            EXPECT_EQ(scene->getScaleY(), 1.0f);
            EXPECT_EQ(scene->getRotation(), 0.0f);
        }
        if (std::string(kind.first) != "ZoomFlipX") {
            EXPECT_NE(incoming->getAnchorPoint(), Vec2(0, 0));
            EXPECT_NE(outgoing->getAnchorPoint(), Vec2(0, 0));
        }
        renderer_test::endDirectorIfItHasScenes();
        SetUp();
    }
}

TEST_F(TransitionsTest, AProgressTransitionWithoutATimerHandsOverAtOnce) {
    runScene(coloured(renderer_test::kRed));
    Scene* incoming = coloured(renderer_test::kGreen);
    TransitionProgress* transition = TransitionProgress::create(5.0f, incoming);
    ASSERT_NE(transition, nullptr);
    director->replaceScene(transition);
    frame(1.0 / 60.0);
    EXPECT_EQ(director->getRunningScene(), transition);
    // Far sooner than its five seconds.
    EXPECT_TRUE(runUntilRunning(incoming, 3, 1.0 / 60.0));
}

TEST_F(TransitionsTest, ATransitionReplacedBeforeItsEndIsForgottenByItsActions) {
    runScene(coloured(renderer_test::kRed));
    Scene* incoming = coloured(renderer_test::kGreen);
    incoming->retain();
    TransitionScene* transition = TransitionMoveInL::create(0.5f, incoming);
    ASSERT_NE(transition, nullptr);
    startTransition(transition);
    frame(0.1);

    // Another scene takes over before the move ends; the transition goes, its move runs on.
    Scene* later = coloured(renderer_test::kBlue);
    director->replaceScene(later);
    frame(1.0 / 60.0);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(director->getRunningScene(), later);
    for (int i = 0; i < 10; ++i) frame(0.1);
    EXPECT_EQ(director->getRunningScene(), later);
    EXPECT_EQ(incoming->getPosition(), Vec2(0, 0));
    incoming->release();
}

// A scene change while a transition runs ends the transition: the scenes it drove are exited (and
// the one the stack no longer holds cleaned up) once, and the scene switched to is entered once and
// runs. Nothing the transition started goes on afterwards: no hand-over of its own, no move of a
// scene it let go of.
TEST_F(TransitionsTest, ASceneChangeDuringATransitionEndsItAndEntersTheSceneSwitchedTo) {
    using Make = std::function<TransitionScene*(Scene*)>;
    const Make fade = [](Scene* s) { return TransitionFade::create(0.5f, s); };
    const Make slide = [](Scene* s) { return TransitionSlideInL::create(0.5f, s); };
    const Make flip = [](Scene* s) { return TransitionFlipX::create(0.5f, s); };
    struct Case {
        const char* name;
        Make make;
        bool pushed;       // pushed over a (else it replaced a)
        // pop, replace (with c), push (c), fade (to c, replacing the transition; made then, or
        // early: before the transition, over a)
        const char* how;
        Strings atChange;  // what the scenes heard in the frame of the change
        Strings later;     // and afterwards
        const char* runs;  // the scene the director runs in the end
    };
    const Strings popped = {"a:exit", "b:exitStart", "b:exit", "b:cleanup", "a:enter", "a:enterDone"};
    const Case cases[] = {
        {"pop a fade", fade, true, "pop", popped, {}, "a"},
        {"pop a slide", slide, true, "pop", popped, {}, "a"},
        {"pop a flip", flip, true, "pop", popped, {}, "a"},
        {"replace a pushed fade", fade, true, "replace",
         {"a:exit", "b:exitStart", "b:exit", "b:cleanup", "c:enter", "c:enterDone"}, {}, "c"},
        {"replace a fade that replaced", fade, false, "replace",
         {"a:exit", "b:exitStart", "b:exit", "a:cleanup", "b:cleanup", "c:enter", "c:enterDone"}, {}, "c"},
        {"push over a slide", slide, true, "push", {"a:exit", "b:exitStart", "b:exit", "c:enter", "c:enterDone"},
         {}, "c"},
        // The second fade goes from the first, which stops and stays on the stage as its outgoing
        // scene; the first one's scenes leave it, and b, which the first still holds, is cleaned
        // up when the second hands over.
        {"fade from a fade", fade, true, "fade", {"a:exit", "b:exitStart", "b:exit", "c:enter"},
         {"c:enterDone", "b:cleanup"}, "c"},
        // A fade made over a does not go from the transition that runs: it ends at once.
        {"early fade", fade, true, "early fade",
         {"a:exit", "b:exitStart", "b:exit", "b:cleanup", "c:enter", "c:enterDone"}, {}, "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string how = c.how;
        Strings log;
        LogScene* a = LogScene::create("a", &log);
        LogScene* b = LogScene::create("b", &log);
        LogScene* third = LogScene::create("c", &log);
        runScene(a);
        TransitionScene* early = how == "early fade" ? TransitionFade::create(1.0f, third) : nullptr;
        TransitionScene* transition = c.make(b);
        ASSERT_NE(transition, nullptr);
        if (c.pushed) {
            director->pushScene(transition);
        } else {
            director->replaceScene(transition);
        }
        frame(1.0 / 60.0);
        frame(1.0 / 60.0);
        frame(0.3);  // past the fade's middle, where it hid a
        ASSERT_EQ(director->getRunningScene(), transition);
        log.clear();

        if (how == "pop") {
            director->popScene();
        } else if (how == "replace") {
            director->replaceScene(third);
        } else if (how == "push") {
            director->pushScene(third);
        } else {
            director->replaceScene(early ? early : TransitionFade::create(1.0f, third));
        }
        frame(1.0 / 60.0);
        EXPECT_EQ(log, c.atChange);
        log.clear();
        // Long past the end of either transition.
        for (int i = 0; i < 30; ++i) frame(0.1);
        EXPECT_EQ(log, c.later);

        Scene* const runs = std::string(c.runs) == "a" ? static_cast<Scene*>(a) : third;
        EXPECT_EQ(director->getRunningScene(), runs);
        for (Scene* scene : {static_cast<Scene*>(a), static_cast<Scene*>(b), static_cast<Scene*>(third)}) {
            EXPECT_EQ(scene->isRunning(), scene == runs) << static_cast<LogScene*>(scene)->getName();
        }
        // Back in place and shown, whatever the transition had done to them.
        for (Scene* scene : {static_cast<Scene*>(a), static_cast<Scene*>(b)}) {
            EXPECT_TRUE(scene->isVisible());
            EXPECT_EQ(scene->getPosition(), Vec2(0, 0));
            EXPECT_EQ(scene->getScaleX(), 1.0f);
            EXPECT_EQ(scene->getRotation(), 0.0f);
        }
        renderer_test::endDirectorIfItHasScenes();
        SetUp();
    }
}

// A transition that a scene was pushed over does not play again once that scene is popped: it ends
// at once, and its incoming scene runs; the scene it went from, exited when it was left, is not
// exited again.
TEST_F(TransitionsTest, ATransitionPushedOverEndsAtOnceWhenTheSceneAboveIsPopped) {
    Strings log;
    LogScene* a = LogScene::create("a", &log);
    LogScene* b = LogScene::create("b", &log);
    LogScene* above = LogScene::create("c", &log);
    runScene(a);
    director->pushScene(TransitionFade::create(0.5f, b));
    frame(1.0 / 60.0);
    frame(0.1);
    director->pushScene(above);
    frame(1.0 / 60.0);
    log.clear();

    director->popScene();
    frame(1.0 / 60.0);
    EXPECT_EQ(log, (Strings{"c:exitStart", "c:exit", "c:cleanup", "b:enter", "b:enterDone"}));
    EXPECT_EQ(director->getRunningScene(), b);
    EXPECT_TRUE(b->isRunning());
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isRunning());
    log.clear();
    director->popScene();
    frame(1.0 / 60.0);
    EXPECT_EQ(log, (Strings{"b:exitStart", "b:exit", "b:cleanup", "a:enter", "a:enterDone"}));
    EXPECT_TRUE(a->isVisible());
    renderer_test::endDirectorIfItHasScenes();  // while the log lives
}

// A fade that exits before its end (another scene took over) stops the actions of its cover, which
// would otherwise keep it, and with it the director's action manager, alive for ever.
TEST_F(TransitionsTest, AFadeThatExitsBeforeItsEndStopsItsCoversActions) {
    runScene(coloured(renderer_test::kRed));
    TransitionScene* transition = TransitionFade::create(1.0f, coloured(renderer_test::kGreen));
    ASSERT_NE(transition, nullptr);
    startTransition(transition);
    Node* cover = nullptr;
    for (Node* child : transition->getChildren()) {
        if (dynamic_cast<LayerColor*>(child)) cover = child;
    }
    ASSERT_NE(cover, nullptr);
    cover->retain();
    ActionManager* actions = director->getActionManager();
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(cover), 1);
    director->replaceScene(coloured(renderer_test::kBlue));
    frame(1.0 / 60.0);
    EXPECT_EQ(actions->getNumberOfRunningActionsInTarget(cover), 0);
    cover->release();
}

}  // namespace transitions_test
}  // namespace bolt
