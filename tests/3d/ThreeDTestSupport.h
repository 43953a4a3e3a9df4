#pragma once

// What the 3D drawing tests share: the renderer's headless 960x640 surface and real director, a
// scene with a perspective camera at the origin looking down -z, and solid-colour textures.

#include <gtest/gtest.h>

#include <vector>

#include "bolt/3d/geometry/Frustum.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/Scene.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace three_d_test {

// The flag of the test camera; nodes drawn in its pass take it as their camera mask.
constexpr unsigned short kCameraFlag = static_cast<unsigned short>(Camera::CameraFlag::USER1);

class ThreeDTest : public renderer_test::RenderingTest {
protected:
    void SetUp() override {
        ASSERT_NE(scene_test::director(), nullptr);
        RenderingTest::SetUp();
        if (HasFatalFailure()) return;
        installSceneGraphHooks();  // the renderer fixture clears the renderer's scene table
        Frustum::installCameraHooks();  // before the camera, which makes its frustum when built
        scene = Scene::create();
        scene->retain();
        camera = Camera::createPerspective(60.0f, static_cast<float>(renderer_test::kWidth) / renderer_test::kHeight,
                                           1.0f, 1000.0f);
        camera->setCameraFlag(kCameraFlag);
        camera->setDepth(1);
        scene->addChild(camera);
        // The running scene: its lights reach the meshes. The fixture's tear-down ends it.
        director->pushScene(scene);
        director->drawScene();
    }

    void TearDown() override {
        if (scene) scene->release();
        for (Texture2D* texture : _textures) texture->release();
        RenderingTest::TearDown();
    }

    // Adds the node to the scene, drawn by the test camera only.
    void add(Node* node) {
        node->setCameraMask(kCameraFlag, true);
        scene->addChild(node);
    }

    // One frame of the scene onto a cleared surface.
    void render() {
        renderer->clearFrame();
        renderer->resetDrawStats();
        scene->render(renderer);
    }

    // A size x size texture of one colour, alive until the test ends.
    Texture2D* solidTexture2D(const Color4B& color, int size = 4) {
        std::vector<unsigned char> texels(static_cast<std::size_t>(size * size * 4));
        for (std::size_t i = 0; i < texels.size(); i += 4) {
            texels[i] = color.r;
            texels[i + 1] = color.g;
            texels[i + 2] = color.b;
            texels[i + 3] = color.a;
        }
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithRawData(texels.data(), static_cast<ssize_t>(texels.size()),
                                             PixelFormat::RGBA8888, size, size, Size(size, size)));
        _textures.push_back(texture);
        return texture;
    }

    Scene* scene = nullptr;
    Camera* camera = nullptr;

private:
    std::vector<Texture2D*> _textures;
};

}  // namespace three_d_test
}  // namespace bolt
