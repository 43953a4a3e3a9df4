#pragma once

// What the render tests share: the 3D drawing fixture (headless surface, a scene with a perspective
// camera at the origin looking down -z), a technique whose pool the test fills by hand, and a node
// that draws the technique's particles through a render exactly as a system's draw hands them over.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bolt/foundation/image/Image.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/render/PURender.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "tests/3d/ThreeDTestSupport.h"

namespace bolt {
namespace purender_test {

// Renders load their textures through the director's texture cache, which the director makes from
// this table: installed before main, whichever test makes the director first.
inline const bool kRenderTextureCacheInstalled = [] {
    TextureCache::installDirectorHooks();
    return true;
}();

// Draws the technique's particles with the render at every visit, whatever the technique's own
// state: the tests fill the pool themselves instead of running emitters.
class RenderProbe : public Node {
public:
    static RenderProbe* create(PUParticleSystem3D* technique, Particle3DRender* render) {
        auto* probe = new RenderProbe();
        probe->_technique = technique;
        probe->_render = render;
        technique->retain();
        render->retain();
        probe->autorelease();
        return probe;
    }
    ~RenderProbe() override {
        _render->release();
        _technique->release();
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) override {
        _render->drawParticles(renderer, transform, _technique);
    }

private:
    PUParticleSystem3D* _technique = nullptr;
    Particle3DRender* _render = nullptr;
};

class RenderTest : public three_d_test::ThreeDTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kRenderTextureCacheInstalled);
        ThreeDTest::SetUp();
        if (HasFatalFailure()) return;
        technique = PUParticleSystem3D::create();
        ASSERT_NE(technique, nullptr);
        technique->retain();
        ASSERT_NE(director->getTextureCache(), nullptr);
    }

    void TearDown() override {
        if (technique) technique->release();  // destroys the particles the test made
        for (const std::string& file : _files) std::remove(file.c_str());
        ThreeDTest::TearDown();
    }

    // A particle made for the technique and made alive, as an emission would.
    PUParticle3D* addParticle(const Vec3& position, float width = 1.0f, float height = 1.0f) {
        auto* particle = new PUParticle3D();
        particle->position = position;
        particle->width = width;
        particle->height = height;
        technique->getParticlePool().addFreeParticle(particle);
        technique->getParticlePool().takeFreeParticle();
        return particle;
    }

    // Retires every particle but the first `keep`, as expiry would.
    void keepParticles(size_t keep) {
        ParticlePool& pool = technique->getParticlePool();
        size_t index = 0;
        for (Particle3D* p = pool.getFirstActive(); p; p = pool.getNextActive(), ++index) {
            if (index >= keep) pool.releaseCurrentParticle();
        }
    }

    // Shows the technique's particles through the render in the test camera's view.
    Node* show(Particle3DRender* render) {
        technique->setRender(render);
        Node* probe = RenderProbe::create(technique, render);
        add(probe);
        return probe;
    }

    // A size x size PNG of one colour in the temporary folder, removed after the test.
    std::string writeTexture(const std::string& name, const Color4B& color, int size = 8) {
        std::vector<unsigned char> texels(static_cast<size_t>(size * size * 4));
        for (size_t i = 0; i < texels.size(); i += 4) {
            texels[i] = color.r;
            texels[i + 1] = color.g;
            texels[i + 2] = color.b;
            texels[i + 3] = color.a;
        }
        const std::string path = ::testing::TempDir() + name;
        auto* image = new Image();
        EXPECT_TRUE(
            image->initWithRawData(texels.data(), static_cast<ssize_t>(texels.size()), size, size, 8));
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        _files.push_back(path);
        return path;
    }

    PUParticleSystem3D* technique = nullptr;

private:
    std::vector<std::string> _files;
};

inline ::testing::AssertionResult near(const Vec3& actual, const Vec3& expected) {
    if (actual.distance(expected) < 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult near(const Vec2& actual, const Vec2& expected) {
    if (std::fabs(actual.x - expected.x) < 1e-5f && std::fabs(actual.y - expected.y) < 1e-5f) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of ("
                                         << expected.x << ", " << expected.y << ")";
}

// A pixel of about that colour: blending and rasterising leave some play.
inline bool isColour(const Color4B& actual, const Color4B& expected) {
    return renderer_test::colorNear(actual, expected, 40);
}

// The screen pixel of a point straight ahead at depth 10 of the test camera, one unit across being
// about 55 pixels there (a 60 degree view 640 pixels high).
struct ScreenPoint {
    int x;
    int y;
};
inline ScreenPoint screenOf(float x, float y) {
    const float pixelsPerUnit = (renderer_test::kHeight * 0.5f) / (10.0f * 0.57735f);
    return {static_cast<int>(renderer_test::kWidth * 0.5f + x * pixelsPerUnit),
            static_cast<int>(renderer_test::kHeight * 0.5f + y * pixelsPerUnit)};
}

}  // namespace purender_test
}  // namespace bolt
