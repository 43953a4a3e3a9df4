/*
 * Drives an application object and the director on a simulated run loop and device, so that
 * frames, scene changes and device answers are exact and repeatable. Running the application calls
 * a launch hook chosen by the test; a true answer leaves a display link ticking, and each tick
 * lets the director draw a frame. Scenes that log their life events show the order of switches,
 * and the count of frames shows the rate. Scene changes asked for through the director take effect
 * with a later frame, so tests advance the run loop or draw by hand before they look.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineProtocol.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/Application.h"
#include "bolt/platform/ios/BTDirectorCaller.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/nodes/Scene.h"
#include "sim/Device.h"
#include "sim/DisplayLink.h"
#include "sim/RunLoop.h"
#include "tests/platform/PlatformTestSupport.h"

namespace bolt {
namespace application_test {

// The application's subclass, with a launch hook the test chooses.
class TestApp : public Application {
public:
    bool onLaunchFinished() override {
        // Counted before the hook runs, so the hook already sees 1 on the first launch.
        ++launches;
        // Read before the hook, because the hook may start a display link itself.
        linkRunningAtLaunch = BTDirectorCaller::sharedDirectorCaller()->displayLink() != nullptr;
        return launch ? launch() : true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}

    // Left empty, the launch counts as successful.
    std::function<bool()> launch;
    int launches = 0;
    bool linkRunningAtLaunch = false;
};

// A scene that writes "name:enter", "name:exit" and "name:cleanup" into a log.
class LoggingScene : public Scene {
public:
    static LoggingScene* create(const std::string& name, std::vector<std::string>* log) {
        // The nothrow form yields null when memory runs out, and deleting null below is harmless.
        // On success the pool holds the only reference, so the caller must hand the scene on
        // before the pool drains.
        auto* scene = new (std::nothrow) LoggingScene(name, log);
        if (scene && scene->init()) {
            scene->autorelease();
            return scene;
        }
        delete scene;
        return nullptr;
    }
    void onEnter() override {
        // The entry is written before the base class acts, so it precedes anything the base call
        // sets off.
        _log->push_back(_name + ":enter");
        Scene::onEnter();
    }
    void onExit() override {
        _log->push_back(_name + ":exit");
        Scene::onExit();
    }
    void cleanup() override {
        _log->push_back(_name + ":cleanup");
        Scene::cleanup();
    }

private:
    LoggingScene(std::string name, std::vector<std::string>* log) : _name(std::move(name)), _log(log) {}
    std::string _name;
    // Not owned. It must outlive the scene, which still writes to it on exit and cleanup.
    std::vector<std::string>* _log;
};

// Runs the callable after the delay, as an action of the node.
void after(Node* node, float delay, std::function<void()> callable) {
    // The null pointer ends the variable argument list; without it the call would read past its
    // arguments.
    node->runAction(Sequence::create(DelayTime::create(delay), CallFunc::create(callable), nullptr));
}

class ApplicationTest : public platform_test::PlatformTest {
protected:
    void TearDown() override {
        sim::Device::reset();
        platform_test::PlatformTest::TearDown();
    }
    unsigned int framesOver(double seconds) {
        // The director's total keeps running across tests, so only the difference means anything.
        const unsigned int before = director->getTotalFrames();
        sim::RunLoop::main().runFor(seconds);
        return director->getTotalFrames() - before;
    }
};

// ---- launching ----

TEST_F(ApplicationTest, TheLaunchHookRunsFirstAndOnlyATrueAnswerStartsTheClock) {
    struct Case {
        const char* name;
        bool answer;
        bool hookSetsTheRate;  // which on its own already starts a link
        bool clockRuns;
    };
    for (const Case& c :
         {Case{"true", true, true, true}, Case{"true, rate untouched", true, false, true},
          Case{"false", false, false, false}, Case{"false after setting the rate", false, true, false}}) {
        SCOPED_TRACE(c.name);
        TestApp app;
        app.launch = [&] {
            // Setting the interval starts a link on its own, so a false answer has to stop that
            // one as well.
            if (c.hookSetsTheRate) director->setAnimationInterval(1.0 / 60);
            director->startAnimation();
            return c.answer;
        };
        // The return value is 0 even when the launch hook answers false.
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.launches, 1);
        EXPECT_FALSE(app.linkRunningAtLaunch);
        EXPECT_EQ(BTDirectorCaller::sharedDirectorCaller()->displayLink() != nullptr, c.clockRuns);
        // Half a second at 60 ticks a second is 30 frames. The extra nanosecond takes in the last
        // tick, which falls on the boundary itself and could be missed through rounding.
        EXPECT_EQ(framesOver(0.5 + 1e-9), c.clockRuns ? 30u : 0u);
        // Dropping the caller takes its link along, so the next row again finds none running at
        // launch.
        BTDirectorCaller::destroy();
    }
}

TEST_F(ApplicationTest, TheDirectorSetsTheFrameRateThroughTheApplicationWhileItLives) {
    BTDirectorCaller* caller = BTDirectorCaller::sharedDirectorCaller();
    {
        TestApp app;
        EXPECT_EQ(Application::getInstance(), &app);
        app.run();
        director->startAnimation();
        director->setAnimationInterval(0.5);
        // The interval is counted in ticks of a 60 Hz display: half a second is 30 ticks, and a
        // sixtieth is 1.
        EXPECT_EQ(caller->interval(), 30);
        EXPECT_EQ(framesOver(1.0 + 1e-9), 2u);
        // Paused, the director runs at four frames a second; resuming brings its rate back.
        director->pause();
        // Four frames a second means a quarter of a second each, or 15 ticks.
        EXPECT_EQ(caller->interval(), 15);
        director->resume();
        EXPECT_EQ(caller->interval(), 30);
        director->setAnimationInterval(1.0 / 60);
        EXPECT_EQ(caller->interval(), 1);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
    caller->stopMainLoop();
    // With an application alive this would set 15 ticks. Now nothing carries the request to the
    // caller, so its interval stays at 1 and no link starts.
    director->setAnimationInterval(0.25);
    EXPECT_EQ(caller->displayLink(), nullptr);
    EXPECT_EQ(caller->interval(), 1);
}

TEST_F(ApplicationTest, ARestartLaunchesTheGameAgain) {
    std::vector<std::string> log;
    TestApp app;
    // The hook captures this by reference, so changing it later alters the answer of the next
    // launch.
    bool relaunchSucceeds = true;
    app.launch = [&] {
        director->setAnimationInterval(1.0 / 60);
        // The launch count names the scene, which tells the relaunched scene from the first one in
        // the log.
        director->runWithScene(LoggingScene::create("launch" + std::to_string(app.launches), &log));
        return app.launches == 1 || relaunchSucceeds;
    };
    app.run();
    EXPECT_GT(framesOver(0.1), 0u);

    director->restart();
    // One tick is enough: the restart is only noted when asked for and is carried out on the next
    // frame.
    sim::RunLoop::main().runFor(1.0 / 60 + 1e-9);
    EXPECT_EQ(app.launches, 2);
    // The second launch has already run, yet its scene has not entered: that waits for the first
    // frame drawn after the relaunch.
    EXPECT_EQ(log, (std::vector<std::string>{"launch1:enter", "launch1:exit", "launch1:cleanup"}));
    // The relaunched game draws again.
    EXPECT_EQ(framesOver(0.5 + 1e-9), 30u);
    EXPECT_EQ(log.back(), "launch2:enter");

    // A relaunch that fails leaves no clock running, as a failed first launch does.
    relaunchSucceeds = false;
    director->restart();
    sim::RunLoop::main().runFor(1.0 / 60 + 1e-9);
    EXPECT_EQ(app.launches, 3);
    EXPECT_EQ(BTDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
    EXPECT_EQ(framesOver(0.5), 0u);
    // Leave no logging scene behind for later tests.
    director->replaceScene(Scene::create());
    // The replacement happens while drawing, and no clock is running to do it. The old scene
    // writes to the local log, so it has to go before this function returns.
    director->drawScene();
}

TEST_F(ApplicationTest, FramesOnTheVirtualClockSwitchScenesInOrder) {
    std::vector<std::string> log;
    // Scenes from elsewhere may already be on the stack, so the test compares against this count
    // rather than a fixed one.
    const std::size_t stackBefore = director->getSceneStack().size();
    TestApp app;
    app.launch = [&] {
        director->setAnimationInterval(1.0 / 60);
        LoggingScene* first = LoggingScene::create("first", &log);
        // The three delays run one after another, each on the scene that is current by then:
        // replace at about 0.1 s, push at 0.2 s and pop at 0.3 s. Half a second of run loop
        // therefore covers the whole chain.
        after(first, 0.1f, [&] {
            LoggingScene* second = LoggingScene::create("second", &log);
            after(second, 0.1f, [&] {
                LoggingScene* pushed = LoggingScene::create("pushed", &log);
                after(pushed, 0.1f, [&] { director->popScene(); });
                director->pushScene(pushed);
            });
            director->replaceScene(second);
        });
        director->runWithScene(first);
        return true;
    };
    app.run();
    EXPECT_TRUE(log.empty());  // nothing happens before the first tick
    sim::RunLoop::main().runFor(0.5);
    // A replaced or popped scene exits and is cleaned up. A scene covered by a push only exits,
    // since it stays on the stack, and it enters again once the pushed scene is popped.
    EXPECT_EQ(log, (std::vector<std::string>{"first:enter", "first:exit", "first:cleanup", "second:enter",
                                             "second:exit", "pushed:enter", "pushed:exit", "pushed:cleanup",
                                             "second:enter"}));
    // The replacement took the first scene's place; the pushed scene is gone again.
    EXPECT_EQ(director->getSceneStack().size(), stackBefore + 1);
    director->replaceScene(Scene::create());
    // Drawn by hand so that the last logging scene is gone while the log still exists.
    director->drawScene();
    EXPECT_EQ(log.back(), "second:cleanup");
}

// ---- device facts ----

TEST_F(ApplicationTest, LanguageComesFromTheFirstPreferredLanguage) {
    struct Case {
        std::vector<std::string> preferred;
        LanguageType language;
        const char* code;
    };
    // The code is the first two characters as they stand, so "haw-US" gives "ha". The match is
    // case-sensitive: "ZH" keeps its code but counts as English, as does any language not
    // recognised, such as "sv". An empty list gives English and "en".
    const Case cases[] = {
        {{"zh-Hans", "en"}, LanguageType::CHINESE, "zh"},
        {{"pt-BR"}, LanguageType::PORTUGUESE, "pt"},
        {{"sv"}, LanguageType::ENGLISH, "sv"},
        {{"en-GB", "fr"}, LanguageType::ENGLISH, "en"},
        {{"nb_NO"}, LanguageType::NORWEGIAN, "nb"},
        {{"bg"}, LanguageType::BULGARIAN, "bg"},
        {{"ja-JP"}, LanguageType::JAPANESE, "ja"},
        {{"ZH"}, LanguageType::ENGLISH, "ZH"},
        {{"haw-US"}, LanguageType::ENGLISH, "ha"},
        {{}, LanguageType::ENGLISH, "en"},
    };
    TestApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        sim::DeviceConfig config;
        config.preferredLanguages = c.preferred;
        sim::Device::configure(config);
        EXPECT_EQ(app.getCurrentLanguage(), c.language);
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code);
    }
}

TEST_F(ApplicationTest, TheLanguageCodeIsOneSharedBuffer) {
    TestApp app;
    sim::DeviceConfig config;
    config.preferredLanguages = {"de-AT"};
    sim::Device::configure(config);
    const char* first = app.getCurrentLanguageCode();
    EXPECT_STREQ(first, "de");
    config.preferredLanguages = {"ko"};
    sim::Device::configure(config);
    const char* second = app.getCurrentLanguageCode();
    // Both calls return the same address, so the second overwrites what the first returned. A
    // caller that needs the code for longer must copy it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "ko");
}

TEST_F(ApplicationTest, PlatformFollowsTheIdiom) {
    TestApp app;
    sim::DeviceConfig config;
    config.idiom = sim::Idiom::Pad;
    sim::Device::configure(config);
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPAD);
    // The raw number is pinned too, so reordering the enumerators fails here even though the names
    // still match.
    EXPECT_EQ(static_cast<int>(app.getTargetPlatform()), 5);
    config.idiom = sim::Idiom::Phone;
    sim::Device::configure(config);
    EXPECT_EQ(static_cast<int>(app.getTargetPlatform()), 4);
}

TEST_F(ApplicationTest, OpenURLHandsWellFormedURLsToTheSystem) {
    struct Case {
        const char* url;
        // What the simulated system replies, as opposed to what openURL returns and whether the
        // URL reached the system at all.
        bool systemOpens;
        bool answer;
        bool handedOver;
    };
    // The second row is well formed but refused by the system, so it is handed over and still
    // answers false. The rows after it have a willing system, so their false comes from the check
    // alone: a space, "%zz" without hex digits, "%4" cut short, raw non-ASCII characters and an
    // empty string.
    const Case cases[] = {
        {"https://example.com/path?q=1&r=%20x#top", true, true, true},
        {"mirbolt://join/42", false, false, true},
        {"https://example.com/a b", true, false, false},
        {"https://example.com/%zz", true, false, false},
        {"https://example.com/%4", true, false, false},
        {"https://例え.jp/", true, false, false},
        {"", true, false, false},
    };
    TestApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        sim::DeviceConfig config;
        config.opensURLs = c.systemOpens;
        // The list of opened URLs is compared whole below, so each row starts from a fresh device.
        sim::Device::reset();
        sim::Device::configure(config);
        LogCapture capture;
        EXPECT_EQ(app.openURL(c.url), c.answer);
        const std::vector<std::string> handed = sim::Device::openedURLs();
        EXPECT_EQ(handed, c.handedOver ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(capture.contains("not a URL"), !c.handedOver);
    }
}

// ---- the object's life ----

class CountingEngine : public ScriptEngineProtocol {
public:
    explicit CountingEngine(bool* deleted) : _deleted(deleted) {}
    // Writes through a pointer, so the flag must outlive the engine.
    ~CountingEngine() override { *_deleted = true; }
    int getScriptKind() override { return 1; }
    void forgetScriptObject(Ref*) override {}
    void releaseScriptHandler(int) override {}
    int duplicateScriptHandler(int handler) override { return handler; }
    int runString(const char*) override { return 0; }
    int runScriptFile(const char*) override { return 0; }
    int callGlobalFunction(const char*) override { return 0; }
    int sendScriptEvent(ScriptEngineEvent*) override { return 0; }

private:
    bool* _deleted;
};

// An object whose destruction can be seen from outside, used to tell whether a pool has been
// drained.
class Tracked : public Ref {
public:
    explicit Tracked(bool* deleted) : _deleted(deleted) {}
    ~Tracked() override { *_deleted = true; }

private:
    bool* _deleted;
};

TEST_F(ApplicationTest, OneInstanceAtATimeAndItsEndTearsDownTheScriptEngineAndThePools) {
    bool engineDeleted = false;
    bool pooledDeleted = false;
    // On the heap, because it has to be destroyed while the newer application is still alive.
    auto* older = new TestApp();
    {
        LogCapture capture;
        // The capture is already listening when this constructor reports that it replaces the
        // older instance.
        TestApp app;
        EXPECT_TRUE(capture.contains("replaces"));
        EXPECT_EQ(Application::getInstance(), &app);
        // An older object going away leaves the current one in place.
        delete older;
        // A destructor clears the shared instance only when it is its own.
        EXPECT_EQ(Application::getInstance(), &app);

        // The engine is never deleted by the test: the application's end does that through the
        // registry.
        ScriptEngineRegistry::getInstance()->setEngine(new CountingEngine(&engineDeleted));
        (new Tracked(&pooledDeleted))->autorelease();
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
    EXPECT_TRUE(engineDeleted);
    EXPECT_TRUE(pooledDeleted);
    EXPECT_EQ(ScriptEngineRegistry::getInstance()->getEngine(), nullptr);
}

}  // namespace application_test
}  // namespace bolt
