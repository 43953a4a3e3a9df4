#pragma once

// A headless 960x640 GL surface with a director whose renderer is the real one, a 2D projection in
// pixels, and helpers to build quads and read pixels back. Shared by the renderer's drawing tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/RendererSceneHooks.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace renderer_test {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

inline void installTestViewHooks();

// Installed before main, so that whichever suite makes the director first (even one that only
// resets the GL state cache), it is made with the real renderer and the test view.
inline const bool kDirectorTablesInstalled = [] {
    Renderer::installDirectorHooks();
    installTestViewHooks();
    return true;
}();

inline sim::GLSurface* surface() {
    static std::unique_ptr<sim::GLSurface> instance = [] {
        sim::GLSurfaceConfig config;
        config.width = kWidth;
        config.height = kHeight;
        // The fallback path without vertex-array objects is chosen per test program run.
        config.disableVertexArrayObjects = std::getenv("BOLT_TEST_NO_VAO") != nullptr;
        std::string error;
        auto made = sim::GLSurface::create(config, &error);
        if (!made) ADD_FAILURE() << "no GL surface: " << error;
        return made;
    }();
    return instance.get();
}

// The director only needs a design size and a viewport from its view.
struct TestView {
    int refs = 1;
};

inline GLView* testView() {
    static TestView view;
    return reinterpret_cast<GLView*>(&view);
}

inline void installTestViewHooks() {
    GLViewHooks hooks;
    hooks.getDesignResolutionSize = [](const GLView*) { return Size(kWidth, kHeight); };
    hooks.getVisibleSize = [](const GLView*) { return Size(kWidth, kHeight); };
    hooks.setViewPortInPoints = [](GLView*, float x, float y, float w, float h) {
        glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(w),
                   static_cast<GLsizei>(h));
    };
    installGLViewHooks(hooks);
}

inline Color4B pixel(int x, int yFromBottom) {
    const std::vector<uint8_t> rgba = surface()->readPixels();
    const sim::RGBA p = sim::pixelAt(rgba, kWidth, x, kHeight - 1 - yFromBottom);
    return Color4B(p.r, p.g, p.b, p.a);
}

inline ::testing::AssertionResult colorNear(const Color4B& actual, const Color4B& expected,
                                            int tolerance = 2) {
    const auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (near(actual.r, expected.r) && near(actual.g, expected.g) && near(actual.b, expected.b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ") instead of ("
           << int(expected.r) << ", " << int(expected.g) << ", " << int(expected.b) << ")";
}

// An axis-aligned quad in pixels with one colour and the full texture.
inline ColorTexQuad makeQuad(float x, float y, float w, float h, const Color4B& color, float z = 0.0f) {
    ColorTexQuad q;
    q.tl = {Vec3(x, y + h, z), color, Tex2F(0, 0)};
    q.bl = {Vec3(x, y, z), color, Tex2F(0, 1)};
    q.tr = {Vec3(x + w, y + h, z), color, Tex2F(1, 0)};
    q.br = {Vec3(x + w, y, z), color, Tex2F(1, 1)};
    return q;
}

// Makes the director run a stand-in scene (no node hooks, so nothing is drawn for it), for code that
// asks whether a running scene exists.
inline Scene* runStandInScene() {
    static int standIn;
    Scene* scene = reinterpret_cast<Scene*>(&standIn);
    Director* director = Director::getInstance();
    if (director->getRunningScene() != scene) {
        director->pushScene(scene);
        director->drawScene();
    }
    return scene;
}

// Scenes that a test leaves with the director change what the next test sees (what is culled,
// which camera visits): a director that has any is ended, and the next test gets a fresh one. Its
// caches go with it, so only the tests that run scenes pay for that.
inline void endDirectorIfItHasScenes() {
    Director* director = Director::getInstance();
    if (!director || (!director->getRunningScene() && director->getSceneStack().empty())) return;
    director->end();
    director->mainLoop();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kWhite(255, 255, 255, 255);
const Color4B kBlack(0, 0, 0, 255);

class RenderingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(surface(), nullptr);
        ASSERT_TRUE(surface()->makeCurrent());
        Renderer::installDirectorHooks();
        installTestViewHooks();
        // A test of another fixture may have left scenes running.
        endDirectorIfItHasScenes();
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        // Other suites in this binary may have probed other surfaces or touched GL behind the state
        // cache's back.
        Configuration::getInstance()->probeGPU();
        ASSERT_EQ(Configuration::getInstance()->hasVertexArrayObjects(),
                  std::getenv("BOLT_TEST_NO_VAO") == nullptr);
        glstate::resetCache();
        glBindFramebuffer(GL_FRAMEBUFFER, surface()->defaultFramebuffer());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        if (!director->getOpenGLView()) director->setOpenGLView(testView());
        director->setProjection(Director::Projection::_2D);
        renderer = director->getRenderer();
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(renderer->isGLViewAttached());
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        renderer->clearFrame();
        renderer->resetDrawStats();
        installRendererSceneHooks(RendererSceneHooks{});
    }

    void TearDown() override {
        installRendererSceneHooks(RendererSceneHooks{});
        for (GLuint name : _textures) glstate::deleteTextureCached(name);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        // Here rather than in the next SetUp, while this test's tables are still installed.
        endDirectorIfItHasScenes();
    }

    // A 1x1 texture of one colour.
    GLuint solidTexture(const Color4B& color) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glstate::bindTexture(name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        const uint8_t texel[4] = {color.r, color.g, color.b, color.a};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        _textures.push_back(name);
        return name;
    }

    // The state that sprites use for pre-transformed quads.
    static GLProgramState* quadState() {
        return GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    }

    Director* director = nullptr;
    Renderer* renderer = nullptr;

private:
    std::vector<GLuint> _textures;
};

}  // namespace renderer_test
}  // namespace bolt
