#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/GLSurface.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/SlantedTriangleProgram.h"

// Last: Xlib defines macros that other headers do not expect.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sim_glsurface_window_multisample_test {

class GLSurfaceWindowMultisample : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new bolt_test_support::PrivateXServer(201); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->available()) GTEST_SKIP() << "no X server and no Xvfb";
    }
    static bolt_test_support::PrivateXServer* server;
};
bolt_test_support::PrivateXServer* GLSurfaceWindowMultisample::server = nullptr;

using bolt_test_support::slantedTriangleProgram;

// A window asked for samples gets a multisampled config; its slanted edges are anti-aliased.
TEST_F(GLSurfaceWindowMultisample, AWindowAskedForSamplesDrawsAntiAliasedEdges) {
    for (int samples : {0, 4}) {
        SCOPED_TRACE("samples " + std::to_string(samples));
        sim::GLSurfaceConfig config;
        config.window = true;
        config.width = 48;
        config.height = 32;
        config.samples = samples;
        std::string error;
        auto surface = sim::GLSurface::create(config, &error);
        ASSERT_NE(surface, nullptr) << error;
        if (samples > 0 && surface->samples() < 2)
            GTEST_SKIP() << "no multisampled window here: " << surface->multisampleUnavailableReason();
        EXPECT_EQ(surface->samples() > 1, samples > 0);

        glViewport(0, 0, 48, 32);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const GLuint program = slantedTriangleProgram();
        glUseProgram(program);
        const GLfloat triangle[] = {-1.0f, -1.0f, 1.0f, -1.0f, -0.7f, 1.0f};
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, triangle);
        glEnableVertexAttribArray(0);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisableVertexAttribArray(0);
        glDeleteProgram(program);

        surface->present();
        // What the window shows: Mesa resolves the samples when it presents (its read-back gives
        // one sample per pixel, so the screen is the place to look).
        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XSync(display, False);
        // A window that is not viewable yet fails the read; the default handler would end the run.
        XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        XImage* image = XGetImage(display, surface->nativeWindowHandle(), 0, 0, 48, 32, AllPlanes, ZPixmap);
        XSetErrorHandler(previous);
        if (!image) XCloseDisplay(display);
        ASSERT_NE(image, nullptr);
        int full = 0, partial = 0;
        const unsigned long greenMask = image->green_mask;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) {
                const unsigned long green = XGetPixel(image, x, y) & greenMask;
                full += green == greenMask;
                partial += green != 0 && green != greenMask;
            }
        }
        XDestroyImage(image);
        XCloseDisplay(display);
        EXPECT_GT(full, 48 * 32 / 4);
        if (samples > 0) {
            EXPECT_GT(partial, 20);
        } else {
            EXPECT_EQ(partial, 0);
        }
    }
}

}  // namespace sim_glsurface_window_multisample_test
