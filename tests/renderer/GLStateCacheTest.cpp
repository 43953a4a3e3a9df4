/*
 * Compares what the GL state cache believes with what GL holds, for programs, blending, textures,
 * attribute arrays and vertex-array objects, and checks that the shared quad index buffer exists
 * once per context. Small helpers read the state straight from GL, past the cache. The cache and
 * the configuration are shared by the process while GL state belongs to a context, so the fixture
 * makes a new surface for a test and brings both into line with it. The order of raw and cached
 * calls matters throughout, because what the cache believes carries over from one step to the
 * next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bolt/director/Configuration.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/GpuCapabilities.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/QuadIndices.h"
#include "bolt/renderer/Renderer.h"
#include "sim/GLSurface.h"

namespace gl_state_cache_test {

namespace glstate = bolt::glstate;

// GL leaves value untouched when it rejects the name, so the answer is then 0 and the error stays
// pending for the next glGetError.
GLint glInt(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The unit has to be made active to read its binding, and it stays active afterwards without the
// cache knowing. Raw texture calls that follow land on that unit, and a test must switch back
// itself where the cache expects another one.
GLuint texture2DOn(GLenum unit) {
    glActiveTexture(unit);
    return static_cast<GLuint>(glInt(GL_TEXTURE_BINDING_2D));
}

// Reads the vertex-array state that is bound at the moment, so one location can be on in the
// default state and off in an object.
bool attributeEnabled(GLuint location) {
    GLint enabled = 0;
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

// The new context is current on return, and callers use GL at once without makeCurrent. A failure
// is recorded and gives null, so the caller still has to assert the result.
std::unique_ptr<sim::GLSurface> makeSurface(bool disableVAO) {
    sim::GLSurfaceConfig config;
    config.width = 8;
    config.height = 8;
    config.disableVertexArrayObjects = disableVAO;
    std::string error;
    auto surface = sim::GLSurface::create(config, &error);
    EXPECT_NE(surface, nullptr) << error;
    return surface;
}

GLuint linkedProgram() {
    const char* vertex = "attribute vec4 a_position; void main() { gl_Position = a_position; }";
    const char* fragment = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }";
    const GLuint vs = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(vs, 1, &vertex, nullptr);
    glCompileShader(vs);
    const GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(fs, 1, &fragment, nullptr);
    glCompileShader(fs);
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // GL keeps a deleted shader for as long as it is attached, so this only ties the shaders'
    // lifetime to the program's.
    glDeleteShader(vs);
    glDeleteShader(fs);
    // The compile results are not read: a shader that failed to compile makes the link fail, and
    // that is caught here.
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    return program;
}

// Each check changes GL behind the cache's back and then asks the cache again: a skipped call
// leaves the back-door value in place, a call that reached GL replaces it.
class GLStateCacheTest : public testing::Test {
protected:
    void SetUp() override {
        // resetCache resets the director's matrix stacks, so a director exists from here on; it is
        // made as the application makes it, with the renderer's hooks in place.
        bolt::Renderer::installDirectorHooks();
        ASSERT_NE(bolt::Director::getInstance(), nullptr);
        _surface = makeSurface(false);
        ASSERT_TRUE(_surface);
        // The probe reads the current context, so it has to come after makeSurface.
        bolt::Configuration::getInstance()->probeGPU();
        glstate::resetCache();
    }
    // SetUp may have stopped before there was a surface, and a test may have made another context
    // current, so the probe runs only once this surface is current again.
    void TearDown() override {
        // Leave the cache and the configuration as a fresh context would find them.
        if (_surface && _surface->makeCurrent()) bolt::Configuration::getInstance()->probeGPU();
        glstate::resetCache();
    }
    std::unique_ptr<sim::GLSurface> _surface;
    // Initialised before SetUp probes, so it takes the capabilities from before the test. Members
    // are destroyed in reverse order, which puts its end after TearDown and before that of
    // _surface.
    bolt::ScopedGpuCapabilities _savedCapabilities{bolt::gpuCapabilities()};
};

TEST_F(GLStateCacheTest, ProgramRequestsAreSkippedUntilResetOrDelete) {
    const GLuint first = linkedProgram();
    const GLuint second = linkedProgram();

    glstate::useProgramCached(first);
    EXPECT_EQ(static_cast<GLuint>(glInt(GL_CURRENT_PROGRAM)), first);
    glUseProgram(second);
    glstate::useProgramCached(first);
    EXPECT_EQ(static_cast<GLuint>(glInt(GL_CURRENT_PROGRAM)), second) << "a repeated request must be skipped";

    glstate::resetCache();
    glstate::useProgramCached(first);
    EXPECT_EQ(static_cast<GLuint>(glInt(GL_CURRENT_PROGRAM)), first);

    // Deleting another program keeps what is cached.
    glstate::deleteProgramCached(second);
    glUseProgram(0);
    glstate::useProgramCached(first);
    EXPECT_EQ(glInt(GL_CURRENT_PROGRAM), 0);

    // Deleting the current program forgets it, so the next request reaches GL; a name that no
    // longer exists shows that it did.
    glstate::useProgramCached(0);
    // The cache still believed in first while GL had 0. The request for 0 just above breaks that
    // match, so this one reaches GL and first is really current when it is deleted.
    glstate::useProgramCached(first);
    glstate::deleteProgramCached(first);
    // GL keeps a program that is deleted while in use until it stops being current. After this
    // call the name is gone.
    glUseProgram(0);
    // Reading the error also clears it, so the GL_INVALID_VALUE below can come only from the last
    // request.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glstate::useProgramCached(first);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));
}

TEST_F(GLStateCacheTest, BlendFunctionSwitchesBlendingAndSkipsRepeats) {
    // One times the source plus zero times the destination is plain overwriting, so the cache
    // turns blending off for this pair.
    glstate::applyBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glEnable(GL_BLEND);
    glstate::applyBlendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "a repeated (GL_ONE, GL_ZERO) must do nothing";

    struct Case {
        GLenum source, destination;
    };
    for (const Case c : {Case{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, Case{GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                         Case{GL_ONE, GL_ONE}, Case{GL_ZERO, GL_ZERO}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.source << "," << c.destination);
        // From the second row on, the cache has already enabled blending for the row before.
        // Turning it off here shows that a new pair enables it again.
        glDisable(GL_BLEND);
        glstate::applyBlendFunc(c.source, c.destination);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(static_cast<GLenum>(glInt(GL_BLEND_SRC_RGB)), c.source);
        EXPECT_EQ(static_cast<GLenum>(glInt(GL_BLEND_DST_RGB)), c.destination);
        // This pair is not in the table, so finding it afterwards means that the repeated request
        // was skipped.
        glBlendFunc(GL_DST_COLOR, GL_SRC_COLOR);
        glstate::applyBlendFunc(c.source, c.destination);
        EXPECT_EQ(static_cast<GLenum>(glInt(GL_BLEND_SRC_RGB)), static_cast<GLenum>(GL_DST_COLOR));
    }
    // The last row of the loop was (GL_ZERO, GL_ZERO), so without the reset the next request would
    // be a repeat and leave GL_DST_COLOR in place.
    glstate::resetCache();
    glstate::applyBlendFunc(GL_ZERO, GL_ZERO);
    EXPECT_EQ(static_cast<GLenum>(glInt(GL_BLEND_SRC_RGB)), static_cast<GLenum>(GL_ZERO));
}

TEST_F(GLStateCacheTest, TextureBindingsPerUnit) {
    GLuint textures[2];
    glGenTextures(2, textures);
    const GLuint five = textures[0], other = textures[1];

    glstate::bindTexture(five);
    EXPECT_EQ(texture2DOn(GL_TEXTURE0), five);
    // texture2DOn left unit 0 active, so this unbinds the texture there while the cache still
    // believes it bound.
    glBindTexture(GL_TEXTURE_2D, 0);
    glstate::bindTexture(five);
    EXPECT_EQ(texture2DOn(GL_TEXTURE0), 0u) << "a second bind of the same name must be skipped";

    // Unit 1 after unit 0: the active unit switches, then the bind.
    glstate::bindTextureOnUnit(1, five);
    EXPECT_EQ(static_cast<GLenum>(glInt(GL_ACTIVE_TEXTURE)), static_cast<GLenum>(GL_TEXTURE1));
    EXPECT_EQ(texture2DOn(GL_TEXTURE1), five);

    // The cache believes unit 1 is active: it binds without switching (so the bind lands on unit 0).
    glActiveTexture(GL_TEXTURE0);
    glstate::bindTextureOnUnit(1, other);
    EXPECT_EQ(static_cast<GLenum>(glInt(GL_ACTIVE_TEXTURE)), static_cast<GLenum>(GL_TEXTURE0));
    EXPECT_EQ(texture2DOn(GL_TEXTURE0), other);
    // The cache now holds five on unit 0 and other on unit 1, while GL has them the other way
    // round. Both requests below match the cache, so neither reaches GL.
    glActiveTexture(GL_TEXTURE1);

    // A name that matches the unit changes nothing, not even the active unit.
    glstate::bindTextureOnUnit(0, five);
    glActiveTexture(GL_TEXTURE1);
    glstate::bindTextureOnUnit(1, other);
    EXPECT_EQ(static_cast<GLenum>(glInt(GL_ACTIVE_TEXTURE)), static_cast<GLenum>(GL_TEXTURE1));

    // A reset forgets the active unit as well: after a switch behind the cache's back, the next
    // bind on the unit last active still lands there.
    glActiveTexture(GL_TEXTURE0);
    glstate::resetCache();
    glstate::bindTextureOnUnit(1, five);
    EXPECT_EQ(static_cast<GLenum>(glInt(GL_ACTIVE_TEXTURE)), static_cast<GLenum>(GL_TEXTURE1));
    EXPECT_EQ(texture2DOn(GL_TEXTURE1), five);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // These names are deleted past the cache, which may go on believing in them until TearDown
    // resets it.
    glDeleteTextures(2, textures);
}

TEST_F(GLStateCacheTest, DeletedTextureIsForgottenOnEveryUnit) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glstate::bindTextureOnUnit(0, texture);
    glstate::bindTextureOnUnit(3, texture);
    glstate::deleteTextureCached(texture);
    EXPECT_EQ(texture2DOn(GL_TEXTURE3), 0u);
    glActiveTexture(GL_TEXTURE3);  // where the cache believes the active unit is

    for (int unit : {3, 0}) {
        SCOPED_TRACE(unit);
        // OpenGL ES 2 creates a new texture when an unused name is bound, so the old name can
        // serve again. If the cache still believed it bound on this unit, the call would be
        // skipped and GL would read 0.
        glstate::bindTextureOnUnit(unit, texture);
        EXPECT_EQ(texture2DOn(GL_TEXTURE0 + unit), texture);
        glActiveTexture(GL_TEXTURE0 + unit);
    }
    glstate::deleteTextureCached(texture);
}

TEST_F(GLStateCacheTest, OutOfRangeUnitIsRefusedWithALog) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    bolt::LogCapture log;
    // 16 and -1 lie beyond the two ends of the range, and their log lines are checked below; the
    // line for 1000 is not.
    for (int unit : {16, 1000, -1}) {
        glstate::bindTextureOnUnit(unit, texture);
    }
    EXPECT_TRUE(log.contains("texture unit 16 out of range"));
    EXPECT_TRUE(log.contains("texture unit -1 out of range"));
    // A refused unit must not fall through to a bind on the active one, so unit 0 still has
    // nothing bound.
    EXPECT_EQ(texture2DOn(GL_TEXTURE0), 0u);
    glDeleteTextures(1, &texture);
}

TEST_F(GLStateCacheTest, AttributeMaskSwitchesOnlyChangedLocations) {
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POSITION |
                                 glstate::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // The three checks show position at location 0, colour at 1 and texture coordinates at 2. A
    // bit's number is its location, as 1u << 15 further down shows for location 15.
    EXPECT_TRUE(attributeEnabled(0));
    EXPECT_FALSE(attributeEnabled(1));
    EXPECT_TRUE(attributeEnabled(2));

    // The cache still has location 0 as on. The next mask adds colour to the two flags already
    // set, so location 1 is the one that differs.
    glDisableVertexAttribArray(0);
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_FALSE(attributeEnabled(0)) << "location 0 did not change, so it is not switched";
    EXPECT_TRUE(attributeEnabled(1));
    EXPECT_TRUE(attributeEnabled(2));

    // The mask goes from locations 0, 1 and 2 to 1 and 15: 0 and 2 are switched off, 15 is
    // switched on and 1 is left alone.
    glstate::setVertexAttribMask((1u << 15) | glstate::VERTEX_ATTRIB_FLAG_COLOR);
    EXPECT_TRUE(attributeEnabled(1));
    EXPECT_FALSE(attributeEnabled(2));
    EXPECT_TRUE(attributeEnabled(15));

    glstate::resetCache();  // the mask is forgotten as all off
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_NONE);
    EXPECT_TRUE(attributeEnabled(15));
    // Location 15 is still on in GL although the cache has it as off. Setting the bit and clearing
    // it again makes the cache issue the disable.
    glstate::setVertexAttribMask(1u << 15);
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_NONE);
    EXPECT_FALSE(attributeEnabled(15));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLStateCacheTest, VertexArrayBindingsAndTheDefaultStateForAttributeMasks) {
    // Vertex-array objects are an extension in OpenGL ES 2, so the raw calls go through the
    // surface's function table, which bypasses the cache.
    const sim::GLExtensionFunctions& ext = _surface->extensions();
    ASSERT_TRUE(bolt::Configuration::getInstance()->hasVertexArrayObjects());
    ASSERT_TRUE(ext.hasVertexArrayObjects());
    GLuint vao = 0;
    ext.genVertexArrays(1, &vao);

    glstate::bindVertexArray(vao);
    EXPECT_EQ(static_cast<GLuint>(glInt(GL_VERTEX_ARRAY_BINDING_OES)), vao);
    ext.bindVertexArray(0);
    glstate::bindVertexArray(vao);
    EXPECT_EQ(glInt(GL_VERTEX_ARRAY_BINDING_OES), 0) << "a repeated bind must be skipped";
    // Brings GL back to what the cache believes, so the object is really bound when the mask is
    // set below.
    ext.bindVertexArray(vao);

    // The mask applies to the default vertex-array state, not to the bound object.
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POSITION);
    EXPECT_EQ(glInt(GL_VERTEX_ARRAY_BINDING_OES), 0);
    EXPECT_TRUE(attributeEnabled(0));
    // The object keeps its own set of enabled locations, and location 0 is still off in it.
    ext.bindVertexArray(vao);
    EXPECT_FALSE(attributeEnabled(0));
    ext.bindVertexArray(0);

    glstate::resetCache();
    glstate::bindVertexArray(vao);
    EXPECT_EQ(static_cast<GLuint>(glInt(GL_VERTEX_ARRAY_BINDING_OES)), vao);
    // Unbound through the cache before the raw delete, so the cache is not left believing in a
    // deleted object.
    glstate::bindVertexArray(0);
    ext.deleteVertexArrays(1, &vao);
}

TEST_F(GLStateCacheTest, WithoutVertexArrayObjectsBindingDoesNothing) {
    auto plain = makeSurface(true);
    ASSERT_TRUE(plain);
    // The new surface is current now, so this probe replaces what SetUp found out about the first
    // context. The reset follows because the cached values describe that first context too.
    bolt::Configuration::getInstance()->probeGPU();
    ASSERT_FALSE(bolt::Configuration::getInstance()->hasVertexArrayObjects());
    glstate::resetCache();

    // 7 was never generated here, so a bind that reached GL could show as an error at the end as
    // well as in the binding.
    glstate::bindVertexArray(7);
    EXPECT_EQ(glInt(GL_VERTEX_ARRAY_BINDING_OES), 0);
    glstate::setVertexAttribMask(glstate::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_TRUE(attributeEnabled(1));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- the shared quad index buffer ----

TEST_F(GLStateCacheTest, EachContextGetsOneSharedQuadIndexBufferWithTheWholePattern) {
    // A fatal assertion leaves only the function it is in, here the lambda, so the test goes on
    // after a zero name. The lambda checks the buffer's size and not the indices in it.
    const auto expectWhole = [](GLuint buffer) {
        ASSERT_NE(buffer, 0u);
        EXPECT_TRUE(glIsBuffer(buffer));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        GLint size = 0;
        glGetBufferParameteriv(GL_ELEMENT_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        // A quad takes six indices of two bytes each, so the buffer must have 12 bytes for each of
        // the kMaxIndexedQuads quads.
        EXPECT_EQ(size, static_cast<GLint>(bolt::kMaxIndexedQuads * 6 * sizeof(GLushort)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    };
    const GLuint first = bolt::sharedQuadIndexBuffer();
    expectWhole(first);
    EXPECT_EQ(bolt::sharedQuadIndexBuffer(), first);
    {
        // Current from here: a context that has none of the first one's objects.
        auto other = makeSurface(false);
        ASSERT_TRUE(other);
        // Not compared with first: buffer names belong to a context, so the two may be the same
        // number and still be different buffers.
        const GLuint second = bolt::sharedQuadIndexBuffer();
        expectWhole(second);
        EXPECT_EQ(bolt::sharedQuadIndexBuffer(), second);
    }
    // The surface made in the block was the current one and is destroyed by now, so the first must
    // be made current before GL is used again.
    ASSERT_TRUE(_surface->makeCurrent());
    // The first context's buffer is still remembered after another context was served in between.
    EXPECT_EQ(bolt::sharedQuadIndexBuffer(), first);
    expectWhole(first);
}

}  // namespace gl_state_cache_test
