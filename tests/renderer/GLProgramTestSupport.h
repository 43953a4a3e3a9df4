#pragma once

// Shader-program tests draw in normalised device coordinates: the director's projection and
// model-view are identity unless a test loads others. They share the suite's one GL surface.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "tests/renderer/RendererTestSupport.h"

namespace bolt {
namespace glprogram_test_support {

using renderer_test::kHeight;
using renderer_test::kWidth;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(renderer_test::surface(), nullptr);
        ASSERT_TRUE(renderer_test::surface()->makeCurrent());
        // The director is made as the application makes it, with the renderer's hooks in place.
        Renderer::installDirectorHooks();
        director = Director::getInstance();
        // Other suites in this binary may have touched GL behind the cache's back.
        syncGLStateCache();
        director->loadIdentityMatrix(Director::MatrixStackType::PROJECTION);
        director->loadIdentityMatrix(Director::MatrixStackType::MODELVIEW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, renderer_test::surface()->defaultFramebuffer());
        glViewport(0, 0, kWidth, kHeight);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glstate::applyBlendFunc(GL_ONE, GL_ZERO);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override {
        for (GLuint name : _textures) glstate::deleteTextureCached(name);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        // Leave unit 0 active, in GL and in the cache alike, as the next suite expects.
        syncGLStateCache();
    }

    // The cache keeps the active texture unit across resetCache: make GL and the cache agree on
    // unit 0 whatever either believed before.
    static void syncGLStateCache() {
        glActiveTexture(GL_TEXTURE0);
        glstate::resetCache();
        glstate::bindTextureOnUnit(0, 0);
    }

    // A 1x1 texture of one colour.
    GLuint solidTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        GLuint name = 0;
        glGenTextures(1, &name);
        glstate::bindTexture(name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        const uint8_t texel[4] = {r, g, b, a};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        _textures.push_back(name);
        return name;
    }

    // The pixel at normalised device coordinates (x, y).
    static Color4B pixelAtNdc(float x, float y) {
        const int px = static_cast<int>((x + 1.0f) * 0.5f * (kWidth - 1) + 0.5f);
        const int py = static_cast<int>((y + 1.0f) * 0.5f * (kHeight - 1) + 0.5f);
        return renderer_test::pixel(px, py);
    }

    static ::testing::AssertionResult near(const Color4B& actual, const Color4B& expected,
                                           int tolerance = 3) {
        return renderer_test::colorNear(actual, expected, tolerance);
    }

    Director* director = nullptr;

private:
    std::vector<GLuint> _textures;
};

// Four corners of the square [-half, half]^2 for a triangle strip, as x, y pairs.
inline std::vector<float> stripSquare(float half = 1.0f) {
    return {-half, -half, half, -half, -half, half, half, half};
}

}  // namespace glprogram_test_support
}  // namespace bolt
