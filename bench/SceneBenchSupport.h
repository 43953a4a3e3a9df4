#pragma once

// The headless director that the scene-level benchmarks draw through (960x640 unless a benchmark
// asks for another size first): one GL surface, the renderer, texture cache and action manager
// installed, a 2D projection and a stand-in view.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchCommandLine.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace bench_support {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

// The surface's size, read when the context is made: a benchmark that draws at another size sets
// it before its first call of sceneBenchContext().
struct SceneBenchSize {
    int width = kWidth;
    int height = kHeight;
};

inline SceneBenchSize& sceneBenchSize() {
    static SceneBenchSize size;
    return size;
}

struct SceneBenchContext {
    std::unique_ptr<sim::GLSurface> surface;
    Director* director = nullptr;
    Renderer* renderer = nullptr;
};

// Made on first use; director and renderer stay null when no GL surface could be made.
inline SceneBenchContext& sceneBenchContext() {
    static SceneBenchContext c = [] {
        SceneBenchContext made;
        sim::GLSurfaceConfig config;
        config.width = sceneBenchSize().width;
        config.height = sceneBenchSize().height;
        made.surface = sim::GLSurface::create(config);
        if (!made.surface || !made.surface->makeCurrent()) return made;
        Renderer::installDirectorHooks();
        TextureCache::installDirectorHooks();
        ActionManager::installDirectorHooks();
        GLViewHooks views;
        views.getDesignResolutionSize = [](const GLView*) {
            return Size(sceneBenchSize().width, sceneBenchSize().height);
        };
        views.getVisibleSize = [](const GLView*) {
            return Size(sceneBenchSize().width, sceneBenchSize().height);
        };
        views.setViewPortInPoints = [](GLView*, float x, float y, float w, float h) {
            glViewport(GLint(x), GLint(y), GLsizei(w), GLsizei(h));
        };
        installGLViewHooks(views);
        static int view;
        made.director = Director::getInstance();
        made.director->setOpenGLView(reinterpret_cast<GLView*>(&view));
        made.director->setProjection(Director::Projection::_2D);
        installSceneGraphHooks();
        made.renderer = made.director->getRenderer();
        return made;
    }();
    return c;
}

// One frame as the client draws it, with the GPU's work finished.
inline void drawFrame(Director* director) {
    director->drawScene();
    glFinish();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

// An empty running scene for the nodes; the previous run's scene goes first.
inline Scene* runEmptyScene(Director* director) {
    Scene* scene = Scene::create();
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    drawFrame(director);
    return scene;
}

// The frames of a scene benchmark run split as the sprite benchmark splits them, at the director's
// "after update" event and at glFinish: update (the scheduler's work), submit (the scene's visit and
// the renderer's GL calls) and wait (the rasteriser finishing the frame). Sums over the measured
// frames, seconds, with the main thread's CPU time of the update and of update plus submit; and
// each frame's wall time and update CPU time, for medians that a few disturbed frames do not move.
struct SplitFrames {
    double updateCpu = 0.0, mainCpu = 0.0, update = 0.0, submit = 0.0, wait = 0.0, drawCalls = 0.0;
    std::vector<double> frameMs;
    std::vector<double> updateCpuSeconds;
};

// Draws warmUp frames and then `frames` measured ones; beforeFrame (may be empty) runs at the start
// of each frame and counts as its update, as native per-frame logic of a baseline would.
inline SplitFrames drawSplitFrames(int warmUp, int frames, const std::function<void()>& beforeFrame = {}) {
    using Clock = std::chrono::steady_clock;
    struct AfterUpdate {
        Clock::time_point time;
        double cpu = 0.0;
    };
    static AfterUpdate afterUpdate;
    static const bool listening = [] {
        sceneBenchContext().director->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_AFTER_UPDATE, [](EventCustom*) {
                afterUpdate.time = Clock::now();
                afterUpdate.cpu = bench::threadCpuSeconds();
            });
        return true;
    }();
    (void)listening;
    SceneBenchContext& context = sceneBenchContext();
    SplitFrames result;
    result.frameMs.reserve(static_cast<size_t>(frames));
    result.updateCpuSeconds.reserve(static_cast<size_t>(frames));
    for (int frame = 0; frame < warmUp + frames; ++frame) {
        const double cpuStart = bench::threadCpuSeconds();
        const Clock::time_point start = Clock::now();
        afterUpdate.time = start;
        afterUpdate.cpu = cpuStart;
        if (beforeFrame) beforeFrame();
        context.director->drawScene();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        const Clock::time_point submitted = Clock::now();
        const double cpuSubmitted = bench::threadCpuSeconds();
        glFinish();
        const Clock::time_point end = Clock::now();
        if (frame < warmUp) continue;
        result.frameMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        result.updateCpu += afterUpdate.cpu - cpuStart;
        result.updateCpuSeconds.push_back(afterUpdate.cpu - cpuStart);
        result.mainCpu += cpuSubmitted - cpuStart;
        result.update += std::chrono::duration<double>(afterUpdate.time - start).count();
        result.submit += std::chrono::duration<double>(submitted - afterUpdate.time).count();
        result.wait += std::chrono::duration<double>(end - submitted).count();
        result.drawCalls += static_cast<double>(context.renderer->getDrawCallCount());
    }
    return result;
}

// The sprite benchmarks' sheet: a 64x64 texture of 2x2 cells, four soft-edged 32x32 discs in
// different colours (straight alpha, so the sprites draw blended), cached under kSpriteSheetKey,
// its frames registered in the sprite-frame cache as "bench_00.png" to "bench_03.png".
constexpr int kSheetFrameSize = 32;
constexpr int kSheetFrames = 2;  // per side
constexpr int kSheetFrameCount = kSheetFrames * kSheetFrames;
constexpr const char* kSpriteSheetKey = "/bench_sprite_sheet";

inline Texture2D* makeSpriteSheet() {
    const int side = kSheetFrameSize * kSheetFrames;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int frame = (y / kSheetFrameSize) * kSheetFrames + x / kSheetFrameSize;
            const float dx = (x % kSheetFrameSize) - kSheetFrameSize / 2.0f + 0.5f;
            const float dy = (y % kSheetFrameSize) - kSheetFrameSize / 2.0f + 0.5f;
            const float edge = kSheetFrameSize / 2.0f - std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) * 0.3f;
            const float distance = std::sqrt(dx * dx + dy * dy);
            const float alpha = std::clamp(edge - distance, 0.0f, 1.0f);
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * side + x) * 4];
            p[0] = static_cast<unsigned char>(80 + frame * 40);
            p[1] = static_cast<unsigned char>(255 - frame * 48);
            p[2] = static_cast<unsigned char>((frame * 97) % 256);
            p[3] = static_cast<unsigned char>(alpha * 255.0f);
        }
    }
    auto* image = new Image();
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), side, side, 8, false)) {
        texture = Director::getInstance()->getTextureCache()->addImage(image, kSpriteSheetKey);
    }
    image->release();
    if (!texture) return nullptr;

    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (int i = 0; i < kSheetFrameCount; ++i) {
        const Rect rect((i % kSheetFrames) * kSheetFrameSize, (i / kSheetFrames) * kSheetFrameSize,
                        kSheetFrameSize, kSheetFrameSize);
        char name[32];
        std::snprintf(name, sizeof(name), "bench_%02d.png", i);
        frames->addSpriteFrame(SpriteFrame::createWithTexture(texture, rect), name);
    }
    return texture;
}

// The sprite benchmarks' motion: each frame moves by kSpriteStep seconds, a sprite bounces off the
// edges of the 960x640 screen (its position reflected back inside, its velocity turned), turns by
// its spin, and gets a colour of its own that follows its position.
constexpr float kSpriteStep = 1.0f / 60.0f;
constexpr float kSpriteSpeed = 200.0f;  // px/s, each axis uniform in +-kSpriteSpeed
constexpr float kSpriteSpin = 3.0f;     // rad/s, uniform in +-kSpriteSpin

// The starting state of each sprite: position, velocity (px/s) and spin in degrees per second (the
// unit of Node::setRotation), drawn from one seeded generator in this order, so every variant
// moves the same sprites along the same paths.
struct SpriteMotion {
    float x, y, vx, vy, spin;
};

inline std::vector<SpriteMotion> spriteMotions(int count) {
    constexpr float kDegreesPerRadian = 57.29577951308232f;
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> across(0.0f, kWidth), up(0.0f, kHeight);
    std::uniform_real_distribution<float> speed(-kSpriteSpeed, kSpriteSpeed);
    std::uniform_real_distribution<float> spin(-kSpriteSpin, kSpriteSpin);
    std::vector<SpriteMotion> motions;
    motions.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Braced initialisers evaluate left to right: x, y, vx, vy, spin.
        motions.push_back(SpriteMotion{across(random), up(random), speed(random), speed(random),
                                       spin(random) * kDegreesPerRadian});
    }
    return motions;
}

// One step of a sprite's motion along one axis: past an edge the position is reflected back inside
// and the velocity turns.
inline void bounceStep(float* position, float* velocity, float limit) {
    *position += *velocity * kSpriteStep;
    if (*position < 0.0f) {
        *position = -*position;
        *velocity = -*velocity;
    } else if (*position > limit) {
        *position = 2.0f * limit - *position;
        *velocity = -*velocity;
    }
}

// The colour a sprite is given each frame: red follows x, green follows y, blue is the sprite's own.
inline Color3B spriteColor(float x, float y, int index) {
    return Color3B(static_cast<uint8_t>(128.0f + x * (127.0f / kWidth)),
                   static_cast<uint8_t>(128.0f + y * (127.0f / kHeight)),
                   static_cast<uint8_t>(128 + (index * 37) % 128));
}

}  // namespace bench_support
}  // namespace bolt
