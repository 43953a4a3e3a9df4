/*
 * Takes a 64 x 64 texture through one whole capture and reads the GL's state and pixels around
 * each step. The texture is attached first, what is drawn between beginCapture and endCapture
 * lands in it, and afterwards the frame buffer and clear colour from before the capture have to be
 * back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/renderer/GL.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/grids/Grabber.h"
#include "tests/text-and-drawing/grids/GridsTestSupport.h"

namespace bolt {
namespace {

using GrabberTest = grids_test::GridsTest;

// If the query writes nothing, the -1 becomes 4294967295, which is not mistaken for frame buffer
// 0.
GLuint boundFrameBuffer() {
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return static_cast<GLuint>(bound);
}

TEST_F(GrabberTest, CaptureDrawsIntoTheTextureAndRestoresTheFrameBufferAndClearColour) {
    const std::vector<unsigned char> zeros(64 * 64 * 4, 0);
    Texture2D* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithRawData(zeros.data(), static_cast<ssize_t>(zeros.size()),
                                         PixelFormat::RGBA8888, 64, 64, Size(64, 64)));
    Grabber* grabber = new Grabber();
    ASSERT_NE(grabber->getFrameBuffer(), 0u);
    const GLuint screen = renderer_test::surface()->defaultFramebuffer();
    EXPECT_TRUE(grabber->attachTexture(texture));
    EXPECT_EQ(boundFrameBuffer(), screen);

    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    grabber->beginCapture();
    EXPECT_EQ(boundFrameBuffer(), grabber->getFrameBuffer());
    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[3], 0.0f);
    // The capture starts transparent; draw a green corner into it.
    unsigned char pixel[4] = {9, 9, 9, 9};
    glReadPixels(40, 40, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[3], 0);
    // glClear obeys the scissor box, so only pixels 0 to 15 each way turn green; (4, 4) is among
    // them.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 16, 16);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    // Changed again before the end, so the colour checked below has to be the one saved when the
    // capture began.
    glClearColor(0, 0, 0, 0);
    grabber->endCapture();

    EXPECT_EQ(boundFrameBuffer(), screen);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.2f);
    EXPECT_FLOAT_EQ(clear[2], 0.6f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);

    // The texture kept the picture after the capture ended.
    glBindFramebuffer(GL_FRAMEBUFFER, grabber->getFrameBuffer());
    // glReadPixels reads the bound frame buffer, so the texture is read through the grabber's.
    glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glBindFramebuffer(GL_FRAMEBUFFER, screen);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);

    grabber->release();
    texture->release();
}

}  // namespace
}  // namespace bolt
