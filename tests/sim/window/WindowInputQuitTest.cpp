#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "sim/GLSurface.h"
#include "sim/Keyboard.h"
#include "sim/WindowInput.h"
#include "tests/support/PrivateXServer.h"

// Last: Xlib defines macros that other headers do not expect.
#include <X11/Xlib.h>

namespace sim_window_input_quit_test {

// A text field that takes the keyboard when asked.
class TextField : public sim::Responder {
public:
    bool canBecomeFirstResponder() override { return true; }
};

class WindowInputQuit : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new bolt_test_support::PrivateXServer(250); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (!server->available()) GTEST_SKIP() << "no X server and no Xvfb";
        sim::GLSurfaceConfig config;
        config.window = true;
        config.width = 32;
        config.height = 32;
        std::string error;
        surface = sim::GLSurface::create(config, &error);
        ASSERT_NE(surface, nullptr) << error;
        input = sim::WindowInput::open(surface->nativeWindowHandle(), &error);
        ASSERT_NE(input, nullptr) << error;
        sim::WindowInput::clearCloseRequest();
    }
    void TearDown() override {
        sim::WindowInput::clearCloseRequest();
        input.reset();
        surface.reset();
    }
    static bolt_test_support::PrivateXServer* server;
    std::unique_ptr<sim::GLSurface> surface;
    std::unique_ptr<sim::WindowInput> input;
};
bolt_test_support::PrivateXServer* WindowInputQuit::server = nullptr;

// Escape always ends the session; q does only while nothing takes typed text, else it is typed.
TEST_F(WindowInputQuit, QuitKeysRequestTheEndUnlessQIsBeingTyped) {
    struct Case {
        const char* key;
        bool fieldHasKeyboard;
        bool closes;
    };
    for (const Case& c : {Case{"Escape", false, true}, Case{"Escape", true, true}, Case{"q", false, true},
                          Case{"Q", false, true}, Case{"q", true, false}, Case{"a", false, false}}) {
        SCOPED_TRACE(std::string(c.key) + (c.fieldHasKeyboard ? " with a field" : ""));
        sim::WindowInput::clearCloseRequest();
        TextField field;
        if (c.fieldHasKeyboard) ASSERT_TRUE(field.becomeFirstResponder());
        ASSERT_TRUE(input->sendKeyForTesting(c.key));
        const auto events = input->poll();
        EXPECT_EQ(sim::WindowInput::closeRequested(), c.closes);
        if (c.closes) {
            EXPECT_TRUE(events.empty()) << "a quit key is not typed";
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].text, c.key);
        }
        if (c.fieldHasKeyboard) field.resignFirstResponder();
    }
}

// The window manager's close button sends WM_DELETE_WINDOW to the window's own connection; the
// surface takes it up when it presents instead of letting the connection be killed.
TEST_F(WindowInputQuit, TheWindowManagersCloseMessageRequestsTheEnd) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = static_cast<Window>(surface->nativeWindowHandle());
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    // The window says it takes the message (otherwise a window manager kills the client).
    Atom* listed = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(display, window, &listed, &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(listed[0], deleteWindow);
    XFree(listed);

    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    ASSERT_NE(XSendEvent(display, window, False, NoEventMask, &event), 0);
    XSync(display, False);
    XCloseDisplay(display);

    // Delivery to the surface's connection is asynchronous; a few frames take it up.
    for (int frame = 0; frame < 100 && !sim::WindowInput::closeRequested(); ++frame) {
        surface->present();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(sim::WindowInput::closeRequested());
}

}  // namespace sim_window_input_quit_test
