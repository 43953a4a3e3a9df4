/*
 * Checks how the quad render turns live particles into camera-facing or axis-bound quads, and how
 * it sizes its buffers. Settings go in through setters, render() rebuilds the vertex and index
 * copies from the technique's live particles, and the tests then read those copies, the mesh
 * command and single pixels. The first draw fixes the buffers to the quota of that moment, so a
 * test that needs another quota sets it before that draw. The fixture's particles sit at z = -10
 * before a camera looking along -z, which lets expected corners be written directly in world
 * coordinates.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/particle3d/render/PUParticle3DQuadRender.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "tests/particle3d/support/purenderSupport.h"

namespace bolt {
namespace quad_render_tests {

using purender_test::isColour;
using purender_test::near;
using purender_test::screenOf;
using renderer_test::colorNear;
using renderer_test::pixel;
using Quad = PUParticle3DQuadRender;

class QuadRenderTest : public purender_test::RenderTest {};

// Corner order is fixed here for the other tests: 0 lower left, 1 lower right, 2 upper left, 3
// upper right, with texture coordinates growing the same way. Two particles of size 2 give eight
// vertices in one draw call.
TEST_F(QuadRenderTest, ANewRenderDrawsOneCameraFacingQuadPerParticleCentredOnIt) {
    Quad* quad = Quad::create();
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->getProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_PARTICLE_COLOR));
    EXPECT_EQ(quad->getTexture(), nullptr);
    show(quad);

    // Nothing alive: no command.
    render();
    EXPECT_EQ(renderer->getDrawCallCount(), 0);

    addParticle(Vec3(0, 0, -10), 2.0f, 2.0f)->color = Vec4(1, 0, 0, 1);
    addParticle(Vec3(3, 0, -10), 2.0f, 2.0f)->color = Vec4(0, 0, 1, 1);
    render();
    EXPECT_EQ(renderer->getDrawCallCount(), 1);  // one command for the whole population
    const auto centre = screenOf(0, 0);
    // The red quad ends at x = 1 and the blue one starts at x = 2, so 1.5 shows the background.
    const auto besideRed = screenOf(1.5f, 0);
    const auto blue = screenOf(3, 0.5f);
    EXPECT_TRUE(isColour(pixel(centre.x, centre.y), renderer_test::kRed));
    EXPECT_TRUE(isColour(pixel(besideRed.x, besideRed.y), renderer_test::kBlack));
    EXPECT_TRUE(isColour(pixel(blue.x, blue.y), renderer_test::kBlue));
    const auto& vertices = quad->getVertices();
    ASSERT_EQ(vertices.size(), 8u);
    EXPECT_TRUE(near(vertices[0].position, Vec3(-1, -1, -10)));
    EXPECT_TRUE(near(vertices[3].position, Vec3(1, 1, -10)));
    EXPECT_TRUE(near(vertices[0].uv, Vec2(0, 0)));
    EXPECT_TRUE(near(vertices[1].uv, Vec2(1, 0)));
    EXPECT_TRUE(near(vertices[2].uv, Vec2(0, 1)));
    EXPECT_TRUE(near(vertices[3].uv, Vec2(1, 1)));

    // An invisible render queues nothing.
    quad->setVisible(false);
    render();
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
}

TEST_F(QuadRenderTest, TheOriginPutsTheParticleAtThatPointOfItsQuad) {
    struct Case {
        Quad::Origin origin;
        float x, y;  // the quad's centre from the particle, in half-extents
    };
    // The offset points from the particle to the quad's centre, opposite to the named corner. For
    // the top left the quad hangs right and below: with half extents 1 and 2 and the particle at
    // (1, 2), the centre is (2, 0).
    const Case cases[] = {
        {Quad::Origin::TOP_LEFT, 1, -1},
        {Quad::Origin::TOP_CENTER, 0, -1},
        {Quad::Origin::TOP_RIGHT, -1, -1},
        {Quad::Origin::CENTER_LEFT, 1, 0},
        {Quad::Origin::CENTER, 0, 0},
        {Quad::Origin::CENTER_RIGHT, -1, 0},
        {Quad::Origin::BOTTOM_LEFT, 1, 1},
        {Quad::Origin::BOTTOM_CENTER, 0, 1},
        {Quad::Origin::BOTTOM_RIGHT, -1, 1},
        {static_cast<Quad::Origin>(42), 1, -1},  // any other value: top left
    };
    Quad* quad = Quad::create();
    show(quad);
    const Vec3 p(1, 2, -10);
    addParticle(p, 2.0f, 4.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.origin));
        quad->setBillboardOrigin(c.origin);
        render();
        const auto& v = quad->getVertices();
        ASSERT_EQ(v.size(), 4u);
        // The mean of the four corners is the centre whatever their order, so this check depends
        // on the placement alone.
        const Vec3 centre = (v[0].position + v[1].position + v[2].position + v[3].position) * 0.25f;
        EXPECT_TRUE(near(centre, p + Vec3(c.x * 1.0f, c.y * 2.0f, 0)));
    }
    // Top left: c0 = P - 2H and c3 = P + 2W.
    quad->setBillboardOrigin(Quad::Origin::TOP_LEFT);
    render();
    EXPECT_TRUE(near(quad->getVertices()[0].position, p - Vec3(0, 4, 0)));
    EXPECT_TRUE(near(quad->getVertices()[3].position, p + Vec3(2, 0, 0)));

    // On screen: a bottom-left origin draws the quad up and to the right of the particle.
    technique->getParticlePool().getActiveParticleList().front()->position = Vec3(0, 0, -10);
    quad->setBillboardOrigin(Quad::Origin::BOTTOM_LEFT);
    render();
    // The quad now covers x from 0 to 2 and y from 0 to 4, with (1, 2) in its middle. The mirrored
    // point is the middle of the quad a top-right origin would give, so an offset of the wrong
    // sign fails both checks.
    const auto inside = screenOf(1.0f, 2.0f);
    const auto mirrored = screenOf(-1.0f, -2.0f);
    EXPECT_TRUE(isColour(pixel(inside.x, inside.y), renderer_test::kWhite));
    EXPECT_TRUE(isColour(pixel(mirrored.x, mirrored.y), renderer_test::kBlack));
}

TEST_F(QuadRenderTest, TextureCoordinatesComeFromTheFramesCellOfTheGrid) {
    struct Case {
        uint16_t rows, columns, frame;
        Vec2 min, max;
    };
    // Frames run left to right and then down, while v grows upward. Frame 5 of a 4x4 grid is
    // column 1, row 1 from the top: u runs from 1/4 to 2/4 and v from 1 - 2/4 to 1 - 1/4. In the
    // 2x1 grid frame 1 is the lower row, v from 0 to 0.5.
    const Case cases[] = {
        {4, 4, 5, Vec2(0.25f, 0.5f), Vec2(0.5f, 0.75f)},
        {4, 4, 0, Vec2(0, 0.75f), Vec2(0.25f, 1)},      // frame 0: the top-left cell
        {4, 4, 15, Vec2(0.75f, 0), Vec2(1, 0.25f)},     // the last cell
        {4, 4, 17, Vec2(0.25f, 0.75f), Vec2(0.5f, 1)},  // past the grid: wraps to frame 1
        {2, 1, 1, Vec2(0, 0), Vec2(1, 0.5f)},
        {0, 3, 2, Vec2(2.0f / 3, 0), Vec2(1, 1)},       // no rows: one row
        {1, 1, 7, Vec2(0.1f, 0.2f), Vec2(0.3f, 0.4f)},  // a 1x1 grid leaves the particle's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.columns << " frame " << c.frame);
        Quad* quad = Quad::create();
        quad->setTextureCoordsRows(c.rows);
        quad->setTextureCoordsColumns(c.columns);
        // No draw is needed: determineTextureCoords reads the frame index and writes the cell into
        // the particle itself. The starting values 0.1 to 0.4 match no cell, so the 1x1 case shows
        // that nothing was written.
        PUParticle3D particle;
        particle.frameIndex = c.frame;
        particle.textureCoordMin = Vec2(0.1f, 0.2f);
        particle.textureCoordMax = Vec2(0.3f, 0.4f);
        quad->determineTextureCoords(&particle);
        EXPECT_TRUE(near(particle.textureCoordMin, c.min));
        EXPECT_TRUE(near(particle.textureCoordMax, c.max));
    }
}

TEST_F(QuadRenderTest, TextureSpinTurnsTheCoordinatesOrTheCorners) {
    Quad* quad = Quad::create();
    show(quad);
    addParticle(Vec3(0, 0, -10), 2.0f, 2.0f)->textureSpin = static_cast<float>(M_PI / 2);

    // Coordinates turn by -90 degrees about the cell's centre; corners stay.
    render();
    // The reference stays good over the second draw, which refills the same vector. Corner 0 at
    // (0, 0) is (-0.5, -0.5) from the cell's centre; a turn by -90 degrees makes that (-0.5, 0.5),
    // hence (0, 1).
    const auto& v = quad->getVertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_TRUE(near(v[0].uv, Vec2(0, 1)));
    EXPECT_TRUE(near(v[1].uv, Vec2(0, 0)));
    EXPECT_TRUE(near(v[2].uv, Vec2(1, 1)));
    EXPECT_TRUE(near(v[3].uv, Vec2(1, 0)));
    EXPECT_TRUE(near(v[0].position, Vec3(-1, -1, -10)));

    // Corners turn by -90 degrees about the backward axis; coordinates stay.
    quad->setBillboardRotationType(Quad::RotationType::VERTEX);
    render();
    // The coordinates are back at their unturned values, so the earlier turn was applied to the
    // vertices alone and not kept in the particle. Otherwise spin would add up from draw to draw.
    EXPECT_TRUE(near(v[0].uv, Vec2(0, 0)));
    EXPECT_TRUE(near(v[3].uv, Vec2(1, 1)));
    EXPECT_TRUE(near(v[0].position, Vec3(-1, 1, -10)));
    EXPECT_TRUE(near(v[1].position, Vec3(-1, -1, -10)));
    EXPECT_TRUE(near(v[3].position, Vec3(1, -1, -10)));
}

TEST_F(QuadRenderTest, BillboardTypesTurnTheQuadByTheirAxes) {
    // A bar six units tall and one wide: drawn upright, or lying along x when its up axis is x.
    struct Case {
        const char* name;
        Quad::Type type;
        Vec3 commonDirection;
        Vec3 motion;
        Quaternion orientation;
        bool upright;
        bool lying;
    };
    const Quaternion identity;
    // Where a type reads one vector, the other is set to give a different picture. Oriented self
    // has y as its common direction, which would stand the bar up, but its motion along x lays it
    // down. Motions of length 3 and 2 check that only the direction counts and the bar keeps its
    // size.
    const Case cases[] = {
        {"point", Quad::Type::POINT, Vec3(0, 0, 1), Vec3(1, 0, 0), identity, true, false},
        {"oriented common", Quad::Type::ORIENTED_COMMON, Vec3(1, 0, 0), Vec3(0, 1, 0), identity, false, true},
        {"oriented self", Quad::Type::ORIENTED_SELF, Vec3(0, 1, 0), Vec3(3, 0, 0), identity, false, true},
        {"oriented shape", Quad::Type::ORIENTED_SHAPE, Vec3(0, 1, 0), Vec3(0, 1, 0), Quaternion(1, 0, 0, 0),
         false, true},
        {"perpendicular common, facing", Quad::Type::PERPENDICULAR_COMMON, Vec3(0, 0, 1), Vec3(1, 0, 0),
         identity, true, false},
        {"perpendicular common, edge on", Quad::Type::PERPENDICULAR_COMMON, Vec3(1, 0, 0), Vec3(0, 0, 1),
         identity, false, false},
        {"perpendicular self", Quad::Type::PERPENDICULAR_SELF, Vec3(1, 0, 0), Vec3(0, 0, 2), identity, true,
         false},
    };
    Quad* quad = Quad::create();
    show(quad);
    PUParticle3D* bar = addParticle(Vec3(0, 0, -10), 1.0f, 6.0f);
    bar->color = Vec4(0, 1, 0, 1);
    // Upright, the bar covers 0.5 to each side and 3 up and down; lying, the reverse. So a point 2
    // above and a point 2 to the right each see just one of the two poses, and seen edge on the
    // bar covers neither.
    const auto above = screenOf(0, 2.0f);
    const auto right = screenOf(2.0f, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quad->setBillboardType(c.type);
        // One render and one particle serve all cases, so the type and each vector are set anew in
        // every round; a value left over from the case before would decide the picture.
        quad->setCommonDirection(c.commonDirection);
        bar->motion = c.motion;
        bar->orientation = c.orientation;
        render();
        EXPECT_EQ(isColour(pixel(above.x, above.y), renderer_test::kGreen), c.upright);
        EXPECT_EQ(isColour(pixel(right.x, right.y), renderer_test::kGreen), c.lying);
    }
}

// A quad bound to an axis can turn its back to the camera, so perpendicular types switch face
// culling off and the others switch it on again. The switch lives in the mesh command, which is
// why the clone's own command is checked as well.
TEST_F(QuadRenderTest, PerpendicularTypesAreSeenFromBothSides) {
    Quad* quad = Quad::create();
    EXPECT_TRUE(quad->getMeshCommand()->isFaceCullingEnabled());
    quad->setBillboardType(Quad::Type::PERPENDICULAR_COMMON);
    EXPECT_FALSE(quad->getMeshCommand()->isFaceCullingEnabled());
    auto* copy = static_cast<Quad*>(quad->clone());
    EXPECT_FALSE(copy->getMeshCommand()->isFaceCullingEnabled());
    quad->setBillboardType(Quad::Type::ORIENTED_SELF);
    EXPECT_TRUE(quad->getMeshCommand()->isFaceCullingEnabled());
    quad->setBillboardType(Quad::Type::PERPENDICULAR_SELF);
    EXPECT_FALSE(quad->getMeshCommand()->isFaceCullingEnabled());

    // By pixels: a perpendicular quad turned away from the camera still shows.
    show(quad);
    // The motion along -z points away from the camera, so the camera sees the quad's back. With
    // culling on the pixel would be black.
    addParticle(Vec3(0, 0, -10), 2.0f, 2.0f)->motion = Vec3(0, 0, -1);
    render();
    const auto centre = screenOf(0, 0);
    EXPECT_TRUE(isColour(pixel(centre.x, centre.y), renderer_test::kWhite));
}

// The buffers are made for the quota of 16, that is 64 vertices, while the copies hold just the
// live particles: ten give 40 vertices and 60 indices, four give 16 and 24. The index count of the
// command must shrink too, or quads of dead particles would still be drawn.
TEST_F(QuadRenderTest, TheCopiesShrinkToTheCountAndKeepTheirStorage) {
    technique->setParticleQuota(16);
    Quad* quad = Quad::create();
    show(quad);
    for (int i = 0; i < 10; ++i) addParticle(Vec3(static_cast<float>(i), 0, -10));
    render();
    EXPECT_EQ(quad->getVertices().size(), 40u);
    EXPECT_EQ(quad->getIndices().size(), 60u);
    const auto* storage = quad->getVertices().data();

    keepParticles(4);
    render();
    EXPECT_EQ(quad->getVertices().size(), 16u);
    EXPECT_EQ(quad->getIndices().size(), 24u);
    EXPECT_EQ(quad->getMeshCommand()->getIndexCount(), 24);
    EXPECT_EQ(quad->getVertices().data(), storage);  // no allocation after the first draw
    EXPECT_EQ(quad->getVertexBuffer()->getVertexNumber(), 64);
    // Two triangles per quad over its own four vertices: (k, k+1, k+3) and (k, k+3, k+2).
    const std::vector<uint16_t> second(quad->getIndices().begin() + 6, quad->getIndices().begin() + 12);
    EXPECT_EQ(second, (std::vector<uint16_t>{4, 5, 7, 4, 7, 6}));
}

// A 16-bit number reaches 65536 vertices, which is 16384 quads of four. The quota of 20000
// therefore needs two batches, and 16385 live particles put exactly one quad into the second.
TEST_F(QuadRenderTest, BuffersHoldTheQuotaOfTheFirstDrawInBatchesOfSixteenBitVertexNumbers) {
    // More quads than 16-bit vertex numbers reach: a second batch with its own buffers and command.
    technique->setParticleQuota(20000);
    Quad* quad = Quad::create();
    show(quad);
    for (int i = 0; i < 16385; ++i) addParticle(Vec3(0, 0, -10), 0.01f, 0.01f);
    render();
    EXPECT_EQ(quad->getBatchCount(), 2u);
    EXPECT_EQ(renderer->getDrawCallCount(), 2);
    EXPECT_EQ(quad->getVertexBuffer()->getVertexNumber(), 65536);
    EXPECT_EQ(quad->getMeshCommand()->getIndexCount(), 16384 * 6);
    // The 16385th quad is the first of the second batch: numbered from 0 there.
    const auto& indices = quad->getIndices();
    ASSERT_EQ(indices.size(), 16385u * 6);
    EXPECT_EQ(indices[16384 * 6], 0);
    // The last quad of the first batch starts at vertex 65532 and its final index is k + 2, so
    // 65534; 65535 appears earlier in the same quad, as k + 3.
    EXPECT_EQ(indices[16384 * 6 - 1], 65534);
}

// Six particles are alive at the second draw, but the buffers were made for three. The extra ones
// are left out: 3 * 4 vertices and 3 * 6 indices. Writing all six would run past the end of the
// buffers.
TEST_F(QuadRenderTest, AQuotaRaisedAfterTheFirstDrawDrawsNoMoreThanTheBuffersHold) {
    technique->setParticleQuota(3);
    Quad* quad = Quad::create();
    show(quad);
    addParticle(Vec3(0, 0, -10));
    render();
    technique->setParticleQuota(500);
    for (int i = 0; i < 5; ++i) addParticle(Vec3(0, 0, -10));
    render();
    EXPECT_EQ(quad->getBufferParticles(), 3u);
    EXPECT_EQ(quad->getVertices().size(), 12u);
    EXPECT_EQ(quad->getMeshCommand()->getIndexCount(), 18);
}

TEST_F(QuadRenderTest, ATexturedRenderAndItsCloneShareTheFileAndTheSettings) {
    const std::string file = writeTexture("quad_render_red.png", renderer_test::kRed);
    Quad* quad = Quad::create(file);
    ASSERT_NE(quad->getTexture(), nullptr);
    EXPECT_EQ(quad->getTextureFile(), file);
    EXPECT_EQ(quad->getProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_PARTICLE_TEXTURE));
    // Type, origin, rotation type and depth flags all differ from those of a new render, so a
    // clone that merely starts fresh fails the checks below.
    quad->setBillboardType(Quad::Type::ORIENTED_SHAPE);
    quad->setBillboardOrigin(Quad::Origin::BOTTOM_RIGHT);
    quad->setBillboardRotationType(Quad::RotationType::VERTEX);
    quad->setCommonDirection(Vec3(1, 2, 3));
    quad->setCommonUpVector(Vec3(0, 0, 1));
    quad->setTextureCoordsRows(3);
    quad->setTextureCoordsColumns(5);
    quad->setDepthTest(false);
    quad->setDepthWrite(true);
    quad->setRenderType("Billboard");
    EXPECT_FALSE(quad->getMeshCommand()->isDepthTestEnabled());
    EXPECT_TRUE(quad->getMeshCommand()->isDepthWriteEnabled());

    auto* copy = static_cast<Quad*>(quad->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTexture(), quad->getTexture());
    EXPECT_EQ(copy->getTextureFile(), file);
    EXPECT_EQ(copy->getBillboardType(), Quad::Type::ORIENTED_SHAPE);
    EXPECT_EQ(copy->getBillboardOrigin(), Quad::Origin::BOTTOM_RIGHT);
    EXPECT_EQ(copy->getBillboardRotationType(), Quad::RotationType::VERTEX);
    EXPECT_EQ(copy->getCommonDirection(), Vec3(1, 2, 3));
    EXPECT_EQ(copy->getCommonUpVector(), Vec3(0, 0, 1));
    EXPECT_EQ(copy->getTextureCoordsRows(), 3);
    // The step is the width of one cell, 1/5 for five columns. It is derived from the column
    // count, so a clone has to carry both.
    EXPECT_FLOAT_EQ(copy->getTextureCoordsColumnStep(), 0.2f);
    EXPECT_EQ(copy->getRenderType(), "Billboard");
    // The depth flags reach the copy's command, not only its fields.
    EXPECT_FALSE(copy->getMeshCommand()->isDepthTestEnabled());
    EXPECT_TRUE(copy->getMeshCommand()->isDepthWriteEnabled());

    // The texture shows: a white particle drawn red.
    quad->setBillboardType(Quad::Type::POINT);
    quad->setBillboardRotationType(Quad::RotationType::TEXCOORD);
    quad->setBillboardOrigin(Quad::Origin::CENTER);
    quad->setTextureCoordsRows(1);
    quad->setTextureCoordsColumns(1);
    show(quad);
    addParticle(Vec3(0, 0, -10), 2.0f, 2.0f);
    render();
    const auto centre = screenOf(0, 0);
    EXPECT_TRUE(isColour(pixel(centre.x, centre.y), renderer_test::kRed));

    // A file that cannot be loaded leaves a render untextured.
    Quad* plain = Quad::create(::testing::TempDir() + "no_such_texture.png");
    // After a failed load the file name is dropped along with the texture and the colour program
    // is chosen, so the render is the same as one created without a file.
    EXPECT_EQ(plain->getTexture(), nullptr);
    EXPECT_TRUE(plain->getTextureFile().empty());
    EXPECT_EQ(plain->getProgramState()->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_PARTICLE_COLOR));
}

}  // namespace quad_render_tests
}  // namespace bolt
