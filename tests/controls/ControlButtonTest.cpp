/*
 * Drives a ControlButton with simulated touches and direct calls and checks its state, title, size
 * and the events it sends. Most tests show a button with shownButton(), which also stores its
 * size; inside() and outside() are worked out from that size, so they may be used only afterwards.
 * The events string collects what the button sends, as numbers. One test keeps its button out of
 * the scene, to follow how long it lives when only its zoom action holds it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/controls/ControlButton.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ControlButton;
using extension::ControlState;

class ControlButtonTest : public ControlTest {
protected:
    // A titled button with its bottom-left corner at (300, 200), its events journalled.
    ControlButton* shownButton(const std::string& title = "Go") {
        ControlButton* made = ControlButton::create(title, "Helvetica", 20);
        EXPECT_NE(made, nullptr);
        show(made, 300, 200);
        // Read once here, while the normal title is showing: a later change of title or preferred
        // size does not reach it.
        size = made->getContentSize();
        return made;
    }
    // A point of the button in world space.
    Vec2 inside() const { return Vec2(300 + size.width / 2, 200 + size.height / 2); }
    Vec2 outside() const { return Vec2(300 + size.width + 20, 200 + size.height / 2); }

    Size size;
};

TEST_F(ControlButtonTest, AFreshButtonWrapsItsLabelInTheMargins) {
    ControlButton* button = ControlButton::create();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getState(), ControlState::Normal);
    EXPECT_TRUE(button->getZoomOnTouchDown());
    EXPECT_FLOAT_EQ(button->getScaleRatio(), 1.1f);
    Size label = button->getTitleLabel()->getBoundingBox().size;
    EXPECT_TRUE(button->getContentSize().equalsWithin(Size(label.width + 16, label.height + 4)));
    EXPECT_TRUE(button->getBackgroundSprite()->getContentSize().equalsWithin(button->getContentSize()));

    ControlButton* titled = ControlButton::create("Start", "Helvetica", 20);
    Size titledLabel = titled->getTitleLabel()->getBoundingBox().size;
    EXPECT_GT(titledLabel.width, label.width);
    EXPECT_TRUE(titled->getContentSize().equalsWithin(Size(titledLabel.width + 16, titledLabel.height + 4)));
    // A title node that is no label gives no button.
    EXPECT_EQ(ControlButton::create(Node::create(), ui::Scale9Sprite::create()), nullptr);
}

TEST_F(ControlButtonTest, ATapHighlightsAndZoomsThenReleasesInside) {
    ControlButton* button = shownButton();
    began(1, inside().x, inside().y);
    EXPECT_EQ(events, "1 ");
    EXPECT_EQ(button->getState(), ControlState::Highlighted);
    EXPECT_TRUE(button->isPushed());
    // The state changes at once but the scale is moved by an action, so action time has to pass
    // before 1.1 can be read.
    runActions(0.2f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);

    ended(1, inside().x, inside().y);
    EXPECT_EQ(events, "1 32 ");
    EXPECT_EQ(button->getState(), ControlState::Normal);
    EXPECT_FALSE(button->isPushed());
    runActions(0.2f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
}

TEST_F(ControlButtonTest, DraggingOutAndBackSendsExitAndEnterOnceEach) {
    ControlButton* button = shownButton();
    button->setZoomOnTouchDown(false);
    began(1, inside().x, inside().y);
    moved(1, outside().x, outside().y);
    // Still outside, so this second move reports 4 and not another exit; the two moves back inside
    // give 8 and then 2 in the same way.
    moved(1, outside().x + 5, outside().y);
    moved(1, inside().x, inside().y);
    moved(1, inside().x + 1, inside().y);
    // The last move was inside, so the place of the release itself decides that this is 64 and not
    // 32.
    ended(1, outside().x, outside().y);
    // Down, exit, outside, enter, inside, up outside.
    EXPECT_EQ(events, "1 16 4 8 2 64 ");
    // Without zoom no scale action runs.
    EXPECT_EQ(button->getActionByTag(ControlButton::kZoomActionTag), nullptr);

    events.clear();
    // A new press under another finger id starts afresh after the drag. Its cancel gives 128
    // although the finger never left the button, and takes the highlight off.
    began(2, inside().x, inside().y);
    cancel(2);
    EXPECT_EQ(events, "1 128 ");
    EXPECT_EQ(button->getState(), ControlState::Normal);
}

// A selected button still sends its press and its release, but the moves between them send
// nothing; leaving it only takes the highlight off.
TEST_F(ControlButtonTest, DisabledButtonsClaimNothingAndSelectedOnesOnlyUnhighlight) {
    ControlButton* button = shownButton();
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), ControlState::Disabled);
    tap(inside().x, inside().y);
    EXPECT_EQ(events, "");

    button->setEnabled(true);
    button->setSelected(true);
    began(1, inside().x, inside().y);
    EXPECT_TRUE(button->isHighlighted());
    moved(1, outside().x, outside().y);
    EXPECT_FALSE(button->isHighlighted());
    moved(1, inside().x, inside().y);
    ended(1, inside().x, inside().y);
    EXPECT_EQ(events, "1 32 ");

    // A hidden parent hides the button from touches.
    events.clear();
    Node* holder = Node::create();
    scene->addChild(holder);
    // Removing the button gives up its old parent's reference, so this one carries it over until
    // the holder has taken its own; the release must come after addChild().
    button->retain();
    button->removeFromParent();
    holder->addChild(button);
    button->release();
    holder->setVisible(false);
    tap(inside().x, inside().y);
    EXPECT_EQ(events, "");
}

// A button nothing else holds lives on its running zoom alone (a script dropped it while it was
// pressed); whatever changes its highlight stops the zoom and lets the button go. What a script can
// call then ends without touching the button again or sending anything.
TEST_F(ControlButtonTest, AButtonOnlyItsZoomKeepsGoesWithTheZoom) {
    Touch touch;
    // Touch coordinates run down from the top, so winSize.height - 200 is height 200 in the world
    // and the touch is at the button's position, (300, 200).
    touch.setTouchInfo(0, 300, winSize.height - 200);
    struct Case {
        const char* name;
        std::function<void(ControlButton*)> call;
    };
    const Case cases[] = {
        {"unhighlighted", [](ControlButton* b) { b->setHighlighted(false); }},
        {"a finger begins on it",
         [&touch](ControlButton* b) { EXPECT_FALSE(b->handleTouchBegan(&touch, nullptr)); }},
        {"its finger ends", [&touch](ControlButton* b) { b->handleTouchEnded(&touch, nullptr); }},
        {"its finger is cancelled", [&touch](ControlButton* b) { b->handleTouchCancelled(&touch, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        ControlButton* button = ControlButton::create("Go", "Helvetica", 20);
        ASSERT_NE(button, nullptr);
        button->setPosition(300, 200);
        listen(button);
        // Starts the zoom, whose action holds the button. This has to come before the pool is
        // drained, or nothing would keep the button alive.
        button->setHighlighted(true);
        ASSERT_NE(button->getActionByTag(ControlButton::kZoomActionTag), nullptr);
        // Gives up the reference from create(), which leaves the running zoom as the only holder.
        drainPool();
        // Tells whether the button still exists without keeping it alive; after the call below,
        // the bare pointer must not be used.
        WeakRef<ControlButton> alive(button);
        ASSERT_TRUE(alive);

        c.call(button);
        EXPECT_FALSE(alive);
        EXPECT_EQ(events, "");
    }
}

TEST_F(ControlButtonTest, TitlesAndColoursFallBackToTheNormalState) {
    ControlButton* button = shownButton("Plain");
    button->setTitleForState("Pressed", ControlState::Highlighted);
    button->setTitleColorForState(Color3B(255, 0, 0), ControlState::Highlighted);
    EXPECT_EQ(button->getTitleForState(ControlState::Disabled), "Plain");
    EXPECT_EQ(button->getTitleColorForState(ControlState::Disabled), Color3B::WHITE);

    began(1, inside().x, inside().y);
    // The title comes back as a plain node, so it is cast to read its text. The same label is read
    // again after the release: the two states share it, and only its text changes.
    auto* label = dynamic_cast<Label*>(button->getTitleLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Pressed");
    EXPECT_EQ(button->getCurrentTitleColor(), Color3B(255, 0, 0));
    ended(1, inside().x, inside().y);
    EXPECT_EQ(label->getString(), "Plain");

    button->setTitleForState("", ControlState::Highlighted);
    EXPECT_EQ(button->getTitleForState(ControlState::Highlighted), "Plain");

    // A label of its own for a state becomes a hidden child until that state is shown.
    Label* own = Label::createWithSystemFont("Own", "Helvetica", 30);
    button->setTitleLabelForState(own, ControlState::Highlighted);
    EXPECT_EQ(own->getParent(), button);
    EXPECT_FALSE(own->isVisible());
    button->setHighlighted(true);
    EXPECT_EQ(button->getTitleLabel(), own);
    EXPECT_TRUE(own->isVisible());
    // 30 is the size of the label given for this state, not the 20 the button was made with, so
    // the value is read from that label.
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(ControlState::Highlighted), 30.0f);
    EXPECT_EQ(button->getTitleTTFForState(ControlState::Highlighted), "Helvetica");
}

TEST_F(ControlButtonTest, APreferredSizeSizesEveryBackgroundAndZeroTurnsAdjustingBackOn) {
    ControlButton* button = shownButton();
    // A size other than zero takes over from the label: the button becomes 120 x 50 instead of its
    // title plus margins.
    button->setPreferredSize(Size(120, 50));
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_TRUE(button->getContentSize().equalsWithin(Size(120, 50)));

    // A new background under an unchanged preferred size is resized all the same.
    ui::Scale9Sprite* pressed = ui::Scale9Sprite::create();
    button->setBackgroundSpriteForState(pressed, ControlState::Highlighted);
    EXPECT_TRUE(pressed->getPreferredSize().equalsWithin(Size(120, 50)));
    button->setHighlighted(true);
    EXPECT_EQ(button->getBackgroundSprite(), pressed);
    EXPECT_TRUE(pressed->getContentSize().equalsWithin(Size(120, 50)));
    button->setHighlighted(false);

    // Zero stands for no preferred size: the button goes from 120 x 50 back to its label plus 16
    // and 4.
    button->setPreferredSize(Size::ZERO);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    Size label = button->getTitleLabel()->getBoundingBox().size;
    EXPECT_TRUE(button->getContentSize().equalsWithin(Size(label.width + 16, label.height + 4)));
}

}  // namespace control_test
}  // namespace bolt
