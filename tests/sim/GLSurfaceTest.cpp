/*
 * Checks the simulated GL surface against real GLES2 calls: creation and its failures, buffer
 * formats, drawing, resizing, extension entry points and which surface is current. Most tests
 * obtain a surface from makeSurface, which also makes its context current, so the GL calls that
 * follow act on that surface. Drawn frames come back through readPixels as four bytes per pixel
 * with the top row first, the reverse of GL's own row order. Expected positions are therefore
 * given in top-down coordinates, while scissor boxes and vertices stay in GL's.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/GLSurface.h"

namespace sim_glsurface_test {

// EXPECT is used because ASSERT cannot return from a function that has a result. A failed creation
// thus still returns null, and callers have to assert on the pointer before using it.
std::unique_ptr<sim::GLSurface> makeSurface(int width, int height, bool noVAO = false, bool noMap = false) {
    sim::GLSurfaceConfig config;
    config.width = width;
    config.height = height;
    config.disableVertexArrayObjects = noVAO;
    config.disableMapBuffer = noMap;
    std::string error;
    auto surface = sim::GLSurface::create(config, &error);
    EXPECT_NE(surface, nullptr) << error;
    return surface;
}

// Returns the shader name even when compilation failed, and the caller has to delete it.
GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok);
    return shader;
}

GLuint solidColorProgram() {
    const GLuint vs = compile(GL_VERTEX_SHADER,
                              "attribute vec2 a_position;\n"
                              "void main() { gl_Position = vec4(a_position, 0.0, 1.0); }\n");
    const GLuint fs = compile(GL_FRAGMENT_SHADER,
                              "precision mediump float;\n"
                              "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // A bound location takes effect only at the next link, so this must come before glLinkProgram.
    // It lets the test feed attribute 0 without querying for its location.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    EXPECT_TRUE(ok);
    // The shaders are still attached, so GL only marks them here and frees them once the program
    // is deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// Compares channels exactly, with no tolerance, so it suits flat colours rather than blended or
// smoothed edges. Here y counts down from the top row.
void expectPixel(const std::vector<uint8_t>& pixels, int width, int x, int y, sim::RGBA want) {
    const sim::RGBA got = sim::pixelAt(pixels, width, x, y);
    EXPECT_EQ(got.r, want.r) << "at " << x << "," << y;
    EXPECT_EQ(got.g, want.g) << "at " << x << "," << y;
    EXPECT_EQ(got.b, want.b) << "at " << x << "," << y;
    EXPECT_EQ(got.a, want.a) << "at " << x << "," << y;
}

TEST(GLSurface, HeadlessClearReadsBackTopDown) {
    auto surface = makeSurface(32, 16);
    ASSERT_TRUE(surface);
    EXPECT_FALSE(surface->isWindow());
    EXPECT_NE(surface->defaultFramebuffer(), 0u);
    // Creating a surface is enough to make it current; no makeCurrent call is needed before the
    // first GL command.
    EXPECT_EQ(sim::GLSurface::current(), surface.get());

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // GL's origin is bottom-left: the scissored band at the top of GL's y range must come first.
    glEnable(GL_SCISSOR_TEST);
    // The band covers GL rows 12 to 15 of 16, which are rows 0 to 3 when read from the top. Row 3
    // must therefore be blue and row 4 red.
    glScissor(0, 12, 32, 4);
    glClearColor(0.0f, 0.0f, 1.0f, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    surface->present();

    const auto pixels = surface->readPixels();
    ASSERT_EQ(pixels.size(), 32u * 16u * 4u);
    // An alpha of 0.5 scales to 127.5 and is expected as 128.
    expectPixel(pixels, 32, 5, 0, {0, 0, 255, 128});
    expectPixel(pixels, 32, 31, 3, {0, 0, 255, 128});
    expectPixel(pixels, 32, 5, 4, {255, 0, 0, 255});
    expectPixel(pixels, 32, 0, 15, {255, 0, 0, 255});
}

TEST(GLSurface, HeadlessFramebufferHasRequestedBuffers) {
    auto surface = makeSurface(8, 8);
    ASSERT_TRUE(surface);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->defaultFramebuffer());
    GLint red = 0, alpha = 0, depth = 0, stencil = 0;
    // In GLES2 these bit counts describe the framebuffer bound at the time, hence the explicit
    // bind above.
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(alpha, 8);
    // Depth may be deeper than 24 bits, while the colour and stencil sizes must match exactly.
    EXPECT_GE(depth, 24);
    EXPECT_EQ(stencil, 8);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST(GLSurface, TriangleCoversInsideOnly) {
    auto surface = makeSurface(64, 64);
    ASSERT_TRUE(surface);
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    const GLuint program = solidColorProgram();
    glUseProgram(program);
    // Lower-left half of the viewport, below the diagonal from (-1,1) to (1,-1).
    const GLfloat triangle[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f};
    // With no buffer bound to GL_ARRAY_BUFFER this is a pointer into client memory, which GL reads
    // at each draw. The array must stay alive until the last glDrawArrays.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangle);
    glEnableVertexAttribArray(0);
    // Through the stencil buffer too, so a missing stencil attachment shows as a blank frame.
    glEnable(GL_STENCIL_TEST);
    // The first pass writes 1 into the stencil wherever the triangle covers, and the second is
    // limited to pixels that hold that 1.
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_STENCIL_TEST);
    glDisableVertexAttribArray(0);
    glDeleteProgram(program);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    const auto pixels = surface->readPixels();
    // Top-down rows: bottom-left of GL is the last row's first pixel.
    expectPixel(pixels, 64, 4, 59, {0, 255, 0, 255});
    // Row 50 from the top is GL row 13, and 20 + 13 = 33 lies below the diagonal, where x + y is
    // about 64. The mirrored point (50, 20) is GL row 43, and 50 + 43 = 93 lies beyond it.
    expectPixel(pixels, 64, 20, 50, {0, 255, 0, 255});
    expectPixel(pixels, 64, 59, 4, {0, 0, 0, 255});
    expectPixel(pixels, 64, 50, 20, {0, 0, 0, 255});
}

TEST(GLSurface, ExtensionEntryPointsFollowConfig) {
    struct Case {
        bool disableVAO, disableMap;
    };
    // All four combinations are tried, so that switching off one extension is seen not to affect
    // the other.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "disableVAO=" << c.disableVAO << " disableMap=" << c.disableMap);
        auto surface = makeSurface(4, 4, c.disableVAO, c.disableMap);
        ASSERT_TRUE(surface);
        const sim::GLExtensionFunctions& ext = surface->extensions();
        EXPECT_EQ(ext.hasVertexArrayObjects(), !c.disableVAO);
        EXPECT_EQ(ext.hasMapBuffer(), !c.disableMap);
        // The has... answers and the raw pointers must agree, since a caller may test either one
        // before calling.
        EXPECT_EQ(ext.genVertexArrays == nullptr, c.disableVAO);
        EXPECT_EQ(ext.unmapBuffer == nullptr, c.disableMap);

        if (ext.hasVertexArrayObjects()) {
            GLuint vao = 0;
            ext.genVertexArrays(1, &vao);
            EXPECT_NE(vao, 0u);
            // A name from genVertexArrays becomes an object only when it is first bound, and the
            // binding query then has to report that same name.
            ext.bindVertexArray(vao);
            GLint bound = 0;
            glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
            EXPECT_EQ(static_cast<GLuint>(bound), vao);
            ext.bindVertexArray(0);
            ext.deleteVertexArrays(1, &vao);
        }
        if (ext.hasMapBuffer()) {
            GLuint buffer = 0;
            glGenBuffers(1, &buffer);
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            // Mapping needs storage that already exists. The null pointer reserves 16 bytes
            // without filling them, which is exactly the span written through the mapping below.
            glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
            void* mapped = ext.mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            ASSERT_NE(mapped, nullptr);
            std::memset(mapped, 0xAB, 16);
            // GL_TRUE means the contents survived while mapped. The buffer has to be unmapped
            // before GL may use it again.
            EXPECT_EQ(ext.unmapBuffer(GL_ARRAY_BUFFER), GL_TRUE);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glDeleteBuffers(1, &buffer);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(GLSurface, ResizeReallocatesAndRejectsBadSizes) {
    auto surface = makeSurface(16, 16);
    ASSERT_TRUE(surface);
    ASSERT_TRUE(surface->resize(40, 24));
    EXPECT_EQ(surface->width(), 40);
    EXPECT_EQ(surface->height(), 24);

    // The framebuffer name is asked for again after the resize instead of reusing an earlier one,
    // and the viewport is set by hand to the new size.
    glBindFramebuffer(GL_FRAMEBUFFER, surface->defaultFramebuffer());
    glViewport(0, 0, 40, 24);
    glClearColor(0.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto pixels = surface->readPixels();
    ASSERT_EQ(pixels.size(), 40u * 24u * 4u);
    // The last pixel lies outside the old 16x16 area, so it can only hold this colour if the
    // storage really grew.
    expectPixel(pixels, 40, 39, 23, {0, 255, 255, 255});

    // Zero, negative and far too large (1 << 20 is 1048576 pixels wide) must all be refused, and a
    // refusal must leave the earlier size in force.
    for (const auto& size : {std::pair<int, int>{0, 10}, {10, -1}, {1 << 20, 4}}) {
        SCOPED_TRACE(testing::Message() << size.first << "x" << size.second);
        EXPECT_FALSE(surface->resize(size.first, size.second));
        EXPECT_EQ(surface->width(), 40);
        EXPECT_EQ(surface->height(), 24);
    }
    // Still a complete framebuffer after the refusals.
    glBindFramebuffer(GL_FRAMEBUFFER, surface->defaultFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST(GLSurface, ReadPixelsKeepsCallersFramebufferBinding) {
    auto surface = makeSurface(8, 8);
    ASSERT_TRUE(surface);
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    // Binding turns the generated name into a framebuffer object. It has no attachments, so
    // readPixels has to switch to the surface's own framebuffer for the read and then put this one
    // back.
    glBindFramebuffer(GL_FRAMEBUFFER, other);
    surface->readPixels();
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), other);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &other);
}

TEST(GLSurface, CurrentFollowsMakeCurrentAndDestruction) {
    auto first = makeSurface(4, 4);
    auto second = makeSurface(4, 4);
    ASSERT_TRUE(first && second);
    // The most recently created surface is the current one.
    EXPECT_EQ(sim::GLSurface::current(), second.get());
    ASSERT_TRUE(first->makeCurrent());
    EXPECT_EQ(sim::GLSurface::current(), first.get());
    // Each context draws into its own framebuffer.
    glClearColor(1, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    expectPixel(first->readPixels(), 4, 1, 1, {255, 255, 0, 255});
    // Destroying a surface that is not current leaves the current one alone, whereas destroying
    // the current one below leaves none.
    second.reset();
    EXPECT_EQ(sim::GLSurface::current(), first.get());
    first.reset();
    EXPECT_EQ(sim::GLSurface::current(), nullptr);
}

// Each failure has to give both a null surface and a message. Cases with a null display leave the
// environment as it is, because their sizes alone must be refused.
TEST(GLSurface, CreateFailsWithAnError) {
    struct Case {
        const char* name;
        int width, height;
        bool window;
        const char* display;  // DISPLAY for the attempt
    };
    const Case cases[] = {
        {"zero width", 0, 10, false, nullptr},
        {"negative height", 10, -5, false, nullptr},
        {"window on a display that does not exist", 32, 32, true, ":987"},
    };
    const char* saved = std::getenv("DISPLAY");
    // Copied because setenv may invalidate the text that getenv returned. Afterwards the pointer
    // serves only to tell whether the variable was set at all.
    const std::string savedDisplay = saved ? saved : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.display) setenv("DISPLAY", c.display, 1);
        sim::GLSurfaceConfig config;
        config.width = c.width;
        config.height = c.height;
        config.window = c.window;
        std::string error;
        EXPECT_EQ(sim::GLSurface::create(config, &error), nullptr);
        EXPECT_FALSE(error.empty());
        // Restored after every case, so that neither the next case nor a later test sees the false
        // display. A variable that was unset is removed again, since setting it to an empty text
        // would not be the same.
        if (saved) {
            setenv("DISPLAY", savedDisplay.c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
}

}  // namespace sim_glsurface_test
