#include <gtest/gtest.h>

#include <cstdlib>

#include "bolt/particle3d/render/PUBeamRender.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "tests/particle3d/support/purenderSupport.h"

namespace bolt {
namespace beam_render_tests {

using purender_test::isColour;
using purender_test::near;
using purender_test::screenOf;
using renderer_test::colorNear;
using renderer_test::pixel;
using Beam = PUParticle3DBeamVisualData;

class BeamRenderTest : public purender_test::RenderTest {
protected:
    // A prepared beam render over a technique at the system's place (-3, 0, -10).
    PUBeamRender* prepared(unsigned quota) {
        std::srand(7);
        technique->setParticleQuota(quota);
        technique->setDefaultWidth(0.5f);
        technique->setPosition3D(Vec3(-3, 0, -10));
        PUBeamRender* beam = PUBeamRender::create();
        beam->setMaxElements(0);  // refused: a beam needs elements
        beam->setNumberOfSegments(500);
        EXPECT_EQ(beam->getNumberOfSegments(), Beam::kMaxSegments);
        beam->setNumberOfSegments(2);
        show(beam)->setPosition3D(Vec3(-3, 0, -10));
        beam->prepare();
        return beam;
    }
    PUParticle3D* emit(PUBeamRender* beam, const Vec3& position) {
        PUParticle3D* p = addParticle(position);
        beam->onParticleEmitted(technique, p);
        return p;
    }
};

TEST_F(BeamRenderTest, MidpointsAreThrownAsideAtIntervalsAndJumpOrGlideThere) {
    PUBeamRender* beam = prepared(3);
    ASSERT_NE(beam->getChain(), nullptr);
    EXPECT_EQ(beam->getChain()->getMaxElements(), 10u);
    beam->setDeviation(0);
    PUParticle3D* p = emit(beam, Vec3(3, 0, -10));
    auto* data = static_cast<Beam*>(p->renderData);
    ASSERT_NE(data, nullptr);

    // Without deviation the targets divide the way from the system to the particle in thirds.
    beam->setJump(true);
    beam->updateParticle(p, 0.05f, true);
    EXPECT_TRUE(near(data->targetPoints[0], Vec3(2, 0, 0)));
    EXPECT_TRUE(near(data->targetPoints[1], Vec3(4, 0, 0)));
    EXPECT_TRUE(near(data->currentPoints[1], Vec3(4, 0, 0)));

    // Gliding, a midpoint covers deltaTime times the remaining way each update; targets are
    // drawn again only once the interval has passed.
    beam->setJump(false);
    beam->setDeviation(1);
    p->position = Vec3(9, 0, -10);
    beam->updateParticle(p, 0.04f, true);  // 0.05 - 0.04 left before the next draw
    EXPECT_TRUE(near(data->targetPoints[0], Vec3(2, 0, 0)));
    EXPECT_TRUE(near(data->currentPoints[0], Vec3(2, 0, 0)));
    beam->updateParticle(p, 0.02f, true);
    const Vec3 target = data->targetPoints[0];
    EXPECT_NEAR(target.x, 4.0f, 1e-4f);  // a third of the way to 12, then a unit aside
    EXPECT_NEAR(Vec3(0, target.y, target.z).length(), 1.0f, 1e-4f);
    EXPECT_TRUE(near(data->currentPoints[0], Vec3(2, 0, 0) + (target - Vec3(2, 0, 0)) * 0.02f));
}

TEST_F(BeamRenderTest, BeamsAreDrawnFromTheSystemToEachParticleWhileItLives) {
    PUBeamRender* beam = prepared(2);
    beam->setDeviation(0);
    beam->setUseVertexColours(true);
    PUParticle3D* p = emit(beam, Vec3(3, 0, -10));
    p->color = Vec4(1, 0, 0, 1);
    beam->updateParticle(p, 0.05f, true);
    render();
    const auto middle = screenOf(0, 0);
    const auto above = screenOf(0, 1);
    EXPECT_TRUE(colorNear(pixel(middle.x, middle.y), renderer_test::kRed, 40));
    EXPECT_TRUE(colorNear(pixel(above.x, above.y), renderer_test::kBlack, 40));
    // Coloured per vertex, so not textured.
    const auto& vertices = beam->getChain()->getVertices();
    EXPECT_EQ(vertices[0].uv, Vec2(0, 0));

    // Expiry hides the beam and frees its data for the next particle.
    auto* data = p->renderData;
    beam->onParticleExpired(technique, p);
    EXPECT_EQ(p->renderData, nullptr);
    keepParticles(0);
    render();
    EXPECT_TRUE(colorNear(pixel(middle.x, middle.y), renderer_test::kBlack, 40));
    PUParticle3D* next = emit(beam, Vec3(3, 1, -10));
    EXPECT_EQ(next->renderData, data);

    // Unprepared, no particle keeps the freed data.
    beam->unprepare();
    EXPECT_EQ(next->renderData, nullptr);
    EXPECT_TRUE(technique->getListeners().empty());
}

}  // namespace beam_render_tests
}  // namespace bolt
