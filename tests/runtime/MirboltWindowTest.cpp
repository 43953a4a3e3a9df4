// The client in a window ends as a run at its frame limit does (summary, screenshot, exit 0) when
// the window manager closes its window or a quit key is pressed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/PrivateXServer.h"

// Last: Xlib defines macros that other headers do not expect.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace mirbolt_window_test {

// A file that cannot be opened gives an empty string rather than an error, so a missing screenshot
// or log fails in the caller's comparison.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The top-level windows named "Mirbolt" on the display.
std::set<Window> mirboltWindows(Display* display) {
    std::set<Window> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A failed query returns before any child array exists. After a successful one, the array and
    // each fetched name belong to Xlib's allocator and have to go back through XFree.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (std::strcmp(name, "Mirbolt") == 0) found.insert(children[i]);
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// The X server is shared by the whole suite, while the directory, display connection and client
// process belong to one test. start() has to succeed before the send functions or waitForExit()
// are used, because it sets the window and pid they work on.
class MirboltWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { server = new bolt_test_support::PrivateXServer(300); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // A skip leaves SetUp here, but gtest still runs TearDown, which is why TearDown checks
        // pid, display and dir before using them.
        if (!server->available()) GTEST_SKIP() << "no X server and no Xvfb";
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mirbolt-window-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        // pid is positive only while a started client has not been reaped. Waiting after the kill
        // makes sure the client no longer writes to the directory when it is removed below.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (display) XCloseDisplay(display);
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }

    // Starts the client in a window, its output going to files.
    void start() {
        // Taken before the fork, so that a window of the same name that already existed is not
        // mistaken for the new client's.
        const std::set<Window> before = mirboltWindows(display);
        const std::string documents = "--documents=" + dir + "/Documents";
        const std::string out = dir + "/stdout.txt", err = dir + "/stderr.txt";
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leaves with _exit so that it neither runs the test program's exit handlers
            // nor flushes its inherited stdio buffers. A failed redirect shows up as status 126, a
            // failed execl as 127.
            if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
                _exit(126);
            execl(MIRBOLT_PROGRAM, MIRBOLT_PROGRAM, "--window", documents.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // Its window, once it is mapped and the client reads its keys (input sent before that
        // would reach nobody).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && !window) {
            for (Window candidate : mirboltWindows(display)) {
                XWindowAttributes attributes;
                if (before.count(candidate) || !XGetWindowAttributes(display, candidate, &attributes))
                    continue;
                // all_event_masks combines what all clients selected on the window;
                // your_event_mask would show only this test's own selection.
                if (attributes.map_state == IsViewable && (attributes.all_event_masks & KeyPressMask))
                    window = candidate;
            }
            if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_NE(window, 0u) << readFile(err);
    }

    // The exit status once the client ends; -1 when it has not ended within a minute.
    int waitForExit() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // With WNOHANG, waitpid returns 0 while the client still runs, so the loop polls every
            // 50 ms until the deadline.
            if (waitpid(pid, &status, WNOHANG) == pid) {
                // The process is reaped and its number may be reused, so TearDown must not signal
                // it.
                pid = -1;
                // Death by a signal is kept apart from a normal exit: SIGSEGV, number 11, gives
                // 139 and cannot pass for status 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    }

    // What a window manager sends when its close button is pressed.
    void sendDeleteWindow() {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        // Format 32 makes the payload an array of longs, which is why the atom and the time go
        // into data.l.
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers to the client that created the window,
        // whatever events it selected. XSync then pushes the request out of Xlib's buffer and
        // waits until the server has handled it.
        ASSERT_NE(XSendEvent(display, window, False, NoEventMask, &event), 0);
        XSync(display, False);
    }

    void sendKey(const char* keyName) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        event.xkey.type = KeyPress;
        event.xkey.display = display;
        event.xkey.window = window;
        // The key name becomes a keysym and then a keycode of this server's keyboard map. Keycode
        // 0 means that no key produces the symbol, which the assertion below catches.
        event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(keyName));
        event.xkey.same_screen = True;
        ASSERT_NE(event.xkey.keycode, 0);
        // Unlike the close message, this reaches only clients that selected KeyPressMask on the
        // window, the condition start() waits for.
        ASSERT_NE(XSendEvent(display, window, False, KeyPressMask, &event), 0);
        XSync(display, False);
    }

    static bolt_test_support::PrivateXServer* server;
    std::string dir;
    Display* display = nullptr;
    pid_t pid = -1;
    Window window = 0;
};
bolt_test_support::PrivateXServer* MirboltWindow::server = nullptr;

TEST_F(MirboltWindow, ClosingTheWindowOrAQuitKeyEndsTheRunNormally) {
    for (const char* how : {"close", "Escape", "q"}) {
        SCOPED_TRACE(how);
        // start() searches only while window is 0, so a value left from the previous round would
        // end its search at once.
        window = 0;
        // Without this, the previous round's screenshot could satisfy the PNG check below.
        std::system(("rm -rf '" + dir + "/Documents'").c_str());
        start();
        // A failed ASSERT inside start() returns only from start(), so the test has to stop itself
        // here.
        if (HasFatalFailure()) return;
        // A few frames first, so the run has something to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (std::string(how) == "close") {
            sendDeleteWindow();
        } else {
            sendKey(how);
        }
        const int status = waitForExit();
        const std::string out = readFile(dir + "/stdout.txt");
        const std::string err = readFile(dir + "/stderr.txt");
        EXPECT_EQ(status, 0) << out << err;
        EXPECT_NE(out.find("frames on the real clock"), std::string::npos) << out;
        EXPECT_NE(out.find("surface, ended by the user"), std::string::npos) << out;
        EXPECT_NE(out.find("frames per second"), std::string::npos) << out;
        const std::string shot = dir + "/Documents/mirbolt-last-frame.png";
        EXPECT_NE(out.find("last frame saved to " + shot), std::string::npos) << out;
        EXPECT_EQ(readFile(shot).substr(0, 4), "\x89PNG");
        // Xlib prints these words when its connection breaks, so a client that ended that way is
        // told from one that closed in order.
        EXPECT_EQ(err.find("X connection"), std::string::npos) << err;
    }
}

}  // namespace mirbolt_window_test
