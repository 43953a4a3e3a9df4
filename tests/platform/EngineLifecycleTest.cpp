// The engine as a whole, as the application shell runs it: the real director, renderer, texture
// and program caches, action manager, event dispatcher, GL view and scenes, driven by the display
// link on the virtual clock, with frames read back from the device view. These tests look where the
// subsystems meet: teardown and a second start, restart, memory warnings, asynchronous loads and
// scene switches with touches.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/files/Plist.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/platform/ios/Application.h"
#include "bolt/platform/ios/BTDirectorCaller.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionAnimate.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/Repeat.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/Light.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/sprites/Animation.h"
#include "bolt/scene/sprites/AnimationCache.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "sim/Clock.h"
#include "sim/GLSurface.h"
#include "sim/RunLoop.h"
#include "sim/SurfaceView.h"
#include "tests/foundation/FileTestFolders.h"
#include "tests/platform/PlatformTestSupport.h"

namespace bolt {
namespace engine_lifecycle_test {

constexpr int kViewWidth = 160;
constexpr int kViewHeight = 120;
constexpr double kFrame = 1.0 / 60;

// What a pixel of the frame shows, by its dominant channels.
enum class Shade { Black, Red, Green, Blue, Yellow, Other };

Shade shadeOf(const sim::RGBA& p) {
    const bool r = p.r > 200, g = p.g > 200, b = p.b > 200;
    const bool lowR = p.r < 60, lowG = p.g < 60, lowB = p.b < 60;
    if (lowR && lowG && lowB) return Shade::Black;
    if (r && lowG && lowB) return Shade::Red;
    if (lowR && g && lowB) return Shade::Green;
    if (lowR && lowG && b) return Shade::Blue;
    if (r && g && lowB) return Shade::Yellow;
    return Shade::Other;
}

const char* nameOf(Shade shade) {
    switch (shade) {
        case Shade::Black:
            return "black";
        case Shade::Red:
            return "red";
        case Shade::Green:
            return "green";
        case Shade::Blue:
            return "blue";
        case Shade::Yellow:
            return "yellow";
        case Shade::Other:
            break;
    }
    return "other";
}

// Writes an opaque RGBA PNG whose pixels come from the function.
bool writePng(const std::string& path, int width, int height, const std::function<Color4B(int x)>& colourAt) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Color4B c = colourAt(x);
            unsigned char* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = c.a;
        }
    }
    auto* image = new (std::nothrow) Image();
    if (!image) return false;
    const bool ok =
        image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8) &&
        image->saveToFile(path, false);
    image->release();
    return ok;
}

// A format 2 sheet of 16x16 frames laid side by side: the n-th name is the n-th square.
std::string sheetPlist(const std::string& textureFile, const std::vector<std::string>& frameNames) {
    ValueMap frames;
    for (std::size_t i = 0; i < frameNames.size(); ++i) {
        ValueMap frame;
        frame["frame"] = Value("{{" + std::to_string(16 * i) + ",0},{16,16}}");
        frame["offset"] = Value("{0,0}");
        frame["rotated"] = Value(false);
        frame["sourceSize"] = Value("{16,16}");
        frames[frameNames[i]] = Value(frame);
    }
    ValueMap metadata;
    metadata["format"] = Value(2);
    metadata["textureFileName"] = Value(textureFile);
    ValueMap root;
    root["frames"] = Value(frames);
    root["metadata"] = Value(metadata);
    return plist::serializeMap(root);
}

// Counts the engine objects made and destroyed while it is installed: object ids are handed out in
// sequence, and an observer that hears of every object's destruction counts the other side.
class LiveObjects : public ScriptObjectObserver {
public:
    LiveObjects() : _previous(Ref::getScriptObjectObserver()) {
        Ref::setScriptObjectObserver(this);
        _startId = nextId();
        _startDestroyed = _destroyed.load();
    }
    ~LiveObjects() override { Ref::setScriptObjectObserver(_previous); }
    int getScriptKind() override { return 2; }
    void forgetScriptObject(Ref*) override { ++_destroyed; }

    // Objects made since construction that still live.
    long alive() {
        const unsigned made = nextId() - _startId - 1;
        // The two marks are destroyed objects too.
        const long destroyed = static_cast<long>(_destroyed.load() - _startDestroyed) - 1;
        return static_cast<long>(made) - destroyed;
    }

private:
    struct Mark : Ref {};
    unsigned nextId() {
        auto* mark = new Mark();
        const unsigned id = mark->_ID;
        mark->release();
        return id;
    }

    ScriptObjectObserver* _previous;
    std::atomic<unsigned long> _destroyed{0};
    unsigned _startId = 0;
    unsigned long _startDestroyed = 0;
};

// The application's subclass, with a launch hook each test chooses.
class LifecycleApp : public Application {
public:
    bool onLaunchFinished() override {
        ++launches;
        return launch ? launch() : false;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}

    std::function<bool()> launch;
    int launches = 0;
};

// What reached the touch listener of one layer; kept outside the layer so it can be read after the
// layer is gone.
struct TouchCounts {
    int began = 0;
    int ended = 0;
};

// A full-window layer whose one-by-one touch listener claims every touch and counts the phases.
class CountingLayer : public Layer {
public:
    static CountingLayer* create(TouchCounts* counts) {
        auto* layer = new (std::nothrow) CountingLayer(counts);
        if (layer && layer->init()) {
            layer->setTouchMode(ONE_BY_ONE);
            layer->setTouchEnabled(true);
            layer->autorelease();
            return layer;
        }
        delete layer;
        return nullptr;
    }
    bool handleTouchBegan(Touch*, Event*) override {
        ++_counts->began;
        return true;
    }
    void handleTouchEnded(Touch*, Event*) override { ++_counts->ended; }

private:
    explicit CountingLayer(TouchCounts* counts) : _counts(counts) {}
    TouchCounts* _counts;
};

// Frame-loop helpers over one device view of its own (not the shared one of the other platform
// tests): its own drawable and context, like a freshly launched application.
class EngineLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_unique<sim::ScopedVirtualClock>(1000.0);
        // Earlier tests of this program may have left a director on the shared view.
        endDirectorNow();
        live = std::make_unique<LiveObjects>();
        folders = std::make_unique<file_test_folders::TempFolders>();
        ASSERT_TRUE(writeAssets());
    }

    void TearDown() override {
        removeProbes();
        endDirectorNow();
        BTDirectorCaller::destroy();
        // Once the director is gone, nothing the test made may be left anywhere.
        if (live) {
            EXPECT_EQ(live->alive(), 0);
        }
        live.reset();
        folders.reset();
        // The platform tests after these draw through the shared view's context.
        if (GLViewImpl* shared = platform_test::sharedView()) shared->getEAGLView()->context()->makeCurrent();
        clock.reset();
    }

    // red.png and green.png from sheet.png; spare.png from spare.png (yellow); blue.png alone.
    bool writeAssets() {
        const std::string& bundle = folders->bundle;
        const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255),
            yellow(255, 255, 0, 255);
        bool ok = writePng(bundle + "sheet.png", 32, 16, [&](int x) { return x < 16 ? red : green; });
        ok = ok && writePng(bundle + "spare.png", 16, 16, [&](int) { return yellow; });
        ok = ok && writePng(bundle + "blue.png", 16, 16, [&](int) { return blue; });
        file_test_folders::TempFolders::write(bundle + "sheet.plist",
                                              sheetPlist("sheet.png", {"red.png", "green.png"}));
        file_test_folders::TempFolders::write(bundle + "spare.plist", sheetPlist("spare.png", {"spare.png"}));
        return ok;
    }

    // Tears the current director (made here if there was none) down as a main-loop pass does.
    void endDirectorNow() {
        Director* old = Director::getInstance();
        old->end();
        old->mainLoop();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The shell's start-up: the device view, the GL view over it at its own size, the director
    // given the view, then the application run.
    void startEngine(LifecycleApp& app) {
        native = BTEAGLView::viewWithFrame(Rect(0, 0, kViewWidth, kViewHeight), kEAGLColorFormatRGBA8,
                                           kDepthFormat24Stencil8);
        ASSERT_NE(native, nullptr);
        native->setMultipleTouchEnabled(true);
        native->surfaceView().setKeepsLastFrame(true);
        GLViewImpl* glView = GLViewImpl::createWithEAGLView(native);
        ASSERT_NE(glView, nullptr);
        glView->setDesignResolutionSize(kViewWidth, kViewHeight, ResolutionPolicy::EXACT_FIT);
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        director->setClearColor(Color4F(0, 0, 0, 1));
        director->setOpenGLView(glView);
        app.run();
    }

    void runFrames(int count) { sim::RunLoop::main().runFor(count * kFrame + 1e-9); }

    // Runs frames until the condition holds; the loader thread works on the real clock.
    bool runFramesUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // The last presented frame at a design point (origin bottom left).
    Shade shadeAt(float x, float y) const {
        const sim::SurfaceView& view = native->surfaceView();
        if (view.lastFrame().empty()) return Shade::Other;
        // The drawable has the device's content scale.
        const float scale = static_cast<float>(view.lastFrameWidth()) / kViewWidth;
        const int px = static_cast<int>(x * scale);
        const int py = view.lastFrameHeight() - 1 - static_cast<int>(y * scale);
        return shadeOf(sim::pixelAt(view.lastFrame(), view.lastFrameWidth(), px, py));
    }

    // One phase of a finger at a design point, as the device view reports it (points, y down).
    void touch(sim::TouchPhase phase, float x, float y, std::intptr_t finger) {
        sim::TouchPoint point;
        point.id = finger;
        point.x = x;
        point.y = kViewHeight - y;
        native->surfaceView().injectTouches(phase, {point});
    }
    void tap(float x, float y, std::intptr_t finger = 1) {
        touch(sim::TouchPhase::Began, x, y, finger);
        touch(sim::TouchPhase::Ended, x, y, finger);
    }

    // A step of the director's reset between the registered ones.
    void probeReset(int slot, std::function<void()> step) {
        registerDirectorResetStep(static_cast<DirectorResetSlot>(slot), std::move(step));
        probeSlots.push_back(slot);
    }
    void removeProbes() {
        for (int slot : probeSlots) registerDirectorResetStep(static_cast<DirectorResetSlot>(slot), nullptr);
        probeSlots.clear();
    }

    // The sheet's two frames as two sprites, red at (40, 60) and green at (100, 60), both drawn
    // twice their size; a third at (130, 20) alternates between them every half second.
    Scene* sheetScene() {
        SpriteFrameCache* frames = SpriteFrameCache::getInstance();
        frames->addSpriteFramesWithFile("sheet.plist");
        Scene* scene = Scene::create();
        Sprite* red = Sprite::createWithSpriteFrameName("red.png");
        Sprite* green = Sprite::createWithSpriteFrameName("green.png");
        Sprite* blinker = Sprite::createWithSpriteFrameName("red.png");
        if (!scene || !red || !green || !blinker) return nullptr;
        red->setScale(2.0f);
        red->setPosition(40, 60);
        green->setScale(2.0f);
        green->setPosition(100, 60);
        blinker->setScale(2.0f);
        blinker->setPosition(130, 20);
        Vector<SpriteFrame*> cycle;
        cycle.pushBack(frames->getSpriteFrameByName("red.png"));
        cycle.pushBack(frames->getSpriteFrameByName("green.png"));
        Animation* blink = Animation::createWithSpriteFrames(cycle, 0.5f);
        AnimationCache::getInstance()->addAnimation(blink, "blink");
        blinker->runAction(RepeatForever::create(Animate::create(blink)));
        scene->addChild(red);
        scene->addChild(green);
        scene->addChild(blinker);
        return scene;
    }

    std::unique_ptr<sim::ScopedVirtualClock> clock;
    std::unique_ptr<LiveObjects> live;
    std::unique_ptr<file_test_folders::TempFolders> folders;
    BTEAGLView* native = nullptr;
    Director* director = nullptr;
    std::vector<int> probeSlots;
};

// ---- end, then a second start ----

TEST_F(EngineLifecycleTest, EndTearsTheCachesDownInOrderAndASecondStartDrawsAgain) {
    auto app = std::make_unique<LifecycleApp>();
    Scene* first = nullptr;
    app->launch = [&] {
        director->setAnimationInterval(kFrame);
        first = sheetScene();
        if (!first) return false;
        director->runWithScene(first);
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(startEngine(*app));
    ASSERT_EQ(app->launches, 1);
    FileUtils::getInstance()->addSearchPath(folders->bundle + "extra/");
    runFrames(15);
    EXPECT_EQ(shadeAt(40, 60), Shade::Red);
    EXPECT_EQ(shadeAt(100, 60), Shade::Green);
    EXPECT_EQ(shadeAt(10, 110), Shade::Black);

    // Held here across the reset, to see who lets go of them at which step.
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png");
    Texture2D* sheet = director->getTextureCache()->getTextureForKey("sheet.png");
    GLProgram* program = nullptr;
    for (Node* child : first->getChildren()) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) program = sprite->getGLProgram();
    }
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(program, nullptr);
    frame->retain();
    sheet->retain();
    program->retain();

    struct Seen {
        unsigned frame = 0, sheet = 0, program = 0;
        bool sceneRunning = true;
    };
    std::vector<Seen> seen(6);
    auto look = [&](int index) {
        return [&, index] {
            seen[index].frame = frame->getReferenceCount();
            seen[index].sheet = sheet->getReferenceCount();
            seen[index].program = program->getReferenceCount();
        };
    };
    probeReset(5, [&] {
        seen[0].sceneRunning = Director::getInstance()->getRunningScene() != nullptr;
        look(0)();
    });
    probeReset(45, look(1));   // after the animation cache
    probeReset(55, look(2));   // after the sprite-frame cache
    probeReset(65, look(3));   // after the program cache
    probeReset(75, look(4));   // after the program-state store
    probeReset(115, look(5));  // after the GL state cache, before the texture cache

    // The display link runs the pass that tears the director down, with a finger still down.
    touch(sim::TouchPhase::Began, 20, 20, 1);
    director->end();
    runFrames(1);
    removeProbes();
    EXPECT_EQ(BTDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
    BTDirectorCaller::destroy();

    EXPECT_FALSE(seen[0].sceneRunning);
    // The animation held the frame until its cache went; the frame cache held it until its own.
    EXPECT_LT(seen[1].frame, seen[0].frame);
    EXPECT_GT(seen[1].frame, 1u);
    EXPECT_EQ(seen[2].frame, 1u);
    // The program cache lets go of the program before the shared states do.
    EXPECT_LT(seen[3].program, seen[2].program);
    EXPECT_GT(seen[3].program, 1u);
    EXPECT_EQ(seen[4].program, 1u);
    // The texture cache is still there after every other step, and gone after the reset.
    EXPECT_EQ(sheet->getReferenceCount(), seen[5].sheet - 1);
    frame->release();
    sheet->release();
    program->release();
    // Nothing the first run made is left anywhere.
    EXPECT_EQ(live->alive(), 0);

    // Everything process-wide starts afresh.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("red.png"), nullptr);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("blink"), nullptr);
    for (const std::string& path : FileUtils::getInstance()->getSearchPaths())
        EXPECT_EQ(path.find("extra/"), std::string::npos) << path;

    // A second start on a new view and director draws the same scene correctly.
    native = nullptr;
    app.reset();
    LifecycleApp second;
    TouchCounts touches;
    second.launch = [&] {
        director->setAnimationInterval(kFrame);
        Scene* scene = sheetScene();
        if (!scene) return false;
        scene->addChild(CountingLayer::create(&touches));
        director->runWithScene(scene);
        return true;
    };
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey("sheet.png"), nullptr);
    ASSERT_NO_FATAL_FAILURE(startEngine(second));
    EXPECT_EQ(second.launches, 1);
    runFrames(15);
    EXPECT_EQ(native->surfaceView().presentedFrames(), 15u);
    EXPECT_EQ(shadeAt(40, 60), Shade::Red) << nameOf(shadeAt(40, 60));
    EXPECT_EQ(shadeAt(100, 60), Shade::Green) << nameOf(shadeAt(100, 60));
    EXPECT_EQ(shadeAt(130, 20), Shade::Red) << nameOf(shadeAt(130, 20));
    runFrames(30);
    EXPECT_EQ(shadeAt(130, 20), Shade::Green) << nameOf(shadeAt(130, 20));
    EXPECT_EQ(shadeAt(10, 110), Shade::Black);

    // The finger held through the end is no longer down: the same finger touches the new run.
    tap(20, 20, 1);
    EXPECT_EQ(touches.began, 1);
    EXPECT_EQ(touches.ended, 1);
}

// ---- restart ----

TEST_F(EngineLifecycleTest, ARestartLaunchesAgainAndTheNewSceneDrawsAnimatesAndTakesTouches) {
    LifecycleApp app;
    std::vector<TouchCounts> counts(2);
    std::vector<Sprite*> movers;  // retained, to see the old one stop
    app.launch = [&] {
        director->setAnimationInterval(kFrame);
        Scene* scene = sheetScene();
        if (!scene || movers.size() >= counts.size()) return false;
        scene->addChild(CountingLayer::create(&counts[movers.size()]));
        // Moves right 60 points a second from (20, 100).
        Sprite* mover = Sprite::createWithSpriteFrameName("green.png");
        mover->setPosition(20, 100);
        mover->runAction(MoveBy::create(1.0f, Vec2(60, 0)));
        scene->addChild(mover);
        mover->retain();
        movers.push_back(mover);
        director->runWithScene(scene);
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(startEngine(app));
    runFrames(30);
    ASSERT_EQ(movers.size(), 1u);
    EXPECT_NEAR(movers[0]->getPositionX(), 50.0f, 3.0f);
    tap(10, 10);
    EXPECT_EQ(counts[0].began, 1);

    // A finger down through the restart ends on nobody.
    touch(sim::TouchPhase::Began, 60, 60, 5);
    EXPECT_EQ(counts[0].began, 2);
    director->restart();
    runFrames(1);
    touch(sim::TouchPhase::Ended, 60, 60, 5);
    EXPECT_EQ(counts[0].ended, 1);
    EXPECT_EQ(counts[1].ended, 0);
    EXPECT_EQ(app.launches, 2);
    ASSERT_EQ(movers.size(), 2u);
    EXPECT_FALSE(movers[0]->isRunning());
    const float stoppedAt = movers[0]->getPositionX();

    runFrames(15);
    EXPECT_EQ(movers[0]->getPositionX(), stoppedAt);
    EXPECT_NEAR(movers[1]->getPositionX(), 35.0f, 3.0f);
    EXPECT_EQ(shadeAt(40, 60), Shade::Red) << nameOf(shadeAt(40, 60));
    EXPECT_EQ(shadeAt(100, 60), Shade::Green) << nameOf(shadeAt(100, 60));
    EXPECT_EQ(shadeAt(130, 20), Shade::Red) << nameOf(shadeAt(130, 20));
    EXPECT_EQ(shadeAt(movers[1]->getPositionX(), 100), Shade::Green);
    runFrames(30);
    // The relaunched scene's animation runs on frames of the reloaded sheet.
    EXPECT_EQ(shadeAt(130, 20), Shade::Green) << nameOf(shadeAt(130, 20));

    tap(10, 10);
    EXPECT_EQ(counts[1].began, 1);
    EXPECT_EQ(counts[0].began, 2);
    for (Sprite* mover : movers) mover->release();
}

// ---- memory warning ----

TEST_F(EngineLifecycleTest, AMemoryWarningDropsWhatNothingUsesAndWhatIsShownStillDraws) {
    LifecycleApp app;
    Scene* scene = nullptr;
    app.launch = [&] {
        director->setAnimationInterval(kFrame);
        scene = sheetScene();
        if (!scene) return false;
        director->runWithScene(scene);
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(startEngine(app));
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    TextureCache* textures = director->getTextureCache();
    frames->addSpriteFramesWithFile("spare.plist");
    ASSERT_NE(textures->addImage("blue.png"), nullptr);
    ASSERT_NE(frames->getSpriteFrameByName("spare.png"), nullptr);
    runFrames(5);

    director->purgeCachedData();
    EXPECT_EQ(frames->getSpriteFrameByName("spare.png"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("spare.png"), nullptr);
    EXPECT_EQ(textures->getTextureForKey("blue.png"), nullptr);
    EXPECT_NE(textures->getTextureForKey("sheet.png"), nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("red.png"), nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("green.png"), nullptr);

    runFrames(15);
    EXPECT_EQ(shadeAt(40, 60), Shade::Red) << nameOf(shadeAt(40, 60));
    EXPECT_EQ(shadeAt(100, 60), Shade::Green) << nameOf(shadeAt(100, 60));
    runFrames(30);
    EXPECT_EQ(shadeAt(130, 20), Shade::Green) << nameOf(shadeAt(130, 20));

    // A dropped sheet loads again when asked for.
    frames->addSpriteFramesWithFile("spare.plist");
    Sprite* spare = Sprite::createWithSpriteFrameName("spare.png");
    ASSERT_NE(spare, nullptr);
    spare->setPosition(70, 100);
    scene->addChild(spare);
    runFrames(2);
    EXPECT_EQ(shadeAt(70, 100), Shade::Yellow) << nameOf(shadeAt(70, 100));
}

// ---- asynchronous loads ----

TEST_F(EngineLifecycleTest, AnAsynchronousLoadCompletesInTheFrameLoopIntoTheRunningScene) {
    LifecycleApp app;
    app.launch = [&] {
        director->setAnimationInterval(kFrame);
        director->runWithScene(Scene::create());
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(startEngine(app));
    runFrames(2);

    int calls = 0;
    director->getTextureCache()->addImageAsync("blue.png", [&](Texture2D* texture) {
        ++calls;
        Sprite* sprite = texture ? Sprite::createWithTexture(texture) : nullptr;
        if (!sprite) return;
        sprite->setPosition(70, 100);
        Director::getInstance()->getRunningScene()->addChild(sprite);
    });
    ASSERT_TRUE(runFramesUntil([&] { return calls > 0; }));
    runFrames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(director->getTextureCache()->getTextureForKey("blue.png"), nullptr);
    EXPECT_EQ(shadeAt(70, 100), Shade::Blue) << nameOf(shadeAt(70, 100));
    EXPECT_EQ(shadeAt(20, 20), Shade::Black);
}

TEST_F(EngineLifecycleTest, AnAsynchronousLoadOutstandingAtEndOrRestartCallsNobody) {
    struct Case {
        const char* name;
        bool decodedFirst;  // the loader has finished and the result waits for a frame
        bool restart;       // restart instead of end
    };
    const Case cases[] = {
        {"end while decoding", false, false},
        {"end with the result waiting", true, false},
        {"restart with the result waiting", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LifecycleApp app;
        Scene* scene = nullptr;
        app.launch = [&] {
            director->setAnimationInterval(kFrame);
            scene = Scene::create();
            director->runWithScene(scene);
            return true;
        };
        ASSERT_NO_FATAL_FAILURE(startEngine(app));
        runFrames(2);

        int calls = 0;
        Scene* launchedScene = scene;
        TextureCache* textures = director->getTextureCache();
        textures->addImageAsync("blue.png", [&, launchedScene](Texture2D* texture) {
            ++calls;
            // Only ever reached while the scene that asked still runs.
            launchedScene->addChild(Sprite::createWithTexture(texture));
        });
        if (c.decodedFirst) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (textures->getWaitingResultCount() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(textures->getWaitingResultCount(), 1u);
        }
        if (c.restart) {
            director->restart();
        } else {
            director->end();
        }
        runFrames(3);
        EXPECT_EQ(calls, 0);
        if (c.restart) {
            EXPECT_EQ(app.launches, 2);
            EXPECT_EQ(director->getTextureCache()->getTextureForKey("blue.png"), nullptr);
            endDirectorNow();
        }
        BTDirectorCaller::destroy();
        EXPECT_EQ(calls, 0);
    }
}

// ---- scene switches and touches ----

TEST_F(EngineLifecycleTest, TouchesReachOnlyTheRunningScenesListenersAcrossReplacePushAndPop) {
    LifecycleApp app;
    TouchCounts a, b, c;
    app.launch = [&] {
        director->setAnimationInterval(kFrame);
        Scene* first = Scene::create();
        first->addChild(CountingLayer::create(&a));
        director->runWithScene(first);
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(startEngine(app));
    runFrames(2);
    tap(10, 10);
    EXPECT_EQ(a.began, 1);
    EXPECT_EQ(a.ended, 1);

    // The next scene: a batch of the sheet's sprites seen through a second camera that shows a
    // quarter of the window magnified twice, a light, and a touch layer.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
    Scene* second = Scene::create();
    SpriteBatchNode* batch = SpriteBatchNode::create("sheet.png");
    ASSERT_NE(batch, nullptr);
    Sprite* red = Sprite::createWithSpriteFrameName("red.png");
    Sprite* green = Sprite::createWithSpriteFrameName("green.png");
    red->setPosition(20, 15);
    green->setPosition(60, 15);
    batch->addChild(red);
    batch->addChild(green);
    batch->setCameraMask(static_cast<unsigned short>(Camera::CameraFlag::USER1));
    Camera* camera = Camera::createOrthographic(kViewWidth / 2.0f, kViewHeight / 2.0f, 1.0f, 1000.0f);
    camera->setCameraFlag(static_cast<unsigned short>(Camera::CameraFlag::USER1));
    camera->setPosition3D(Vec3(0, 0, 100));
    camera->setDepth(1);
    AmbientLight* light = AmbientLight::create(Color3B(255, 255, 255));
    second->addChild(camera);
    second->addChild(batch);
    second->addChild(light);
    second->addChild(CountingLayer::create(&b));

    // A finger that the first scene claimed lifts after the switch: the first scene's layer is
    // gone by then and hears nothing more.
    touch(sim::TouchPhase::Began, 30, 30, 2);
    EXPECT_EQ(a.began, 2);
    director->replaceScene(second);
    runFrames(2);
    touch(sim::TouchPhase::Ended, 30, 30, 2);
    EXPECT_EQ(a.ended, 1);
    EXPECT_EQ(b.ended, 0);
    EXPECT_EQ(second->getLights().size(), 1u);
    EXPECT_EQ(shadeAt(40, 30), Shade::Red) << nameOf(shadeAt(40, 30));
    EXPECT_EQ(shadeAt(120, 30), Shade::Green) << nameOf(shadeAt(120, 30));
    EXPECT_EQ(shadeAt(20, 15), Shade::Black) << nameOf(shadeAt(20, 15));
    tap(10, 10);
    EXPECT_EQ(b.began, 1);
    EXPECT_EQ(a.began, 2);

    // Pushed over it, a third scene takes the touches; the covered one keeps its light only while
    // it runs.
    Scene* third = Scene::create();
    third->addChild(CountingLayer::create(&c));
    director->pushScene(third);
    runFrames(2);
    EXPECT_TRUE(second->getLights().empty());
    tap(10, 10);
    EXPECT_EQ(c.began, 1);
    EXPECT_EQ(b.began, 1);
    EXPECT_EQ(shadeAt(40, 30), Shade::Black) << nameOf(shadeAt(40, 30));

    // Popped, the third scene is exited, cleaned up and gone; the second one answers again and
    // draws as before.
    touch(sim::TouchPhase::Began, 50, 50, 3);
    EXPECT_EQ(c.began, 2);
    director->popScene();
    runFrames(2);
    touch(sim::TouchPhase::Ended, 50, 50, 3);
    EXPECT_EQ(c.ended, 1);
    tap(10, 10);
    EXPECT_EQ(b.began, 2);
    EXPECT_EQ(c.began, 2);
    EXPECT_EQ(second->getLights().size(), 1u);
    EXPECT_EQ(shadeAt(40, 30), Shade::Red) << nameOf(shadeAt(40, 30));
    EXPECT_EQ(shadeAt(120, 30), Shade::Green) << nameOf(shadeAt(120, 30));
}

TEST_F(EngineLifecycleTest, PoppingToTheRootLeavesOnlyItListeningAndAnEndWithAPendingSceneEntersNothing) {
    LifecycleApp app;
    TouchCounts root, middle, top, pending;
    app.launch = [&] {
        director->setAnimationInterval(kFrame);
        Scene* scene = Scene::create();
        scene->addChild(CountingLayer::create(&root));
        director->runWithScene(scene);
        return true;
    };
    ASSERT_NO_FATAL_FAILURE(startEngine(app));
    runFrames(2);
    for (TouchCounts* counts : {&middle, &top}) {
        Scene* scene = Scene::create();
        scene->addChild(CountingLayer::create(counts));
        director->pushScene(scene);
        runFrames(2);
    }
    tap(10, 10);
    EXPECT_EQ(top.began, 1);
    EXPECT_EQ(middle.began + root.began, 0);

    director->popToRootScene();
    runFrames(2);
    EXPECT_EQ(director->getSceneStack().size(), 1u);
    tap(10, 10);
    EXPECT_EQ(root.began, 1);
    EXPECT_EQ(middle.began, 0);
    EXPECT_EQ(top.began, 1);

    // Pushed but not yet switched to when the director ends: never entered, and gone with it.
    Scene* last = Scene::create();
    last->addChild(CountingLayer::create(&pending));
    director->pushScene(last);
    director->end();
    tap(10, 10);
    EXPECT_EQ(root.began, 2);
    runFrames(1);
    EXPECT_EQ(pending.began, 0);
}

}  // namespace engine_lifecycle_test
}  // namespace bolt
