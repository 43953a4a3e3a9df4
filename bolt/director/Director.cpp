#include "bolt/director/Director.h"

#include <climits>
#include <new>

#include "bolt/director/Configuration.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/director/NodeHooks.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AsyncTaskPool.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/MainThreadQueue.h"
#include "bolt/foundation/UserDefault.h"
#include "bolt/foundation/image/Image.h"
#include "sim/Clock.h"
#include "sim/GLSurface.h"

namespace bolt {

namespace director_detail {
Director* sharedDirector = nullptr;

// The foundation hands work from other threads to the main thread through this scheduler.
void installMainThreadQueue(Scheduler* scheduler) {
    if (!scheduler) {
        setMainThreadQueue(nullptr);
        return;
    }
    setMainThreadQueue([scheduler](std::function<void()> fn) { scheduler->queueMainThreadTask(fn); });
}

}  // namespace director_detail

Director* Director::getInstance() {
    if (!director_detail::sharedDirector) {
        auto* director = new (std::nothrow) DisplayLinkDirector();
        if (!director) {
            printLog("Director: out of memory");
            return nullptr;
        }
        // Published before init, so code reached from init already finds the instance.
        director_detail::sharedDirector = director;
        director->init();
    }
    return director_detail::sharedDirector;
}

Director* Director::peekInstance() {
    return director_detail::sharedDirector;
}

Director::Director() = default;

Director::~Director() {
    releaseStatsLabels();
    _scenes.releaseAll();
    const NodeHooks& nodes = nodeHooks();
    if (_notificationNode && nodes.release) nodes.release(_notificationNode);
    _notificationNode = nullptr;

    if (_scheduler) {
        // No other thread may reach this scheduler once it is gone.
        director_detail::installMainThreadQueue(nullptr);
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_actionManager && actionManagerHooks().release) actionManagerHooks().release(_actionManager);
    _actionManager = nullptr;

    destroyEventDispatcherAndEvents();

    if (_renderer && rendererHooks().destroy) rendererHooks().destroy(_renderer);
    _renderer = nullptr;
    if (_console && consoleHooks().destroy) consoleHooks().destroy(_console);
    _console = nullptr;
    // Only reached here when the director went away without its reset.
    destroyTextureCache();
    if (_openGLView && glViewHooks().release) glViewHooks().release(_openGLView);
    _openGLView = nullptr;

    Configuration::destroyInstance();
    if (director_detail::sharedDirector == this) director_detail::sharedDirector = nullptr;
}

bool Director::init() {
    if (_initialized) {
        printLog("Director::init: the director is already initialised");
        return false;
    }
    _initialized = true;
    setDefaultValues();

    _notificationNode = nullptr;
    _accumDt = 0.0f;
    _frameRate = 0.0f;
    _FPSLabel = _drawnBatchesLabel = _drawnVerticesLabel = nullptr;
    _totalFrames = 0;
    _lastUpdate = sim::currentClock().now();
    _secondsPerFrame = 1.0f;
    _paused = false;
    _purgeDirectorInNextLoop = false;
    _restartDirectorInNextLoop = false;
    _winSizeInPoints = Size::ZERO;
    _openGLView = nullptr;
    _contentScaleFactor = 1.0f;

    if (consoleHooks().create) _console = consoleHooks().create();

    _scheduler = new (std::nothrow) Scheduler();
    director_detail::installMainThreadQueue(_scheduler);
    if (actionManagerHooks().create) _actionManager = actionManagerHooks().create();
    scheduleActionManagerUpdate();

    createEventDispatcherAndEvents();

    createTextureCache();
    resetMatrixStack();
    if (rendererHooks().create) _renderer = rendererHooks().create();
    return true;
}

void Director::setDefaultValues() {
    Configuration* conf = Configuration::getInstance();

    int fps = conf->getValue("bolt.fps", Value(60)).asInt();
    if (fps <= 0) fps = 60;
    _oldAnimationInterval = _animationInterval = 1.0 / fps;

    _displayStats = conf->getValue("bolt.display_fps", Value(false)).asBool();

    std::string projection = conf->getValue("bolt.gl.projection", Value("3d")).asString();
    if (projection == "3d") {
        _projection = Projection::_3D;
    } else if (projection == "2d") {
        _projection = Projection::_2D;
    } else if (projection == "custom") {
        _projection = Projection::CUSTOM;
    }

    std::string pixelFormat =
        conf->getValue("bolt.texture.pixel_format_for_png", Value("rgba8888")).asString();
    auto setDefaultFormat = textureCacheHooks().setDefaultPixelFormat;
    if (setDefaultFormat) {
        if (pixelFormat == "rgba8888") {
            setDefaultFormat(PixelFormat::RGBA8888);
        } else if (pixelFormat == "rgba4444") {
            setDefaultFormat(PixelFormat::RGBA4444);
        } else if (pixelFormat == "rgba5551") {
            setDefaultFormat(PixelFormat::RGB5A1);
        }
    }

    bool pvrPremultiplied =
        conf->getValue("bolt.texture.pvrv2_has_alpha_premultiplied", Value(false)).asBool();
    Image::setPVRImagesHavePremultipliedAlpha(pvrPremultiplied);
}

void Director::setOpenGLView(GLView* openGLView) {
    if (!openGLView) {
        printLog("Director::setOpenGLView: no view given");
        return;
    }
    if (openGLView == _openGLView) return;
    const GLViewHooks& views = glViewHooks();
    if (!keepsDrawingContext(openGLView)) return;

    Configuration::getInstance()->probeGPU();

    if (_openGLView && views.release) views.release(_openGLView);
    _openGLView = openGLView;
    if (views.retain) views.retain(_openGLView);

    if (views.getDesignResolutionSize) _winSizeInPoints = views.getDesignResolutionSize(_openGLView);

    buildStatsLabels();
    setGLDefaultValues();
    if (_renderer && rendererHooks().prepareBuffers) rendererHooks().prepareBuffers(_renderer);
    enableEventDispatcher();
}

// Every program, texture and buffer the engine made lives in the GL context current now. A view
// drawing in another context would have the engine draw with names that mean nothing there (or
// other objects), and letting go of the view that made the current context ends it with all of
// them: what the engine makes afterwards gets no GL names at all, and a later context sees its
// buffer offsets as client addresses.
bool Director::keepsDrawingContext(GLView* incoming) const {
    auto surfaceOf = glViewHooks().glSurface;
    const sim::GLSurface* drawing = sim::GLSurface::current();
    if (!surfaceOf || !drawing) return true;
    bool incomingOwns = false;
    const sim::GLSurface* incomingSurface = surfaceOf(incoming, &incomingOwns);
    if (incomingSurface && incomingSurface != drawing) {
        printLog(
            "Director::setOpenGLView: the view draws in another GL context than the engine's; the "
            "director keeps its view");
        return false;
    }
    bool outgoingOwns = false;
    const sim::GLSurface* outgoingSurface = _openGLView ? surfaceOf(_openGLView, &outgoingOwns) : nullptr;
    // Only the native view that made a surface owns it: a view that owns the same surface holds the
    // same native view, which keeps the context alive.
    if (outgoingSurface == drawing && outgoingOwns && !(incomingSurface == drawing && incomingOwns)) {
        printLog(
            "Director::setOpenGLView: the director's view owns the GL context the engine draws in; "
            "it keeps its view");
        return false;
    }
    return true;
}

void Director::onDesignResolutionChanged(GLView* view) {
    if (!view || view != _openGLView) return;
    if (glViewHooks().getDesignResolutionSize) _winSizeInPoints = glViewHooks().getDesignResolutionSize(view);
    buildStatsLabels();
    setGLDefaultValues();
}

void Director::setNotificationNode(Node* node) {
    const NodeHooks& nodes = nodeHooks();
    if (node && nodes.retain) nodes.retain(node);
    if (_notificationNode && nodes.release) nodes.release(_notificationNode);
    _notificationNode = node;
}

void Director::setScheduler(Scheduler* scheduler) {
    if (_scheduler == scheduler) return;
    if (scheduler) scheduler->retain();
    // Other threads queue onto whichever scheduler is current.
    director_detail::installMainThreadQueue(scheduler);
    if (_scheduler) _scheduler->release();
    _scheduler = scheduler;
}

void Director::setActionManager(ActionManager* actionManager) {
    if (_actionManager == actionManager) return;
    const ActionManagerHooks& hooks = actionManagerHooks();
    if (actionManager && hooks.retain) hooks.retain(actionManager);
    if (_actionManager && hooks.release) hooks.release(_actionManager);
    _actionManager = actionManager;
}

void Director::scheduleActionManagerUpdate() {
    ActionManager* actionManager = _actionManager;
    auto update = actionManagerHooks().update;
    if (!_scheduler || !actionManager || !update) return;
    _scheduler->scheduleEveryFrame([actionManager, update](float dt) { update(actionManager, dt); },
                                   actionManager, Scheduler::PRIORITY_SYSTEM, false);
}

void Director::createTextureCache() {
    if (!_textureCache && textureCacheHooks().create) _textureCache = textureCacheHooks().create();
}

void Director::destroyTextureCache() {
    if (_textureCache && textureCacheHooks().destroy) textureCacheHooks().destroy(_textureCache);
    _textureCache = nullptr;
}

void Director::end() {
    _purgeDirectorInNextLoop = true;
}

void Director::restart() {
    _restartDirectorInNextLoop = true;
}

void Director::purgeCachedData() {
    runDirectorPurgeSteps(INT_MIN, static_cast<int>(DirectorPurgeSlot::SpriteFrames));
    if (_openGLView) {
        runDirectorPurgeSteps(static_cast<int>(DirectorPurgeSlot::SpriteFrames), INT_MAX);
        const TextureCacheHooks& textures = textureCacheHooks();
        if (_textureCache && textures.removeUnusedTextures) textures.removeUnusedTextures(_textureCache);
        if (_textureCache && textures.getCachedTextureInfo) {
            printLog("%s\n", textures.getCachedTextureInfo(_textureCache).c_str());
        }
    }
    FileUtils::getInstance()->purgeCachedEntries();
}

void Director::resetState() {
    if (_scheduler) _scheduler->unscheduleEverything();
    removeAllEventListeners();

    // Every scene leaves the stage and gets its cleanup, through the one switch.
    _scenes.takeDown();

    stopAnimation();
    releaseStatsLabels();

    // The process-wide caches, in a fixed order that ends with the texture cache.
    runDirectorResetSteps(INT_MIN, 80);
    FileUtils::destroyInstance();
    runDirectorResetSteps(80, 90);
    AsyncTaskPool::destroyInstance();
    runDirectorResetSteps(90, 100);
    UserDefault::destroyInstance();
    runDirectorResetSteps(100, INT_MAX);
    destroyTextureCache();
}

void Director::purgeDirector() {
    if (hostHooks().directorEnding) hostHooks().directorEnding();
    resetState();

    if (_openGLView) {
        GLView* view = _openGLView;
        _openGLView = nullptr;
        // end is the view's last act and releases it.
        if (glViewHooks().end) {
            glViewHooks().end(view);
        } else if (glViewHooks().release) {
            glViewHooks().release(view);
        }
    }

    // The last reference: this deletes the director.
    release();
}

void Director::restartDirector() {
    resetState();

    createTextureCache();
    scheduleActionManagerUpdate();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine()) {
        ScriptEngineEvent event{kScriptEventRestart, nullptr};
        engine->sendScriptEvent(&event);
    }

    // The reset stopped the animation; without a fresh launch the app would stay frozen.
    if (applicationHooks().restarted) applicationHooks().restarted();
}

}  // namespace bolt
