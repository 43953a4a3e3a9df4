/*
 * Sends mouse and key events to a native view in a real X window and checks that they arrive as
 * touches and typed text. One private X server serves the whole suite, and each test opens its own
 * window on it or is skipped when there is no server. Events sent through the window input wait
 * until the view is polled, then go on to the director's GL view or to the focused text delegate.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/director/ime/IMEDelegate.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "sim/GLSurface.h"
#include "sim/Keyboard.h"
#include "sim/SurfaceView.h"
#include "sim/WindowInput.h"
#include "tests/platform/PlatformTestSupport.h"
#include "tests/support/PrivateXServer.h"

namespace bolt {
namespace surface_view_window_test {

// Leaves the keyboard notifications unhandled, so its journal holds typing and deletions only and
// needs no clearing after the keyboard shows.
class RecordingDelegate : public IMEDelegate {
public:
    bool canTakeIME() override { return true; }
    bool canLeaveIME() override { return true; }
    void onInsertText(const char* text, size_t length) override {
        journal.push_back("insert:" + std::string(text, length));
    }
    void onDeleteBackward() override { journal.push_back("delete"); }
    std::vector<std::string> journal;
};

class SurfaceViewWindowTest : public platform_test::PlatformTest {
protected:
    // Started once for the suite, because each test only needs a window on it. The pointer is set
    // back to null when the server is deleted.
    static void SetUpTestSuite() { server = new bolt_test_support::PrivateXServer(720); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        // Skipping leaves before the base set-up, yet teardown still runs, so teardown makes the
        // same check before calling the base.
        if (!server->available()) GTEST_SKIP() << "no X server and no Xvfb";
        PlatformTest::SetUp();
        if (HasFatalFailure()) return;
        sim::Keyboard::shared().reset();
        sharedContext = platform_test::sharedView()->getEAGLView()->context();
        // A static switch that affects views made from here on. The shared view was fetched above,
        // so it is already made and does not become a window.
        sim::SurfaceView::setWindowed(true);
        // The server takes connections a moment after it announced itself.
        for (int attempt = 0; attempt < 60 && !view; ++attempt) {
            view = BTEAGLView::viewWithFrame(Rect(0, 0, 80, 60), kEAGLColorFormatRGBA8);
            // Sixty tries with pauses of 50 milliseconds wait about three seconds at most.
            if (!view) usleep(50000);
        }
        // Switched off before the assertion, so that a failure does not leave later views
        // windowed.
        sim::SurfaceView::setWindowed(false);
        ASSERT_NE(view, nullptr);
        view->retain();
        view->setContentScaleFactor(2.0f);
        view->moveToWindow();
    }

    void TearDown() override {
        if (view) {
            view->resignFirstResponder();
            view->removeFromSuperview();
            view->release();
            view = nullptr;
        }
        // The handlers refer to locals of the test body. After a skip the listener is null, so the
        // director, which is then null too, is not used.
        if (listener) director->getEventDispatcher()->removeEventListener(listener);
        sim::Keyboard::shared().reset();
        if (sharedContext) sharedContext->makeCurrent();
        if (server && server->available()) PlatformTest::TearDown();
    }

    static bolt_test_support::PrivateXServer* server;
    sim::GLSurface* sharedContext = nullptr;
    BTEAGLView* view = nullptr;
    EventListenerTouchOneByOne* listener = nullptr;
};
bolt_test_support::PrivateXServer* SurfaceViewWindowTest::server = nullptr;

TEST_F(SurfaceViewWindowTest, TheMouseIsOneFingerInPoints) {
    ASSERT_TRUE(view->context()->isWindow());
    // 80 points at the scale of 2 set above.
    EXPECT_EQ(view->context()->width(), 160);
    sim::WindowInput* input = view->surfaceView().windowInput();
    ASSERT_NE(input, nullptr);

    std::vector<std::string> seen;
    listener = EventListenerTouchOneByOne::create();
    const auto note = [&seen](const char* phase, Touch* touch) {
        const Vec2 p = touch->getLocationInView();
        seen.push_back(std::string(phase) + " " + std::to_string(static_cast<int>(p.x)) + "," +
                       std::to_string(static_cast<int>(p.y)));
    };
    listener->onTouchBegin = [&](Touch* touch, Event*) {
        note("began", touch);
        // The touch must be claimed here, or this listener would get neither its moves nor its
        // end.
        return true;
    };
    listener->onTouchMove = [&](Touch* touch, Event*) { note("moved", touch); };
    listener->onTouchEnd = [&](Touch* touch, Event*) { note("ended", touch); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    // Window pixels become points (half) and the view hands the director's GL view pixels again.
    ASSERT_TRUE(input->sendButtonForTesting(true, 40, 30));
    ASSERT_TRUE(input->sendDragForTesting(50, 36));
    ASSERT_TRUE(input->sendButtonForTesting(false, 52, 38));
    // Delivers all three events in the order they were sent; until this call the list is empty.
    view->surfaceView().pollEvents();
    EXPECT_EQ(seen, std::vector<std::string>({"began 40,30", "moved 50,36", "ended 52,38"}));
    EXPECT_TRUE(platform_test::sharedView()->getAllTouches().empty());
}

TEST_F(SurfaceViewWindowTest, KeysTypeIntoTheViewOnlyWhileItHasTheKeyboard) {
    sim::WindowInput* input = view->surfaceView().windowInput();
    ASSERT_NE(input, nullptr);
    RecordingDelegate field;
    ASSERT_TRUE(field.attachWithIME());

    // The delegate has the focus but the view does not have the keyboard, so this key is dropped
    // for good: the final journal holds a single "a".
    ASSERT_TRUE(input->sendKeyForTesting("a"));
    view->surfaceView().pollEvents();
    EXPECT_TRUE(field.journal.empty());  // no keyboard, no typing

    ASSERT_TRUE(view->becomeFirstResponder());
    for (const char* key : {"a", "BackSpace", "Return", "Shift_L"})
        ASSERT_TRUE(input->sendKeyForTesting(key));
    view->surfaceView().pollEvents();
    // Four keys give three entries: Return types a newline, and a modifier on its own types
    // nothing.
    EXPECT_EQ(field.journal, std::vector<std::string>({"insert:a", "delete", "insert:\n"}));
}

}  // namespace surface_view_window_test
}  // namespace bolt
