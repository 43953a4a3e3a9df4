#pragma once

#include <cstdint>
#include <vector>

#include "bolt/director/SceneSwitch.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

class Scene;
class Node;
class Renderer;
class TextureCache;
class ActionManager;
class GLView;
class LabelAtlas;
class Console;
class Scheduler;
class EventDispatcher;
class EventCustom;

// Owns the running scene and the per-frame machinery (scheduler, action manager, event
// dispatcher, renderer, texture cache, console), holds the GL view, keeps the scene stack and the
// matrix stacks, and draws one frame per display-link tick. The one instance is a
// DisplayLinkDirector. Main thread only.
class Director : public Ref {
public:
    enum class MatrixStackType : int { MODELVIEW = 0, PROJECTION = 1, TEXTURE = 2 };
    enum class Projection : int { _2D = 0, _3D = 1, CUSTOM = 2 };

    static constexpr const char* EVENT_PROJECTION_CHANGED = "director_projection_changed";
    static constexpr const char* EVENT_AFTER_UPDATE = "director_after_update";
    static constexpr const char* EVENT_AFTER_VISIT = "director_after_visit";
    static constexpr const char* EVENT_AFTER_DRAW = "director_after_draw";

    // Made on first use; a director torn down by end() is replaced by a new one on the next call.
    static Director* getInstance();
    // The director, or null while there is none; never makes one.
    static Director* peekInstance();

    ~Director() override;
    // Makes what the director owns; once only: on a director already made it changes nothing and
    // answers false (a log line), since starting over would drop the running scene's managers.
    virtual bool init();
    void setDefaultValues();

    // ---- frame ----
    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;
    void drawScene();

    void pause();
    void resume();
    bool isPaused() const { return _paused; }
    bool isDrawingScene() const { return _drawingScene; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { _nextDeltaTimeZero = nextDeltaTimeZero; }
    bool isNextDeltaTimeZero() const { return _nextDeltaTimeZero; }
    float getDeltaTime() const { return _deltaTime; }
    double getAnimationInterval() const { return _animationInterval; }
    unsigned int getTotalFrames() const { return _totalFrames; }
    float getFrameRate() const { return _frameRate; }
    float getSecondsPerFrame() const { return _secondsPerFrame; }

    // ---- scenes ----
    // These change the scene stack at once; the scenes hear of it (enter, exit, cleanup) at the
    // frame's scene switch, after the scheduler's step (SceneSwitch says how).
    void runWithScene(Scene* scene);
    void pushScene(Scene* scene);
    void replaceScene(Scene* scene);
    void popScene();
    void popToRootScene() { popToSceneStackLevel(1); }
    void popToSceneStackLevel(int level);
    // A transition that played to its end hands its place in the stack to its incoming scene.
    void handOverTransition(Scene* transition) { _scenes.handOver(transition); }
    // Tears the director down at the start of the next main-loop pass.
    void end();
    // Whether end() was asked for and the teardown has not come yet.
    bool isEnding() const { return _purgeDirectorInNextLoop; }
    // Resets everything but the director, its view and its owned machinery at the next pass.
    void restart();
    Scene* getRunningScene() const { return _scenes.running(); }
    bool isSendCleanupToScene() const { return _scenes.sendsCleanup(); }
    // Visited after the scene every frame; retained.
    void setNotificationNode(Node* node);
    Node* getNotificationNode() const { return _notificationNode; }
    // Scenes on the stack, bottom first (the running scene is normally the top).
    const std::vector<Scene*>& getSceneStack() const { return _scenes.stack(); }

    // ---- owned objects ----
    Scheduler* getScheduler() const { return _scheduler; }
    void setScheduler(Scheduler* scheduler);
    ActionManager* getActionManager() const { return _actionManager; }
    void setActionManager(ActionManager* actionManager);
    EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    TextureCache* getTextureCache() const { return _textureCache; }
    Renderer* getRenderer() const { return _renderer; }
    Console* getConsole() const { return _console; }
    GLView* getOpenGLView() const { return _openGLView; }
    // Refused (logged) for a view that draws in another GL context than the current one, and while
    // the view the director has made the current context: the engine's GL objects live in it.
    void setOpenGLView(GLView* openGLView);
    // The GL view's design resolution changed. Only the director's own view is heard: the window
    // size follows its design size, then the statistics labels and the GL defaults (viewport and
    // projection) are redone for the new size.
    void onDesignResolutionChanged(GLView* view);

    // ---- caches ----
    void purgeCachedData();

    // ---- GL set-up and projection ----
    void setGLDefaultValues();
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    void setClearColor(const Color4F& clearColor);
    void setViewport();
    void setProjection(Projection projection);
    Projection getProjection() const { return _projection; }
    // Device pixels per point. A factor that is not usable (isUsableContentScaleFactor: not finite,
    // not positive, or above kMaxContentScaleFactor) is refused with a log line and the old one kept.
    void setContentScaleFactor(float scaleFactor);
    float getContentScaleFactor() const { return _contentScaleFactor; }

    // ---- geometry ----
    const Size& getWinSize() const { return _winSizeInPoints; }
    Size getWinSizeInPixels() const;
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    float getZEye() const;
    // View coordinates (points, origin top left) to GL coordinates (points, origin bottom left).
    Vec2 convertToGL(const Vec2& uiPoint) const;
    Vec2 convertToUI(const Vec2& glPoint) const;

    // ---- matrix stacks ----
    void pushMatrix(MatrixStackType type);
    void popMatrix(MatrixStackType type);
    void loadIdentityMatrix(MatrixStackType type);
    void loadMatrix(MatrixStackType type, const Mat4& mat);
    void multiplyMatrix(MatrixStackType type, const Mat4& mat);
    Mat4 getMatrix(MatrixStackType type) const;
    void resetMatrixStack();

    // ---- statistics ----
    void setDisplayStats(bool displayStats) { _displayStats = displayStats; }
    bool isDisplayStats() const { return _displayStats; }

protected:
    Director();

    void purgeDirector();    // end(): reset, end the view, release this director
    void restartDirector();  // restart(): reset, new texture cache, launch again
    void resetState();
    void computeDeltaTime();
    void switchToPendingScene();
    void createTextureCache();
    void destroyTextureCache();
    void scheduleActionManagerUpdate();

    void buildStatsLabels();
    void releaseStatsLabels();
    void updateStatsLabels();
    void measureFrameTime();

    // The dispatcher and the director's four events live in their own file.
    void createEventDispatcherAndEvents();
    void destroyEventDispatcherAndEvents();
    void enableEventDispatcher();
    void removeAllEventListeners();
    void dispatchDirectorEvent(EventCustom* event);

    std::vector<Mat4>* stackFor(MatrixStackType type);
    const std::vector<Mat4>* stackFor(MatrixStackType type) const;
    Mat4 computeClipTransform() const;

    bool _initialized = false;
    bool _purgeDirectorInNextLoop = false;
    bool _restartDirectorInNextLoop = false;

    std::vector<Mat4> _modelViewMatrixStack;
    std::vector<Mat4> _projectionMatrixStack;
    std::vector<Mat4> _textureMatrixStack;

    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    EventCustom* _eventProjectionChanged = nullptr;
    EventCustom* _eventAfterDraw = nullptr;
    EventCustom* _eventAfterVisit = nullptr;
    EventCustom* _eventAfterUpdate = nullptr;

    float _deltaTime = 0.0f;
    GLView* _openGLView = nullptr;
    TextureCache* _textureCache = nullptr;
    double _animationInterval = 1.0 / 60;
    double _oldAnimationInterval = 1.0 / 60;

    bool _displayStats = false;
    float _accumDt = 0.0f;
    float _frameRate = 0.0f;
    LabelAtlas* _FPSLabel = nullptr;
    LabelAtlas* _drawnBatchesLabel = nullptr;
    LabelAtlas* _drawnVerticesLabel = nullptr;
    // Smoothing state of the statistics display.
    float _smoothedDelta = 0.016f;
    unsigned long _shownBatches = 0;
    unsigned long _shownVertices = 0;
    float _previousSecondsPerFrame = 0.0f;

    bool _paused = false;
    // Set while drawScene runs: a frame asked for from inside one (a script handler called by the
    // frame) is refused, since it would switch and release the scenes the outer frame is walking.
    bool _drawingScene = false;
    unsigned int _totalFrames = 0;
    float _secondsPerFrame = 1.0f;

    // The scene stack, the running scene and the next one.
    SceneSwitch _scenes{*this};

    double _lastUpdate = 0.0;  // seconds on the process clock
    bool _nextDeltaTimeZero = false;
    Projection _projection = Projection::_3D;
    Size _winSizeInPoints;
    float _contentScaleFactor = 1.0f;
    Node* _notificationNode = nullptr;
    Renderer* _renderer = nullptr;
    Console* _console = nullptr;

private:
    // False (logged) when taking the view would move the engine's drawing out of the GL context
    // its objects live in, or end that context.
    bool keepsDrawingContext(GLView* incoming) const;

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;
};

// The director driven by the display link: its animation can be stopped (the main loop then draws
// nothing) and started again.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() = default;

    void mainLoop() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;
    // True while the animation is stopped.
    bool isAnimationStopped() const { return _invalid; }

private:
    bool _invalid = false;
};

}  // namespace bolt
