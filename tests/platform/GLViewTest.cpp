/*
 * Tests the GL view layer from the bottom up: the arithmetic of design resolutions on a bare view,
 * then boxes in points and the director's window size over a live GL context, then touch slots and
 * their dispatch to listeners, and last the view built on a native iOS view. The fixtures stack:
 * the director fixture makes the shared view's context current, and the touch and native fixtures
 * run its SetUp before their own and its TearDown after. The shared view, the director, the static
 * context attributes and the current GL context outlive a test, so changes to them are undone by
 * the test or its fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/EventTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/director/ime/IMEDelegate.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/platform/ios/BTDirectorCaller.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/GL.h"
#include "sim/GLSurface.h"
#include "sim/Keyboard.h"
#include "tests/platform/PlatformTestSupport.h"

namespace bolt {
namespace glview_test {

// The base view's machinery without a native view: tests set its frame directly.
class BareGLView : public GLView {
public:
    // The view comes back autoreleased, so a caller that needs it past the current pool must
    // retain it, as the touch fixture does. Setting the frame also sets the design size, so a
    // fresh view's two sizes agree and its policy is still UNKNOWN.
    static BareGLView* make(float frameWidth, float frameHeight) {
        auto* view = new BareGLView();
        view->setFrameSize(frameWidth, frameHeight);
        view->autorelease();
        return view;
    }
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// ---- design resolution ----

TEST(GLViewDesignResolutionTest, PoliciesGiveScalesViewportAndVisibleRect) {
    // The expected viewport is in frame pixels, while the visible size and origin are in design
    // points. The two fixed policies rewrite one side of the design size, which is why the
    // adjusted size has a field of its own.
    struct Case {
        const char* name;
        Size frame;
        Size design;
        ResolutionPolicy policy;
        float scaleX, scaleY;
        Size adjustedDesign;
        Rect viewport;
        Size visibleSize;
        Vec2 visibleOrigin;
    };
    // NO_BORDER takes the larger of the two ratios: 1334 / 1136 = 1.1743 against 750 / 640 =
    // 1.1719. FIXED_WIDTH takes the width ratio whatever its size, so both cases share this
    // constant.
    const float noBorder = 1334.0f / 1136.0f;
    // 750 / 1.1743 = 638.68, rounded up to 639 whole design points. The viewport is then 639 *
    // 1.1743 = 750.375 pixels high and starts at y = -0.1875, a little outside the frame.
    const float fixedWidthHeight = std::ceil(750.0f / noBorder);
    // SHOW_ALL takes the smaller ratio, 1.171875: the width is 1136 * 1.171875 = 1331.25, and the
    // 2.75 pixels left over are split into margins of 1.375. FIXED_HEIGHT scales by 1536 / 640 =
    // 2.4: 2048 / 2.4 = 853.33 goes up to 854, which is 2049.6 pixels wide, so the viewport begins
    // at (2048 - 2049.6) / 2 = -0.8.
    const Case cases[] = {
        {"exact fit", Size(1334, 750), Size(1136, 640), ResolutionPolicy::EXACT_FIT, 1334.0f / 1136,
         750.0f / 640, Size(1136, 640), Rect(0, 0, 1334, 750), Size(1136, 640), Vec2(0, 0)},
        {"no border", Size(1334, 750), Size(1136, 640), ResolutionPolicy::NO_BORDER, noBorder, noBorder,
         Size(1136, 640), Rect(0, (750 - 640 * noBorder) / 2, 1334, 640 * noBorder),
         Size(1136, 750 / noBorder), Vec2(0, (640 - 750 / noBorder) / 2)},
        {"show all", Size(1334, 750), Size(1136, 640), ResolutionPolicy::SHOW_ALL, 1.171875f, 1.171875f,
         Size(1136, 640), Rect(1.375f, 0, 1331.25f, 750), Size(1136, 640), Vec2(0, 0)},
        {"fixed height", Size(2048, 1536), Size(1136, 640), ResolutionPolicy::FIXED_HEIGHT, 2.4f, 2.4f,
         Size(854, 640), Rect(-0.8f, 0, 2049.6f, 1536), Size(854, 640), Vec2(0, 0)},
        {"fixed width", Size(1334, 750), Size(1136, 640), ResolutionPolicy::FIXED_WIDTH, noBorder, noBorder,
         Size(1136, fixedWidthHeight),
         Rect(0, (750 - fixedWidthHeight * noBorder) / 2, 1334, fixedWidthHeight * noBorder),
         Size(1136, fixedWidthHeight), Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view per case, so that no scale or viewport carries over from the case before.
        GLView* view = BareGLView::make(c.frame.width, c.frame.height);
        view->setDesignResolutionSize(c.design.width, c.design.height, c.policy);
        EXPECT_EQ(view->getResolutionPolicy(), c.policy);
        EXPECT_NEAR(view->getScaleX(), c.scaleX, 1e-4);
        EXPECT_NEAR(view->getScaleY(), c.scaleY, 1e-4);
        EXPECT_NEAR(view->getDesignResolutionSize().width, c.adjustedDesign.width, 1e-3);
        EXPECT_NEAR(view->getDesignResolutionSize().height, c.adjustedDesign.height, 1e-3);
        const Rect& viewport = view->getViewPortRect();
        EXPECT_NEAR(viewport.origin.x, c.viewport.origin.x, 1e-2);
        EXPECT_NEAR(viewport.origin.y, c.viewport.origin.y, 1e-2);
        EXPECT_NEAR(viewport.size.width, c.viewport.size.width, 1e-2);
        EXPECT_NEAR(viewport.size.height, c.viewport.size.height, 1e-2);
        const Rect visible = view->getVisibleRect();
        EXPECT_NEAR(visible.size.width, c.visibleSize.width, 1e-2);
        EXPECT_NEAR(visible.size.height, c.visibleSize.height, 1e-2);
        EXPECT_NEAR(visible.origin.x, c.visibleOrigin.x, 1e-2);
        EXPECT_NEAR(visible.origin.y, c.visibleOrigin.y, 1e-2);
    }
}

// The expected figures are literals, so they also catch a mistake that the formulas in the table
// above would repeat. The height seen is 750 / 1.1743 = 638.68 of 640 points, and half of the
// missing 1.32 is the origin's 0.66.
TEST(GLViewDesignResolutionTest, KnownNoBorderFiguresOfASixInchPhone) {
    GLView* view = BareGLView::make(1334, 750);
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::NO_BORDER);
    EXPECT_NEAR(view->getScaleX(), 1.1743f, 1e-4);
    EXPECT_NEAR(view->getVisibleSize().height, 638.68f, 1e-2);
    EXPECT_NEAR(view->getVisibleOrigin().y, 0.66f, 1e-2);
}

// A design size with one side zero is turned down before anything is stored: the design size stays
// that of the frame and the policy stays UNKNOWN, although SHOW_ALL was passed.
TEST(GLViewDesignResolutionTest, EmptySizesChangeNothing) {
    GLView* view = BareGLView::make(1334, 750);
    view->setDesignResolutionSize(0, 640, ResolutionPolicy::SHOW_ALL);
    view->setDesignResolutionSize(1136, 0, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1334, 750));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);

    // A frame without area stores the design size and policy but computes nothing.
    GLView* empty = BareGLView::make(0, 0);
    empty->setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(empty->getDesignResolutionSize(), Size(1136, 640));
    // The scale and viewport are still the ones the view started with. Had they been computed, 0 /
    // 1136 would have given a scale of 0, which later divisions by the scale could not use.
    EXPECT_FLOAT_EQ(empty->getScaleX(), 1.0f);
    EXPECT_EQ(empty->getViewPortRect(), Rect::ZERO);
}

// Whoever changes the frame size must set the design resolution again afterwards, because the
// design size is overwritten while the scales and the viewport go on describing the old frame.
TEST(GLViewDesignResolutionTest, SetFrameSizeMovesBothSizesAndRecomputesNothing) {
    GLView* view = BareGLView::make(1334, 750);
    view->setDesignResolutionSize(667, 375, ResolutionPolicy::SHOW_ALL);
    view->setFrameSize(800, 600);
    EXPECT_EQ(view->getFrameSize(), Size(800, 600));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(800, 600));
    // Still 1334 / 667 = 2 from the first frame. SHOW_ALL computed for 800 x 600 would have given
    // 800 / 667, about 1.2.
    EXPECT_FLOAT_EQ(view->getScaleX(), 2.0f);
    EXPECT_EQ(view->getViewPortRect(), Rect(0, 0, 1334, 750));
}

TEST(GLViewContextAttrsTest, AttributesAreKeptByValue) {
    // The attributes are static, so they would reach views made by later tests; the saved copy
    // goes back at the end.
    const GLContextAttrs saved = GLView::getGLContextAttrs();
    GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
    // Changing the caller's struct after the call must not show in the stored attributes, hence
    // the 8 expected below.
    attrs.redBits = 1;
    const GLContextAttrs stored = GLView::getGLContextAttrs();
    EXPECT_EQ(stored.redBits, 8);
    EXPECT_EQ(stored.depthBits, 24);
    EXPECT_EQ(stored.stencilBits, 8);
    GLView::setGLContextAttrs(saved);
}

// ---- what needs the director and a GL context ----

class GLViewDirectorTest : public platform_test::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // An ASSERT leaves just the function it stands in, so a fatal failure in the base SetUp
        // still returns here. The derived fixtures make the same check after calling this one.
        if (HasFatalFailure()) return;
        shared = platform_test::sharedView();
        // Kept for TearDown, since tests change the shared view's design size.
        frame = shared->getFrameSize();
        // Other tests make surfaces of their own current.
        ASSERT_TRUE(platform_test::sharedView()->getEAGLView()->context()->makeCurrent());
    }
    // gtest runs TearDown even when SetUp stopped early, and then shared may still be null. The
    // design size is put back before the base fixture is taken down.
    void TearDown() override {
        // Back to a design size equal to the frame, as the other tests expect of the shared view.
        if (shared) shared->setDesignResolutionSize(frame.width, frame.height, ResolutionPolicy::EXACT_FIT);
        PlatformTest::TearDown();
    }

    // Borrowed: the fixture neither retains nor releases it.
    GLView* shared = nullptr;
    Size frame;
};

TEST_F(GLViewDirectorTest, ViewportAndScissorInPointsGoThroughScalesAndViewport) {
    GLView* view = BareGLView::make(1334, 750);
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);  // viewport x 1.375, scale 1.171875

    // An origin is multiplied by the scale and then moved by the viewport's origin, while a size
    // is multiplied only. The viewport's y is 0 here, so x alone shows the shift.
    view->setViewPortInPoints(10, 20, 100, 50);
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    // Each value truncated: 10 * 1.171875 + 1.375 = 13.09, 20 * 1.171875 = 23.44, 117.19, 58.59.
    EXPECT_EQ(box[0], 13);
    EXPECT_EQ(box[1], 23);
    EXPECT_EQ(box[2], 117);
    EXPECT_EQ(box[3], 58);

    // Switched on through GL and not through the view, so isScissorEnabled has to follow GL's own
    // state to pass here and after the glDisable below.
    glEnable(GL_SCISSOR_TEST);
    EXPECT_TRUE(view->isScissorEnabled());
    view->setScissorInPoints(10, 20, 100, 50);
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(box[0], 13);
    EXPECT_EQ(box[2], 117);
    // The way back starts from the truncated pixels, so the rectangle is not the one passed in: x
    // is (13 - 1.375) / 1.171875 = 9.92 and not 10, and the width is 117 / 1.171875 = 99.84 and
    // not 100.
    const Rect scissor = view->getScissorRect();
    EXPECT_NEAR(scissor.origin.x, (13 - 1.375f) / 1.171875f, 1e-4);
    EXPECT_NEAR(scissor.origin.y, 23 / 1.171875f, 1e-4);
    EXPECT_NEAR(scissor.size.width, 117 / 1.171875f, 1e-4);
    EXPECT_NEAR(scissor.size.height, 58 / 1.171875f, 1e-4);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_FALSE(view->isScissorEnabled());
    // Leave the director's viewport as it was.
    director->setViewport();
}

// Boxes a script can give: NaN, the infinities, values past the integer range and negative sizes.
// A viewport that is no box in pixels is refused (the viewport stays); a clipping rectangle is
// clamped to one GL takes.
TEST_F(GLViewDirectorTest, BoxesOutOfRangeLeaveTheViewportAndClampTheScissor) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    struct Case {
        const char* name;
        float x, y, w, h;
        GLint scissor[4];
    };
    // The largest GLint. The smallest is written as -big - 1 in the table because 2147483648 does
    // not fit an int before the minus is applied.
    const GLint big = 2147483647;
    // The rules for the scissor, value by value: NaN becomes 0, anything above the integer range
    // becomes big, minus infinity becomes the smallest integer, and a negative size becomes 0. A
    // fraction is truncated, so a y of 0.5 gives 0.
    const Case cases[] = {
        {"NaN origin", nan, 0, 10, 10, {0, 0, 10, 10}},
        {"NaN size", 0, 0, nan, 10, {0, 0, 0, 10}},
        {"infinite size", 0, 0, inf, 10, {0, 0, big, 10}},
        {"size past the int range", 0, 0.5f, 9007199254740992.0f, 65536, {0, 0, big, 65536}},
        {"origin below the int range", -inf, 0, 10, 10, {-big - 1, 0, 10, 10}},
        {"negative size", 0, 0, -10, 10, {0, 0, 0, 10}},
    };
    GLView* view = BareGLView::make(100, 100);
    // Four different numbers, none of them 0 or 10, so a refused box that got through would show.
    // At scale 1 the points are pixels. The viewport is set once, before the loop, and has to
    // survive all the cases.
    view->setViewPortInPoints(1, 2, 30, 40);
    glEnable(GL_SCISSOR_TEST);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setViewPortInPoints(c.x, c.y, c.w, c.h);
        GLint box[4] = {};
        glGetIntegerv(GL_VIEWPORT, box);
        EXPECT_EQ(box[0], 1);
        EXPECT_EQ(box[1], 2);
        EXPECT_EQ(box[2], 30);
        EXPECT_EQ(box[3], 40);
        view->setScissorInPoints(c.x, c.y, c.w, c.h);
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], c.scissor[0]);
        EXPECT_EQ(box[1], c.scissor[1]);
        EXPECT_EQ(box[2], c.scissor[2]);
        EXPECT_EQ(box[3], c.scissor[3]);
        // GL raises GL_INVALID_VALUE for a negative width or height in glViewport and glScissor,
        // so a clean error state shows that no such size was handed on.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
    glDisable(GL_SCISSOR_TEST);
    director->setViewport();
}

TEST_F(GLViewDirectorTest, TheDirectorFollowsTheDesignResolutionOfItsOwnViewOnly) {
    ASSERT_EQ(director->getOpenGLView(), shared);
    // The two sides are divided by different numbers, so swapped axes would be noticed. EXACT_FIT
    // then scales by 2 across and 4 down, which brings the viewport back to the whole frame.
    shared->setDesignResolutionSize(frame.width / 2, frame.height / 4, ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(director->getWinSize(), Size(frame.width / 2, frame.height / 4));
    // The viewport was redone for the new window size: the whole frame.
    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(box[2], static_cast<GLint>(frame.width));
    EXPECT_EQ(box[3], static_cast<GLint>(frame.height));

    // This view is not the director's, so its 10 x 10 design size must leave the director's window
    // size alone.
    GLView* other = BareGLView::make(1000, 1000);
    other->setDesignResolutionSize(10, 10, ResolutionPolicy::SHOW_ALL);
    EXPECT_EQ(director->getWinSize(), Size(frame.width / 2, frame.height / 4));
    EXPECT_EQ(director->getVisibleSize(), Size(frame.width / 2, frame.height / 4));
}

// ---- touches ----

// One-by-one listeners at fixed priorities on the director's dispatcher, writing what they see.
class GLViewTouchTest : public GLViewDirectorTest {
protected:
    void SetUp() override {
        GLViewDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        dispatcher = director->getEventDispatcher();
        // A dispatcher left disabled would deliver nothing, and the tests that expect an empty
        // journal would pass for the wrong reason.
        ASSERT_TRUE(dispatcher->isEnabled());
        view = BareGLView::make(1334, 750);
        // make() returns an autoreleased view, and this one has to last until TearDown releases
        // it.
        view->retain();
    }
    void TearDown() override {
        // Fingers a test left down would hold slots for the next one.
        std::vector<intptr_t> ids = usedIds;
        std::vector<float> zeros(ids.size(), 0.0f);
        // usedIds also holds fingers that have ended; the view ignores those as unknown. The
        // cancel goes out while the listeners are still registered and after the test body's
        // locals are gone, so an onTouchCancel set by a test must not capture such locals by
        // reference.
        if (view && !ids.empty()) {
            view->handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), zeros.data(), zeros.data());
        }
        // The dispatcher outlives the fixture and the callbacks hold this, so a listener left
        // registered would later call into a destroyed test.
        for (EventListener* listener : listeners) dispatcher->removeEventListener(listener);
        if (view) view->release();
        GLViewDirectorTest::TearDown();
    }

    // Makes a listener whose four callbacks write to the journal and whose claim on a touch is
    // decided by claims. It is returned so that a test can replace a callback afterwards. Lower
    // priorities hear a touch first.
    EventListenerTouchOneByOne* listen(const std::string& name, int priority, bool swallow,
                                       std::function<bool(Touch*)> claims) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        listener->onTouchBegin = [this, name, claims](Touch* touch, Event*) {
            // Logged before claims is asked, so a listener that declines still leaves a "began"
            // entry. Move, end and cancel reach a listener only for touches it claimed.
            log(name, "began", touch);
            return claims(touch);
        };
        listener->onTouchMove = [this, name](Touch* touch, Event*) { log(name, "moved", touch); };
        listener->onTouchEnd = [this, name](Touch* touch, Event*) { log(name, "ended", touch); };
        listener->onTouchCancel = [this, name](Touch* touch, Event*) { log(name, "cancelled", touch); };
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        listeners.push_back(listener);
        return listener;
    }

    void log(const std::string& name, const std::string& phase, Touch* touch) {
        // An entry reads like "left:began:0". The number is the slot the view gave the touch, not
        // the identity the finger was sent with.
        journal.push_back(name + ":" + phase + ":" + std::to_string(touch->getID()));
    }

    // Sends one phase for the given fingers, all at one position.
    void send(EventTouch::EventCode code, std::vector<intptr_t> ids, float x = 100, float y = 100) {
        // Each identity is noted once, so that TearDown can cancel whatever is still down.
        for (intptr_t id : ids) {
            if (std::find(usedIds.begin(), usedIds.end(), id) == usedIds.end()) usedIds.push_back(id);
        }
        // The whole batch goes to the view in one call, which takes parallel arrays: entry i of
        // ids, xs and ys belongs to one finger.
        std::vector<float> xs(ids.size(), x), ys(ids.size(), y);
        const int n = static_cast<int>(ids.size());
        switch (code) {
            case EventTouch::EventCode::BEGAN:
                view->handleTouchesBegin(n, ids.data(), xs.data(), ys.data());
                break;
            case EventTouch::EventCode::MOVED:
                view->handleTouchesMove(n, ids.data(), xs.data(), ys.data());
                break;
            case EventTouch::EventCode::ENDED:
                view->handleTouchesEnd(n, ids.data(), xs.data(), ys.data());
                break;
            case EventTouch::EventCode::CANCELLED:
                view->handleTouchesCancel(n, ids.data(), xs.data(), ys.data());
                break;
        }
    }

    // The slots come in ascending order and not in order of arrival: a later finger that takes
    // slot 0 is listed before an older one in slot 1.
    std::vector<int> slotsInUse() const {
        std::vector<int> slots;
        for (Touch* touch : view->getAllTouches()) slots.push_back(touch->getID());
        return slots;
    }

    EventDispatcher* dispatcher = nullptr;
    GLView* view = nullptr;
    std::vector<EventListener*> listeners;
    std::vector<intptr_t> usedIds;
    std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

TEST_F(GLViewTouchTest, SlotsAreTheLowestFreeOnesAndAreReusedAfterAnEnd) {
    listen("a", 1, false, [](Touch*) { return true; });
    send(EventTouch::EventCode::BEGAN, {1001, 1002});
    EXPECT_EQ(slotsInUse(), std::vector<int>({0, 1}));
    send(EventTouch::EventCode::ENDED, {1001});
    EXPECT_EQ(slotsInUse(), std::vector<int>({1}));
    // Finger 1002 still holds slot 1 and slot 0 is free, so 1003 gets 0 and not 2. The journal
    // therefore shows "a:began:0" twice, for two different fingers.
    send(EventTouch::EventCode::BEGAN, {1003});
    EXPECT_EQ(slotsInUse(), std::vector<int>({0, 1}));
    EXPECT_EQ(journal, Journal({"a:began:0", "a:began:1", "a:ended:0", "a:began:0"}));
}

TEST_F(GLViewTouchTest, RepeatedBeginsAndUnknownFingersAreIgnored) {
    listen("a", 1, false, [](Touch*) { return true; });
    send(EventTouch::EventCode::BEGAN, {7});
    // The first begin is wiped from the journal, so anything found in it below comes from the four
    // ignored calls.
    journal.clear();
    send(EventTouch::EventCode::BEGAN, {7});  // already tracked
    send(EventTouch::EventCode::MOVED, {8});  // never began
    send(EventTouch::EventCode::ENDED, {8});
    send(EventTouch::EventCode::CANCELLED, {8});
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(slotsInUse(), std::vector<int>({0}));
}

TEST_F(GLViewTouchTest, ASixteenthFingerGetsNoSlotUntilOneFrees) {
    int began = 0;
    auto* all = EventListenerTouchAllAtOnce::create();
    // Adds up touches and not calls, because an all-at-once listener gets a batch as one vector.
    all->onTouchesBegin = [&](const std::vector<Touch*>& touches, Event*) {
        began += static_cast<int>(touches.size());
    };
    dispatcher->addEventListenerWithFixedPriority(all, 1);
    // listen() makes one-by-one listeners, so this one is registered by hand and must be added
    // here for TearDown to remove it.
    listeners.push_back(all);

    std::vector<intptr_t> fingers;
    for (intptr_t id = 1; id <= 16; ++id) fingers.push_back(id);
    send(EventTouch::EventCode::BEGAN, fingers);
    EXPECT_EQ(began, GLView::MAX_TOUCHES);
    EXPECT_EQ(view->getAllTouches().size(), 15u);

    send(EventTouch::EventCode::MOVED, {16});  // the ignored finger has no touch
    send(EventTouch::EventCode::ENDED, {5});
    // Finger 5 has just freed slot 4, so finger 16 now gets a touch with a new begin. That makes
    // 15 + 1 = 16 begins, with 15 slots in use again.
    send(EventTouch::EventCode::BEGAN, {16});
    EXPECT_EQ(began, 16);
    EXPECT_EQ(slotsInUse().size(), 15u);
}

TEST_F(GLViewTouchTest, PositionsBecomeDesignPointsStillYDown) {
    view->setDesignResolutionSize(1136, 640, ResolutionPolicy::SHOW_ALL);  // viewport x 1.375, scale 1.171875
    std::vector<Vec2> seen;
    listen("a", 1, false, [&](Touch* touch) {
        seen.push_back(touch->getLocationInView());
        return true;
    });
    // x becomes (118.5 - 1.375) / 1.171875 = 99.95 and y becomes 234.375 / 1.171875 = 200. The y
    // is not turned over: it still counts from the top edge.
    send(EventTouch::EventCode::BEGAN, {1}, 118.5f, 234.375f);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].x, (118.5f - 1.375f) / 1.171875f, 1e-4);
    EXPECT_NEAR(seen[0].y, 234.375f / 1.171875f, 1e-4);

    // Worked backwards from the design point (10, 20), so the margin and the scale must cancel out
    // exactly. The previous position is then that of the begin, and the start position does not
    // move.
    send(EventTouch::EventCode::MOVED, {1}, 1.375f + 1.171875f * 10, 1.171875f * 20);
    Touch* touch = view->getAllTouches().at(0);
    EXPECT_NEAR(touch->getLocationInView().x, 10, 1e-4);
    EXPECT_NEAR(touch->getLocationInView().y, 20, 1e-4);
    EXPECT_NEAR(touch->getPreviousLocationInView().x, seen[0].x, 1e-4);
    EXPECT_NEAR(touch->getStartLocationInView().y, seen[0].y, 1e-4);
}

TEST_F(GLViewTouchTest, ClaimedTouchesFollowTheirListenerAndSwallowingHidesThem) {
    // "left" claims and swallows fingers left of x = 500; "any" sees the rest; "late" never claims.
    listen("left", -5, true, [](Touch* touch) { return touch->getLocationInView().x < 500; });
    listen("any", 3, false, [](Touch*) { return true; });
    listen("late", 7, false, [](Touch*) { return false; });

    send(EventTouch::EventCode::BEGAN, {1}, 100, 100);
    send(EventTouch::EventCode::BEGAN, {2}, 900, 100);
    // Finger 2 is now left of x = 500 too, yet "left" does not hear of it: a claim is settled at
    // the begin and not asked again on a move.
    send(EventTouch::EventCode::MOVED, {1, 2}, 300, 300);
    send(EventTouch::EventCode::ENDED, {1, 2}, 300, 300);
    // Slot 0 appears for "left" alone because that listener swallowed it. Slot 1 was declined by
    // "left", claimed by "any" and not swallowed, so "late" heard its begin but, having declined,
    // nothing more.
    EXPECT_EQ(journal, Journal({
                           "left:began:0",
                           "left:began:1",
                           "any:began:1",
                           "late:began:1",
                           "left:moved:0",
                           "any:moved:1",
                           "left:ended:0",
                           "any:ended:1",
                       }));
}

TEST_F(GLViewTouchTest, AnEndedTouchLeavesItsSlotBeforeTheDispatchAndIsReleasedAfter) {
    Touch* kept = nullptr;
    std::vector<std::size_t> slotsDuringEnd;
    auto* listener = listen("a", 1, false, [](Touch*) { return true; });
    // Replaces the callback set by listen(), so the end is not written to the journal. The retain
    // keeps the touch alive past the view's own release, which lets the test look at it
    // afterwards.
    listener->onTouchEnd = [&](Touch* touch, Event*) {
        slotsDuringEnd.push_back(view->getAllTouches().size());
        touch->retain();
        kept = touch;
        // A finger that begins meanwhile may take the freed slot at once.
        send(EventTouch::EventCode::BEGAN, {99});
    };
    send(EventTouch::EventCode::BEGAN, {1});
    ASSERT_EQ(view->getAllTouches().at(0)->getReferenceCount(), 1u);
    send(EventTouch::EventCode::ENDED, {1});
    // One end was heard, and the slot table was already empty at that moment.
    ASSERT_EQ(slotsDuringEnd, std::vector<std::size_t>({0}));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getReferenceCount(), 1u);  // the slot table let go after the dispatch
    // Slot 0 now belongs to finger 99, whose touch is a new object with the same slot number.
    EXPECT_NE(view->getAllTouches().at(0), kept);
    EXPECT_EQ(view->getAllTouches().at(0)->getID(), 0);
    // Drops the last reference, the one taken in the callback.
    kept->release();
}

TEST_F(GLViewTouchTest, AFingerEndedDuringItsOwnBeginIsStillWholeForTheLaterListeners) {
    // The first listener ends the finger while its begin is dispatched (a script lifting it): the
    // view frees the slot and lets the touch go at once, before the later listeners hear the begin.
    listen("ender", 1, false, [this](Touch*) {
        // Runs inside the dispatch of the begin. The listener has not returned a claim yet, so it
        // hears no "ended" for this finger, and by returning false it lets the begin go on to the
        // later listeners.
        send(EventTouch::EventCode::ENDED, {1});
        return false;
    });
    // A weak reference does not keep the touch alive and reads as empty once the touch is gone, so
    // it can show below that nothing still holds it.
    WeakRef<Touch> seen;
    listen("late", 2, false, [&](Touch* touch) {
        seen = touch;
        return false;
    });
    std::string allGot;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegin = [&](const std::vector<Touch*>& touches, Event*) {
        for (Touch* touch : touches) allGot += std::to_string(touch->getID());
    };
    dispatcher->addEventListenerWithFixedPriority(all, 3);
    listeners.push_back(all);

    send(EventTouch::EventCode::BEGAN, {1}, 40, 60);
    EXPECT_EQ(journal, Journal({"ender:began:0", "late:began:0"}));
    EXPECT_EQ(allGot, "0");
    EXPECT_TRUE(view->getAllTouches().empty());
    EXPECT_FALSE(seen);  // the dispatch let it go when it ended
}

TEST_F(GLViewTouchTest, BatchesWithoutArraysAreRefused) {
    listen("a", 1, false, [](Touch*) { return true; });
    LogCapture capture;
    const intptr_t ids[1] = {1};
    const float xs[1] = {0};
    view->handleTouchesBegin(1, nullptr, xs, xs);
    view->handleTouchesBegin(1, ids, nullptr, xs);
    // A negative count is refused even though the arrays are good.
    view->handleTouchesBegin(-3, ids, xs, xs);
    view->handleTouchesEnd(1, ids, xs, nullptr);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(view->getAllTouches().empty());
    EXPECT_TRUE(capture.contains("without their identities or positions"));
}

// ---- the device's GL view ----

class GLViewImplTest : public GLViewDirectorTest {
protected:
    void SetUp() override {
        GLViewDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        // The simulated keyboard is shared by the whole process, so it is reset before a test and
        // again after it.
        sim::Keyboard::shared().reset();
        sharedContext = platform_test::sharedView()->getEAGLView()->context();
    }
    void TearDown() override {
        sim::Keyboard::shared().reset();
        // A test may have made other contexts. The base TearDown sets the shared view's design
        // size, upon which the director sets the GL viewport, and that has to land in the shared
        // context.
        if (sharedContext) sharedContext->makeCurrent();
        GLViewDirectorTest::TearDown();
    }

    // A retained native view on the shared context, at content scale 2.
    BTEAGLView* nativeView(const Rect& frame) {
        BTEAGLView* view = BTEAGLView::viewWithFrame(frame, kEAGLColorFormatRGBA8, 0, false, sharedContext);
        if (view) {
            // The caller owns this reference and must release it at the end of the test.
            view->retain();
            view->setContentScaleFactor(2.0f);
        }
        return view;
    }

    sim::GLSurface* sharedContext = nullptr;
};

TEST_F(GLViewImplTest, OverAGivenNativeViewFrameAndDesignSizesAreItsPixels) {
    BTEAGLView* native = nativeView(Rect(0, 0, 667, 375));
    ASSERT_NE(native, nullptr);
    GLViewImpl* view = GLViewImpl::createWithEAGLView(native);
    ASSERT_NE(view, nullptr);
    // 667 x 375 points at content scale 2 are 1334 x 750 pixels. The design size starts out equal
    // to them, which is why the scale below is 1.
    EXPECT_EQ(view->getFrameSize(), Size(1334, 750));
    EXPECT_EQ(view->getDesignResolutionSize(), Size(1334, 750));
    EXPECT_EQ(view->getResolutionPolicy(), ResolutionPolicy::UNKNOWN);
    EXPECT_FLOAT_EQ(view->getScaleX(), 1.0f);
    EXPECT_TRUE(view->isOpenGLReady());
    EXPECT_EQ(view->getEAGLView(), native);
    EXPECT_FLOAT_EQ(view->getContentScaleFactor(), 2.0f);
    EXPECT_TRUE(view->isRetinaDisplay());

    EXPECT_TRUE(view->setContentScaleFactor(3.0f));
    EXPECT_FLOAT_EQ(view->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(view->getScaleY(), 3.0f);
    // Zero, negative, infinite, NaN and oversized factors are refused with false, and the 3 set
    // before stays in force.
    EXPECT_FALSE(view->setContentScaleFactor(0.0f));
    EXPECT_FALSE(view->setContentScaleFactor(-1.0f));
    for (float outside :
         {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 9.0f, 1e30f})
        EXPECT_FALSE(view->setContentScaleFactor(outside)) << outside;
    EXPECT_FLOAT_EQ(view->getScaleX(), 3.0f);

    EXPECT_EQ(GLViewImpl::createWithEAGLView(nullptr), nullptr);
    native->release();
}

TEST_F(GLViewImplTest, TheKeyboardStateOpensAndClosesTheKeyboardForTheDelegates) {
    // Nothing registers this listener: constructing an IMEDelegate is enough for it to hear the
    // keyboard.
    struct Listener : IMEDelegate {
        std::vector<std::string> heard;
        void keyboardWillShow(IMEKeyboardInfo&) override { heard.push_back("willShow"); }
        void keyboardDidShow(IMEKeyboardInfo&) override { heard.push_back("didShow"); }
        void keyboardWillHide(IMEKeyboardInfo&) override { heard.push_back("willHide"); }
        void keyboardDidHide(IMEKeyboardInfo&) override { heard.push_back("didHide"); }
    } listener;
    BTEAGLView* native = nativeView(Rect(0, 0, 160, 120));
    ASSERT_NE(native, nullptr);
    // The view goes into the window first, as UIKit asks of a view that is to become first
    // responder.
    native->moveToWindow();
    GLViewImpl* view = GLViewImpl::createWithEAGLView(native);
    ASSERT_NE(view, nullptr);

    view->setIMEKeyboardState(true);
    EXPECT_TRUE(native->isFirstResponder());
    EXPECT_TRUE(native->isKeyboardShown());
    view->setIMEKeyboardState(false);
    EXPECT_FALSE(native->isFirstResponder());
    EXPECT_FALSE(native->isKeyboardShown());
    // Checked right after the calls, so the four notices have to arrive before setIMEKeyboardState
    // returns, and in this order.
    EXPECT_EQ(listener.heard, std::vector<std::string>({"willShow", "didShow", "willHide", "didHide"}));

    // The window holds a reference of its own, so the view has to leave it as well as be released.
    native->removeFromSuperview();
    native->release();
}

TEST_F(GLViewImplTest, EndStopsTheFrameClockTakesTheViewOutOfTheWindowAndReleasesItself) {
    BTEAGLView* native = nativeView(Rect(0, 0, 160, 120));
    ASSERT_NE(native, nullptr);
    native->moveToWindow();
    GLViewImpl* view = GLViewImpl::createWithEAGLView(native);
    ASSERT_NE(view, nullptr);
    view->retain();  // as the director does
    // Drops the reference the pool holds from creation, so that the retain above is the only one
    // left. With the pool's still pending, the view would outlive end().
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(view->getReferenceCount(), 1u);
    // Held by this test, the window and the GL view.
    ASSERT_EQ(native->getReferenceCount(), 3u);
    // Gives end() a running display link to stop; without it the null check below would prove
    // little.
    BTDirectorCaller::sharedDirectorCaller()->startMainLoop();

    // Releases the view's last reference, so view must not be used after this line.
    view->end();
    EXPECT_FALSE(native->isInWindow());
    // The window's reference and the GL view's are both gone, which leaves the test's own.
    EXPECT_EQ(native->getReferenceCount(), 1u);
    EXPECT_EQ(BTDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
    native->release();
}

TEST_F(GLViewImplTest, ViewsMadeHereGetTheFormatsTheAttributesAskForAndKeepThem) {
    const GLContextAttrs saved = GLView::getGLContextAttrs();
    GLView::setGLContextAttrs(GLContextAttrs{8, 8, 8, 8, 24, 8});
    // The formats are static and change when convertAttrs runs, not when the attributes are set,
    // so it has to come second.
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getPixelFormat(), kEAGLColorFormatRGBA8);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), kDepthFormat24Stencil8);
    // Default attributes lead to the same two formats, which the view made next then uses.
    GLView::setGLContextAttrs(GLContextAttrs{});
    GLViewImpl::convertAttrs();
    EXPECT_EQ(GLViewImpl::getPixelFormat(), kEAGLColorFormatRGBA8);
    EXPECT_EQ(GLViewImpl::getDepthFormat(), kDepthFormat24Stencil8);

    GLViewImpl* view = GLViewImpl::createWithRect("made here", Rect(0, 0, 40, 30));
    ASSERT_NE(view, nullptr);
    BTEAGLView* native = view->getEAGLView();
    EXPECT_EQ(native->pixelFormat(), kEAGLColorFormatRGBA8);
    EXPECT_EQ(native->depthFormat(), kDepthFormat24Stencil8);
    // UIKit reports a single finger to a view unless multiple touch is switched on.
    EXPECT_TRUE(native->surfaceView().isMultipleTouchEnabled());
    EXPECT_NE(native->context(), sharedContext);
    // Compared with the native view's own pixel size and not with 40 x 30, because the content
    // scale depends on the device.
    EXPECT_EQ(view->getFrameSize(),
              Size(static_cast<float>(native->getWidth()), static_cast<float>(native->getHeight())));
    GLView::setGLContextAttrs(saved);
}

// A view made while another context is current (a script's, in the middle of a frame) leaves it
// current: the frame goes on drawing where it was drawing.
TEST_F(GLViewImplTest, MakingAViewLeavesTheCurrentContextCurrent) {
    ASSERT_TRUE(sharedContext->makeCurrent());
    GLViewImpl* view = GLViewImpl::createWithFullScreen("made mid-frame");
    ASSERT_NE(view, nullptr);
    // The new view must have a context of its own; if it shared this one, the check that follows
    // would hold whatever creation did.
    EXPECT_NE(view->getEAGLView()->context(), sharedContext);
    EXPECT_EQ(sim::GLSurface::current(), sharedContext);
}

// The director's view is the director's to end, and a view keeps the native view it was made with:
// end on it and a second init change nothing.
TEST_F(GLViewImplTest, TheDirectorsViewIsNotEndedUnderItAndAViewIsInitialisedOnce) {
    GLViewImpl* view = platform_test::sharedView();
    ASSERT_EQ(director->getOpenGLView(), view);
    BTEAGLView* native = view->getEAGLView();
    // Taken before the call, because the number of holders of the shared view is not fixed here;
    // what matters is that end() does not change it.
    const unsigned int viewReferences = view->getReferenceCount();
    view->end();
    EXPECT_EQ(view->getReferenceCount(), viewReferences);
    EXPECT_EQ(view->getEAGLView(), native);

    const unsigned int nativeReferences = native->getReferenceCount();
    EXPECT_FALSE(view->initWithRect("again", Rect(0, 0, 32, 32), 1.0f));
    EXPECT_FALSE(view->initWithFullScreen("again"));
    BTEAGLView* other = nativeView(Rect(0, 0, 16, 16));
    ASSERT_NE(other, nullptr);
    // A refused init must not keep the native view it was offered, so the count has to be the same
    // afterwards.
    const unsigned int otherReferences = other->getReferenceCount();
    EXPECT_FALSE(view->initWithEAGLView(other));
    EXPECT_EQ(other->getReferenceCount(), otherReferences);
    other->release();
    EXPECT_EQ(view->getEAGLView(), native);
    EXPECT_EQ(native->getReferenceCount(), nativeReferences);
}

// Everything the engine made in GL lives in the context current now, which the director's view
// made: the director takes no view that draws elsewhere, nor lets go of that view while it would
// end the context. A second GL view over the same native view keeps the context and is taken.
TEST_F(GLViewImplTest, TheDirectorKeepsTheViewThatMadeTheContextTheEngineDrawsIn) {
    GLViewImpl* view = platform_test::sharedView();
    ASSERT_EQ(director->getOpenGLView(), view);
    ASSERT_EQ(sim::GLSurface::current(), sharedContext);
    BTEAGLView* sharing = nativeView(Rect(0, 0, 16, 16));
    ASSERT_NE(sharing, nullptr);
    // Three ways to be refused: a view with a context of its own, one with no native view at all,
    // and one that draws in the shared context but over a native view that did not make it.
    GLView* refused[] = {GLViewImpl::createWithRect("its own context", Rect(0, 0, 16, 16)),
                         BareGLView::make(16, 16), GLViewImpl::createWithEAGLView(sharing)};
    for (GLView* other : refused) {
        ASSERT_NE(other, nullptr);
        director->setOpenGLView(other);
        EXPECT_EQ(director->getOpenGLView(), view);
        // Making or offering a view must not change the current context either.
        EXPECT_EQ(sim::GLSurface::current(), sharedContext);
    }
    // Gives back the reference from nativeView; the GL view made over it holds its own.
    sharing->release();

    GLViewImpl* sameNative = GLViewImpl::createWithEAGLView(view->getEAGLView());
    ASSERT_NE(sameNative, nullptr);
    director->setOpenGLView(sameNative);
    EXPECT_EQ(director->getOpenGLView(), sameNative);
    // Hands the director its first view back, since other tests assert that it holds the shared
    // one.
    director->setOpenGLView(view);
    EXPECT_EQ(director->getOpenGLView(), view);
    EXPECT_EQ(sim::GLSurface::current(), sharedContext);
}

}  // namespace glview_test
}  // namespace bolt
