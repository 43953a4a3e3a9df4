#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/scroll/ScrollView.h"
#include "tests/ui/scroll/ScrollTestSupport.h"

namespace bolt {
namespace scroll_test {

using ui::ScrollView;
using Axis = ScrollView::ScrollAxis;
using widget_test::ProbeWidget;

class ScrollViewTest : public ScrollTest {
protected:
    // A running 200 x 200 view at (100, 100) of the scene over content of the given size; its
    // events are written to the journal as their numbers.
    ScrollView* makeView(const Size& inner = Size(200, 600), Axis axis = Axis::VERTICAL) {
        ScrollView* view = ScrollView::create();
        view->setDirection(axis);
        view->setContentSize(Size(200, 200));
        view->setPosition(Vec2(100, 100));
        view->setInnerContainerSize(inner);
        // Back to the top-left: the size change above may have moved the content.
        view->setContentSize(Size(200, 200));
        view->addEventListener([this](Ref*, ScrollView::EventType type) {
            events += std::to_string(static_cast<int>(type)) + " ";
        });
        scene->addChild(view);
        return view;
    }
    static Vec2 inner(ScrollView* view) { return view->getInnerContainer()->getPosition(); }
};

TEST_F(ScrollViewTest, ANewViewHasItsDefaultsAndForwardsChildrenToTheInnerContainer) {
    ScrollView* view = ScrollView::create();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getDescription(), "ScrollView");
    EXPECT_EQ(view->getDirection(), Axis::VERTICAL);
    EXPECT_FALSE(view->isBounceEnabled());
    EXPECT_TRUE(view->isInertiaScrollEnabled());
    EXPECT_TRUE(view->isClippingEnabled());
    EXPECT_TRUE(view->isTouchEnabled());
    ASSERT_NE(view->getInnerContainer(), nullptr);
    EXPECT_FALSE(view->getInnerContainer()->isTouchEnabled());
    EXPECT_EQ(view->getInnerContainer()->getAnchorPoint(), Vec2::ZERO);
    EXPECT_NE(dynamic_cast<ScrollView*>(ObjectFactory::getInstance()->createObject("ScrollView")), nullptr);

    ProbeWidget* child = ProbeWidget::create();
    child->setTag(7);
    child->setName("row");
    view->addChild(child);
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildrenCount(), 1u);
    ASSERT_EQ(view->getChildren().size(), 1u);
    EXPECT_EQ(view->getChildren()[0], child);
    EXPECT_EQ(view->getChildByTag(7), child);
    EXPECT_EQ(view->getChildByName("row"), child);

    // The layout type is the inner container's.
    view->setLayoutType(ui::Layout::ArrangeKind::VERTICAL);
    EXPECT_EQ(view->getInnerContainer()->getLayoutType(), ui::Layout::ArrangeKind::VERTICAL);
    EXPECT_EQ(view->getLayoutType(), ui::Layout::ArrangeKind::VERTICAL);

    view->removeAllChildren();
    EXPECT_EQ(view->getChildrenCount(), 0u);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(view->getInnerContainer()->getParent(), view);
}

TEST_F(ScrollViewTest, InnerContainerSizeIsRaisedToTheViewAndTheTopLeftShowsAfterASizeChange) {
    ScrollView* view = makeView(Size(100, 600));
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 600));
    EXPECT_EQ(inner(view), Vec2(0, -400));

    view->jumpToBottom();
    EXPECT_EQ(inner(view), Vec2(0, 0));
    view->setContentSize(Size(200, 300));
    EXPECT_EQ(inner(view), Vec2(0, -300));

    // A taller content keeps the visible part in place: the top stays where it was.
    view->setContentSize(Size(200, 200));
    events.clear();
    view->setInnerContainerSize(Size(200, 800));
    EXPECT_EQ(inner(view), Vec2(0, -600));
    EXPECT_EQ(events.substr(0, 2), "4 ");
    // A smaller one is brought back into the rest range.
    view->setInnerContainerSize(Size(50, 50));
    EXPECT_EQ(view->getInnerContainerSize(), Size(200, 200));
    EXPECT_EQ(inner(view), Vec2(0, 0));
}

TEST_F(ScrollViewTest, ADragWithoutBounceStopsAtTheRestEdgesAndSendsMovingFirst) {
    ScrollView* view = makeView();
    // Pulling the top-left content down: clamped where it is.
    drag(200, 200, 0, -30);
    EXPECT_EQ(inner(view), Vec2(0, -400));
    EXPECT_EQ(events, "4 0 ");
    moved(1, 200, 150);
    EXPECT_EQ(events, "4 0 4 0 ");
    // Up by 100, then far past the bottom.
    moved(1, 200, 250);
    EXPECT_EQ(inner(view), Vec2(0, -300));
    moved(1, 200, 900);
    EXPECT_EQ(inner(view), Vec2(0, 0));
    EXPECT_EQ(events, "4 0 4 0 4 4 1 ");
    ended(1, 200, 900);
    runFrames(30);
    EXPECT_EQ(inner(view), Vec2(0, 0));
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, AFlickCoastsDeceleratingAndAQuickOneDoesNot) {
    ScrollView* view = makeView(Size(200, 3000));
    ASSERT_EQ(inner(view).y, -2800);
    // Up by 100 points over 6 frames (0.1 s): 1000 points per second, the cap.
    drag(200, 150, 0, 100, 6, 1);
    EXPECT_FLOAT_EQ(inner(view).y, -2700);
    ended(1, 200, 250);
    EXPECT_TRUE(view->isAutoScrolling());
    runSeconds(0.5f);
    // v t - a t^2 / 2 after 0.5 s: 375 points.
    EXPECT_NEAR(inner(view).y, -2700 + 375, 20);
    runSeconds(0.6f);
    EXPECT_FALSE(view->isAutoScrolling());
    // A second of deceleration from 1000 points per second: 500 points, less than a frame's step.
    const float stopped = inner(view).y;
    EXPECT_NEAR(stopped, -2200, 20);
    EXPECT_LE(stopped, -2199.9f);
    runFrames(10);
    EXPECT_EQ(inner(view).y, stopped);

    // A drag of one frame (0.016 s or less of press time) does not coast.
    drag(200, 150, 0, 40, 1, 0);
    ended(1, 200, 190);
    runFrames(20);
    EXPECT_FLOAT_EQ(inner(view).y, stopped + 40);

    // With inertia off, not even a slow drag coasts.
    view->setInertiaScrollEnabled(false);
    drag(200, 150, 0, 40, 4, 2);
    ended(1, 200, 190);
    runFrames(20);
    EXPECT_FLOAT_EQ(inner(view).y, stopped + 80);
}

TEST_F(ScrollViewTest, AnOverDragBouncesBackInAFifthOfASecond) {
    ScrollView* view = makeView();
    view->setBounceEnabled(true);
    // Down by 50 past the top: allowed up to a third of the view.
    drag(200, 200, 0, -50);
    EXPECT_EQ(inner(view), Vec2(0, -450));
    EXPECT_EQ(events, "4 ");
    // Further: clamped at the bounce limit, a third of the view below the top.
    moved(1, 200, 0);
    EXPECT_NEAR(view->getInnerContainer()->getTopBoundary(), 200 - 200 / 3.0f, 1e-3);
    EXPECT_EQ(events, "4 4 0 ");
    events.clear();
    moved(1, 200, 16.666667f);  // back to 50 below the top
    EXPECT_NEAR(inner(view).y, -450, 1e-3);
    events.clear();

    ended(1, 200, 16.666667f);
    EXPECT_TRUE(view->isBouncing());
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_EQ(events, "0 ");
    runFrames(6);  // 0.1 s of a 0.2 s bounce at constant speed
    EXPECT_NEAR(inner(view).y, -425, 0.5);
    runFrames(7);
    EXPECT_FALSE(view->isBouncing());
    EXPECT_FLOAT_EQ(inner(view).y, -400);
    EXPECT_EQ(events, "0 5 ");

    // A new drag stops a running bounce where it is.
    drag(200, 200, 0, -30);
    ended(1, 200, 170);
    runFrames(3);
    ASSERT_TRUE(view->isBouncing());
    const float where = inner(view).y;
    began(1, 200, 200);
    EXPECT_FALSE(view->isBouncing());
    runFrames(5);
    EXPECT_EQ(inner(view).y, where);
    ended(1, 200, 200);
    runFrames(15);
    EXPECT_FLOAT_EQ(inner(view).y, -400);
}

TEST_F(ScrollViewTest, HorizontalAndTwoAxisDragsClampOnlyTheEdgesApproached) {
    ScrollView* view = makeView(Size(600, 600), Axis::BOTH);
    ASSERT_EQ(inner(view), Vec2(0, -400));
    // Left and up at once: the right and bottom edges are the ones approached.
    drag(250, 150, -100, 100);
    EXPECT_NEAR(inner(view).x, -100, 1e-3);
    EXPECT_NEAR(inner(view).y, -300, 1e-3);
    EXPECT_EQ(events, "4 ");
    moved(1, -500, 900);
    EXPECT_EQ(inner(view), Vec2(-400, 0));
    EXPECT_EQ(events, "4 4 3 1 ");
    ended(1, -500, 900);

    view->setDirection(Axis::HORIZONTAL);
    events.clear();
    drag(150, 150, 500, 300);
    EXPECT_EQ(inner(view), Vec2(0, 0));
    EXPECT_EQ(events, "4 2 ");
    ended(1, 650, 450);
}

TEST_F(ScrollViewTest, ScrollOperationsMoveAtConstantSpeedOrDecelerate) {
    ScrollView* view = makeView();
    // Constant speed: 400 points in 1 s.
    view->scrollToBottom(1.0f, false);
    EXPECT_TRUE(view->isAutoScrolling());
    runSeconds(0.5f);
    EXPECT_NEAR(inner(view).y, -200, 1);
    runSeconds(0.55f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(inner(view).y, 0);

    // Decelerating: starts at twice the average speed, covers 3/4 of the way in half the time,
    // and stops within one frame's step of the destination.
    view->scrollToTop(1.0f, true);
    runSeconds(0.5f);
    EXPECT_NEAR(inner(view).y, -300, 2);
    runSeconds(0.55f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(inner(view).y, -400, 1);
    EXPECT_GE(inner(view).y, -400.01f);

    // A percentage: 25 % of the way from the top.
    view->scrollToPercentVertical(25, 0.5f, false);
    runSeconds(0.6f);
    EXPECT_FLOAT_EQ(inner(view).y, -300);

    // A time of 0 arrives at once instead of dividing by zero.
    view->scrollToBottom(0.0f, true);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(inner(view).y, 0);
}

TEST_F(ScrollViewTest, JumpsClampOnlyPastTheFarEndAndCornerFormsNeedBothAxes) {
    ScrollView* view = makeView(Size(600, 600));
    struct Case {
        const char* what;
        void (*op)(ScrollView*);
        Vec2 expected;
    };
    const Case cases[] = {
        {"bottom", [](ScrollView* v) { v->jumpToBottom(); }, Vec2(0, 0)},
        {"top", [](ScrollView* v) { v->jumpToTop(); }, Vec2(0, -400)},
        {"percent 50", [](ScrollView* v) { v->jumpToPercentVertical(50); }, Vec2(0, -200)},
        // Past the bottom: above 0, unclamped.
        {"percent 150", [](ScrollView* v) { v->jumpToPercentVertical(150); }, Vec2(0, 200)},
        // Past the top: clamped to the top.
        {"percent -50", [](ScrollView* v) { v->jumpToPercentVertical(-50); }, Vec2(0, -400)},
        // Horizontal forms work in any direction; the x is unclamped in a vertical view.
        {"right", [](ScrollView* v) { v->jumpToRight(); }, Vec2(-400, -400)},
        {"left", [](ScrollView* v) { v->jumpToLeft(); }, Vec2(0, -400)},
        // Corner and two-axis forms do nothing unless the direction is BOTH.
        {"bottom right", [](ScrollView* v) { v->jumpToBottomRight(); }, Vec2(0, -400)},
        {"both 100", [](ScrollView* v) { v->jumpToPercentBothDirection(Vec2(100, 100)); }, Vec2(0, -400)},
    };
    for (const Case& c : cases) {
        c.op(view);
        EXPECT_EQ(inner(view), c.expected) << c.what;
    }
    view->scrollToBottomLeft(0.5f, false);
    EXPECT_FALSE(view->isAutoScrolling());

    view->setDirection(Axis::BOTH);
    view->jumpToBottomRight();
    EXPECT_EQ(inner(view), Vec2(-400, 0));
    view->jumpToPercentBothDirection(Vec2(50, 0));
    EXPECT_EQ(inner(view), Vec2(-200, -400));
    view->scrollToBottomLeft(0.5f, false);
    runSeconds(0.6f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(inner(view).x, 0, 1e-3);
    EXPECT_NEAR(inner(view).y, 0, 1e-3);
    // A constant-speed scroll to where the content already is ends at once.
    view->scrollToBottomLeft(0.5f, false);
    runFrames(2);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, AChildsTouchMovesTheContentOnlyBeyondFivePoints) {
    ScrollView* view = makeView();
    ProbeWidget* row = placed(0, 500, Size(200, 100));  // the top row of the content
    row->setTouchEnabled(true);
    std::string touches;
    row->addTouchEventListener([&](Ref*, ui::Widget::TouchEventType type) {
        touches += std::to_string(static_cast<int>(type)) + " ";
    });
    view->addChild(row);

    began(1, 200, 250);
    EXPECT_TRUE(row->isHighlighted());
    moved(1, 200, 254);
    EXPECT_TRUE(row->isHighlighted());
    EXPECT_EQ(inner(view).y, -400);
    // The first move beyond 5 points unhighlights the row and moves by that move's delta only.
    moved(1, 200, 257);
    EXPECT_FALSE(row->isHighlighted());
    EXPECT_FLOAT_EQ(inner(view).y, -397);
    moved(1, 200, 267);
    EXPECT_FLOAT_EQ(inner(view).y, -387);
    ended(1, 200, 267);
    EXPECT_EQ(touches, "0 1 1 1 3 ");

    // A tap stays a tap: the row is clicked and nothing moves.
    touches.clear();
    tap(200, 250);
    EXPECT_EQ(touches, "0 2 ");
    EXPECT_FLOAT_EQ(inner(view).y, -387);
}

TEST_F(ScrollViewTest, TheViewClipsItsContentToItsRectangle) {
    ScrollView* view = makeView(Size(200, 600));
    // Wider than the view, over the top 150 points of the content (world 0..400 x 150..300).
    ProbeWidget* block = placed(-100, 450, Size(400, 150));
    view->addChild(block);
    director->drawScene();
    const auto green = [](const Color4B& c) { return c.g > 150 && c.r < 60 && c.b < 60; };
    label_test::PixelBox box = findBox(green);
    ASSERT_FALSE(box.empty());
    // Only inside the view's rectangle (100..299, 100..299), its upper part where the block shows.
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.right, 299);
    EXPECT_EQ(box.top, 299);
    EXPECT_EQ(box.bottom, 150);

    // Scrolled by 50: the content moves up inside the same clip.
    view->jumpToPercentVertical(25);
    director->drawScene();
    box = findBox(green);
    EXPECT_EQ(box.top, 299);
    EXPECT_EQ(box.bottom, 250);
}

TEST_F(ScrollViewTest, AClonedViewKeepsItsSettings) {
    ScrollView* view = ScrollView::create();
    view->setContentSize(Size(200, 200));
    view->setDirection(Axis::HORIZONTAL);
    view->setBounceEnabled(true);
    view->setInertiaScrollEnabled(false);
    view->setInnerContainerSize(Size(500, 300));
    view->addChild(placed(10, 10, Size(20, 20)));
    auto* copy = dynamic_cast<ScrollView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), Axis::HORIZONTAL);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_FALSE(copy->isInertiaScrollEnabled());
    EXPECT_EQ(copy->getInnerContainerSize(), Size(500, 300));
    EXPECT_EQ(copy->getChildrenCount(), 1u);
    EXPECT_NE(copy->getChildren()[0], view->getChildren()[0]);
}

// A view that its own listener or touch callback takes off the scene in the middle of a motion:
// what it was doing ends there, and nothing more is heard from it.
TEST_F(ScrollViewTest, AViewTakenAwayByItsOwnCallbackStopsWhereItWas) {
    struct Case {
        const char* what;
        int removingEvent;  // the scroll event that removes the view; -1: the touch callback's ENDED
        bool bounce;
        std::function<void(ScrollView*)> act;
        const char* heard;
    };
    const Case cases[] = {
        {"moving during a drag", 4, false,
         [this](ScrollView*) {
             drag(200, 200, 0, 60, 2);
             ended(1, 200, 260);
         },
         "4 "},
        {"top reached at the release", 0, true,
         [this](ScrollView*) {
             drag(200, 200, 0, -20);
             ended(1, 200, 180);
             runFrames(30);
         },
         "4 0 "},
        {"moving during a scroll to the bottom", 4, false,
         [this](ScrollView* view) {
             view->scrollToBottom(0.5f, false);
             runFrames(40);
         },
         "4 "},
        {"the touch callback at the release", -1, false,
         [this](ScrollView*) {
             drag(200, 200, 0, 30);
             ended(1, 200, 230);
             runFrames(30);
         },
         "4 ended "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        const std::size_t before = scene->getChildrenCount();
        ScrollView* view = makeView();
        view->setBounceEnabled(c.bounce);
        const int removingEvent = c.removingEvent;
        view->addEventListener([this, view, removingEvent](Ref*, ScrollView::EventType type) {
            events += std::to_string(static_cast<int>(type)) + " ";
            if (static_cast<int>(type) == removingEvent) view->removeFromParent();
        });
        view->addTouchEventListener([this, view, removingEvent](Ref*, ui::Widget::TouchEventType type) {
            if (removingEvent != -1 || type != ui::Widget::TouchEventType::ENDED) return;
            events += "ended ";
            view->removeFromParent();
        });
        // The scene holds the only reference, as in a game: the removal frees the view.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        c.act(view);
        EXPECT_EQ(events, c.heard);
        EXPECT_EQ(scene->getChildrenCount(), before);
    }
}

}  // namespace scroll_test
}  // namespace bolt
