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

// Last: Xlib defines macros that other headers do not expect.
#include <X11/Xlib.h>

namespace sim_glsurface_window_test {

// Uses the X server in DISPLAY; without one, starts a private Xvfb and stops it afterwards.
// Display numbers are picked per process and Xvfb refuses a taken one, so parallel test
// processes do not share (and then kill) each other's server.
class XServer {
public:
    XServer() {
        if (std::getenv("DISPLAY")) {
            _available = true;
            return;
        }
        const int first = 200 + static_cast<int>(getpid() % 500);
        for (int display = first; display < first + 20 && !_available; ++display) {
            _available = start(display);
        }
    }
    ~XServer() {
        if (_pid > 0) unsetenv("DISPLAY");
        stop();
    }
    bool available() const { return _available; }

private:
    bool start(int display) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        const std::string name = ":" + std::to_string(display);
        const std::string fd = std::to_string(fds[1]);
        const pid_t parent = getpid();
        _pid = fork();
        if (_pid == 0) {
            // The server must not outlive a test process that is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            close(fds[0]);
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) dup2(devNull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (_pid < 0) {
            close(fds[0]);
            return false;
        }
        // Xvfb writes its display number once it accepts connections; it exits if the number is taken.
        std::string number;
        pollfd waitFor{fds[0], POLLIN, 0};
        while (poll(&waitFor, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number != std::to_string(display)) {
            stop();
            return false;
        }
        // The number comes as the sockets open, a little before clients are served.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (Display* connection = XOpenDisplay(name.c_str())) {
                XCloseDisplay(connection);
                setenv("DISPLAY", name.c_str(), 1);
                return true;
            }
            usleep(50000);
        }
        stop();
        return false;
    }
    void stop() {
        if (_pid > 0) {
            kill(_pid, SIGTERM);
            int status = 0;
            waitpid(_pid, &status, 0);
            _pid = -1;
        }
    }
    pid_t _pid = -1;
    bool _available = false;
};

class GLSurfaceWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new XServer(); }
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
        EXPECT_NE(surface, nullptr) << error;
        return surface;
    }
    static XServer* server;
};
XServer* GLSurfaceWindow::server = nullptr;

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
    glScissor(0, 28, 48, 4);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const auto pixels = surface->readPixels();
    ASSERT_EQ(pixels.size(), 48u * 32u * 4u);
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
