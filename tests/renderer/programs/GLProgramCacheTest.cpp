/*
 * Checks the cache of built-in shader programs from construction to reload. One table lists which
 * uniforms and attributes each key must expose, another which colour each program must draw when
 * fed known inputs, read back from the framebuffer. Further tests cover alpha testing, reference
 * counts when entries are replaced, rebuilding programs in place and light arrays sized by limits.
 * The cache and the store of shared states are singletons, so the fixture destroys both after each
 * test, and programs obtained from the cache are borrowed pointers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/renderer/programs/GLProgramStateStore.h"
#include "tests/renderer/GLProgramTestSupport.h"

namespace bolt {
namespace glprogramcache_test {

// Adds a clean cache and state store to the shared GL fixture, whose own teardown runs last.
class ProgramCacheTest : public glprogram_test_support::ProgramTest {
protected:
    // States hold references on their programs, so the store goes first and the cache then drops
    // programs which the store's states no longer hold.
    void TearDown() override {
        // Later tests get fresh defaults, whatever this one did to them.
        GLProgramStateStore::destroyInstance();
        GLProgramCache::destroyInstance();
        ProgramTest::TearDown();
    }

    // Asking for the instance creates the cache if a test or teardown destroyed it. The result is
    // borrowed, and null for an unknown key.
    static GLProgram* program(const char* key) { return GLProgramCache::getInstance()->getGLProgram(key); }
};

// Collecting the names in a sorted set lets a whole program be compared with one equality,
// whatever order its uniform table iterates in.
std::set<std::string> userUniformNames(GLProgram* program) {
    std::set<std::string> names;
    for (const auto& entry : program->getUserUniforms()) names.insert(entry.first);
    return names;
}

std::set<std::string> attributeNames(GLProgram* program) {
    std::set<std::string> names;
    for (const auto& entry : program->getVertexAttribs()) names.insert(entry.first);
    return names;
}

// Twelve light uniforms plus u_color, as the lit programs report them under the default light
// limits. They vanish when a limit is 0, as the last test of the cache shows.
const std::set<std::string> kLightUniforms = {"u_AmbientLightSourceColor",
                                              "u_DirLightSourceColor",
                                              "u_DirLightSourceDirection",
                                              "u_PointLightSourceColor",
                                              "u_PointLightSourcePosition",
                                              "u_PointLightSourceRangeInverse",
                                              "u_SpotLightSourceColor",
                                              "u_SpotLightSourceDirection",
                                              "u_SpotLightSourceInnerAngleCos",
                                              "u_SpotLightSourceOuterAngleCos",
                                              "u_SpotLightSourcePosition",
                                              "u_SpotLightSourceRangeInverse",
                                              "u_color"};

// The set is taken by value, so the shared constant it is called with stays unchanged.
std::set<std::string> plus(std::set<std::string> names, const std::string& name) {
    names.insert(name);
    return names;
}

// Uniforms are compared for equality, so an unexpected one fails the test, while attributes beyond
// those listed are accepted.
struct DefaultProgramCase {
    const char* key;
    std::set<std::string> uniforms;    // exactly the user uniforms
    std::set<std::string> attributes;  // at least these attributes
};

TEST_F(ProgramCacheTest, EveryDefaultProgramBuildsWithTheSourcesOfItsKey) {
    // Both singletons are dropped first so that getInstance has to build the programs again while
    // the log capture is listening. Otherwise failures from an earlier construction would go
    // unseen.
    GLProgramStateStore::destroyInstance();
    GLProgramCache::destroyInstance();
    LogCapture log;
    GLProgramCache* cache = GLProgramCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(GLProgramCache::getInstance(), cache);
    EXPECT_FALSE(log.contains("failed")) << log.text();

    const std::set<std::string> ptc = {"a_position", "a_texCoord", "a_color"};
    const std::set<std::string> skin = {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord"};
    const std::vector<DefaultProgramCase> cases = {
        {"ShaderPositionTextureColor", {}, ptc},
        {"ShaderPositionTextureColor_noMVP", {}, ptc},
        {"ShaderPositionTextureColorAlphaTest", {}, ptc},
        {"ShaderPositionTextureColorAlphaTest_NoMV", {}, ptc},
        {"ShaderPositionColor", {}, {"a_position", "a_color"}},
        {"ShaderPositionColorTexAsPointsize", {}, {"a_position", "a_color", "a_texCoord"}},
        {"ShaderPositionColor_noMVP", {}, {"a_position", "a_color"}},
        {"ShaderPositionTexture", {}, {"a_position", "a_texCoord"}},
        {"ShaderPositionTexture_uColor", {"u_color"}, {"a_position", "a_texCoord"}},
        {"ShaderPositionTextureA8Color", {}, ptc},
        {"ShaderPosition_uColor", {"u_color", "u_pointSize"}, {"a_position"}},
        {"ShaderPositionLengthTextureColor", {}, {"a_position", "a_texcoord", "a_color"}},
        {"ShaderLabelDFNormal", {"u_textColor"}, ptc},
        {"ShaderLabelDFGlow", {"u_effectColor", "u_textColor"}, ptc},
        {"ShaderLabelNormal", {"u_textColor"}, ptc},
        {"ShaderLabelOutline", {"u_effectColor", "u_textColor"}, ptc},
        {"Shader3DPosition", {"u_color"}, {"a_position"}},
        {"Shader3DPositionTexture", {"u_color"}, {"a_position", "a_texCoord"}},
        {"Shader3DSkinPositionTexture", {"u_color", "u_matrixPalette"}, skin},
        {"Shader3DPositionNormal", kLightUniforms, {"a_position", "a_normal"}},
        {"Shader3DPositionNormalTexture", kLightUniforms, {"a_position", "a_normal", "a_texCoord"}},
        {"Shader3DSkinPositionNormalTexture", plus(kLightUniforms, "u_matrixPalette"),
         plus(skin, "a_normal")},
        {"Shader3DParticleColor", {"u_color"}, {"a_position", "a_color"}},
        {"Shader3DParticleTexture", {"u_color"}, {"a_position", "a_color", "a_texCoord"}},
    };
    // A default program added without a row here fails at once instead of going untested.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(GLProgramCache::DEFAULT_PROGRAM_COUNT));

    // Gathers the program pointers. If two keys shared one program, the set would end up smaller
    // than the table.
    std::set<GLProgram*> distinct;
    for (const DefaultProgramCase& c : cases) {
        SCOPED_TRACE(c.key);
        GLProgram* p = cache->getGLProgram(c.key);
        ASSERT_NE(p, nullptr);
        distinct.insert(p);
        GLint linked = GL_FALSE;
        glGetProgramiv(p->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        EXPECT_EQ(userUniformNames(p), c.uniforms);
        const std::set<std::string> attributes = attributeNames(p);
        // std::includes needs both ranges sorted, which std::set guarantees.
        EXPECT_TRUE(
            std::includes(attributes.begin(), attributes.end(), c.attributes.begin(), c.attributes.end()))
            << ::testing::PrintToString(attributes);
        for (const auto& entry : p->getVertexAttribs()) {
            // An attribute whose name is in the fixed table must sit at the index of that name.
            // Vertex arrays are set up by these indices, so a program that let the linker choose
            // would read another attribute's data.
            for (int fixed = 0; fixed < GLProgram::VERTEX_ATTRIB_MAX; ++fixed) {
                if (entry.first == GLProgram::ATTRIBUTE_NAMES[fixed]) {
                    EXPECT_EQ(entry.second.index, GLuint(fixed));
                }
            }
        }
    }
    EXPECT_EQ(distinct.size(), cases.size());
    EXPECT_EQ(cache->getGLProgram("NoSuchProgram"), nullptr);
    // The size counts vec4 elements. A joint takes three of them, as the palette in the drawing
    // test shows, so 180 leaves room for 60 joints.
    EXPECT_EQ(
        cache->getGLProgram(GLProgram::SHADER_3D_SKINPOSITION_TEXTURE)->getUniform("u_matrixPalette")->size,
        180);
}

// What a default program draws over the square [-1, 1]^2 from these inputs.
const Color4F kTexel(1.0f, 0.5f, 0.25f, 1.0f);
// The inputs dim different channels: this one only red, the uniform colour only green, the texel
// green and blue. Texel times vertex colour is (0.5, 0.5, 0.25), and the uniform colour makes it
// (0.5, 0.25, 0.25), so a shader that forgets a factor draws a visibly different colour.
const Color4F kVertexColour(0.5f, 1.0f, 1.0f, 1.0f);
const Color4F kUniformColour(1.0f, 0.5f, 1.0f, 1.0f);
const float kLighting = 0.75f;  // ambient 0.25 plus a directional 0.5 facing the surface

// Components must lie in 0 to 1 to fit a byte. lround rounds halves away from zero, so 0.5 becomes
// 127.5 and then 128. Alpha is fixed at 255.
Color4B toBytes(float r, float g, float b) {
    const auto byte = [](float v) { return static_cast<unsigned char>(std::lround(v * 255.0f)); };
    return Color4B(byte(r), byte(g), byte(b), 255);
}
// Multiplies channel by channel, starting from the scale and ignoring alpha. Texel times uniform
// colour at 0.75 gives (0.75, 0.1875, 0.1875), which is (191, 48, 48) in bytes.
Color4B product(std::initializer_list<Color4F> colours, float scale = 1.0f) {
    float r = scale, g = scale, b = scale;
    for (const Color4F& c : colours) {
        r *= c.r;
        g *= c.g;
        b *= c.b;
    }
    return toBytes(r, g, b);
}

struct DrawCase {
    const char* key;
    Color4B expected;
};

// One set of arrays and uniforms serves all the programs, because a state ignores names that its
// program lacks. Constant inputs at the four corners make the expected result a single flat
// colour.
TEST_F(ProgramCacheTest, DefaultProgramsDrawWhatTheirShadersDescribe) {
    // Rows without kTexel are programs whose result must not show the texture's red, green or
    // blue, although a texture is bound for them too. Its alpha is full, so it cannot dim those
    // rows either.
    const std::vector<DrawCase> cases = {
        {"ShaderPositionTextureColor", product({kTexel, kVertexColour})},
        {"ShaderPositionTextureColor_noMVP", product({kTexel, kVertexColour})},
        {"ShaderPositionTextureColorAlphaTest", product({kTexel, kVertexColour})},
        {"ShaderPositionTextureColorAlphaTest_NoMV", product({kTexel, kVertexColour})},
        {"ShaderPositionColor", product({kVertexColour})},
        {"ShaderPositionColor_noMVP", product({kVertexColour})},
        {"ShaderPositionTexture", product({kTexel})},
        {"ShaderPositionTexture_uColor", product({kTexel, kUniformColour})},
        {"ShaderPositionTextureA8Color", product({kVertexColour})},
        {"ShaderPosition_uColor", product({kUniformColour})},
        {"ShaderPositionLengthTextureColor", product({kVertexColour})},
        {"ShaderLabelDFNormal", product({kVertexColour, kUniformColour})},
        {"ShaderLabelDFGlow", product({kVertexColour, kUniformColour})},
        {"ShaderLabelNormal", product({kVertexColour, kUniformColour})},
        {"ShaderLabelOutline", product({kVertexColour, kUniformColour})},
        {"Shader3DPosition", product({kUniformColour})},
        {"Shader3DPositionTexture", product({kTexel, kUniformColour})},
        {"Shader3DSkinPositionTexture", product({kTexel, kUniformColour})},
        {"Shader3DPositionNormal", product({kUniformColour}, kLighting)},
        {"Shader3DPositionNormalTexture", product({kTexel, kUniformColour}, kLighting)},
        {"Shader3DSkinPositionNormalTexture", product({kTexel, kUniformColour}, kLighting)},
        {"Shader3DParticleColor", product({kVertexColour, kUniformColour})},
        {"Shader3DParticleTexture", product({kTexel, kVertexColour, kUniformColour})},
    };

    // The bytes of kTexel: 0.5 rounds to 128 and 0.25, or 63.75, to 64.
    const GLuint texture = solidTexture(255, 128, 64, 255);
    const std::vector<float> corners = glprogram_test_support::stripSquare();
    const Color4B vertexColour = toBytes(kVertexColour.r, kVertexColour.g, kVertexColour.b);
    const Color4B colours[4] = {vertexColour, vertexColour, vertexColour, vertexColour};
    const float texCoords[8] = {};
    // All normals point along +z and the directional light set below travels along -z, so it
    // strikes head on and adds its full 0.5 to the ambient 0.25.
    const float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
    // The first joint carries the whole weight and the joint indices are all 0, so skinning with
    // the identity joint leaves the square where it is.
    const float weights[16] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    const float joints[16] = {};
    const float palette[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};  // joint 0 is the identity

    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.key);
        GLProgram* p = program(c.key);
        ASSERT_NE(p, nullptr);
        // A state of its own keeps these settings out of the shared state for the program. The
        // pointers set on it refer to the arrays above, which GL reads when drawing, so they have
        // to outlive the draw call.
        GLProgramState* state = GLProgramState::create(p);
        state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, corners.data());
        state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
        state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        state->setVertexAttribPointer("a_texcoord", 2, GL_FLOAT, GL_FALSE, 0, texCoords);
        state->setVertexAttribPointer("a_normal", 3, GL_FLOAT, GL_FALSE, 0, normals);
        state->setVertexAttribPointer("a_blendWeight", 4, GL_FLOAT, GL_FALSE, 0, weights);
        state->setVertexAttribPointer("a_blendIndex", 4, GL_FLOAT, GL_FALSE, 0, joints);
        const Vec4 uniformColour(kUniformColour.r, kUniformColour.g, kUniformColour.b, kUniformColour.a);
        state->setUniformVec4("u_color", uniformColour);
        state->setUniformVec4("u_textColor", uniformColour);
        // The effect colour is black, so if it leaked into the glow or outline rows it would
        // darken them away from the expected product.
        state->setUniformVec4("u_effectColor", Vec4(0, 0, 0, 1));
        state->setUniformVec3("u_AmbientLightSourceColor", Vec3(0.25f, 0.25f, 0.25f));
        state->setUniformVec3("u_DirLightSourceColor", Vec3(0.5f, 0.5f, 0.5f));
        state->setUniformVec3("u_DirLightSourceDirection", Vec3(0, 0, -1));
        // Point and spot lights stay black; their geometry only has to be well defined.
        state->setUniformVec3("u_PointLightSourcePosition", Vec3(0, 0, 5));
        state->setUniformVec3("u_SpotLightSourcePosition", Vec3(0, 0, 5));
        state->setUniformVec3("u_SpotLightSourceDirection", Vec3(0, 0, -1));
        state->setUniformFloat("u_SpotLightSourceInnerAngleCos", 0.9f);
        state->setUniformFloat("u_SpotLightSourceOuterAngleCos", 0.8f);
        // The callback runs during apply and captures the palette by reference, so both must still
        // be in scope then. It fills three vec4s, one joint, of the much longer array, which is
        // enough because no vertex refers to another joint.
        state->setUniformCallback("u_matrixPalette", [&](GLProgram* owner, Uniform* uniform) {
            owner->setUniformLocationWithVec4Array(uniform->location, palette, 3);
        });

        // Without the clear, a program that drew nothing could pass on the colour left by the
        // previous row.
        glClear(GL_COLOR_BUFFER_BIT);
        glstate::bindTexture(texture);
        state->apply(Mat4::IDENTITY);
        // The threshold is not a user uniform, so the state does not upload it. It is written
        // after apply has made the program current, and the location is -1 in programs without an
        // alpha test. At 0 the opaque texel passes.
        const GLint threshold = p->queryUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
        if (threshold != -1) p->setUniformLocationF32(threshold, 0.0f);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // One sample in the centre and one near a corner show that the square is covered and
        // evenly coloured.
        EXPECT_TRUE(near(pixelAtNdc(0.0f, 0.0f), c.expected));
        EXPECT_TRUE(near(pixelAtNdc(-0.9f, 0.9f), c.expected));
    }
}

TEST_F(ProgramCacheTest, AlphaTestDiscardsTexelsAtOrBelowTheThreshold) {
    GLProgram* p = program(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV);
    ASSERT_NE(p, nullptr);
    // The threshold is hidden from the user uniform table, yet the location query still finds it,
    // so callers must go through the location.
    EXPECT_EQ(p->getUniform(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE), nullptr);
    const GLint threshold = p->queryUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
    ASSERT_NE(threshold, -1);

    const GLuint texture = solidTexture(255, 255, 255, 128);
    GLProgramState* state = GLProgramState::create(p);
    const std::vector<float> corners = glprogram_test_support::stripSquare();
    const Color4B colours[4] = {renderer_test::kGreen, renderer_test::kGreen, renderer_test::kGreen,
                                renderer_test::kGreen};
    const float texCoords[8] = {};
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, corners.data());
    state->setVertexAttribPointer("a_color", 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colours);
    state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glstate::bindTexture(texture);

    // The texel's alpha is 128 / 255, about 0.502. A limit of 0.6 discards it and leaves the black
    // clear colour, while 0.4 lets the green vertex colour through the white texel.
    for (float limit : {0.6f, 0.4f}) {
        glClear(GL_COLOR_BUFFER_BIT);
        state->apply(Mat4::IDENTITY);
        p->setUniformLocationF32(threshold, limit);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_TRUE(near(pixelAtNdc(0, 0), limit > 0.5f ? renderer_test::kBlack : renderer_test::kGreen))
            << "threshold " << limit;
    }
}

TEST_F(ProgramCacheTest, AddedProgramReplacesTheStoredOneAndHoldsAReference) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* old = cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(old, nullptr);
    // Keeps the old program alive after the cache lets go of it, so that its count can still be
    // read. The count taken next includes this reference.
    old->retain();
    const unsigned oldCount = old->getReferenceCount();

    GLProgram* mine = GLProgram::createWithByteArrays(
        "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n",
        "void main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_NE(mine, nullptr);
    const unsigned mineCount = mine->getReferenceCount();
    cache->addGLProgram(mine, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    EXPECT_EQ(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR), mine);
    EXPECT_EQ(old->getReferenceCount(), oldCount - 1);
    EXPECT_EQ(mine->getReferenceCount(), mineCount + 1);

    cache->addGLProgram(mine, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);  // already there: nothing
    EXPECT_EQ(mine->getReferenceCount(), mineCount + 1);

    cache->addGLProgram(mine, "MyProgram");
    EXPECT_EQ(cache->getGLProgram("MyProgram"), mine);
    // Adding null removes the key. That returns the reference taken for MyProgram, while the one
    // under the texture colour key remains, hence mineCount + 1 below.
    cache->addGLProgram(nullptr, "MyProgram");
    EXPECT_EQ(cache->getGLProgram("MyProgram"), nullptr);
    EXPECT_EQ(mine->getReferenceCount(), mineCount + 1);
    old->release();
}

TEST_F(ProgramCacheTest, ReloadRebuildsEveryDefaultKeyInPlace) {
    GLProgramCache* cache = GLProgramCache::getInstance();
    // Remembers both the object and its GL name for each key. A reload must keep the object, since
    // states point at it, but give it a newly created GL program.
    std::map<std::string, std::pair<GLProgram*, GLuint>> before;
    for (const char* key : GLProgramCache::DEFAULT_PROGRAM_KEYS)
        before[key] = {cache->getGLProgram(key), cache->getGLProgram(key)->getProgram()};

    // A key holding someone else's program gets that key's default sources; an empty key a new one.
    GLProgram* mine = GLProgram::createWithByteArrays(
        "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n",
        "void main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_NE(mine, nullptr);
    cache->addGLProgram(mine, GLProgram::SHADER_NAME_POSITION_U_COLOR);
    cache->addGLProgram(nullptr, GLProgram::SHADER_NAME_LABEL_OUTLINE);

    // Starting the capture here limits it to messages from the reload itself.
    LogCapture log;
    cache->reloadDefaultGLPrograms();
    EXPECT_FALSE(log.contains("failed")) << log.text();

    for (const char* key : GLProgramCache::DEFAULT_PROGRAM_KEYS) {
        SCOPED_TRACE(key);
        GLProgram* now = cache->getGLProgram(key);
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now->getProgram(), 0u);
        EXPECT_NE(now->getProgram(), before[key].second);
        // The program added by the test stays in place as an object but gains u_color, which its
        // own source never declared. That shows it was rebuilt from the sources of the key.
        if (std::string(key) == GLProgram::SHADER_NAME_POSITION_U_COLOR) {
            EXPECT_EQ(now, mine);
            EXPECT_NE(now->getUniform("u_color"), nullptr);
        } else if (std::string(key) != GLProgram::SHADER_NAME_LABEL_OUTLINE) {
            EXPECT_EQ(now, before[key].first);
        }
    }
    // The outline entry had been removed, so its object is a new one and is not compared with the
    // old pointer. The presence of u_effectColor identifies its sources instead.
    EXPECT_NE(cache->getGLProgram(GLProgram::SHADER_NAME_LABEL_OUTLINE)->getUniform("u_effectColor"),
              nullptr);
}

TEST_F(ProgramCacheTest, SharedStateKeepsDrawingAfterReload) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(state, nullptr);
    const std::vector<float> corners = glprogram_test_support::stripSquare(0.5f);
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, corners.data());
    state->setUniformVec4("u_color", Vec4(0, 1, 0, 1));

    // The reload at the end of the first round comes between the two draws. Nothing is set on the
    // state again, so the second round passes only if its values and pointers carry over to the
    // relinked program.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "before reload" : "after reload");
        glClear(GL_COLOR_BUFFER_BIT);
        state->apply(Mat4::IDENTITY);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        EXPECT_TRUE(near(pixelAtNdc(0, 0), renderer_test::kGreen));
        // The square reaches 0.5 from the centre, so this sample lies outside it and must keep the
        // clear colour.
        EXPECT_TRUE(near(pixelAtNdc(0.8f, 0.8f), renderer_test::kBlack));
        // The two are u_color and u_pointSize, as listed for this key in the table of default
        // programs.
        EXPECT_EQ(state->getUniformCount(), 2);
        GLProgramCache::getInstance()->reloadDefaultGLPrograms();
    }
}

TEST_F(ProgramCacheTest, LitProgramsSizeTheirLightArraysFromTheLimits) {
    // Two directional lights, one point light, no spot lights.
    const std::string defines = GLProgramCache::lightDefines(2, 1, 0);
    // The space after the 2 in the search text keeps a longer number such as 20 from matching.
    EXPECT_NE(defines.find("#define MAX_DIRECTIONAL_LIGHT_NUM 2 "), std::string::npos);
    // Counted from 0 down the table of default programs above, 19 to 21 are the three that have
    // light uniforms.
    for (int kind : {19, 20, 21}) {
        SCOPED_TRACE(kind);
        // The program is created outside the cache, so the test owns its single reference and
        // releases it at the end of the round.
        GLProgram* p = new GLProgram();
        ASSERT_TRUE(GLProgramCache::buildDefaultProgram(p, kind, defines));
        ASSERT_NE(p->getUniform("u_DirLightSourceColor"), nullptr);
        EXPECT_EQ(p->getUniform("u_DirLightSourceColor")->size, 2);
        EXPECT_EQ(p->getUniform("u_DirLightSourceDirection")->size, 2);
        ASSERT_NE(p->getUniform("u_PointLightSourceColor"), nullptr);
        EXPECT_EQ(p->getUniform("u_PointLightSourceColor")->size, 1);
        EXPECT_NE(p->getUniform("u_PointLightSourcePosition"), nullptr);
        // A limit of 0 has to remove the spot light uniforms altogether, and searching by prefix
        // covers all of them without naming each.
        for (const auto& entry : p->getUserUniforms())
            EXPECT_EQ(entry.first.find("u_SpotLight"), std::string::npos);
        p->release();
    }

    // With no lights at all a lit program still builds, and colours with u_color alone.
    GLProgram* unlit = new GLProgram();
    // With all three limits at 0 the ambient colour disappears too, leaving u_color as the one
    // user uniform.
    ASSERT_TRUE(GLProgramCache::buildDefaultProgram(unlit, 19, GLProgramCache::lightDefines(0, 0, 0)));
    std::set<std::string> expected = {"u_color"};
    EXPECT_EQ(userUniformNames(unlit), expected);
    unlit->release();
}

}  // namespace glprogramcache_test
}  // namespace bolt
