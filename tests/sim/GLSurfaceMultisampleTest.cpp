#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/GLSurface.h"
#include "tests/support/SlantedTriangleProgram.h"

namespace sim_glsurface_multisample_test {

// Draws a white triangle whose long edge is a slanted line over black, through the stencil
// buffer, so that a drawable without a working stencil attachment stays black.
void drawSlantedTriangle(int width, int height) {
    const GLuint program = bolt_test_support::slantedTriangleProgram();

    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glUseProgram(program);
    const GLfloat triangle[] = {-1.0f, -1.0f, 1.0f, -1.0f, -0.7f, 1.0f};
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangle);
    glEnableVertexAttribArray(0);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDisable(GL_STENCIL_TEST);
    glDisableVertexAttribArray(0);
    glDeleteProgram(program);
}

struct Coverage {
    int full = 0;
    int partial = 0;  // the anti-aliased edge: neither black nor white
};

Coverage coverage(const std::vector<uint8_t>& rgba) {
    Coverage c;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        if (rgba[i + 1] == 255) {
            ++c.full;
        } else if (rgba[i + 1] != 0) {
            ++c.partial;
        }
    }
    return c;
}

TEST(GLSurfaceMultisample, ASlantedEdgeIsAntiAliasedOnlyWhenMultisampled) {
    for (int samples : {0, 4}) {
        SCOPED_TRACE("samples " + std::to_string(samples));
        sim::GLSurfaceConfig config;
        config.width = 64;
        config.height = 48;
        config.samples = samples;
        std::string error;
        auto surface = sim::GLSurface::create(config, &error);
        ASSERT_NE(surface, nullptr) << error;
        if (samples == 0) {
            EXPECT_EQ(surface->samples(), 0);
            EXPECT_EQ(surface->multisampleUnavailableReason(), "");
        } else if (surface->samples() < 2) {
            GTEST_SKIP() << "no multisampling here: " << surface->multisampleUnavailableReason();
        } else {
            EXPECT_LE(surface->samples(), samples);
        }

        glBindFramebuffer(GL_FRAMEBUFFER, surface->defaultFramebuffer());
        drawSlantedTriangle(64, 48);
        // A scissor box left on by the drawing must not clip the resolve.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        surface->present();
        const std::vector<uint8_t> pixels = surface->readPixels();
        glDisable(GL_SCISSOR_TEST);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        const Coverage c = coverage(pixels);
        EXPECT_GT(c.full, 64 * 48 / 4);  // the triangle is there, stencil and all
        if (samples == 0) {
            EXPECT_EQ(c.partial, 0);
        } else {
            EXPECT_GT(c.partial, 40);  // about one edge pixel per row
        }
        // The frame reads the same again: reading resolves without losing the drawing.
        EXPECT_EQ(surface->readPixels(), pixels);
    }
}

TEST(GLSurfaceMultisample, AResizedMultisampledDrawableKeepsDrawing) {
    sim::GLSurfaceConfig config;
    config.width = 16;
    config.height = 16;
    config.samples = 4;
    auto surface = sim::GLSurface::create(config);
    ASSERT_NE(surface, nullptr);
    if (surface->samples() < 2) GTEST_SKIP() << surface->multisampleUnavailableReason();
    ASSERT_TRUE(surface->resize(40, 30));
    EXPECT_GT(surface->samples(), 1);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->defaultFramebuffer());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    drawSlantedTriangle(40, 30);
    const std::vector<uint8_t> pixels = surface->readPixels();
    ASSERT_EQ(pixels.size(), 40u * 30u * 4u);
    EXPECT_GT(coverage(pixels).partial, 20);
    EXPECT_EQ(sim::pixelAt(pixels, 40, 1, 28).g, 255);  // bottom left is inside
    EXPECT_EQ(sim::pixelAt(pixels, 40, 38, 1).g, 0);    // top right is outside
}

}  // namespace sim_glsurface_multisample_test
