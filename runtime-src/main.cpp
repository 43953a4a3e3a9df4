// The client program: the application shell's start-up on the simulator. It makes the device view
// and the GL view, gives the view to the director, and runs the application, whose display link
// then drives the frames from the main run loop: on the real clock in a window or headless, or on
// the virtual clock for a fixed number of frames. At the end it reports what the demo did and
// saves the last frame.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "AppDelegate.h"
#include "ClientConsole.h"
#include "DemoScenes.h"
#include "Options.h"
#include "Screenshot.h"
#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/TextureCache.h"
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
#include "sim/WindowInput.h"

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

// The launch made to take longer, as on a slow device: the virtual clock is moved on, the real
// clock is waited out.
void delayLaunch(double seconds, sim::VirtualClock* virtualClock) {
    if (seconds <= 0.0) return;
    if (virtualClock) {
        virtualClock->advance(seconds);
    } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
}

int run(const Options& options, const std::string& screenshotPath) {
    sim::VirtualClock virtualClock;
    if (options.virtualClock) sim::setCurrentClock(&virtualClock);
    const double start = sim::currentClock().now();
    const sim::RealClock wallClock;
    const double wallStart = wallClock.now();

    DemoReport report;
    AppDelegate app(&report);
    app.initGLContextAttrs();
    installDirectorTables();
    // The console is made with the director, so it is asked for first.
    const ConsoleSettings console = readConsoleSettings(options);
    if (console.enabled) prepareConsole();

    bool window = options.window;
    const char* display = std::getenv("DISPLAY");
    if (window && (!display || !*display)) {
        BOLT_LOG_WARN("mirbolt: no display; running headless");
        window = false;
    }
    bolt::BTEAGLView* eaglView = makeDeviceView(window);
    if (!eaglView && window) {
        BOLT_LOG_WARN("mirbolt: no window could be opened; running headless");
        window = false;
        eaglView = makeDeviceView(false);
    }
    bolt::GLViewImpl* glView = eaglView ? bolt::GLViewImpl::createWithEAGLView(eaglView) : nullptr;
    if (!glView) {
        BOLT_LOG_ERROR("mirbolt: no GL surface could be made");
        return 1;
    }
    glView->setDesignResolutionSize(DemoScenes::kDesignWidth, DemoScenes::kDesignHeight,
                                    bolt::ResolutionPolicy::SHOW_ALL);
    bolt::Director* director = bolt::Director::getInstance();
    director->setClearColor(bolt::Color4F(0.02f, 0.02f, 0.05f, 1.0f));
    director->setOpenGLView(glView);
    if (console.enabled && !startConsole(console, glView, &report, [] { interrupted = 1; })) {
        director->end();
        director->mainLoop();
        sim::setCurrentClock(nullptr);
        return 2;
    }

    // Counts the frames, keeps the last frame's figures and ends the run at the frame limit, or when
    // the user closes the window or interrupts.
    // With the console on, the run lasts until it is ended, as in a window.
    const int frameLimit = options.frames > 0 ? options.frames : (window || console.enabled ? 0 : 180);
    int frames = 0;
    long lastDrawCalls = 0;
    long lastVertices = 0;
    int lastActions = 0;
    int lastNodes = 0;
    bool endedByUser = false;
    std::string screenshotError = "no frame was drawn";
    bool screenshotSaved = false;
    sim::WindowInput::clearCloseRequest();
    sim::RunLoop& loop = sim::RunLoop::main();

    // Headless, a scripted tap lands on the grid's first tile a moment after the grid shows. It is
    // timed by the frames' own time, as the scene switch is, so a slow start or a stalled frame
    // cannot send it to the scene before.
    const bool scriptedTap = !window && !console.enabled;
    constexpr double kTapAfterGridSeconds = 0.2;
    bool gridShown = false;
    double gridSeconds = 0.0;
    int tapsSent = 0;
    int tapTimer = 0;
    auto* frameCounter =
        bolt::EventListenerCustom::create(bolt::Director::EVENT_AFTER_DRAW, [&](bolt::EventCustom*) {
            ++frames;
            bolt::Director* d = bolt::Director::getInstance();
            lastDrawCalls = static_cast<long>(d->getRenderer()->getDrawCallCount());
            lastVertices = static_cast<long>(d->getRenderer()->getDrawnVertexCount());
            bolt::Node* scene = d->getRunningScene();
            lastActions = countActions(scene);
            lastNodes = countNodes(scene);

            if (scriptedTap && !tapTimer && scene && scene->getName() == "grid") {
                // The frame that first draws the grid starts its time; the tap waits for its layout.
                if (gridShown) gridSeconds += d->getDeltaTime();
                gridShown = true;
                if (gridSeconds >= kTapAfterGridSeconds) {
                    // Delivered between frames, as the device delivers touches; a run that ends
                    // first takes the timer away with it.
                    tapTimer = loop.addTimer(
                        0.0,
                        [glView, eaglView, &tapsSent] {
                            ++tapsSent;
                            const sim::TouchPoint touch =
                                touchAt(glView, eaglView, DemoScenes::firstTileCentre());
                            eaglView->surfaceView().injectTouches(sim::TouchPhase::Began, {touch});
                            eaglView->surfaceView().injectTouches(sim::TouchPhase::Ended, {touch});
                        },
                        false);
                }
            }

            const bool userEnds = interrupted || sim::WindowInput::closeRequested();
            if ((frameLimit > 0 && frames >= frameLimit) || userEnds) {
                endedByUser = userEnds && !(frameLimit > 0 && frames >= frameLimit);
                // Read before the buffers are swapped: a window's back buffer is undefined afterwards.
                screenshotSaved = saveFrame(*eaglView->context(), screenshotPath, screenshotError);
                loop.stop();
            }
        });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(frameCounter, 1);

    // Ctrl-C (or a termination request) ends the run after the next frame, as closing the window
    // does.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    if (frameLimit == 0 && window) {
        bolt::printLog("mirbolt: running in a window; close it, press Escape or q, or Ctrl-C to end the run");
    } else if (frameLimit == 0) {
        bolt::printLog("mirbolt: running until Ctrl-C or the console's \"director end\"");
    }

    app.run();
    delayLaunch(options.launchDelay, options.virtualClock ? &virtualClock : nullptr);
    loop.run();
    if (tapTimer) loop.removeTimer(tapTimer);

    const double elapsed = sim::currentClock().now() - start;
    const double wallElapsed = wallClock.now() - wallStart;
    const bolt::Size frame = glView->getFrameSize();
    const std::string renderer =
        bolt::Configuration::getInstance()->getValue("gl.renderer", bolt::Value("unknown")).asString();
    bolt::printLog("mirbolt: ran %d frames on the %s clock (%.2f s), %s %dx%d surface%s", frames,
                   options.virtualClock ? "virtual" : "real", elapsed, window ? "window" : "headless",
                   static_cast<int>(frame.width), static_cast<int>(frame.height),
                   endedByUser ? ", ended by the user" : "");
    bolt::printLog("mirbolt: %.1f frames per second (%.2f s of wall time); GL renderer: %s",
                   wallElapsed > 0.0 ? frames / wallElapsed : 0.0, wallElapsed, renderer.c_str());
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
        BOLT_LOG_ERROR("mirbolt: last frame not saved: %s", screenshotError.c_str());
    }

    // The director's end: scenes exit, caches go, the view ends the frame clock, the director goes.
    director->end();
    director->mainLoop();
    sim::setCurrentClock(nullptr);
    const bool complete = (frameLimit == 0 || endedByUser) ? frames > 0 : frames == frameLimit;
    if (!complete) BOLT_LOG_ERROR("mirbolt: the run ended after %d frames", frames);
    return complete && screenshotSaved ? 0 : 1;
}

// The folders and files the run will use, checked before anything starts so that a mistake is
// reported at once. False, with `error` set, when one is unusable.
bool checkPaths(const std::string& screenshotPath, std::string& error) {
    const std::string bundle = sim::Paths::bundle();
    struct stat info {};
    if (::stat(bundle.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "the bundle folder " + bundle + " does not exist";
        return false;
    }
    ScreenshotFormat format = ScreenshotFormat::Png;
    if (!checkScreenshotPath(screenshotPath, format, error)) return false;
    bolt::printLog("mirbolt: the last frame will be saved as %s to %s", formatName(format),
                   screenshotPath.c_str());
    return true;
}

}  // namespace mirbolt

int main(int argc, char** argv) {
    auto commandLine = sim::applyCommandLine(argc, argv);
    if (!commandLine.ok) {
        BOLT_LOG_ERROR("mirbolt: %s", commandLine.error.c_str());
        return 2;
    }
    mirbolt::Options options;
    std::string error;
    if (!mirbolt::parseOptions(commandLine.rest, options, error)) {
        BOLT_LOG_ERROR("mirbolt: %s", error.c_str());
        std::fprintf(stderr, "%s", mirbolt::kUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s", mirbolt::kUsage);
        return 0;
    }
    std::string screenshotPath = options.screenshot;
    if (screenshotPath.empty()) {
        const std::string documents = sim::Paths::documents();
        // Without a Documents folder the bare name would land wherever the program was started.
        if (documents.empty()) {
            BOLT_LOG_ERROR(
                "mirbolt: there is no Documents folder for the last frame; give --documents=DIR or "
                "--screenshot FILE");
            return 2;
        }
        screenshotPath = documents + "mirbolt-last-frame.png";
    }
    if (!mirbolt::checkPaths(screenshotPath, error)) {
        BOLT_LOG_ERROR("mirbolt: %s", error.c_str());
        return 2;
    }
    return mirbolt::run(options, screenshotPath);
}
