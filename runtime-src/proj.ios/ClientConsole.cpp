#include "ClientConsole.h"

#include <cstdio>
#include <memory>

#include "ServiceConsole.h"
#include "bolt/director/Director.h"
#include "bolt/director/console/Console.h"
#include "bolt/director/console/ConsoleEngine.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/UserDefault.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/Scene.h"

namespace mirbolt {

namespace {

// The engine as the console sees it: the client's GL view, the director's texture cache and
// running scene. Called on the main thread only.
class ClientConsoleEngine : public bolt::ConsoleEngine {
public:
    ClientConsoleEngine(bolt::GLView* view, std::function<void()> endRun)
        : _view(view), _endRun(std::move(endRun)) {}

    bool resolution(Resolution& out) override {
        if (!_view) return false;
        out.design = _view->getDesignResolutionSize();
        out.policy = static_cast<int>(_view->getResolutionPolicy());
        out.visible = _view->getVisibleRect();
        out.frame = _view->getFrameSize();
        out.viewport = _view->getViewPortRect();
        out.scaleX = _view->getScaleX();
        out.scaleY = _view->getScaleY();
        return true;
    }
    void setDesignResolution(float width, float height, int policy) override {
        if (_view) _view->setDesignResolutionSize(width, height, static_cast<bolt::ResolutionPolicy>(policy));
    }
    void touch(TouchPhase phase, intptr_t id, float x, float y) override {
        if (!_view) return;
        switch (phase) {
            case TouchPhase::Began:
                _view->handleTouchesBegin(1, &id, &x, &y);
                break;
            case TouchPhase::Moved:
                _view->handleTouchesMove(1, &id, &x, &y);
                break;
            case TouchPhase::Ended:
                _view->handleTouchesEnd(1, &id, &x, &y);
                break;
        }
    }
    std::string cachedTextureInfo() override {
        bolt::TextureCache* cache = bolt::Director::getInstance()->getTextureCache();
        return cache ? cache->getCachedTextureInfo() : std::string("no texture cache\n");
    }
    void removeAllTextures() override {
        if (bolt::TextureCache* cache = bolt::Director::getInstance()->getTextureCache())
            cache->removeAllTextures();
    }
    bool walkSceneGraph(
        const std::function<void(int, const std::string&, const std::string&)>& visit) override {
        bolt::Scene* scene = bolt::Director::getInstance()->getRunningScene();
        if (!scene) return false;
        walk(scene, 0, visit);
        return true;
    }
    void endDirector() override {
        if (_endRun) _endRun();
    }

private:
    static void walk(bolt::Node* node, int depth,
                     const std::function<void(int, const std::string&, const std::string&)>& visit) {
        visit(depth, node->getDescription(), node->getName());
        for (bolt::Node* child : node->getChildren())
            if (child) walk(child, depth + 1, visit);
    }

    bolt::GLView* _view;
    std::function<void()> _endRun;
};

bolt::Node* findNamed(bolt::Node* node, const std::string& name) {
    if (node->getName() == name) return node;
    for (bolt::Node* child : node->getChildren())
        if (child)
            if (bolt::Node* found = findNamed(child, name)) return found;
    return nullptr;
}

}  // namespace

ConsoleSettings readConsoleSettings(const Options& options) {
    ConsoleSettings settings;
    bolt::UserDefault* defaults = bolt::UserDefault::getInstance();
    settings.enabled = options.console || defaults->getBoolForKey("mirbolt.console.enabled", false);
    settings.port = options.consolePort >= 0
                        ? options.consolePort
                        : defaults->getIntegerForKey("mirbolt.console.port", kDefaultConsolePort);
    settings.bindAddress = defaults->getStringForKey("mirbolt.console.bind_address", "");
    settings.token = defaults->getStringForKey("mirbolt.console.token", "");
    return settings;
}

void applyConsoleSettings(const ConsoleSettings& settings) {
    bolt::Console::Settings allowed;
    allowed.enabled = settings.enabled;
    allowed.bindAddress = settings.bindAddress;
    allowed.accessToken = settings.token;
    bolt::Console::setSettings(allowed);
}

void prepareConsole() {
    bolt::Console::installDirectorHooks();
}

bool startConsole(const ConsoleSettings& settings, bolt::GLView* glView,
                  std::function<std::string()> gameSummary, std::function<void()> endRun) {
    bolt::Console* console = bolt::Director::getInstance()->getConsole();
    if (!console) {
        BOLT_LOG_ERROR("mirbolt: the director has no console");
        return false;
    }
    console->setEngine(std::make_shared<ClientConsoleEngine>(glView, std::move(endRun)));
    // Commands wait for the main thread to be between frames (paused or not). The console's own
    // wait (two seconds) is shorter than one slow frame of a debug build on a busy machine (loading
    // the first scene, taking a screenshot), and a command given up on still runs later; the wait
    // here only has to tell a stuck main thread apart from a slow one. Only the connection that
    // gave the command waits: the others are answered meanwhile.
    console->setMainThreadTimeout(kConsoleMainThreadSeconds);
    console->setBindAddress(settings.bindAddress);
    console->setAccessToken(settings.token);

    // What the game says it did so far, and where its first tile (the node named "tile0") is in
    // the view's pixels (what "touch" takes), so a developer or a test can tap it.
    console->addCommand(
        {"demo", "Print what the game did and where its first tile is. Args: []",
         [console, glView, gameSummary](int fd, const std::string&) {
             std::string answer;
             const bool answered = console->runOnMainThread(
                 [glView, gameSummary] {
                     std::string text = "demo: " + gameSummary();
                     bolt::Scene* scene = bolt::Director::getInstance()->getRunningScene();
                     bolt::Node* tile = scene ? findNamed(scene, "tile0") : nullptr;
                     if (tile) {
                         const bolt::Size size = tile->getContentSize();
                         const bolt::Vec2 centre =
                             tile->convertToWorldSpace(bolt::Vec2(size.width / 2, size.height / 2));
                         const bolt::Size design = glView->getDesignResolutionSize();
                         const bolt::Rect& viewport = glView->getViewPortRect();
                         const float x = centre.x * glView->getScaleX() + viewport.origin.x;
                         const float y = (design.height - centre.y) * glView->getScaleY() + viewport.origin.y;
                         char where[80];
                         std::snprintf(where, sizeof(where), "; first tile at %d %d", static_cast<int>(x),
                                       static_cast<int>(y));
                         text += where;
                     }
                     return text + "\n";
                 },
                 answer);
             if (answered) {
                 bolt::Console::sendBytes(fd, answer.data(), answer.size());
             } else {
                 bolt::Console::sendFormatted(fd, "demo: the main thread did not answer\n");
             }
         }});

    // The platform's events (push, location, mute, links...) injected by hand.
    addPlatformConsoleCommand(console);

    if (!console->listenOnTCP(settings.port)) {
        BOLT_LOG_ERROR("mirbolt: the console could not listen on port %d", settings.port);
        return false;
    }
    return true;
}

}  // namespace mirbolt
