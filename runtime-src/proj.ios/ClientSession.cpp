#include "ClientSession.h"

#include <algorithm>
#include <cstdlib>
#include <lua.hpp>

#include "ClientConsole.h"
#include "Screenshot.h"
#include "TerminationRequests.h"
#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"
#include "sim/Clock.h"
#include "sim/DisplayLink.h"
#include "sim/RunLoop.h"
#include "sim/SurfaceView.h"
#include "sim/UIApplication.h"
#include "sim/WindowInput.h"

namespace mirbolt {

namespace client_session_detail {

ClientSession* current = nullptr;

sim::VirtualClock virtualClock;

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

bolt::Node* findNamed(bolt::Node* node, const std::string& name) {
    if (!node) return nullptr;
    if (node->getName() == name) return node;
    for (bolt::Node* child : node->getChildren())
        if (bolt::Node* found = findNamed(child, name)) return found;
    return nullptr;
}

// The first few distinct node names of a scene, depth first, quoted; "..." when there are more.
std::string someNames(bolt::Node* scene) {
    constexpr std::size_t kShown = 8;
    std::vector<std::string> names;
    bool more = false;
    std::vector<bolt::Node*> pending;
    if (scene) pending.push_back(scene);
    while (!pending.empty() && !more) {
        bolt::Node* node = pending.back();
        pending.pop_back();
        const std::string& name = node->getName();
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) {
            if (names.size() == kShown) {
                more = true;
            } else {
                names.push_back(name);
            }
        }
        const auto& children = node->getChildren();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (*child) pending.push_back(*child);
    }
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return more ? text + ", ..." : text;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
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

// Whether the display link still drives frames.
const char* loopState() {
    auto* director = dynamic_cast<bolt::DisplayLinkDirector*>(bolt::Director::getInstance());
    return director && director->isAnimationStopped() ? "stopped" : "runs";
}

}  // namespace client_session_detail

ClientSession::ClientSession(const Options& options, std::string screenshotPath)
    : _options(options), _screenshotPath(std::move(screenshotPath)) {
    client_session_detail::current = this;
}

ClientSession::~ClientSession() {
    if (client_session_detail::current == this) {
        client_session_detail::current = nullptr;
        bolt::installHostHooks(bolt::HostHooks{});
    }
    sim::setCurrentClock(nullptr);
}

ClientSession* ClientSession::current() {
    return client_session_detail::current;
}

void ClientSession::prepare() {
    // Ctrl-C (or a termination request) ends the run at the next refresh, as closing the window
    // does, whether or not frames are drawn, and from the start (one that comes before the run
    // loop waits for it); a script call that runs on is stopped first. What the first cannot stop,
    // the next ends at once (TerminationRequests.h).
    termination::install();
    if (_options.virtualClock) sim::setCurrentClock(&client_session_detail::virtualClock);
    _start = sim::currentClock().now();
    _wallStart = sim::RealClock().now();
    const ConsoleSettings console = readConsoleSettings(_options);
    _consoleEnabled = console.enabled;
    applyConsoleSettings(console);
    if (_consoleEnabled) prepareConsole();
    _window = _options.window;
    const char* display = std::getenv("DISPLAY");
    if (_window && (!display || !*display)) {
        BOLT_LOG_WARN("mirbolt: no display; running headless");
        _window = false;
    }
    // With the console on, the run lasts until it is ended, as in a window.
    _frameLimit = _options.frames > 0 ? _options.frames : (_window || _consoleEnabled ? 0 : 180);
}

bolt::BTEAGLView* ClientSession::makeDeviceView(const bolt::Rect& frame, const std::string& pixelFormat,
                                                unsigned depthFormat) {
    sim::SurfaceView::setWindowed(_window);
    bolt::BTEAGLView* view = bolt::BTEAGLView::viewWithFrame(frame, pixelFormat, depthFormat);
    if (!view && _window) {
        BOLT_LOG_WARN("mirbolt: no window could be opened; running headless");
        _window = false;
        sim::SurfaceView::setWindowed(false);
        view = bolt::BTEAGLView::viewWithFrame(frame, pixelFormat, depthFormat);
    }
    if (view) view->moveToWindow();
    return view;
}

bool ClientSession::attach(bolt::GLViewImpl* glView) {
    _glView = glView;
    _eaglView = glView ? glView->getEAGLView() : nullptr;
    if (!_glView || !_eaglView) return false;
    if (_consoleEnabled && !startConsole(
                               readConsoleSettings(_options), glView, [this] { return gameSummary(); },
                               [] { termination::askToEnd(); })) {
        return false;
    }
    // The run's own control: scripts can remove every event listener, but not these.
    bolt::HostHooks hooks;
    hooks.frameDrawn = &ClientSession::frameDrawnHook;
    hooks.directorEnding = &ClientSession::directorEndingHook;
    bolt::installHostHooks(hooks);
    sim::WindowInput::clearCloseRequest();
    _runControlTimer = sim::RunLoop::main().addTimer(1.0 / sim::DisplayLink::kRefreshesPerSecond,
                                                     [this] { onRunControlTick(); });
    if (_frameLimit == 0 && _window) {
        bolt::printLog("mirbolt: running in a window; close it, press Escape or q, or Ctrl-C to end the run");
    } else if (_frameLimit == 0) {
        bolt::printLog("mirbolt: running until Ctrl-C or the console's \"director end\"");
    }
    scheduleEvents();
    return true;
}

void ClientSession::delayLaunch() {
    const double seconds = _options.launchDelay;
    if (seconds <= 0.0) return;
    if (_options.virtualClock) {
        client_session_detail::virtualClock.advance(seconds);
    } else {
        // The user who ends the run during it does not wait it out.
        termination::sleepUnlessAsked(seconds);
    }
}

// What the platform sends during the run, at the times the command line asked for.
void ClientSession::scheduleEvents() {
    sim::RunLoop& loop = sim::RunLoop::main();
    for (const std::string& url : _options.openURLs) {
        _eventTimers.push_back(loop.addTimer(
            0.0, [url] { sim::UIApplication::shared().openURL(url, "com.apple.mobilesafari"); }, false));
    }
}

void ClientSession::frameDrawnHook() {
    if (ClientSession* session = current()) session->onFrameDrawn();
}

void ClientSession::directorEndingHook() {
    if (ClientSession* session = current()) session->onDirectorEnding();
}

void ClientSession::noteView() {
    const bolt::Size frame = _glView ? _glView->getFrameSize() : bolt::Size();
    _frameWidth = static_cast<int>(frame.width);
    _frameHeight = static_cast<int>(frame.height);
    _rendererName =
        bolt::Configuration::getInstance()->getValue("gl.renderer", bolt::Value("unknown")).asString();
}

// The director goes: at the session's own end, or because the game ended it (director:end(), or
// popping its last scene) between two frames. Either way its GL view goes with it, and nothing may
// reach for the director again (asking for it would make a new one).
void ClientSession::onDirectorEnding() {
    if (!_finishing && !_directorGone) {
        noteView();
        if (!_ending) {
            _ending = true;
            _endedByGame = true;
            // The view has shown the last frame drawn; a headless surface keeps it readable.
            if (_eaglView)
                _screenshotSaved = saveFrame(*_eaglView->context(), _screenshotPath, _screenshotError);
            sim::UIApplication::shared().terminate(0);
        }
    }
    _directorGone = true;
    _glView = nullptr;
    _eaglView = nullptr;
}

void ClientSession::onFrameDrawn() {
    using namespace client_session_detail;
    ++_frames;
    bolt::Director* d = bolt::Director::getInstance();
    _lastDrawCalls = static_cast<long>(d->getRenderer()->getDrawCallCount());
    _lastVertices = static_cast<long>(d->getRenderer()->getDrawnVertexCount());
    bolt::Scene* scene = d->getRunningScene();
    _lastActions = countActions(scene);
    _lastNodes = countNodes(scene);
    if (scene && scene != _lastScene) {
        if (_lastScene) ++_sceneSwitches;
        _lastScene = scene;
        _scenesEntered.push_back(scene->getName().empty() ? "unnamed" : scene->getName());
        _tapTimed = false;
    }
    sim::RunLoop& loop = sim::RunLoop::main();

    // The tap the run asked for (--tap) lands on its node a moment after the node first shows,
    // timed by the frames' own time so that a slow start cannot send it early. Without the option
    // no game gets a touch it did not ask for.
    const std::string& tapNode = _options.tapNode;
    if (!tapNode.empty() && !_tapTimer && !_tapsSent) {
        _tapNodeShowing = findNamed(scene, tapNode) != nullptr;
        if (_tapNodeShowing) {
            _tapNodeSeen = true;
            if (_tapTimed) _tapTargetSeconds += d->getDeltaTime();
            _tapTimed = true;
            if (_tapTargetSeconds >= _options.tapSeconds)
                _tapTimer = loop.addTimer(
                    0.0, [this] { tapNamedNode(_options.tapNode); }, false);
        }
    }

    // The platform takes the application to the background after the frame asked for, and brings
    // it back a while later.
    if (_options.backgroundAtFrame > 0 && _frames == _options.backgroundAtFrame) {
        const double back = _options.backgroundSeconds;
        _eventTimers.push_back(loop.addTimer(
            0.0,
            [this, back, &loop] {
                _inScheduledBackground = true;
                sim::UIApplication::shared().enterBackground();
                bolt::printLog("mirbolt: in the background after %d frames; the frame loop %s", _frames,
                               loopState());
                _eventTimers.push_back(loop.addTimer(
                    back,
                    [this] {
                        _inScheduledBackground = false;
                        sim::UIApplication::shared().enterForeground();
                        bolt::printLog("mirbolt: back in the foreground after %d frames; the frame loop %s",
                                       _frames, loopState());
                    },
                    false));
            },
            false));
    }

    endRunIfDue();
}

void ClientSession::onRunControlTick() {
    if (_ending || _finishing || _directorGone) return;
    auto* director = dynamic_cast<bolt::DisplayLinkDirector*>(bolt::Director::getInstance());
    if (director && director->isAnimationStopped() && !_inScheduledBackground) ++_framesNotDrawn;
    endRunIfDue();
}

void ClientSession::endRunIfDue() {
    if (_ending || !_eaglView) return;
    bolt::Director* d = bolt::Director::getInstance();
    const bool userEnds = termination::asked() || sim::WindowInput::closeRequested();
    // The game ended its director during this frame: the run ends with it, as at the frame limit.
    const bool gameEnds = d->isEnding();
    const bool limitReached = _frameLimit > 0 && _frames + _framesNotDrawn >= _frameLimit;
    if (limitReached || userEnds || gameEnds) {
        _ending = true;
        // The run's end calls scripts (the game's summary, its scenes' exit handlers), unless a
        // request stopped them: that stop stays.
        termination::runEnds();
        _endedByUser = userEnds && !limitReached;
        _endedByGame = gameEnds && !limitReached && !userEnds;
        // Read before the buffers are swapped: a window's back buffer is undefined afterwards.
        _screenshotSaved = saveFrame(*_eaglView->context(), _screenshotPath, _screenshotError);
        sim::UIApplication::shared().terminate(0);
    }
}

void ClientSession::tapNamedNode(const std::string& name) {
    _tapDue = true;
    bolt::Scene* scene = bolt::Director::getInstance()->getRunningScene();
    bolt::Node* node = client_session_detail::findNamed(scene, name);
    if (!node || !_glView || !_eaglView) return;
    const bolt::Size size = node->getContentSize();
    const bolt::Vec2 centre = node->convertToWorldSpace(bolt::Vec2(size.width / 2, size.height / 2));
    ++_tapsSent;
    const sim::TouchPoint touch = client_session_detail::touchAt(_glView, _eaglView, centre);
    _eaglView->surfaceView().injectTouches(sim::TouchPhase::Began, {touch});
    _eaglView->surfaceView().injectTouches(sim::TouchPhase::Ended, {touch});
}

void ClientSession::warnOfTapNotSent() {
    const std::string& name = _options.tapNode;
    if (name.empty() || _tapsSent > 0) return;
    if (_tapDue) {
        BOLT_LOG_WARN("--tap: the node named \"%s\" had gone when its tap was due; no tap was sent", name.c_str());
    } else if (_tapNodeSeen && !_tapNodeShowing) {
        // The node showed and left the running scene before its time had come: the run may have gone
        // on long after, so the run's end is not what kept the tap back.
        BOLT_LOG_WARN("--tap: the node named \"%s\" left the running scene %g s of game time after it showed, "
                      "before its tap was due (%g s); no tap was sent",
                      name.c_str(), _tapTargetSeconds, _options.tapSeconds);
    } else if (_tapNodeSeen) {
        BOLT_LOG_WARN("--tap: the run ended before the tap on \"%s\" was due (%g s of game time after it "
                      "showed); no tap was sent",
                      name.c_str(), _options.tapSeconds);
    } else {
        // Most often a misspelling: the names the last scene has show the one meant.
        bolt::Scene* scene = _directorGone ? nullptr : bolt::Director::getInstance()->getRunningScene();
        const std::string names = client_session_detail::someNames(scene);
        BOLT_LOG_WARN("--tap: no node named \"%s\" showed during the run; %s", name.c_str(),
                      names.empty() ? "the last scene has no named nodes"
                                    : ("the last scene's named nodes: " + names).c_str());
    }
}

// The game's own account of the run: the text its script global "clientSummary" answers, if any.
// Called as every other script function is: a request stops it, and its error is reported.
std::string ClientSession::gameSummary() {
    bolt::LuaEngine* engine = bolt::LuaEngine::peekInstance();
    if (!engine) return std::string();
    bolt::LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    const bolt::LuaStackFrame frame(L);
    // Read raw: a metatable on the globals would run script code outside any protected call.
    lua_pushliteral(L, "clientSummary");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_isfunction(L, -1)) return std::string();
    const int handler = toluafix_store_function(L, -1, 0);
    lua_pop(L, 1);
    std::string text;
    stack->callHandlerWithResults(handler, 0, 1, [&text](lua_State* state, int) {
        if (lua_type(state, -1) != LUA_TSTRING) return;
        size_t length = 0;
        const char* s = lua_tolstring(state, -1, &length);
        text.assign(s, std::min<size_t>(length, 1000));
    });
    stack->releaseScriptHandler(handler);
    return text;
}

int ClientSession::finish() {
    _finishing = true;
    termination::runEnds();
    sim::RunLoop& loop = sim::RunLoop::main();
    if (_tapTimer) loop.removeTimer(_tapTimer);
    if (_runControlTimer) loop.removeTimer(_runControlTimer);
    for (int timer : _eventTimers) loop.removeTimer(timer);
    const double elapsed = sim::currentClock().now() - _start;
    const double wallElapsed = sim::RealClock().now() - _wallStart;
    if (!_directorGone) noteView();
    const std::string notDrawn =
        _framesNotDrawn > 0 ? " and " + std::to_string(_framesNotDrawn) + " frame times with frames stopped" : "";
    bolt::printLog("mirbolt: ran %d frames%s on the %s clock (%.2f s), %s %dx%d surface%s", _frames,
                   notDrawn.c_str(), _options.virtualClock ? "virtual" : "real", elapsed,
                   _window ? "window" : "headless", _frameWidth, _frameHeight,
                   _endedByUser   ? ", ended by the user"
                   : _endedByGame ? ", ended by the game"
                                  : "");
    bolt::printLog("mirbolt: %.1f frames per second (%.2f s of wall time); GL renderer: %s",
                   wallElapsed > 0.0 ? _frames / wallElapsed : 0.0, wallElapsed, _rendererName.c_str());
    bolt::printLog(
        "mirbolt: scenes entered: %s (%d replaceScene); the last frame drew %d nodes with %ld draw "
        "calls and %ld vertices, %d actions running",
        client_session_detail::joined(_scenesEntered).c_str(), _sceneSwitches, _lastNodes, _lastDrawCalls,
        _lastVertices, _lastActions);
    if (termination::scriptsStopped())
        bolt::printLog(
            "mirbolt: the request stopped the game's scripts: its summary and exit handlers are not called");
    const std::string game = gameSummary();
    bolt::printLog("mirbolt: touches: %d tap%s sent%s%s", _tapsSent, _tapsSent == 1 ? "" : "s",
                   game.empty() ? "" : "; the game: ", game.c_str());
    warnOfTapNotSent();
    if (_screenshotSaved) {
        bolt::printLog("mirbolt: last frame saved to %s", _screenshotPath.c_str());
    } else {
        BOLT_LOG_ERROR("mirbolt: last frame not saved: %s", _screenshotError.c_str());
    }
    // The director's end: scenes exit, caches go, the view ends the frame clock, the director goes
    // (unless the game has ended it already).
    if (!_directorGone) {
        bolt::Director* director = bolt::Director::getInstance();
        director->end();
        director->mainLoop();
    }
    // A run whose frames stopped before the first had emptied the pool still holds what the
    // launch made (its views among them): it goes now, while the surfaces' bookkeeping exists.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    termination::runEnded();
    const int frameTimes = _frames + _framesNotDrawn;
    // A run the user or the game ended is whole at any frame, the first included (a game may end
    // its director in its first script, the user during a slow launch).
    const bool complete = _endedByUser || _endedByGame ||
                          (_frameLimit == 0 ? frameTimes > 0 : frameTimes == _frameLimit);
    if (!complete) BOLT_LOG_ERROR("mirbolt: the run ended after %d frames", _frames);
    return complete && _screenshotSaved ? 0 : 1;
}

int ClientSession::finishFailedLaunch() {
    _finishing = true;
    termination::runEnds();
    bolt::Director* director = bolt::Director::getInstance();
    director->end();
    director->mainLoop();
    // No frame ran to empty the pool: the views made at launch go now, while the surfaces' own
    // bookkeeping still exists.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    termination::runEnded();
    return 1;
}

}  // namespace mirbolt
