// What the "gl" table leaves in GL that scripts cannot read back themselves, and the splitting of
// the extension text. The table walk with bad arguments and the drawing run as Lua test scripts
// (tests/scripting/lua/gl_*_test.lua).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bolt/renderer/GL.h"
#include "bolt/scripting/lua-bindings/gl/LuaOpenGL.h"
#include "sim/GLSurface.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace {

// Made on the first call and kept for the whole test process, so the tests share one GL context
// and its state. A failed creation is kept too: later calls return null without another try, and
// the check in SetUp then fails each test that uses the fixture.
sim::GLSurface* glSurface() {
    static std::unique_ptr<sim::GLSurface> surface = [] {
        sim::GLSurfaceConfig config;
        // The readPixels call in the buffer size test asks for 64 by 64 from the origin, which
        // covers this surface exactly.
        config.width = 64;
        config.height = 64;
        std::string error;
        auto made = sim::GLSurface::create(config, &error);
        // ADD_FAILURE rather than an ASSERT macro, which returns without a value and so can't be
        // used in a lambda that returns the surface.
        if (!made) ADD_FAILURE() << "no GL surface: " << error;
        return made;
    }();
    return surface.get();
}

class GLFunctionTableTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // looked for here before going on.
        if (HasFatalFailure()) return;
        ASSERT_NE(glSurface(), nullptr);
        ASSERT_TRUE(glSurface()->makeCurrent());
        // GL keeps errors until they are read, one per call. Those left by an earlier test would
        // otherwise show up in this one's checks. The context has to be current first.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

// The fractions used are exact in binary. A binding that passed its arguments through an integer
// would turn 0.5 into 0 and 1.5 into 1.
TEST_F(GLFunctionTableTest, FloatArgumentsKeepTheirFractions) {
    run("gl.blendColor(0.5, 0.25, 0.75, 1) gl.clearDepthf(0.5) gl.depthRangef(0.25, 0.75) "
        "gl.sampleCoverage(0.5, 1) gl.polygonOffset(1.5, 2.5)");
    GLfloat colour[4] = {};
    glGetFloatv(GL_BLEND_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.5f);
    EXPECT_FLOAT_EQ(colour[1], 0.25f);
    EXPECT_FLOAT_EQ(colour[2], 0.75f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    GLfloat depth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depth);
    EXPECT_FLOAT_EQ(depth, 0.5f);
    GLfloat range[2] = {};
    glGetFloatv(GL_DEPTH_RANGE, range);
    EXPECT_FLOAT_EQ(range[0], 0.25f);
    EXPECT_FLOAT_EQ(range[1], 0.75f);
    GLfloat coverage = 0;
    GLboolean invert = GL_FALSE;
    glGetFloatv(GL_SAMPLE_COVERAGE_VALUE, &coverage);
    glGetBooleanv(GL_SAMPLE_COVERAGE_INVERT, &invert);
    EXPECT_FLOAT_EQ(coverage, 0.5f);
    EXPECT_EQ(invert, GL_TRUE);
    GLfloat factor = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    EXPECT_FLOAT_EQ(factor, 1.5f);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Back to GL's initial values, as the context outlives this test.
    glBlendColor(0, 0, 0, 0);
    glClearDepthf(1);
    glDepthRangef(0, 1);
    glSampleCoverage(1, GL_FALSE);
    glPolygonOffset(0, 0);
}

TEST_F(GLFunctionTableTest, VertexAttribPointerTakesAnOffsetIntoTheBoundBuffer) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // Bound before the script runs, since the offset is taken only with a buffer bound. The buffer
    // needs no storage: setting the pointer just records the offset, and nothing is drawn from it
    // here.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    run("gl.vertexAttribPointer(3, 2, 0x1406, true, 16, 8)");
    void* pointer = nullptr;
    glGetVertexAttribPointerv(3, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(reinterpret_cast<intptr_t>(pointer), 8);
    GLint stride = 0;
    GLint normalized = 0;
    glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(3, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
    EXPECT_EQ(stride, 16);
    EXPECT_EQ(normalized, GL_TRUE);

    // Without a bound buffer the offset would become an address GL reads at the next draw.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    run("gl.vertexAttribPointer(3, 2, 0x1406, false, 0, 4096)");
    glGetVertexAttribPointerv(3, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // Still the 8 of the first call: the refused one leaves the attribute as it was, where a call
    // passed on to GL would have stored 4096.
    EXPECT_EQ(reinterpret_cast<intptr_t>(pointer), 8);
    glDeleteBuffers(1, &buffer);
}

// The count GL works from and the number of values the script gives differ on purpose: uniform4fv
// with a count of 100 reads 400 floats, while the table holds one.
TEST_F(GLFunctionTableTest, BuffersAreSizedFromWhatGLReadsAndWrites) {
    // Large images, uniform arrays and index lists with tiny counts: under AddressSanitizer any
    // read or write beyond a buffer fails the test.
    run(R"(
        local pixels = gl.readPixels(0, 0, 64, 64, 0x1908, 0x1401, 3)
        assert(#pixels == 3)
        local texture = gl._createTexture()
        gl._bindTexture(0x0DE1, texture)
        gl.pixelStorei(0x0CF5, 1)
        gl._texImage2D(0x0DE1, 0, 0x1908, 63, 17, 0, 0x1908, 0x1401, 1, {7})
        gl._texSubImage2D(0x0DE1, 0, 0, 0, 63, 17, 0x1908, 0x1401, 2)
        gl.compressedTexImage2D(0x0DE1, 0, 0x8D64, 8, 8, 0, 32, 1, {0})
        gl.pixelStorei(0x0CF5, 4)
        gl._bindTexture(0x0DE1, 0)
        gl._deleteTexture(texture)
        gl.uniform4fv(0, 100, 1, {1})
        gl.uniform3iv(0, 50, 0, {})
        gl.uniformMatrix4fv(0, false, 1, {1})
        gl.vertexAttrib4fv(0, 0, {})
    )");
    // Only memory access is judged here, so whatever errors GL raised for these calls are dropped
    // unchecked.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// With no element buffer bound, GL would take the last argument, 0, as the address of the indices
// and read from null. The binding has to stop the call before that.
TEST_F(GLFunctionTableTest, DrawElementsWithoutIndicesOrElementBufferDrawsNothing) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    run("gl.drawElements(4, 3, 0x1403, 0)");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Needs no surface, hence no fixture. A separator ends a name and only that one character is
// dropped, so "GL_A, GL_B" keeps the space at the front of its second name. A space at the very
// end adds no empty name.
TEST(GLExtensionNamesTest, SplitsAtSpacesCommasAndTheEnd) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"GL_A GL_B GL_C", {"GL_A", "GL_B", "GL_C"}},
        {"GL_A GL_B GL_C ", {"GL_A", "GL_B", "GL_C"}},
        {"", {""}},
        {"GL_A, GL_B", {"GL_A", " GL_B"}},
        {"GL_A,GL_B", {"GL_A", "GL_B"}},
        {"X", {"X"}},
    };
    for (const Case& c : cases) {
        // The text is printed in quotes so that a leading or trailing space shows in the failure
        // message.
        EXPECT_EQ(lua_opengl::splitExtensionNames(c.text, std::strlen(c.text)), c.names)
            << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace bolt
