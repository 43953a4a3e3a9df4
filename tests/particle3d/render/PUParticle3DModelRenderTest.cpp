#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/particle3d/render/PUParticle3DModelRender.h"
#include "tests/particle3d/support/purenderSupport.h"

namespace bolt {
namespace model_render_tests {

using purender_test::screenOf;
using renderer_test::pixel;

// A box model of half extents 2 around its origin, positions only.
std::string writeBoxModel(const std::string& path) {
    std::ofstream out(path);
    out << "v -2 -2 2\nv 2 -2 2\nv 2 2 2\nv -2 2 2\nv -2 -2 -2\nv 2 -2 -2\nv 2 2 -2\nv -2 2 -2\n"
           "f 1 2 3\nf 1 3 4\nf 6 5 8\nf 6 8 7\nf 2 6 7\nf 2 7 3\nf 5 1 4\nf 5 4 8\nf 4 3 7\nf 4 7 8\n"
           "f 5 6 2\nf 5 2 1\n";
    return path;
}

bool isReddish(const Color4B& c) {
    return c.r > 100 && c.g < 60 && c.b < 60;
}

class ModelRenderTest : public purender_test::RenderTest {
protected:
    void TearDown() override {
        std::remove(_model.c_str());
        purender_test::RenderTest::TearDown();
    }
    std::string model() { return _model = writeBoxModel(::testing::TempDir() + "purender_box.obj"); }

private:
    std::string _model;
};

TEST_F(ModelRenderTest, AModelThatCannotBeLoadedMakesTheRenderInvisible) {
    PUParticle3DModelRender* render =
        PUParticle3DModelRender::create(::testing::TempDir() + "no_such_model.c3b");
    ASSERT_NE(render, nullptr);
    EXPECT_TRUE(render->isRotatesAutomatically());
    show(render);
    addParticle(Vec3(0, 0, -10));
    this->render();
    EXPECT_FALSE(render->isVisible());
    EXPECT_TRUE(render->getSprites().empty());
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
}

TEST_F(ModelRenderTest, EachParticleIsAModelScaledToItsSizeTurnedByTheSystemThenByItself) {
    technique->setParticleQuota(4);
    PUParticle3DModelRender* render = PUParticle3DModelRender::create(model());
    show(render);
    // A flat bar, four units wide and half a unit tall, in red.
    PUParticle3D* bar = addParticle(Vec3(0, 0, -10), 4.0f, 0.5f);
    bar->depth = 0.5f;
    bar->color = Vec4(1, 0, 0, 1);
    const auto right = screenOf(1.5f, 0);
    const auto above = screenOf(0, 1.5f);

    this->render();
    EXPECT_EQ(render->getSprites().size(), 4u);  // one per slot of the quota
    EXPECT_EQ(render->getSpriteSize(), Vec3(4, 4, 4));
    EXPECT_TRUE(isReddish(pixel(right.x, right.y)));
    EXPECT_FALSE(isReddish(pixel(above.x, above.y)));

    // A quarter turn of its own stands it up.
    const Quaternion quarter(Vec3(0, 0, 1), static_cast<float>(M_PI / 2));
    bar->orientation = quarter;
    this->render();
    EXPECT_FALSE(isReddish(pixel(right.x, right.y)));
    EXPECT_TRUE(isReddish(pixel(above.x, above.y)));

    // The system's own quarter turn comes on top: lying again. Only its rotation is taken.
    scene->getChildren().back()->setRotationQuat(quarter);
    this->render();
    EXPECT_TRUE(isReddish(pixel(right.x, right.y)));
    EXPECT_FALSE(isReddish(pixel(above.x, above.y)));

    // A clone makes sprites of its own at its first draw.
    auto* copy = static_cast<PUParticle3DModelRender*>(render->clone());
    EXPECT_EQ(copy->getModelFile(), render->getModelFile());
    EXPECT_TRUE(copy->getSprites().empty());
}

}  // namespace model_render_tests
}  // namespace bolt
