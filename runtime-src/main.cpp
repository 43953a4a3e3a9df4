// The client program: the application shell's start-up on the simulator. It makes the device view
// and the GL view, gives the view to the director, and runs the application, whose display link
// then drives the frames from the main run loop: on the real clock in a window or headless, or on
// the virtual clock for a fixed number of frames. At the end it reports what the demo did and
// saves the last frame.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "DemoScenes.h"
#include "Options.h"
#include "Screenshot.h"
#include "bolt/director/Director.h"
#include "bolt/director/EventCustom.h"
#include "bolt/director/EventDispatcher.h"
#include "bolt/director/EventListenerCustom.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/Scene.h"
#include "sim/Clock.h"
#include "sim/CommandLine.h"
#include "sim/Device.h"
#include "sim/GLSurface.h"
#include "sim/Paths.h"
#include "sim/RunLoop.h"
#include "sim/SurfaceView.h"

namespace mirbolt {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

// The engine's libraries reach each other through the director's tables; they go in before the
// director is made.
void installDirectorTables() {
    bolt::Renderer::installDirectorHooks();
    bolt::TextureCache::installDirectorHooks();
    bolt::ActionManager::installDirectorHooks();
    bolt::GLView::installDirectorHooks();
}

// The device view in landscape, the screen's size in points, on a window or headless drawable.
bolt::BTEAGLView* makeDeviceView(bool window) {
    const sim::DeviceConfig& device = sim::Device::config();
    const float width = std::max(device.screenWidth, device.screenHeight);
    const float height = std::min(device.screenWidth, device.screenHeight);
    sim::SurfaceView::setWindowed(window);
    bolt::BTEAGLView* view = bolt::BTEAGLView::viewWithFrame(
        bolt::Rect(0, 0, width, height), bolt::kEAGLColorFormatRGBA8, bolt::kDepthFormat24Stencil8);
    if (view) {
        view->setMultipleTouchEnabled(true);
        view->moveToWindow();
    }
    return view;
}

// Where a design point shows on the device view, in its points (origin at the top left).
sim::TouchPoint touchAt(bolt::GLView* glView, bolt::BTEAGLView* view, const bolt::Vec2& design) {
    const bolt::Size win = glView->getDesignResolutionSize();
    const bolt::Rect& viewport = glView->getViewPortRect();
    const float scale = view->contentScaleFactor();
    sim::TouchPoint touch;
    touch.id = 1;
    touch.x = (design.x * glView->getScaleX() + viewport.origin.x) / scale;
    touch.y = ((win.height - design.y) * glView->getScaleY() + viewport.origin.y) / scale;
    return touch;
}

int countActions(bolt::Node* node) {
    if (!node) return 0;
    int count = static_cast<int>(node->getNumberOfRunningActions());
    for (bolt::Node* child : node->getChildren()) count += countActions(child);
    return count;
}

int countNodes(bolt::Node* node) {
    if (!node) return 0;
    int count = 1;
    for (bolt::Node* child : node->getChildren()) count += countNodes(child);
    return count;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

int run(const Options& options) {
    sim::VirtualClock virtualClock;
    if (options.virtualClock) sim::setCurrentClock(&virtualClock);
    const double start = sim::currentClock().now();

    DemoReport report;
    AppDelegate app(&report);
    app.initGLContextAttrs();
    installDirectorTables();

    bool window = options.window;
    const char* display = std::getenv("DISPLAY");
    if (window && (!display || !*display)) {
        bolt::printLog("mirbolt: no display; running headless");
        window = false;
    }
    bolt::BTEAGLView* eaglView = makeDeviceView(window);
    if (!eaglView && window) {
        bolt::printLog("mirbolt: no window could be opened; running headless");
        window = false;
        eaglView = makeDeviceView(false);
    }
    bolt::GLViewImpl* glView = eaglView ? bolt::GLViewImpl::createWithEAGLView(eaglView) : nullptr;
    if (!glView) {
        std::fprintf(stderr, "mirbolt: no GL surface could be made\n");
        return 1;
    }
    glView->setDesignResolutionSize(DemoScenes::kDesignWidth, DemoScenes::kDesignHeight,
                                    bolt::ResolutionPolicy::SHOW_ALL);
    bolt::Director* director = bolt::Director::getInstance();
    director->setClearColor(bolt::Color4F(0.02f, 0.02f, 0.05f, 1.0f));
    director->setOpenGLView(glView);

    // Counts the frames, keeps the last frame's figures and ends the run at the frame limit.
    const int frameLimit = options.frames > 0 ? options.frames : (window ? 0 : 180);
    int frames = 0;
    long lastDrawCalls = 0;
    long lastVertices = 0;
    int lastActions = 0;
    int lastNodes = 0;
    std::string screenshotError = "no frame was drawn";
    const std::string screenshotPath =
        options.screenshot.empty() ? sim::Paths::documents() + "mirbolt-last-frame.png" : options.screenshot;
    bool screenshotSaved = false;
    sim::RunLoop& loop = sim::RunLoop::main();
    auto* frameCounter =
        bolt::EventListenerCustom::create(bolt::Director::EVENT_AFTER_DRAW, [&](bolt::EventCustom*) {
            ++frames;
            bolt::Director* d = bolt::Director::getInstance();
            lastDrawCalls = static_cast<long>(d->getRenderer()->getDrawCallCount());
            lastVertices = static_cast<long>(d->getRenderer()->getDrawnVertexCount());
            bolt::Node* scene = d->getRunningScene();
            lastActions = countActions(scene);
            lastNodes = countNodes(scene);
            if ((frameLimit > 0 && frames >= frameLimit) || interrupted) {
                // Read before the buffers are swapped: a window's back buffer is undefined afterwards.
                screenshotSaved = saveFrame(*eaglView->context(), screenshotPath, screenshotError);
                loop.stop();
            }
        });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(frameCounter, 1);

    // Headless, a scripted tap lands on the grid's first tile once the grid is showing.
    int tapsSent = 0;
    int tapTimer = 0;
    if (!window) {
        const double tapAt = DemoScenes::kOrbitSeconds + 0.2;
        tapTimer = loop.addTimer(
            tapAt,
            [&] {
                const sim::TouchPoint touch = touchAt(glView, eaglView, DemoScenes::firstTileCentre());
                eaglView->surfaceView().injectTouches(sim::TouchPhase::Began, {touch});
                eaglView->surfaceView().injectTouches(sim::TouchPhase::Ended, {touch});
                ++tapsSent;
            },
            false);
    }
    // In a window the run lasts until Ctrl-C, which ends it after the next frame.
    if (frameLimit == 0) {
        std::signal(SIGINT, onInterrupt);
        std::signal(SIGTERM, onInterrupt);
        bolt::printLog("mirbolt: running in a window; Ctrl-C ends the run");
    }

    app.run();
    loop.run();
    loop.removeTimer(tapTimer);

    const double elapsed = sim::currentClock().now() - start;
    const bolt::Size frame = glView->getFrameSize();
    bolt::printLog("mirbolt: ran %d frames on the %s clock (%.2f s), %s %dx%d surface", frames,
                   options.virtualClock ? "virtual" : "real", elapsed, window ? "window" : "headless",
                   static_cast<int>(frame.width), static_cast<int>(frame.height));
    bolt::printLog(
        "mirbolt: scenes entered: %s (%d replaceScene); the last frame drew %d nodes with %ld draw "
        "calls and %ld vertices, %d actions running",
        joined(report.scenesEntered).c_str(), report.sceneSwitches, lastNodes, lastDrawCalls, lastVertices,
        lastActions);
    bolt::printLog("mirbolt: touches: %d tap%s sent, %d tile hit%s", tapsSent, tapsSent == 1 ? "" : "s",
                   report.tilesHit, report.tilesHit == 1 ? "" : "s");
    if (screenshotSaved) {
        bolt::printLog("mirbolt: last frame saved to %s", screenshotPath.c_str());
    } else {
        bolt::printLog("mirbolt: last frame not saved: %s", screenshotError.c_str());
    }

    // The director's end: scenes exit, caches go, the view ends the frame clock, the director goes.
    director->end();
    director->mainLoop();
    sim::setCurrentClock(nullptr);
    const bool complete = frameLimit == 0 ? frames > 0 : frames == frameLimit;
    return complete && screenshotSaved ? 0 : 1;
}

}  // namespace mirbolt

int main(int argc, char** argv) {
    auto commandLine = sim::applyCommandLine(argc, argv);
    if (!commandLine.ok) {
        std::fprintf(stderr, "mirbolt: %s\n", commandLine.error.c_str());
        return 2;
    }
    mirbolt::Options options;
    std::string error;
    if (!mirbolt::parseOptions(commandLine.rest, options, error)) {
        std::fprintf(stderr, "mirbolt: %s\n%s", error.c_str(), mirbolt::kUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s", mirbolt::kUsage);
        return 0;
    }
    return mirbolt::run(options);
}
