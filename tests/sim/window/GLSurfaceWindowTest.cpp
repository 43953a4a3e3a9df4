/*
 * Opens real windows through sim::GLSurface on an X server and checks drawing, read-back, resizing
 * and opening again after closing. The suite shares one server object, made before its first test
 * and deleted after its last, and a test is skipped when no server is available. A test gets its
 * surface from makeWindow and then issues plain GL calls, which rely on the new surface being the
 * current one.
 */
#include <GLES2/gl2.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sim/GLSurface.h"
#include "tests/support/PrivateXServer.h"

// Last: Xlib defines macros that other headers do not expect.
#include <X11/Xlib.h>

namespace sim_glsurface_window_test {

class GLSurfaceWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new bolt_test_support::PrivateXServer(200); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->available()) GTEST_SKIP() << "no X server and no Xvfb";
    }
    std::unique_ptr<sim::GLSurface> makeWindow(int width, int height) {
        sim::GLSurfaceConfig config;
        config.window = true;
        config.width = width;
        config.height = height;
        config.title = "Mirbolt window test";
        std::string error;
        auto surface = sim::GLSurface::create(config, &error);
        // An ASSERT cannot be used in a function that returns a value, so a failure is only noted
        // here and the caller has to stop on a null surface itself.
        EXPECT_NE(surface, nullptr) << error;
        return surface;
    }
    static bolt_test_support::PrivateXServer* server;
};
bolt_test_support::PrivateXServer* GLSurfaceWindow::server = nullptr;

TEST_F(GLSurfaceWindow, ClearsReadsBackAndPresents) {
    auto surface = makeWindow(48, 32);
    ASSERT_TRUE(surface);
    EXPECT_TRUE(surface->isWindow());
    EXPECT_EQ(surface->defaultFramebuffer(), 0u);
    EXPECT_EQ(sim::GLSurface::current(), surface.get());
    EXPECT_TRUE(surface->extensions().hasVertexArrayObjects());

    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom: y 28 with height 4 covers GL rows 28 to 31, the top four of
    // the 32.
    glScissor(0, 28, 48, 4);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const auto pixels = surface->readPixels();
    ASSERT_EQ(pixels.size(), 48u * 32u * 4u);
    // pixelAt counts rows from the top, so row 1 lies in the blue strip and row 30 in the red
    // remainder.
    const sim::RGBA top = sim::pixelAt(pixels, 48, 10, 1);
    const sim::RGBA bottom = sim::pixelAt(pixels, 48, 10, 30);
    EXPECT_EQ(top.b, 255);
    EXPECT_EQ(top.r, 0);
    EXPECT_EQ(bottom.r, 255);
    EXPECT_EQ(bottom.b, 0);
    surface->present();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLSurfaceWindow, ResizeAndSecondWindowAfterFirstIsGone) {
    auto surface = makeWindow(32, 32);
    ASSERT_TRUE(surface);
    EXPECT_TRUE(surface->resize(64, 40));
    EXPECT_EQ(surface->width(), 64);
    EXPECT_EQ(surface->height(), 40);
    // A size of zero is refused.
    EXPECT_FALSE(surface->resize(0, 40));
    surface->present();
    surface.reset();
    EXPECT_EQ(sim::GLSurface::current(), nullptr);

    // The display connection was torn down with the first window; a new one must come up cleanly.
    auto again = makeWindow(16, 16);
    ASSERT_TRUE(again);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(sim::pixelAt(again->readPixels(), 16, 8, 8).g, 255);
}

}  // namespace sim_glsurface_window_test
