/*
 * Drives the box and sphere renders of the particle system through a real draw and checks them two
 * ways: by the vertex and index copies the render leaves after the draw, and by pixels read back
 * from the screen. A test shows a render, adds particles to the fixture's technique, calls
 * render() and only then reads the copies, since the draw fills them. A later render() refills the
 * same copies, so one reference serves both draws.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/particle3d/render/PUParticle3DBoxRender.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "tests/particle3d/support/purenderSupport.h"

namespace bolt {
namespace box_render_tests {

using purender_test::isColour;
using purender_test::near;
using purender_test::screenOf;
using renderer_test::colorNear;
using renderer_test::pixel;

class BoxRenderTest : public purender_test::RenderTest {};

TEST_F(BoxRenderTest, ABoxSpansTheParticlesExtentsAndItsCoordinatesTurnWithTheSpin) {
    PUParticle3DBoxRender* box = PUParticle3DBoxRender::create();
    ASSERT_NE(box, nullptr);
    show(box);
    PUParticle3D* particle = addParticle(Vec3(0, 0, 0), 2.0f, 4.0f);
    particle->depth = 6.0f;
    render();
    struct Corner {
        Vec3 position;
        Vec2 uv;
    };
    // Half extents are 1, 2 and 3 for a particle 2 wide, 4 tall and 6 deep. The first four corners
    // lie on the +z face and the last four on the -z face; the index pattern depends on this
    // order.
    const Corner corners[] = {
        {Vec3(-1, -2, 3), Vec2(0, 0.75f)},  {Vec3(1, -2, 3), Vec2(0, 0.25f)},
        {Vec3(1, 2, 3), Vec2(0.5f, 0.25f)}, {Vec3(-1, 2, 3), Vec2(0.5f, 0.75f)},
        {Vec3(1, -2, -3), Vec2(0, 0)},      {Vec3(-1, -2, -3), Vec2(0, 1)},
        {Vec3(-1, 2, -3), Vec2(0.5f, 1)},   {Vec3(1, 2, -3), Vec2(0.5f, 0)},
    };
    const auto& v = box->getVertices();
    ASSERT_GE(v.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(near(v[i].position, corners[i].position));
        EXPECT_TRUE(near(v[i].uv, corners[i].uv));
    }
    // A quarter turn about the camera's backward axis (+z here) turns (u, v) into (-v, u).
    particle->textureSpin = static_cast<float>(M_PI / 2);
    render();
    EXPECT_TRUE(near(v[0].uv, Vec2(-0.75f, 0)));
    EXPECT_TRUE(near(v[2].uv, Vec2(-0.25f, 0.5f)));
    EXPECT_TRUE(near(v[0].position, corners[0].position));
    // Six faces of two triangles each: 6 * 2 * 3 = 36.
    EXPECT_EQ(box->getMeshCommand()->getIndexCount(), 36);
}

TEST_F(BoxRenderTest, BoxesShowTheirFrontFaces) {
    PUParticle3DBoxRender* box = PUParticle3DBoxRender::create();
    show(box);
    addParticle(Vec3(0, 0, -10), 2.0f, 2.0f)->color = Vec4(1, 0, 0, 1);
    addParticle(Vec3(3, 0, -10), 1.0f, 1.0f)->color = Vec4(0, 0, 1, 1);
    render();
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    const auto red = screenOf(0.5f, 0.5f);
    const auto blue = screenOf(3, 0);
    // The red box ends at x = 1 and the blue one starts at 2.5, so 1.7 falls in the gap and must
    // stay black.
    const auto between = screenOf(1.7f, 0);
    EXPECT_TRUE(isColour(pixel(red.x, red.y), renderer_test::kRed));
    EXPECT_TRUE(isColour(pixel(blue.x, blue.y), renderer_test::kBlue));
    EXPECT_TRUE(isColour(pixel(between.x, between.y), renderer_test::kBlack));
}

class SphereRenderTest : public purender_test::RenderTest {};

TEST_F(SphereRenderTest, ASphereHasHalfTheWidthAsRadiusAndTurnsWithTheParticle) {
    PUSphereRender* sphere = PUSphereRender::create();
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->verticesPerSphere(), 289u);
    EXPECT_EQ(sphere->indicesPerSphere(), 1632u);
    show(sphere);
    const Vec3 centre(1, 2, -30);
    PUParticle3D* particle = addParticle(centre, 10.0f, 1.0f);
    particle->depth = 3.0f;
    render();
    const auto& unit = sphere->getTemplateVertices();
    ASSERT_EQ(unit.size(), 289u);
    EXPECT_TRUE(near(unit[0].position, Vec3(0, 1, 0)));
    EXPECT_TRUE(near(unit[0].uv, Vec2(0, 1)));
    const auto& v = sphere->getVertices();
    EXPECT_TRUE(near(v[0].position, centre + Vec3(0, 5, 0)));
    // Only the width of 10 counts: the height of 1 and the depth of 3 would flatten the ball, yet
    // each vertex lies 5 from the centre.
    for (size_t i = 0; i < 289; ++i) EXPECT_NEAR(v[i].position.distance(centre), 5.0f, 1e-3f) << i;
    EXPECT_EQ(sphere->getMeshCommand()->getIndexCount(), 1632);

    // Turned a quarter about z, the pole points along -x.
    particle->orientation = Quaternion(Vec3(0, 0, 1), static_cast<float>(M_PI / 2));
    render();
    EXPECT_TRUE(near(v[0].position, centre + Vec3(-5, 0, 0)));
}

TEST_F(SphereRenderTest, TheDefaultQuotaOfSpheresIsDrawnInSeveralBatches) {
    // 289 vertices a sphere: 226 fit one batch of 16-bit vertex numbers, so 500 take three.
    PUSphereRender* sphere = PUSphereRender::create();
    show(sphere);
    ASSERT_EQ(technique->getParticleQuota(), 500u);
    addParticle(Vec3(3, 0, -10), 1.0f)->color = Vec4(0, 0, 1, 1);
    // These 498 specks lie far below the view. They only fill the slots between the blue sphere,
    // in the first batch, and the red one, in the third.
    for (int i = 1; i < 499; ++i) addParticle(Vec3(0, -100, -10), 0.01f);
    addParticle(Vec3(0, 0, -10), 2.0f)->color = Vec4(1, 0, 0, 1);
    render();
    EXPECT_EQ(sphere->getBatchCount(), 3u);
    EXPECT_EQ(renderer->getDrawCallCount(), 3);
    // Each batch numbers its own vertices: the last sphere's first index starts over.
    const size_t lastIndices = 499u * 1632u;
    const auto& indices = sphere->getIndices();
    ASSERT_GE(indices.size(), lastIndices + 1632u);
    uint16_t highest = 0;
    for (size_t i = lastIndices; i < lastIndices + 1632u; ++i) highest = std::max(highest, indices[i]);
    // Two full batches take 452 spheres, so the last one is number 47 of its batch, counted from
    // 0. Its highest vertex is 47 * 289 + 288 = 13871; counted across all batches it would not fit
    // 16 bits.
    EXPECT_EQ(highest, (499 - 2 * 226) * 289 + 288);
    const auto first = screenOf(3, 0);
    const auto last = screenOf(0, 0);
    EXPECT_TRUE(isColour(pixel(first.x, first.y), renderer_test::kBlue));
    EXPECT_TRUE(isColour(pixel(last.x, last.y), renderer_test::kRed));
}

}  // namespace box_render_tests
}  // namespace bolt
