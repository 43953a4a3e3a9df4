#pragma once

// The headless 960x640 director that the scene-level benchmarks draw through: one GL surface,
// the renderer, texture cache and action manager installed, a 2D projection and a stand-in view.

#include <memory>

#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace bench_support {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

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
        config.width = kWidth;
        config.height = kHeight;
        made.surface = sim::GLSurface::create(config);
        if (!made.surface || !made.surface->makeCurrent()) return made;
        Renderer::installDirectorHooks();
        TextureCache::installDirectorHooks();
        ActionManager::installDirectorHooks();
        GLViewHooks views;
        views.getDesignResolutionSize = [](const GLView*) { return Size(kWidth, kHeight); };
        views.getVisibleSize = [](const GLView*) { return Size(kWidth, kHeight); };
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

}  // namespace bench_support
}  // namespace bolt
