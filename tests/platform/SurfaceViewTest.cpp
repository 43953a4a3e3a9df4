/*
 * Checks the route between a native surface view and the engine: touches, keyboard text and
 * notifications, layout, and presented frames. The fixture makes views that by default draw
 * through the shared view's surface, so touches injected into them come out at the director's GL
 * view and its event dispatcher. Keyboard events reach text-entry delegates, which write them to a
 * journal that the tests compare whole. The simulated keyboard, the director and the shared view's
 * design resolution outlive each test, so set-up checks them or resets them and teardown puts them
 * back. The last tests use the simulated keyboard alone, without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/director/ime/IMEDelegate.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/GL.h"
#include "sim/GLSurface.h"
#include "sim/Keyboard.h"
#include "sim/RunLoop.h"
#include "sim/SurfaceView.h"
#include "tests/platform/PlatformTestSupport.h"

namespace bolt {
namespace surface_view_test {

using Journal = std::vector<std::string>;

// A text-entry object that takes the focus and writes down what reaches it.
class JournalDelegate : public IMEDelegate {
public:
    // The journal is kept by reference, so it must outlive the delegate. The tests pass the
    // fixture's journal, which is destroyed after the locals of the test body.
    explicit JournalDelegate(Journal& journal) : journal(journal) {}
    bool canTakeIME() override { return true; }
    bool canLeaveIME() override { return true; }
    void onInsertText(const char* text, size_t length) override {
        // Built from pointer and length together, so the text needs no terminating zero and a
        // multi-byte character stays whole.
        journal.push_back("insert:" + std::string(text, length));
    }
    void onDeleteBackward() override { journal.push_back("delete"); }
    void keyboardWillShow(IMEKeyboardInfo& info) override { note("willShow", info); }
    void keyboardDidShow(IMEKeyboardInfo& info) override { note("didShow", info); }
    void keyboardWillHide(IMEKeyboardInfo& info) override { note("willHide", info); }
    void keyboardDidHide(IMEKeyboardInfo& info) override { note("didHide", info); }

    Journal& journal;
    // Grows only with keyboard notifications, while the journal also takes insertions and
    // deletions, so the indices of the two need not match. Clearing the journal leaves this list
    // as it is.
    std::vector<IMEKeyboardInfo> infos;

private:
    // Stores a copy of the info, so a test can still check the rectangles and the duration after
    // the callback has returned.
    void note(const std::string& what, IMEKeyboardInfo& info) {
        journal.push_back(what);
        infos.push_back(info);
    }
};

::testing::AssertionResult rectNear(const Rect& actual, const Rect& expected) {
    // An absolute margin for each of the four values. Some expected rectangles come from dividing
    // by a fractional scale, where exact float equality would be too strict.
    const float tolerance = 1e-3f;
    if (std::fabs(actual.origin.x - expected.origin.x) < tolerance &&
        std::fabs(actual.origin.y - expected.origin.y) < tolerance &&
        std::fabs(actual.size.width - expected.size.width) < tolerance &&
        std::fabs(actual.size.height - expected.size.height) < tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.origin.x << ", " << actual.origin.y << ", " << actual.size.width << ", "
           << actual.size.height << ") instead of (" << expected.origin.x << ", " << expected.origin.y << ", "
           << expected.size.width << ", " << expected.size.height << ")";
}

// Views drawing through the shared view's context (so the director's GL objects stay usable),
// the keyboard reset around each test, and no finger left down afterwards.
class SurfaceViewTest : public platform_test::PlatformTest {
protected:
    // The base set-up must run first, because it gives the director its GL view. A fatal assertion
    // there only leaves the base method, hence the check before going on. The scale of 1 and the
    // viewport origin of zero are preconditions: the tests equate design points with pixels on the
    // strength of them.
    void SetUp() override {
        PlatformTest::SetUp();
        if (HasFatalFailure()) return;
        sim::Keyboard::shared().reset();
        shared = platform_test::sharedView();
        sharedContext = shared->getEAGLView()->context();
        ASSERT_TRUE(sharedContext->makeCurrent());
        ASSERT_FLOAT_EQ(shared->getScaleX(), 1.0f);
        ASSERT_EQ(shared->getViewPortRect().origin, Vec2::ZERO);
    }

    // Views go first, while the director and the keyboard are still usable, and the base teardown
    // goes last, because it clears the autorelease pool and ends the virtual clock. It also runs
    // when set-up stopped early, so the pointers that set-up fills are checked for null.
    void TearDown() override {
        for (BTEAGLView* view : views) {
            view->resignFirstResponder();
            view->removeFromSuperview();
            view->release();
        }
        views.clear();
        // Ends the touches that the GL view still tracks; otherwise they would count in the next
        // test's list of all touches.
        cancelFingers();
        // The handlers capture the fixture or locals of a test, so none may stay registered once
        // the test is over.
        for (EventListener* listener : listeners)
            director->getEventDispatcher()->removeEventListener(listener);
        sim::Keyboard::shared().reset();
        if (sharedContext) sharedContext->makeCurrent();
        if (shared) {
            // Design size equal to frame size gives scale 1 and a viewport at the origin again.
            // The next set-up asserts exactly that, and one test here changes the policy.
            const Size frame = shared->getFrameSize();
            shared->setDesignResolutionSize(frame.width, frame.height, ResolutionPolicy::EXACT_FIT);
        }
        PlatformTest::TearDown();
    }

    // A view in the window, with multiple touch on and the content scale given.
    BTEAGLView* makeView(const Rect& frame, float scale = 2.0f, bool ownSurface = false,
                         unsigned depthFormat = 0) {
        // A null surface makes the view create its own, which the tests of presenting and resizing
        // need. Otherwise it draws through the shared one.
        BTEAGLView* view = BTEAGLView::viewWithFrame(frame, kEAGLColorFormatRGBA8, depthFormat, false,
                                                     ownSurface ? nullptr : sharedContext);
        // A fatal assertion cannot be used in a function that returns a value, so this records the
        // failure and returns null. Callers assert on the result.
        EXPECT_NE(view, nullptr);
        if (!view) return nullptr;
        // Keeps the view alive beyond the autorelease pool; teardown pairs this with one release
        // for each entry of the list.
        view->retain();
        views.push_back(view);
        view->setContentScaleFactor(scale);
        view->setMultipleTouchEnabled(true);
        view->moveToWindow();
        return view;
    }

    // Records where each touch begins, in the view coordinates of the director's GL view.
    // Returning true claims the touch. The fixture keeps the listener in its list, so that
    // teardown unregisters it.
    EventListenerTouchOneByOne* recordTouches() {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegin = [this](Touch* touch, Event*) {
            began.push_back(touch->getLocationInView());
            return true;
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        listeners.push_back(listener);
        return listener;
    }

    // Remembers the ids before injecting, whatever the phase, so an id can be in the list twice or
    // after its finger has ended. The points are in the view's own points, not in pixels.
    void inject(BTEAGLView* view, sim::TouchPhase phase, std::vector<sim::TouchPoint> points) {
        for (const sim::TouchPoint& point : points) fingers.push_back(point.id);
        view->surfaceView().injectTouches(phase, points);
    }

    // Cancels directly on the shared GL view, without passing through the native view that took
    // the touches. The ids name the touches, and one array of zeros serves as both x and y. The
    // list is emptied, so a second call does nothing.
    void cancelFingers() {
        if (fingers.empty() || !shared) return;
        std::vector<float> zeros(fingers.size(), 0.0f);
        shared->handleTouchesCancel(static_cast<int>(fingers.size()), fingers.data(), zeros.data(),
                                    zeros.data());
        fingers.clear();
    }

    GLViewImpl* shared = nullptr;
    // Borrowed from the shared view. It stays null when set-up fails early, which teardown allows
    // for.
    sim::GLSurface* sharedContext = nullptr;
    // Each entry holds one reference, taken in makeView.
    std::vector<BTEAGLView*> views;
    std::vector<EventListener*> listeners;
    std::vector<intptr_t> fingers;
    std::vector<Vec2> began;
    Journal journal;
};

TEST_F(SurfaceViewTest, PixelSizesAndTouchPositionsFollowTheContentScale) {
    // At the default scale of 2, 375 by 667 points become 750 by 1334 pixels.
    BTEAGLView* view = makeView(Rect(0, 0, 375, 667));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getWidth(), 750);
    EXPECT_EQ(view->getHeight(), 1334);

    recordTouches();
    // The view multiplies by its content scale before passing the touch on: 10.5 becomes 21 and
    // 20.25 becomes 40.5.
    inject(view, sim::TouchPhase::Began, {{501, 10.5, 20.25}});
    ASSERT_EQ(began.size(), 1u);
    // The shared GL view has scale 1 and no viewport offset: design points are the pixels sent.
    EXPECT_FLOAT_EQ(began[0].x, 21.0f);
    EXPECT_FLOAT_EQ(began[0].y, 40.5f);
}

TEST_F(SurfaceViewTest, AtMostTenTouchesOfOneCallbackReachTheGLView) {
    BTEAGLView* view = makeView(Rect(0, 0, 160, 120));
    ASSERT_NE(view, nullptr);
    std::size_t perEvent = 0;
    auto* all = EventListenerTouchAllAtOnce::create();
    // Assigned rather than added up, so the value is the size of the last event alone. Only begin
    // events write to this local, so the cancel sent from teardown does not reach it after the
    // test body has ended.
    all->onTouchesBegin = [&](const std::vector<Touch*>& touches, Event*) { perEvent = touches.size(); };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(all, 1);
    listeners.push_back(all);

    std::vector<sim::TouchPoint> eleven;
    // Ids 601 to 611, one more than a single callback passes on.
    for (intptr_t id = 1; id <= 11; ++id) eleven.push_back({600 + id, 1.0 * id, 2.0});
    inject(view, sim::TouchPhase::Began, eleven);
    EXPECT_EQ(perEvent, 10u);
    // The eleventh finger is not held back for later either: the GL view knows of ten touches.
    EXPECT_EQ(shared->getAllTouches().size(), 10u);
}

TEST_F(SurfaceViewTest, WithoutMultipleTouchOnlyTheFirstFingerIsReported) {
    BTEAGLView* view = makeView(Rect(0, 0, 160, 120));
    ASSERT_NE(view, nullptr);
    // Undoes the setting that makeView turned on.
    view->setMultipleTouchEnabled(false);
    recordTouches();
    // Finger 701 is taken and 702, in the same callback, is dropped. Finger 703 comes in a later
    // callback but is dropped too, because 701 is still down.
    inject(view, sim::TouchPhase::Began, {{701, 1, 1}, {702, 2, 2}});
    inject(view, sim::TouchPhase::Began, {{703, 3, 3}});
    EXPECT_EQ(began.size(), 1u);
    inject(view, sim::TouchPhase::Ended, {{701, 1, 1}});
    // With 701 lifted, the next finger counts as the first again. Its x of 4 points arrives as 8
    // pixels.
    inject(view, sim::TouchPhase::Began, {{704, 4, 4}});
    ASSERT_EQ(began.size(), 2u);
    EXPECT_FLOAT_EQ(began[1].x, 8.0f);
}

// The class name of the focused field decides. Two names give up the focus when the game is
// touched, while a plain UITextField keeps it and the keyboard stays up.
TEST_F(SurfaceViewTest, TappingTheGameWhileTheKeyboardShowsClosesAFocusedEditBoxField) {
    struct Case {
        const char* className;
        bool resigns;
    };
    const Case cases[] = {
        {"BTCustomUITextField", true}, {"UICustomUITextField", true}, {"UITextField", false}};
    BTEAGLView* view = makeView(Rect(0, 0, 160, 120));
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        sim::NativeView field(c.className);
        view->surfaceView().addSubview(&field);
        ASSERT_TRUE(field.becomeFirstResponder());
        ASSERT_TRUE(view->isKeyboardShown());

        bool fieldFocusedAtBegin = true;
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegin = [&](Touch*, Event*) {
            // Read inside the begin handler to pin down the order: the field has already lost the
            // focus by the time the game hears of the touch.
            fieldFocusedAtBegin = field.isFirstResponder();
            return false;
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        inject(view, sim::TouchPhase::Began, {{801, 5, 5}});
        // The handler refers to locals of this round, so it is removed within the loop instead of
        // being left to teardown. The finger is cancelled as well, so that id 801 can begin afresh
        // in the next round.
        director->getEventDispatcher()->removeEventListener(listener);
        cancelFingers();

        EXPECT_EQ(fieldFocusedAtBegin, !c.resigns);
        EXPECT_EQ(field.isFirstResponder(), !c.resigns);
        EXPECT_EQ(view->isKeyboardShown(), !c.resigns);
        // The field lives on the stack and in the third case still has the focus. It must give
        // that up and leave its parent before it is destroyed.
        field.resignFirstResponder();
        view->surfaceView().removeSubview(&field);
    }
}

TEST_F(SurfaceViewTest, TheViewTakesTheKeyboardOnlyWhenAskedAndTextReachesTheFocusedDelegate) {
    BTEAGLView* view = makeView(Rect(0, 0, 160, 120));
    ASSERT_NE(view, nullptr);
    JournalDelegate field(journal);
    // A focused delegate alone does not bring up the keyboard; the native view has to be asked as
    // well.
    ASSERT_TRUE(field.attachWithIME());

    // Refused while it has not been asked.
    EXPECT_FALSE(view->surfaceView().becomeFirstResponder());
    // With no responder the text goes nowhere, and the call says so by returning false.
    EXPECT_FALSE(sim::Keyboard::shared().typeText("lost"));

    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_FALSE(view->isUseUITextField());
    // Showing the keyboard has already written its notifications to the journal. They are dropped
    // so that the comparison sees only typing.
    journal.clear();
    sim::Keyboard& keyboard = sim::Keyboard::shared();
    // Two characters in three UTF-8 bytes, delivered as a single insertion.
    keyboard.typeText("h\xC3\xA9");
    keyboard.typeDeleteBackward();
    EXPECT_EQ(journal, Journal({"insert:h\xC3\xA9", "delete"}));

    ASSERT_TRUE(view->resignFirstResponder());
    // Giving up the keyboard also withdraws the permission, so the inner view refuses again until
    // it is asked anew.
    EXPECT_FALSE(view->surfaceView().becomeFirstResponder());
    EXPECT_FALSE(keyboard.isShown());
}

TEST_F(SurfaceViewTest, ComposedTextReachesTheRouterOnceWhenConfirmed) {
    BTEAGLView* view = makeView(Rect(0, 0, 160, 120));
    ASSERT_NE(view, nullptr);
    JournalDelegate field(journal);
    ASSERT_TRUE(field.attachWithIME());
    ASSERT_TRUE(view->becomeFirstResponder());
    journal.clear();

    sim::Keyboard& keyboard = sim::Keyboard::shared();
    // Composed text stays in the view as marked text, and the delegate sees nothing of it until it
    // is confirmed. Of the two compositions only the second, one character of three bytes,
    // arrives, and it arrives once.
    keyboard.composeText("n");
    keyboard.composeText("\xE4\xBD\xA0");  // the composition is replaced, not added to
    ASSERT_NE(view->markedText(), nullptr);
    keyboard.confirmComposition();
    keyboard.confirmComposition();  // nothing left to confirm
    EXPECT_EQ(journal, Journal({"insert:\xE4\xBD\xA0"}));
    EXPECT_EQ(view->markedText(), nullptr);

    // Typing while composing drops the composition first; so does a deletion.
    journal.clear();
    keyboard.composeText("x");
    keyboard.typeText("y");
    // Confirming after each step shows that nothing was left over: "x" and "z" never reach the
    // delegate, while the deletion still does.
    keyboard.confirmComposition();
    keyboard.composeText("z");
    keyboard.typeDeleteBackward();
    keyboard.confirmComposition();
    EXPECT_EQ(journal, Journal({"insert:y", "delete"}));
}

TEST_F(SurfaceViewTest, KeyboardNotificationsReachTheDelegatesInDesignCoordinates) {
    BTEAGLView* view = makeView(Rect(0, 0, 480, 320));
    ASSERT_NE(view, nullptr);
    // Not attached on purpose: keyboard notifications reach a delegate that does not have the
    // focus.
    JournalDelegate field(journal);
    sim::Keyboard& keyboard = sim::Keyboard::shared();
    // A screen of 480 by 320 with a keyboard 100 high and an animation of 0.25 seconds, all in
    // points and seconds.
    keyboard.configure(480, 320, 100, 0.25);

    ASSERT_TRUE(view->becomeFirstResponder());
    ASSERT_EQ(journal, Journal({"willShow", "didShow"}));
    // Begin (0, 320, 480, 100) and end (0, 220, 480, 100) in y-down points: flipped in a 320-point
    // view, then doubled to pixels; the GL view's scale is 1.
    EXPECT_TRUE(rectNear(field.infos[0].begin, Rect(0, -200, 960, 200)));
    EXPECT_TRUE(rectNear(field.infos[0].end, Rect(0, 0, 960, 200)));
    EXPECT_FLOAT_EQ(field.infos[0].duration, 0.25f);
    EXPECT_TRUE(view->isKeyboardShown());
    // The caret sits above the keyboard (320 - (0 + 200 + 12)) with no height.
    EXPECT_TRUE(rectNear(view->caretRect(), Rect(0, 108, 960, 0)));
    ASSERT_NE(view->keyboardShowNotification(), nullptr);

    journal.clear();
    view->resignFirstResponder();
    EXPECT_EQ(journal, Journal({"willHide", "didHide"}));
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_EQ(view->caretRect(), Rect::ZERO);
}

TEST_F(SurfaceViewTest, ANegativeViewportOriginExtendsTheKeyboardRectangles) {
    BTEAGLView* view = makeView(Rect(0, 0, 480, 320));
    ASSERT_NE(view, nullptr);
    const Size frame = shared->getFrameSize();
    // No border with a design space taller than the frame allows: the viewport starts below it.
    shared->setDesignResolutionSize(frame.width * 0.9f, frame.height, ResolutionPolicy::NO_BORDER);
    // For a frame of 160 by 120 the design space is 144 by 120. Filling the width takes a scale of
    // 160/144, about 1.11, so the viewport is about 133 high and, centred, starts about 6.7 below
    // zero.
    const float scale = shared->getScaleX();
    const float viewPortY = shared->getViewPortRect().origin.y;
    ASSERT_LT(viewPortY, 0.0f);

    JournalDelegate field(journal);
    sim::KeyboardNotification notification;
    notification.kind = sim::KeyboardNotificationKind::WillShow;
    notification.beginFrame = {0, 320, 480, 100};
    notification.endFrame = {0, 220, 480, 100};
    notification.duration = 0.5;
    // Posted straight to the keyboard without any view taking the focus: the view listens to
    // notifications whether or not it is first responder. Only the first kind is sent, so one info
    // is recorded.
    sim::Keyboard::shared().post(notification);

    ASSERT_EQ(field.infos.size(), 1u);
    // With an origin of -6, for example, the beginning rectangle moves down to -206 and grows to a
    // height of 206, while the end rectangle stays at 0 and only grows. The division by the scale
    // comes last.
    EXPECT_TRUE(rectNear(field.infos[0].begin,
                         Rect(0, (-200 + viewPortY) / scale, 960 / scale, (200 - viewPortY) / scale)));
    EXPECT_TRUE(rectNear(field.infos[0].end, Rect(0, 0, 960 / scale, (200 - viewPortY) / scale)));
}

TEST_F(SurfaceViewTest, EditBoxesShiftTheViewAndAskForTheKeyboardNotificationAgain) {
    BTEAGLView* view = makeView(Rect(0, 40, 480, 320));
    ASSERT_NE(view, nullptr);
    view->doAnimationWhenKeyboardMoveWithDuration(0.3f, 50);
    // 50 design points at scale 1 are 50 pixels, 25 points at content scale 2.
    EXPECT_EQ(view->frame(), Rect(0, 15, 480, 320));
    // The duration was passed as a float and widened. The double 0.3 would differ from it, so the
    // float literal is needed here.
    EXPECT_DOUBLE_EQ(view->surfaceView().lastAnimationDuration(), 0.3f);
    // A negative distance puts the view back at its own y of 40 rather than lower, at 45.
    view->doAnimationWhenKeyboardMoveWithDuration(0.2f, -10);
    EXPECT_EQ(view->frame(), Rect(0, 40, 480, 320));

    JournalDelegate field(journal);
    view->doAnimationWhenAnotherEditBeClicked();  // nothing remembered yet
    EXPECT_TRUE(journal.empty());
    ASSERT_TRUE(view->becomeFirstResponder());
    journal.clear();
    // Showing the keyboard left a notification to repeat. Only that one is sent again, with no
    // second "didShow".
    view->doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(journal, Journal({"willShow"}));
}

TEST_F(SurfaceViewTest, APresentedFrameIsWhatReadPixelsSees) {
    // A surface of its own at scale 1, so 40 by 30 points are also 40 by 30 pixels and the clear
    // does not touch the shared drawable.
    BTEAGLView* view = makeView(Rect(0, 0, 40, 30), 1.0f, true);
    ASSERT_NE(view, nullptr);
    sim::GLSurface* surface = view->context();
    ASSERT_NE(surface, sharedContext);
    ASSERT_TRUE(surface->makeCurrent());
    // Must be on before the swap, since the swap is what leaves the copy read below.
    view->surfaceView().setKeepsLastFrame(true);

    glBindFramebuffer(GL_FRAMEBUFFER, surface->defaultFramebuffer());
    glViewport(0, 0, 40, 30);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    view->swapBuffers();

    EXPECT_EQ(view->surfaceView().presentedFrames(), 1u);
    // Fatal, because the pixel lookup below takes 40 as the row length.
    ASSERT_EQ(view->surfaceView().lastFrameWidth(), 40);
    const sim::RGBA kept = sim::pixelAt(view->surfaceView().lastFrame(), 40, 20, 15);
    EXPECT_EQ(kept.g, 255);
    EXPECT_EQ(kept.r, 0);
    // The last column and the last row, read after the swap, show that the whole surface was
    // cleared and is still readable.
    const sim::RGBA read = sim::pixelAt(surface->readPixels(), 40, 39, 29);
    EXPECT_EQ(read.g, 255);
}

TEST_F(SurfaceViewTest, OnlyTheDepthBufferIsDiscardedAndOnlyWhenThereIsOne) {
    struct Case {
        unsigned depthFormat;
        std::vector<unsigned> discarded;
    };
    // The shared drawable is a framebuffer object, so attachments are named as such.
    const Case cases[] = {
        {0, {}},
        {kDepthFormat16, {GL_DEPTH_ATTACHMENT}},
        {kDepthFormat24Stencil8, {GL_DEPTH_ATTACHMENT}},
    };
    // The expected names hold only for a framebuffer object; framebuffer zero uses other names for
    // its attachments.
    ASSERT_NE(sharedContext->defaultFramebuffer(), 0u);
    for (const Case& c : cases) {
        BTEAGLView* view = makeView(Rect(0, 0, 160, 120), 2.0f, false, c.depthFormat);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->depthFormat(), c.depthFormat);
        BTES2Renderer* renderer = nullptr;
        // A separate renderer over the same surface, made with the depth format of the case, is
        // asked for its list. The stencil part of the combined format is not in it.
        std::unique_ptr<BTES2Renderer> probe = BTES2Renderer::create(
            c.depthFormat, kRendererFormatRGBA8, sharedContext, false, 0, view->surfaceView());
        renderer = probe.get();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->attachmentsToDiscard(), c.discarded);
    }
}

TEST_F(SurfaceViewTest, LayoutResizesAnOwnedDrawableToThePixelsOfTheView) {
    BTEAGLView* view = makeView(Rect(0, 0, 40, 30), 1.0f, true);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->surfaceSize(), Size(40, 30));

    // Layouts wait for the run loop: never inside a frame.
    view->surfaceView().setFrame({0, 0, 60, 50});
    // The new frame has only marked the view for layout, so the drawable keeps its old size until
    // the loop runs.
    EXPECT_EQ(view->surfaceSize(), Size(40, 30));
    sim::RunLoop::main().runOnce();
    EXPECT_EQ(view->surfaceSize(), Size(60, 50));
    EXPECT_EQ(view->context()->width(), 60);

    view->setContentScaleFactor(2.0f);
    // The scale change takes a turn of the loop of its own: 60 by 50 points at scale 2 become 120
    // by 100 pixels.
    sim::RunLoop::main().runOnce();
    EXPECT_EQ(view->surfaceSize(), Size(120, 100));
    EXPECT_EQ(view->getHeight(), 100);
    // Conversion is plain multiplication by the content scale, for sizes as well as for origins,
    // without a flip.
    EXPECT_EQ(view->convertPointFromViewToSurface(Vec2(30, 25)), Vec2(60, 50));
    EXPECT_EQ(view->convertRectFromViewToSurface(Rect(6, 5, 30, 10)), Rect(12, 10, 60, 20));
}

TEST_F(SurfaceViewTest, LayingOutTheDirectorsViewDrawsAFrameAtOnce) {
    BTEAGLView* native = shared->getEAGLView();
    const unsigned framesBefore = director->getTotalFrames();
    native->setNeedsLayout();
    // Forces the layout now instead of waiting for the run loop, and the director draws within
    // this call.
    native->surfaceView().layoutIfNeeded();
    EXPECT_EQ(director->getTotalFrames(), framesBefore + 1);

    // Another view's layout draws nothing.
    BTEAGLView* other = makeView(Rect(0, 0, 40, 30), 1.0f);
    ASSERT_NE(other, nullptr);
    other->setNeedsLayout();
    other->surfaceView().layoutIfNeeded();
    EXPECT_EQ(director->getTotalFrames(), framesBefore + 1);
}

TEST(SimKeyboardTest, AnObserverRemovedDuringANotificationIsNotCalled) {
    sim::Keyboard& keyboard = sim::Keyboard::shared();
    std::vector<int> calls;
    // Declared before either observer because the first callback captures it by reference. Its
    // real value is known only after the second registration.
    int second = 0;
    const int first = keyboard.addObserver([&](const sim::KeyboardNotification&) {
        calls.push_back(1);
        keyboard.removeObserver(second);
    });
    second = keyboard.addObserver([&](const sim::KeyboardNotification&) { calls.push_back(2); });
    // The first observer runs and removes the second before its turn, so no 2 is recorded. In the
    // next round it removes the same id again, which changes nothing.
    keyboard.post(sim::KeyboardNotification{});
    keyboard.post(sim::KeyboardNotification{});
    // The callback refers to locals of this test, so it must not stay registered on the shared
    // keyboard.
    keyboard.removeObserver(first);
    EXPECT_EQ(calls, std::vector<int>({1, 1}));
}

TEST(SimKeyboardTest, NativeFieldsKeepTypedTextAndDeleteWholeCharacters) {
    sim::Keyboard::shared().reset();
    sim::NativeView field("UICustomUITextField");
    ASSERT_TRUE(field.becomeFirstResponder());
    sim::Keyboard::shared().typeText("a\xC3\xA9");
    // Deletion takes both bytes of the accented character, leaving "a" and not half a sequence.
    sim::Keyboard::shared().typeDeleteBackward();
    EXPECT_EQ(field.text(), "a");
    EXPECT_TRUE(sim::Keyboard::shared().isShown());
}

TEST(SimKeyboardTest, AResponderDestroyedWhileFirstTakesTheKeyboardAway) {
    sim::Keyboard& keyboard = sim::Keyboard::shared();
    keyboard.reset();
    std::vector<sim::KeyboardNotificationKind> kinds;
    const int observer =
        keyboard.addObserver([&](const sim::KeyboardNotification& n) { kinds.push_back(n.kind); });
    {
        // The inner scope ends the field's life while it still has the focus, and its destruction
        // alone must send the two hide notifications. The observer is removed only after that, so
        // it records them.
        sim::NativeView field("UICustomUITextField");
        field.becomeFirstResponder();
    }
    keyboard.removeObserver(observer);
    EXPECT_EQ(keyboard.firstResponder(), nullptr);
    EXPECT_FALSE(keyboard.isShown());
    EXPECT_EQ(kinds, std::vector<sim::KeyboardNotificationKind>(
                         {sim::KeyboardNotificationKind::WillShow, sim::KeyboardNotificationKind::DidShow,
                          sim::KeyboardNotificationKind::WillHide, sim::KeyboardNotificationKind::DidHide}));
}

}  // namespace surface_view_test
}  // namespace bolt
