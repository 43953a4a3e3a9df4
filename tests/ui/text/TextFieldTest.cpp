/*
 * Checks how a text field widget turns taps and typed text into strings, events and a drawn label.
 * Taps reach it through the scene, while keys go through the text-input router to whichever
 * delegate holds the focus. The router is a shared singleton, so focus taken in one test has to be
 * dropped before the next. Attach, detach, insert and delete are noted as they happen but reach
 * the listeners on a later scheduler step, so tests run a frame before comparing the recorded
 * codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/director/ime/IMERouter.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/text/TextField.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace text_field_widget_test {

using namespace widget_test;
using EventType = ui::TextField::EventType;

// Keys as the surface view hands them to the text-input router.
void type(const std::string& text) {
    IMERouter::forwardInsertText(text.data(), text.size());
}

class TextFieldWidgetTest : public WidgetTest {
protected:
    // The router outlives the fixture, so its focus is released first, while the scene and the
    // focused renderer still exist; the base teardown comes last.
    void TearDown() override {
        if (IMEDelegate* focused = IMERouter::getInstance()->getFocusedDelegate()) {
            IMERouter::getInstance()->dropFocus(focused);
        }
        WidgetTest::TearDown();
    }

    // A field in the scene, bottom-left corner at (100, 100), whose events (typed and generic)
    // are written down.
    ui::TextField* field(const Size& size = Size(200, 40)) {
        // With content adaption off the given size holds instead of the text's own. The zero
        // anchor makes the default field span (100, 100) to (300, 140), so a tap at (150, 120)
        // lands inside it and one at (600, 500) outside.
        ui::TextField* made = ui::TextField::create("type here", label_test::kLabelSans, 20);
        made->ignoreContentAdaptWithSize(false);
        made->setContentSize(size);
        made->setAnchorPoint(Vec2::ZERO);
        made->setPosition(Vec2(100, 100));
        // Both callbacks write to the fixture's vectors, so two fields in one test share the same
        // record. The codes seen here are 0 for attach, 1 for detach, 2 for insert and 3 for
        // delete.
        made->addEventListener([this](Ref*, EventType type) { events.push_back(static_cast<int>(type)); });
        made->setEventCallback([this](Ref*, int code) { generic.push_back(code); });
        scene->addChild(made);
        return made;
    }
    // One step of a sixtieth of a second, enough for pending events to be delivered.
    void frame() { director->getScheduler()->runFrame(1.0f / 60.0f); }

    std::vector<int> events;
    std::vector<int> generic;
};

TEST_F(TextFieldWidgetTest, TapTypeDeleteAndTapElsewhereFireTheirEventsInOrder) {
    ui::TextField* text = field();
    EXPECT_EQ(text->getDescription(), "TextField");
    EXPECT_TRUE(text->isTouchEnabled());

    tap(150, 120);
    // The focus belongs to the inner renderer, not to the widget around it.
    EXPECT_EQ(IMERouter::getInstance()->getFocusedDelegate(), text->getRenderer());
    EXPECT_TRUE(events.empty());  // events wait for the next frame
    frame();
    EXPECT_EQ(events, std::vector<int>({0}));

    // Two insertions before one frame are reported as a single insert event, which is why the
    // final list holds just one 2.
    type("ab");
    type("c");
    frame();
    EXPECT_EQ(text->getString(), "abc");
    IMERouter::forwardDeleteBackward();
    frame();
    EXPECT_EQ(text->getString(), "ab");

    tap(600, 500);
    EXPECT_EQ(IMERouter::getInstance()->getFocusedDelegate(), nullptr);
    frame();
    EXPECT_EQ(events, std::vector<int>({0, 2, 3, 1}));
    EXPECT_EQ(generic, events);
}

TEST_F(TextFieldWidgetTest, DetachFiresBeforeAttachInOneFrameAndALineFeedEndsInput) {
    ui::TextField* text = field();
    // Two attaches and one detach fall within the same frame. They collapse to one event of each
    // kind, delivered in a fixed order rather than in the order of the calls.
    text->attachWithIME();
    text->didNotSelectSelf();
    text->attachWithIME();
    frame();
    EXPECT_EQ(events, std::vector<int>({1, 0}));

    events.clear();
    type("\n");
    frame();
    EXPECT_EQ(events, std::vector<int>({1}));
    EXPECT_EQ(text->getString(), "");
}

TEST_F(TextFieldWidgetTest, MaxLengthCountsCharactersAndCutsOrDropsInput) {
    ui::TextField* text = field();
    text->setMaxLengthEnabled(true);
    text->setMaxLength(5);
    text->attachWithIME();
    frame();
    events.clear();

    type("abc");
    // Three of the five places are taken, so "defg" is cut to "de".
    type("defg");  // only two fit
    EXPECT_EQ(text->getString(), "abcde");
    frame();
    EXPECT_EQ(events, std::vector<int>({2}));

    events.clear();
    type("x");  // full: dropped before the field is asked, so no event
    frame();
    EXPECT_EQ(text->getString(), "abcde");
    EXPECT_TRUE(events.empty());

    // A line feed is never cut and ends the input.
    type("\n");
    frame();
    EXPECT_EQ(events, std::vector<int>({1}));

    // Three-byte characters count one each.
    ui::TextField* wide = field();
    wide->setMaxLengthEnabled(true);
    wide->setMaxLength(3);
    // Four characters in twelve bytes: the limit of 3 keeps the first nine bytes, so no character
    // is split.
    wide->setString("\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B");
    EXPECT_EQ(wide->getString(), "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89");
}

TEST_F(TextFieldWidgetTest, PasswordModeShowsTheMaskAndKeepsTheRealText) {
    ui::TextField* text = field();
    text->setPasswordEnabled(true);
    text->setString("secret");
    EXPECT_EQ(text->getString(), "secret");
    // The qualified call reads the string the label draws, which is the mask, while the widget's
    // getString gives the real text.
    EXPECT_EQ(text->getRenderer()->Label::getString(), "******");
    EXPECT_EQ(text->getStringLength(), 6);
    // The text went in through the insertion: an insert event follows.
    frame();
    EXPECT_EQ(events, std::vector<int>({2}));

    text->setMaxLengthEnabled(true);
    // Emptied before the limit drops to 4, so the next text starts from nothing and "secret" is
    // cut to "secr".
    text->setString("");
    text->setMaxLength(4);
    text->setString("secret");
    EXPECT_EQ(text->getString(), "secr");
    EXPECT_EQ(text->getRenderer()->Label::getString(), "****");

    // A style of more than one byte, or none, is refused by the field but remembered.
    text->setPasswordStyleText("#");
    EXPECT_EQ(text->getRenderer()->Label::getString(), "####");
    // A lone space is refused too, although it is one byte. The renderer keeps the "#" accepted
    // before the loop.
    for (const std::string& refused : {std::string("ab"), std::string(""), std::string(" ")}) {
        text->setPasswordStyleText(refused);
        EXPECT_EQ(text->getPasswordStyleText(), refused);
        EXPECT_EQ(text->getRenderer()->getPasswordStyleText(), "#");
    }

    // Full in password mode: a further key shows the mask again.
    text->attachWithIME();
    type("z");
    EXPECT_EQ(text->getString(), "secr");
    EXPECT_EQ(text->getRenderer()->Label::getString(), "####");

    // In normal mode setString raises no event.
    frame();
    ui::TextField* plain = field();
    // The frame above has delivered what the password field still had pending; clearing now leaves
    // room for nothing but events of the plain field.
    events.clear();
    plain->setString("shown");
    frame();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(plain->getRenderer()->Label::getString(), "shown");
}

TEST_F(TextFieldWidgetTest, TheTouchAreaIsCentredOnTheAnchorWithItsEdges) {
    ui::TextField* text = field();
    text->setAnchorPoint(Vec2(0.5f, 0.5f));
    text->setTouchAreaEnabled(true);
    text->setTouchSize(Size(100, 40));
    // With a 100 by 40 area and a centre anchor, x runs from -50 to 50 and y from -20 to 20 in the
    // field's own coordinates. Both corners count as hits; 51 and -21 are one unit outside.
    struct Case {
        Vec2 local;
        bool hits;
    } cases[] = {{Vec2(-50, -20), true}, {Vec2(50, 20), true}, {Vec2(51, 0), false}, {Vec2(0, -21), false}};
    for (const Case& c : cases) {
        EXPECT_EQ(text->hitTest(text->convertToWorldSpace(c.local)), c.hits)
            << c.local.x << ", " << c.local.y;
    }
}

TEST_F(TextFieldWidgetTest, TheCursorSitsAtTheLeftEdgeWhenEmptyAndHidesOnTwoLines) {
    ui::TextField* text = field(Size(200, 80));
    text->setCursorEnabled(true);
    render(scene);
    text->attachWithIME();
    ui::UIBTTextField* inner = text->getRenderer();
    Label* cursor = inner->getCursorLabel();
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->getParent(), text);
    EXPECT_TRUE(cursor->isVisible());
    const Vec2 p = inner->getPosition();
    // The left edge is the position less the anchor's share of the width: an anchor of 0.5 and a
    // width of 200 would put it 100 to the left.
    EXPECT_FLOAT_EQ(cursor->getPosition().x, p.x - inner->getAnchorPoint().x * inner->getDimensions().width);

    type("a");
    const float afterOne = cursor->getPosition().x;
    EXPECT_GT(afterOne, p.x - inner->getAnchorPoint().x * inner->getDimensions().width);

    type(" text that is much too long for one line of the field");
    EXPECT_GE(inner->getStringNumLines(), 2);
    inner->updateCursor(inner->getString());
    EXPECT_FALSE(cursor->isVisible());
}

TEST_F(TextFieldWidgetTest, ACloneShowsTheModelsTextAndPlaceholderButNotItsTouchArea) {
    ui::TextField* model = field();
    model->setPlaceHolder("name");
    model->setString("Ann");
    model->setTouchAreaEnabled(true);
    // A size unlike the default, so a clone that copied the touch area would not report 0 by 0.
    model->setTouchSize(Size(1, 1));
    auto* clone = dynamic_cast<ui::TextField*>(model->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getString(), "Ann");
    EXPECT_EQ(clone->getPlaceHolder(), "name");
    EXPECT_EQ(clone->getFontName(), label_test::kLabelSans);
    EXPECT_EQ(clone->getTouchSize(), Size(0, 0));

    Ref* made = ObjectFactory::getInstance()->createObject("TextField");
    ASSERT_NE(dynamic_cast<ui::TextField*>(made), nullptr);
}

TEST_F(TextFieldWidgetTest, ACallbackThatTakesTheFieldAwayEndsWhatTheFieldWasDoing) {
    // Removed by its touch callback as the press begins: the keyboard is not asked for.
    ui::TextField* pressed = field();
    pressed->addTouchEventListener([pressed](Ref*, ui::Widget::TouchEventType type) {
        if (type == ui::Widget::TouchEventType::BEGAN) pressed->removeFromParent();
    });
    // The scene holds the only reference, as in a game: the removal frees the field.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    tap(150, 120);
    EXPECT_EQ(IMERouter::getInstance()->getFocusedDelegate(), nullptr);
    frame();
    EXPECT_TRUE(events.empty());

    // Removed by its listener as the frame tells it of the keyboard.
    ui::TextField* attached = field();
    int told = 0;
    attached->addEventListener([&told, attached](Ref*, EventType) {
        // Counted before the removal, because that may destroy the field together with this
        // listener and what it captured.
        ++told;
        attached->removeFromParent();
    });
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    tap(150, 120);
    // The first frame delivers the attach event and removes the field; the second would raise the
    // count if anything were still scheduled for it.
    frame();
    frame();
    EXPECT_EQ(told, 1);
}

}  // namespace text_field_widget_test
}  // namespace bolt
