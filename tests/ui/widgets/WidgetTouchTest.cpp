#include <gtest/gtest.h>

#include <string>

#include "bolt/ui/layouts/Layout.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace widget_test {

using ui::Widget;

// A container that records what its descendants tell it about their touches.
class ListeningParent : public ProbeWidget {
public:
    static ListeningParent* create() {
        auto* widget = new (std::nothrow) ListeningParent();
        if (widget && widget->init()) {
            widget->autorelease();
            return widget;
        }
        delete widget;
        return nullptr;
    }
    std::string heard;
    void interceptTouchFromChild(TouchEventType type, Widget* sender, Touch* touch) override {
        heard += std::to_string(static_cast<int>(type)) + sender->getName() + " ";
        // Taking over a drag the way a scroll view does: the child's release becomes a cancel.
        if (takeOverOnMove && type == TouchEventType::MOVED) sender->setHighlighted(false);
    }
    bool takeOverOnMove = false;
};

// A touch-enabled 100 x 60 probe at (200, 150) on the running scene, whose touch and click
// callbacks write one journal.
class WidgetTouchTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        button = track(placed(200, 150, Size(100, 60)), "b");
        scene->addChild(button);
        // The scene holds the only reference, as in a game: removing the widget may destroy it.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    template <typename W>
    W* track(W* widget, const std::string& name) {
        widget->setName(name);
        widget->setTouchEnabled(true);
        widget->addTouchEventListener([this, name](Ref* sender, Widget::TouchEventType type) {
            static const char* const names[] = {"began", "moved", "ended", "canceled"};
            events += name + ":" + names[static_cast<int>(type)] + " ";
        });
        widget->addClickEventListener([this, name](Ref*) { events += name + ":click "; });
        return widget;
    }

    // Touch locations come back through the view's scale: equal up to rounding.
    static void expectNear(const Vec2& actual, const Vec2& expected) {
        EXPECT_NEAR(actual.x, expected.x, 0.01f);
        EXPECT_NEAR(actual.y, expected.y, 0.01f);
    }

    ProbeWidget* button = nullptr;
    std::string events;
};

TEST_F(WidgetTouchTest, ATapGivesBeganEndedThenTheClickWithThePressedLookBetween) {
    button->journal.clear();
    began(1, 250, 180);
    EXPECT_EQ(events, "b:began ");
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getBrightStyle(), Widget::LookState::PRESSED);
    EXPECT_TRUE(button->isHit());
    ended(1, 251, 181);
    EXPECT_EQ(events, "b:began b:ended b:click ");
    EXPECT_EQ(button->journal, "pressed normal ");
    EXPECT_FALSE(button->isHighlighted());
    expectNear(button->getTouchBeganPosition(), Vec2(250, 180));
    expectNear(button->getTouchEndPosition(), Vec2(251, 181));

    // The edges belong to the widget; a point just outside does not.
    events.clear();
    tap(300, 210);
    EXPECT_EQ(events, "b:began b:ended b:click ");
    events.clear();
    tap(301, 180);
    EXPECT_EQ(events, "");
}

TEST_F(WidgetTouchTest, LiftingOutsideCancelsAndMovingBackInClicks) {
    began(1, 250, 180);
    moved(1, 400, 400);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getBrightStyle(), Widget::LookState::NORMAL);
    expectNear(button->getTouchMovePosition(), Vec2(400, 400));
    ended(1, 400, 400);
    EXPECT_EQ(events, "b:began b:moved b:canceled ");

    events.clear();
    began(1, 250, 180);
    moved(1, 400, 400);
    moved(1, 260, 170);
    EXPECT_TRUE(button->isHighlighted());
    ended(1, 260, 170);
    EXPECT_EQ(events, "b:began b:moved b:moved b:ended b:click ");

    // A cancelled touch: no click, the normal look back.
    events.clear();
    began(1, 250, 180);
    cancel(1);
    EXPECT_EQ(events, "b:began b:canceled ");
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(WidgetTouchTest, PressStateIsDrawn) {
    auto pressedPixels = [] {
        return countPixels(200, 150, 299, 209, [](const Color4B& c) { return c.r > 150 && c.g < 50; });
    };
    auto normalPixels = [] {
        return countPixels(200, 150, 299, 209, [](const Color4B& c) { return c.g > 150 && c.r < 50; });
    };
    render(scene);
    EXPECT_EQ(normalPixels(), 100 * 60);
    began(1, 250, 180);
    render(scene);
    EXPECT_EQ(pressedPixels(), 100 * 60);
    moved(1, 500, 500);
    render(scene);
    EXPECT_EQ(normalPixels(), 100 * 60);
    ended(1, 500, 500);

    // The disabled look wins over the press.
    button->setBright(false);
    began(1, 250, 180);
    render(scene);
    EXPECT_EQ(countPixels(200, 150, 299, 209, [](const Color4B& c) { return c.b > 150 && c.r < 50; }),
              100 * 60);
    ended(1, 250, 180);
}

TEST_F(WidgetTouchTest, TouchesReachOnlyWidgetsThatAreEnabledAndShown) {
    // Disabled itself: not claimed, look unchanged.
    button->journal.clear();
    button->setEnabled(false);
    tap(250, 180);
    EXPECT_EQ(events, "");
    EXPECT_EQ(button->journal, "");
    button->setEnabled(true);

    // Inside an invisible plain node, or below a disabled widget ancestor.
    Node* hidden = Node::create();
    scene->addChild(hidden);
    ProbeWidget* inHidden = track(placed(500, 100, Size(50, 50)), "h");
    hidden->addChild(inHidden);
    hidden->setVisible(false);
    tap(520, 120);
    EXPECT_EQ(events, "");
    hidden->setVisible(true);
    tap(520, 120);
    EXPECT_EQ(events, "h:began h:ended h:click ");

    events.clear();
    ProbeWidget* outer = placed(600, 300, Size(200, 200));
    scene->addChild(outer);
    Node* plainBetween = Node::create();
    outer->addChild(plainBetween);
    ProbeWidget* inner = track(placed(10, 10, Size(50, 50)), "i");
    plainBetween->addChild(inner);
    outer->setEnabled(false);
    tap(620, 320);
    EXPECT_EQ(events, "");
    outer->setEnabled(true);
    tap(620, 320);
    EXPECT_EQ(events, "i:began i:ended i:click ");

    // Touch off: nothing; on again: a fresh listener that swallows.
    events.clear();
    button->setSwallowTouches(false);
    EXPECT_FALSE(button->isSwallowTouches());
    button->setTouchEnabled(false);
    EXPECT_FALSE(button->isSwallowTouches());
    tap(250, 180);
    EXPECT_EQ(events, "");
    button->setTouchEnabled(true);
    EXPECT_TRUE(button->isSwallowTouches());
}

TEST_F(WidgetTouchTest, SwallowingDecidesWhetherTheWidgetBelowSeesTheTouch) {
    ProbeWidget* below = track(placed(200, 150, Size(100, 60)), "under");
    scene->addChild(below, -1);
    director->drawScene();  // touches follow the drawing order, known after a frame
    tap(250, 180);
    EXPECT_EQ(events, "b:began b:ended b:click ");

    events.clear();
    button->setSwallowTouches(false);
    tap(250, 180);
    EXPECT_EQ(events, "b:began under:began b:ended b:click under:ended under:click ");
}

TEST_F(WidgetTouchTest, AncestorsHearOfTheTouchUnlessPropagationIsOff) {
    ListeningParent* outer = ListeningParent::create();
    outer->setName("outer");
    outer->ignoreContentAdaptWithSize(false);
    outer->setContentSize(Size(300, 300));
    outer->setAnchorPoint(Vec2::ZERO);
    outer->setPosition(Vec2(500, 100));
    scene->addChild(outer);
    Widget* middle = placed<Widget>(0, 0, Size(300, 300));  // touch off: passes on
    outer->addChild(middle);
    ProbeWidget* child = track(placed(10, 10, Size(50, 50)), "c");
    middle->addChild(child);

    began(1, 520, 120);
    moved(1, 525, 125);
    ended(1, 525, 125);
    EXPECT_EQ(outer->heard, "0c 1c 2c ");
    EXPECT_EQ(events, "c:began c:moved c:ended c:click ");

    // A container that takes the drag over clears the highlight: the release is a cancel.
    outer->heard.clear();
    events.clear();
    outer->takeOverOnMove = true;
    began(1, 520, 120);
    moved(1, 525, 125);
    ended(1, 525, 125);
    EXPECT_EQ(events, "c:began c:moved c:canceled ");

    // Off: the ancestors never hear; a cancel is never told either.
    outer->heard.clear();
    child->setPropagateTouchEvents(false);
    began(1, 520, 120);
    moved(1, 525, 125);
    ended(1, 525, 125);
    EXPECT_EQ(outer->heard, "");
    child->setPropagateTouchEvents(true);
    began(1, 520, 120);
    cancel(1);
    EXPECT_EQ(outer->heard, "0c ");
}

TEST_F(WidgetTouchTest, AClippingLayoutHidesThePartOfTheChildOutsideIt) {
    ui::Layout* clip = ui::Layout::create();
    clip->setContentSize(Size(100, 100));
    clip->setPosition(Vec2(500, 100));
    clip->setClippingEnabled(true);
    scene->addChild(clip);
    ProbeWidget* child = track(placed(50, 50, Size(100, 100)), "c");
    clip->addChild(child);

    tap(560, 160);  // inside both
    EXPECT_EQ(events, "c:began c:ended c:click ");
    EXPECT_TRUE(child->isAffectedByClipping());
    events.clear();
    tap(620, 160);  // inside the child, outside the layout
    EXPECT_EQ(events, "");

    // Every enclosing clip counts: an outer clip narrower than the inner one.
    ui::Layout* outerClip = ui::Layout::create();
    outerClip->setContentSize(Size(80, 300));
    outerClip->setPosition(Vec2(0, 0));
    outerClip->setClippingEnabled(true);
    clip->retain();
    clip->removeFromParentAndCleanup(false);
    outerClip->addChild(clip);
    clip->release();
    outerClip->setPosition(Vec2(500, 100));
    clip->setPosition(Vec2::ZERO);
    scene->addChild(outerClip);
    EXPECT_TRUE(child->isClippingParentContainsPoint(Vec2(560, 160)));
    EXPECT_FALSE(child->isClippingParentContainsPoint(Vec2(590, 160)));
    clip->setClippingEnabled(false);
    EXPECT_FALSE(child->isClippingParentContainsPoint(Vec2(590, 160)));
    EXPECT_TRUE(child->isClippingParentContainsPoint(Vec2(570, 380)));
    outerClip->setClippingEnabled(false);
    EXPECT_TRUE(child->isClippingParentContainsPoint(Vec2(590, 160)));
    EXPECT_FALSE(child->isAffectedByClipping());
}

TEST_F(WidgetTouchTest, ACallbackMayRemoveTheWidgetBeforeTheClickArrives) {
    button->addTouchEventListener([this](Ref* sender, Widget::TouchEventType type) {
        if (type != Widget::TouchEventType::ENDED) return;
        events += "removed ";
        static_cast<Widget*>(sender)->removeFromParent();
    });
    button->addClickEventListener([this](Ref* sender) {
        events += std::string("click ") + (static_cast<Widget*>(sender)->getParent() ? "parented" : "alone");
    });
    tap(250, 180);
    EXPECT_EQ(events, "removed click alone");

    // A callback that replaces itself while it runs.
    ProbeWidget* other = track(placed(500, 150, Size(50, 50)), "o");
    scene->addChild(other);
    events.clear();
    other->addTouchEventListener([this, other](Ref*, Widget::TouchEventType) {
        other->addTouchEventListener([this](Ref*, Widget::TouchEventType) { events += "second "; });
        events += "first ";
    });
    tap(520, 170);
    EXPECT_EQ(events, "first second o:click ");
}

}  // namespace widget_test
}  // namespace bolt
