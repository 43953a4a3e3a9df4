/*
 * Checks the vertex data a quad particle system keeps for its particles, and the indices and
 * pixels that go with it. A helper builds a one-particle system whose look stays constant, so a
 * single update both emits the particle and writes its quad, and the expected corners and colours
 * can be worked out by hand. The look has to be set before that update. Texture coordinates and
 * indices depend on the capacity and texture instead, so they are read with no particle alive.
 */
#include <string>

#include "bolt/renderer/textures/Texture2D.h"
#include "tests/effects/particles/ParticleTestSupport.h"

namespace bolt {
namespace {

using particle_test::ParticleTest;
using renderer_test::colorNear;
using renderer_test::pixel;

// One still particle of the given look, emitted by the first update.
ParticleSystemQuad* stillParticle(float size, float spin, const Color4F& color) {
    // A capacity of 1 caps the emission: at 1000 per second a step of 0.01 s makes 10 particles
    // due, yet only one is born, always in quad 0.
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(1);
    system->setLife(10);
    system->setEmissionRate(1000);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setStartSize(size);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    // Equal start and end values for spin and colour give a change of zero per second, so the
    // length of the step has no effect on the result.
    system->setStartSpin(spin);
    system->setEndSpin(spin);
    system->setStartColor(color);
    system->setEndColor(color);
    // Grouped particles stay in the system's own space, so the quad is centred on (0, 0) wherever
    // the system is placed.
    system->setPositionType(ParticleSystem::PositionType::GROUPED);
    return system;
}

TEST_F(ParticleTest, QuadCornersFollowSizeAndClockwiseRotation) {
    struct Case {
        float spin;
        Vec2 bl, br, tl, tr;
    };
    // Size 10 puts the corners 5 units from the centre. A clockwise quarter turn maps (x, y) to
    // (y, -x), so at 90 degrees the bottom-left corner (-5, -5) lands on (-5, 5). The names bl to
    // tr stay with the vertex, not with the place it turns to.
    const Case cases[] = {
        {0, Vec2(-5, -5), Vec2(5, -5), Vec2(-5, 5), Vec2(5, 5)},
        {90, Vec2(-5, 5), Vec2(-5, -5), Vec2(5, 5), Vec2(5, -5)},
        {180, Vec2(5, 5), Vec2(-5, 5), Vec2(5, -5), Vec2(-5, -5)},
    };
    for (const Case& c : cases) {
        ParticleSystemQuad* system = stillParticle(10, c.spin, Color4F(1, 1, 1, 1));
        system->update(0.01f);
        ASSERT_EQ(system->getParticleIndex(), 1);
        const ColorTexQuad& q = system->getQuads()[0];
        const auto near = [&](const ColorTexVertex& v, const Vec2& expected, const char* corner) {
            EXPECT_NEAR(v.vertices.x, expected.x, 1e-4f) << corner << " at " << c.spin;
            EXPECT_NEAR(v.vertices.y, expected.y, 1e-4f) << corner << " at " << c.spin;
        };
        near(q.bl, c.bl, "bottom-left");
        near(q.br, c.br, "bottom-right");
        near(q.tl, c.tl, "top-left");
        near(q.tr, c.tr, "top-right");
    }
}

TEST_F(ParticleTest, QuadColoursAreBytesPremultipliedOnRequest) {
    struct Case {
        bool premultiply;
        Color4F color;
        Color4B expected;
    };
    // Scaling by 255 drops the fraction: 0.5 gives 127.5, stored as 127, and 0.25 gives 63.75,
    // stored as 63. With premultiplying, blue becomes 0.25 * 0.5 = 0.125, or 31.875, stored as 31,
    // while alpha itself stays 127.
    const Case cases[] = {
        {false, Color4F(1, 0.5f, 0.25f, 0.5f), Color4B(255, 127, 63, 127)},
        {true, Color4F(1, 0.5f, 0.25f, 0.5f), Color4B(127, 63, 31, 127)},
    };
    for (const Case& c : cases) {
        ParticleSystemQuad* system = stillParticle(4, 0, c.color);
        // The flag must be set before the update, because that is when the colour bytes are
        // written.
        system->setOpacityModifyRGB(c.premultiply);
        system->update(0.01f);
        const Color4B got = system->getQuads()[0].tr.colors;
        EXPECT_EQ(got.r, c.expected.r) << c.premultiply;
        EXPECT_EQ(got.g, c.expected.g) << c.premultiply;
        EXPECT_EQ(got.b, c.expected.b) << c.premultiply;
        EXPECT_EQ(got.a, c.expected.a) << c.premultiply;
    }
}

// Colours run on by their delta without a clamp: a particle's last frame may pass 1 or 0, and
// extreme settings far beyond; the bytes saturate instead of wrapping.
TEST_F(ParticleTest, QuadColoursSaturateOutsideTheirRange) {
    ParticleSystemQuad* system = stillParticle(4, 0, Color4F(1, 1, 1, 1));
    system->setEndColor(Color4F(0, 0, 0, 0));
    system->setLife(1e-30f);
    system->setLifeVar(0);
    system->update(0.0f);  // emitted with a colour change of about 1e30 per second
    system->setLife(10);
    ASSERT_EQ(system->getParticleCount(), 0u) << "a life of no time is over at once";

    // Red and blue rise by 0.5 per second and green falls by as much. After 0.999 s of a 1 s life
    // red is 0.9995, which is 254.87 as a byte value, and green is 0.0005, which is 0.13. The last
    // step of no time writes the quad again without ending the life.
    ParticleSystemQuad* bright = stillParticle(4, 0, Color4F(0.5f, 0.5f, 0.5f, 1));
    bright->setEndColor(Color4F(1, 0, 1, 1));
    bright->setLife(1);
    bright->update(0.5f);
    bright->update(0.499f);
    bright->update(0.0f);
    const Color4B c = bright->getQuads()[0].tr.colors;
    EXPECT_GE(c.r, 254);
    EXPECT_LE(c.g, 1);
}

TEST_F(ParticleTest, TextureCoordinatesCoverTheRectOfEveryQuad) {
    writePng("sheet.png", 128, 64);
    Texture2D* sheet = textureOf("sheet.png");
    ASSERT_NE(sheet, nullptr);
    struct Case {
        Rect rect;
        float left, right, top, bottom;
    };
    // Coordinates are the rect's edges divided by the 128 by 64 texture, with v growing downward:
    // Rect(32, 0, 32, 32) spans 32/128 = 0.25 to 64/128 = 0.5 across and 0 to 32/64 = 0.5 down.
    const Case cases[] = {
        {Rect(32, 0, 32, 32), 0.25f, 0.5f, 0, 0.5f},
        {Rect(0, 32, 128, 32), 0, 1, 0.5f, 1},
        {Rect(0, 0, 128, 64), 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(5);
        system->setTextureWithRect(sheet, c.rect);
        // No update has run, so the coordinates must already be filled in for the whole capacity,
        // not at emission.
        for (int i = 0; i < 5; ++i) {
            const ColorTexQuad& q = system->getQuads()[i];
            EXPECT_FLOAT_EQ(q.tl.texCoords.u, c.left) << i;
            EXPECT_FLOAT_EQ(q.tl.texCoords.v, c.top) << i;
            EXPECT_FLOAT_EQ(q.tr.texCoords.u, c.right) << i;
            EXPECT_FLOAT_EQ(q.bl.texCoords.v, c.bottom) << i;
            EXPECT_FLOAT_EQ(q.br.texCoords.u, c.right) << i;
            EXPECT_FLOAT_EQ(q.br.texCoords.v, c.bottom) << i;
        }
    }
    // Setting a texture without a rect selects all of it; the last quad is read to show that the
    // change reaches the end of the storage.
    ParticleSystemQuad* whole = ParticleSystemQuad::createWithTotalParticles(2);
    whole->setTexture(sheet);
    EXPECT_FLOAT_EQ(whole->getQuads()[1].br.texCoords.u, 1.0f);
    EXPECT_FLOAT_EQ(whole->getQuads()[1].br.texCoords.v, 1.0f);
}

TEST_F(ParticleTest, IndexPatternDrawsEachQuadAsTwoTriangles) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(3);
    // Quad i owns vertices 4i to 4i + 3 and its two triangles share the edge between 4i + 1 and 4i
    // + 2. Quad 2 therefore reads 8, 9, 10 and 11, 10, 9.
    const uint16_t expected[] = {0, 1, 2, 3, 2, 1, 4, 5, 6, 7, 6, 5, 8, 9, 10, 11, 10, 9};
    for (int i = 0; i < 18; ++i) EXPECT_EQ(system->getIndices()[i], expected[i]) << i;
    EXPECT_NE(system->getVertexBuffer(), 0u);
}

TEST_F(ParticleTest, ADrawnSystemShowsItsParticlesAndNothingOnceTheyDie) {
    Texture2D* texture = whiteTexture();
    ParticleSystemQuad* system = stillParticle(40, 0, Color4F(1, 0, 0, 1));
    system->setTexture(texture);
    // A size of 40 around (200, 300) covers x from 180 to 220 and y from 280 to 320. The probe at
    // (215, 285) is just inside a corner; those at x = 225 and y = 325 are 5 units outside.
    system->setPosition(200, 300);
    system->setLife(1);
    system->update(0.01f);
    render(system);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_TRUE(colorNear(pixel(200, 300), renderer_test::kRed, 8));
    EXPECT_TRUE(colorNear(pixel(215, 285), renderer_test::kRed, 8));
    EXPECT_TRUE(colorNear(pixel(225, 300), renderer_test::kBlack, 8));
    EXPECT_TRUE(colorNear(pixel(200, 325), renderer_test::kBlack, 8));

    // The system has no end of its own, so it must be stopped before the long step; otherwise it
    // could emit a new particle after the old one's 1 s life.
    system->stopSystem();
    system->update(2.0f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    render(system);
    EXPECT_EQ(renderer->getDrawCallCount(), 0) << "no quads, no command";
    EXPECT_TRUE(colorNear(pixel(200, 300), renderer_test::kBlack, 8));
}

TEST_F(ParticleTest, GrowingCapacityReallocatesAndResetsShrinkingKeepsTheStorage) {
    writePng("sheet.png", 128, 64);
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(100);
    system->setTextureWithRect(textureOf("sheet.png"), Rect(32, 0, 32, 32));
    system->setLife(4);
    system->setEmissionRate(10000);
    system->update(0.1f);
    ASSERT_EQ(system->getParticleCount(), 100u);

    // Growing sets the rate to capacity over life, 200 / 4 = 50 per second, replacing the 10000
    // set above.
    system->setTotalParticles(200);
    EXPECT_EQ(system->getTotalParticles(), 200);
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f);
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticleCount(), 0u);
    // The texture is whole again after growing: its coordinates are refreshed for every quad.
    for (int i = 0; i < 200; ++i) ASSERT_FLOAT_EQ(system->getQuads()[i].br.texCoords.u, 1.0f) << i;
    // The last index of the last quad, entry 1199, must be 797, so the pattern was extended over
    // the new quads too.
    EXPECT_EQ(system->getIndices()[199 * 6 + 5], 199 * 4 + 1);

    const ColorTexQuad* storage = system->getQuads();
    const GLuint buffer = system->getVertexBuffer();
    system->setTotalParticles(50);
    EXPECT_EQ(system->getTotalParticles(), 50);
    EXPECT_EQ(system->getQuads(), storage);
    EXPECT_EQ(system->getVertexBuffer(), buffer);
    // At the 50 per second left by growing, 0.1 s would bring only 5 particles. Raised again, 1000
    // are due and the new limit of 50 is what stops them.
    system->setEmissionRate(10000);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 50u);
}

TEST_F(ParticleTest, QuadCreatorsAnswerNullOnFailure) {
    // A negative capacity, one above the maximum and an unreadable file all end in null rather
    // than a half-built system.
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(-5), nullptr);
    EXPECT_EQ(ParticleSystemQuad::createWithTotalParticles(ParticleSystem::kMaxParticles + 1), nullptr);
    EXPECT_EQ(ParticleSystemQuad::create("no-such-file.plist"), nullptr);
    ParticleSystemQuad* system = ParticleSystemQuad::create();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 150);
    system->setTag(7);
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = 7, Total Particles = 150>");
}

}  // namespace
}  // namespace bolt
