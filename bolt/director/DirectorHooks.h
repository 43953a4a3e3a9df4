#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bolt/foundation/image/PixelFormat.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace sim {
class GLSurface;
}

namespace bolt {

class Renderer;
class TextureCache;
class ActionManager;
class GLView;
class LabelAtlas;
class Console;
class Mat4;

// The director sits below the renderer, the scene graph, the text library and the platform layer.
// It holds their objects as pointers to incomplete types and reaches them only through these
// tables, which the higher libraries install. Any entry may be left null: the director then skips
// that step (no renderer table means nothing is drawn), it never crashes for want of one.
// Install a default-constructed table to uninstall. Main thread only.

struct RendererHooks {
    Renderer* (*create)() = nullptr;  // owned by the director until destroy
    void (*destroy)(Renderer*) = nullptr;
    // GL buffers, once a GL view (and so a context) exists.
    void (*prepareBuffers)(Renderer*) = nullptr;
    // Clears colour and depth at the start of a frame.
    void (*clearFrame)(Renderer*) = nullptr;
    void (*drawAllQueues)(Renderer*) = nullptr;
    void (*resetDrawCounters)(Renderer*) = nullptr;
    unsigned long (*getDrawnBatches)(const Renderer*) = nullptr;
    unsigned long (*getDrawnVertices)(const Renderer*) = nullptr;
    void (*setDepthTest)(Renderer*, bool on) = nullptr;
    void (*setClearColor)(Renderer*, const Color4F& colour) = nullptr;
    // The GL state cache's blend function (source, destination factors).
    void (*setBlendFunc)(uint32_t source, uint32_t destination) = nullptr;
};

struct TextureCacheHooks {
    TextureCache* (*create)() = nullptr;  // owned by the director until destroy
    // Waits for the loader thread to quit, then releases the cache.
    void (*destroy)(TextureCache*) = nullptr;
    void (*removeUnusedTextures)(TextureCache*) = nullptr;
    std::string (*getCachedTextureInfo)(TextureCache*) = nullptr;
    void (*setDefaultPixelFormat)(PixelFormat format) = nullptr;
};

struct ActionManagerHooks {
    ActionManager* (*create)() = nullptr;  // reference count 1, owned by the caller
    void (*retain)(ActionManager*) = nullptr;
    void (*release)(ActionManager*) = nullptr;
    // The per-frame step, which the director registers with its scheduler at the system priority.
    void (*update)(ActionManager*, float delta) = nullptr;
};

struct GLViewHooks {
    void (*retain)(GLView*) = nullptr;
    void (*release)(GLView*) = nullptr;
    void (*end)(GLView*) = nullptr;
    void (*swapBuffers)(GLView*) = nullptr;
    void (*pollEvents)(GLView*) = nullptr;
    Size (*getDesignResolutionSize)(const GLView*) = nullptr;
    void (*setViewPortInPoints)(GLView*, float x, float y, float width, float height) = nullptr;
    Size (*getVisibleSize)(const GLView*) = nullptr;
    Vec2 (*getVisibleOrigin)(const GLView*) = nullptr;
    // The GL surface the view draws into, or null when it has none; `owned` answers whether the
    // view made that surface, so that the surface (and every GL object made in its context) ends
    // with the view.
    sim::GLSurface* (*glSurface)(const GLView*, bool* owned) = nullptr;
};

struct ApplicationHooks {
    // Restarts the frame clock at this rate.
    void (*setAnimationInterval)(double seconds) = nullptr;
    // Called after a restart has reset the director, so the application can launch again (a
    // restarted director draws nothing until someone starts its animation).
    void (*restarted)() = nullptr;
};

// The frame-rate, draw-call and vertex labels. The text library builds them over its own digit
// texture, cached under "/bt_fps_images"; the director keeps their texts, places and visits them.
struct StatsLabelHooks {
    // A retained label showing text, drawn at 1 / contentScaleFactor; null when it cannot be made.
    LabelAtlas* (*create)(const std::string& text, float contentScaleFactor) = nullptr;
    void (*release)(LabelAtlas*) = nullptr;
    void (*setString)(LabelAtlas*, const std::string& text) = nullptr;
    std::string (*getString)(const LabelAtlas*) = nullptr;
    void (*setPosition)(LabelAtlas*, const Vec2& position) = nullptr;
    void (*visit)(LabelAtlas*, Renderer*, const Mat4& parentTransform, uint32_t parentFlags) = nullptr;
    // Drops the digit texture from the texture cache before the labels are rebuilt.
    void (*discardDigitTexture)(TextureCache*) = nullptr;
};

// The debug console. Its log forwarding must be installed by the console itself (a log listener), so
// that logging from any thread never reaches for the director.
struct ConsoleHooks {
    Console* (*create)() = nullptr;  // owned by the director until destroy
    void (*destroy)(Console*) = nullptr;
};

// The program that hosts the engine keeps its own account of the run through these, not through
// event listeners, which any script can remove. frameDrawn: after each frame is drawn and its
// after-draw event sent, before its buffers are swapped. directorEnding: when an ended director
// (end, or popping the last scene) starts to go, while its GL view and scenes still exist; nothing
// may keep a pointer to either afterwards.
struct HostHooks {
    void (*frameDrawn)() = nullptr;
    void (*directorEnding)() = nullptr;
};

void installRendererHooks(const RendererHooks& hooks);
const RendererHooks& rendererHooks();
void installTextureCacheHooks(const TextureCacheHooks& hooks);
const TextureCacheHooks& textureCacheHooks();
void installActionManagerHooks(const ActionManagerHooks& hooks);
const ActionManagerHooks& actionManagerHooks();
void installGLViewHooks(const GLViewHooks& hooks);
const GLViewHooks& glViewHooks();
void installApplicationHooks(const ApplicationHooks& hooks);
const ApplicationHooks& applicationHooks();
void installStatsLabelHooks(const StatsLabelHooks& hooks);
const StatsLabelHooks& statsLabelHooks();
void installConsoleHooks(const ConsoleHooks& hooks);
const ConsoleHooks& consoleHooks();
void installHostHooks(const HostHooks& hooks);
const HostHooks& hostHooks();

// Steps of the director's reset (at end and restart), by slot: the director runs them in slot
// order, with its own steps for the foundation singletons in the gaps, and destroys the texture
// cache after all of them.
enum class DirectorResetSlot : int {
    // Cleanups still owed to nodes that armature bones let go of: they run while scripts still do.
    OwedDisplayCleanups = 5,
    BitmapFontConfigurations = 10,
    FontRasterizer = 20,
    PrimitiveShader = 30,
    AnimationCache = 40,
    SpriteFrameCache = 50,
    ProgramCache = 60,
    ProgramStateStore = 70,
    // 80 file utilities, 90 task pool, 100 user defaults: run by the director itself.
    GLStateCache = 110,
};

// Steps of purgeCachedData, by slot, run in slot order. Steps from SpriteFrames on run only
// while the director has a GL view.
enum class DirectorPurgeSlot : int {
    BitmapFontConfigurations = 10,
    FontAtlases = 20,
    SpriteFrames = 30,
};

// Registering a slot again replaces its step; an empty function removes it.
void registerDirectorResetStep(DirectorResetSlot slot, std::function<void()> step);
void registerDirectorPurgeStep(DirectorPurgeSlot slot, std::function<void()> step);
// Runs the registered steps whose slot lies in [fromSlot, toSlot), in slot order.
void runDirectorResetSteps(int fromSlot, int toSlot);
void runDirectorPurgeSteps(int fromSlot, int toSlot);

// Uninstalls every table and forgets every step (tests).
void clearDirectorHooks();

}  // namespace bolt
