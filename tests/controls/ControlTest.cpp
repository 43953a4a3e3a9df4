/*
 * Checks the base control's event sending and touch geometry, and the colour and rectangle helpers
 * beside it. A send splits its mask into bits and runs the list kept for each, so the journals
 * show both order and the bit handed over. Several tests are about lifetime: an action may remove
 * entries, or drop the control itself, while the send is still walking. Those tests first clear
 * the autorelease pool, since a reference left there would keep the control alive and hide a
 * mistake.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "bolt/controls/ControlCommon.h"
#include "bolt/director/events/Touch.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ControlCommon;
using extension::ControlState;
using extension::HsvColour;
using extension::RgbaColour;

TEST_F(ControlTest, SendingRunsEachSetBitsListInBitOrderWithThatBitAlone) {
    Control* control = Control::create();
    ASSERT_NE(control, nullptr);
    // Both recorders write to one journal, so the order between targets can be compared too.
    Recorder a(&events, "a"), b(&events, "b");
    control->addTargetAction(&a, Recorder::heardAction(), ControlEvent::ValueChanged | ControlEvent::TouchDown);
    control->addTargetAction(&b, Recorder::heardAction(), ControlEvent::TouchDown);

    // The mask is 1 + 256 + 512. Bit 1 runs a, then b; bit 256 runs a; bit 512 is past the nine
    // event bits and runs nothing. Handing over the whole mask would journal 769 instead.
    control->sendActionsForControlEvents(ControlEvent::ValueChanged | ControlEvent::TouchDown | (1 << 9));
    EXPECT_EQ(events, "a1 b1 a256 ");

    events.clear();
    // Shifts bind tighter than the bitwise or, so this is bit 9 together with bit 12, neither of
    // which has a list.
    control->sendActionsForControlEvents(1 << 9 | 1 << 12);
    EXPECT_EQ(events, "");
}

TEST_F(ControlTest, RemovingTargetActionsMatchesTargetAndActionWithNullAsAny) {
    struct Case {
        const char* name;
        bool byTarget;
        bool byAction;
        const char* left;  // what a send of TouchDown | DragInside still runs
    };
    // Before the removal a send journals "a1 a1 ao1 b1 " and then the same with 2. Taking target a
    // with its heard action leaves "ao1 b1 " per bit; taking the heard action from any target
    // leaves "ao1 ".
    const Case cases[] = {
        {"both null empty the lists", false, false, ""},
        {"the target alone takes all its entries", true, false, "b1 b2 "},
        {"target and action take only matching entries", true, true, "ao1 b1 ao2 b2 "},
        {"the action alone takes it from every target", false, true, "ao1 ao2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        Control* control = Control::create();
        Recorder a(&events, "a"), b(&events, "b");
        const int bits = ControlEvent::TouchDown | ControlEvent::DragInside;
        // The same pair twice: one removal takes both.
        control->addTargetAction(&a, Recorder::heardAction(), bits);
        control->addTargetAction(&a, Recorder::heardAction(), bits);
        control->addTargetAction(&a, Recorder::otherAction(), bits);
        control->addTargetAction(&b, Recorder::heardAction(), bits);
        // A null target or action acts as a wildcard, so the two flags cover all four
        // combinations.
        control->removeTargetAction(c.byTarget ? &a : nullptr, c.byAction ? Recorder::heardAction() : nullptr,
                                    bits);
        control->sendActionsForControlEvents(bits);
        EXPECT_EQ(events, c.left);
    }
}

TEST_F(ControlTest, ALuaOwnedControlSendsOneScriptEventPerBitCarryingThatBit) {
    auto* engine = new ControlEventEngine();
    // The engine must be registered before the control is made: the control's script type, checked
    // below, is what makes the send reach scripts.
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    Control* scripted = Control::create();
    ASSERT_EQ(scripted->getScriptType(), 1);

    scripted->sendActionsForControlEvents(ControlEvent::TouchDown | ControlEvent::ValueChanged);
    ASSERT_EQ(engine->controlEvents.size(), 2u);
    EXPECT_EQ(engine->controlEvents[0].control, scripted);
    // The script engine runs the handler of every bit in the mask it gets: a whole mask here would
    // run a two-bit handler set twice per bit.
    EXPECT_EQ(engine->controlEvents[0].mask, ControlEvent::TouchDown);
    EXPECT_EQ(engine->controlEvents[1].mask, ControlEvent::ValueChanged);
}

TEST_F(ControlTest, AnActionMayDropTheControlAndItsOwnTargetActionsDuringTheSend) {
    Control* control = Control::create();
    // After the retain and the cleared pool, the test's own reference is the one left, and the
    // action gives it up in the middle of the send.
    control->retain();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    struct Dropper : Ref {
        Control* control = nullptr;
        int calls = 0;
        void drop(Ref*, int) {
            // The action runs twice but may release just once; a second release would give up a
            // reference it does not own.
            if (++calls > 1) return;
            // Null for both with all nine bits empties every list, including the one being walked.
            control->removeTargetAction(nullptr, nullptr, 0x1FF);
            control->release();
        }
    } dropper;
    dropper.control = control;
    control->addTargetAction(&dropper, static_cast<ControlAction>(&Dropper::drop), ControlEvent::TouchDown);
    control->addTargetAction(&dropper, static_cast<ControlAction>(&Dropper::drop), ControlEvent::TouchDown);
    // The walk holds its own copy of the list (the removed second entry still runs), and the send
    // holds the control until it ends.
    control->sendActionsForControlEvents(ControlEvent::TouchDown);
    // Two calls show that the second entry ran from the copy after its removal.
    EXPECT_EQ(dropper.calls, 2);
}

TEST_F(ControlTest, AReceiverThatRemovesTheControlEndsTheSend) {
    Control* control = Control::create();
    scene->addChild(control);
    // From here the scene alone holds the control, so removing it there leaves just the send's own
    // hold.
    drainPool();
    const ssize_t shown = scene->getChildrenCount();
    Remover remover;
    // Added before the recorder, so the control is already off the scene when the recorder hears
    // the same bit.
    control->addTargetAction(&remover, Remover::removeAction(), ControlEvent::TouchDown);
    control->addTargetAction(&recorder, Recorder::heardAction(),
                             ControlEvent::TouchDown | ControlEvent::ValueChanged);
    // The removal frees the control once the send lets go of it: the later bit is not sent to it.
    control->sendActionsForControlEvents(ControlEvent::TouchDown | ControlEvent::ValueChanged);
    EXPECT_EQ(remover.calls, 1);
    // The list of the bit in progress is finished, hence the 1; the 256 never comes.
    EXPECT_EQ(events, "1 ");
    EXPECT_EQ(scene->getChildrenCount(), shown - 1);
}

TEST_F(ControlTest, EnablingSetsTheStateAndTouchesOnTheEdgeAreInside) {
    Control* control = Control::create();
    EXPECT_EQ(control->getState(), ControlState::Normal);
    EXPECT_TRUE(control->isEnabled());
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), ControlState::Disabled);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), ControlState::Normal);

    control->setContentSize(Size(100, 50));
    show(control, 100, 100);
    Touch touch;
    // The control covers x 100 to 200 and y 100 to 150. View y runs downwards, so height - 150 is
    // scene y 150, and the touch sits exactly on the top right corner.
    touch.setTouchInfo(0, 200, winSize.height - 150);  // view coordinates: origin at the top left
    EXPECT_TRUE(control->isTouchInside(&touch));
    // The location is in the control's own space: 200 - 100 = 100.
    EXPECT_NEAR(control->getTouchLocation(&touch).x, 100.0f, 0.01f);
    // Half a point past the right edge is already outside.
    touch.setTouchInfo(0, 200.5f, winSize.height - 150);
    EXPECT_FALSE(control->isTouchInside(&touch));
}

TEST_F(ControlTest, HiddenAncestorsMakeParentsInvisible) {
    Node* outer = Node::create();
    Node* inner = Node::create();
    Control* control = Control::create();
    // With no parent at all there is nothing to hide it, so the answer is true.
    EXPECT_TRUE(control->hasVisibleParents());
    outer->addChild(inner);
    inner->addChild(control);
    EXPECT_TRUE(control->hasVisibleParents());
    // The direct parent stays visible; the hidden grandparent is enough, so the check has to climb
    // the whole chain.
    outer->setVisible(false);
    EXPECT_FALSE(control->hasVisibleParents());
}

TEST(ControlCommonTest, HsvFromRgbAndBack) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        RgbaColour rgb;
        HsvColour hsv;
    };
    // Hue is in degrees, the rest from 0 to 1. For (0.5, 0.25, 0.25) the value is the largest
    // part, 0.5, the saturation (0.5 - 0.25) / 0.5 = 0.5, and red leading gives hue 0. Black is
    // marked by hue -1, other greys by a NaN hue.
    const Case cases[] = {
        {{0, 0, 0, 1}, {-1, 0, 0}},
        {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 1, 0, 1}, {120, 1, 1}},
        {{0, 0, 1, 1}, {240, 1, 1}},
        {{1, 0, 1, 1}, {300, 1, 1}},
        {{1, 1, 0, 1}, {60, 1, 1}},
        {{0.5, 0.25, 0.25, 1}, {0, 0.5, 0.5}},
        {{0.5, 0.5, 0.5, 1}, {nan, 0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rgb.r) + "," + std::to_string(c.rgb.g) + "," + std::to_string(c.rgb.b));
        HsvColour hsv = ControlCommon::hsvFromRgb(c.rgb);
        // NaN is not near anything, itself included, so it needs its own check.
        if (std::isnan(c.hsv.h))
            EXPECT_TRUE(std::isnan(hsv.h));
        else
            EXPECT_NEAR(hsv.h, c.hsv.h, 1e-9);
        EXPECT_NEAR(hsv.s, c.hsv.s, 1e-9);
        EXPECT_NEAR(hsv.v, c.hsv.v, 1e-9);
        // A NaN hue is not below 0, so the grey case goes on to the round trip and must come back
        // as 0.5 in all three parts.
        if (c.hsv.h < 0) continue;  // black's -1 hue with s 0 is black again, checked below
        RgbaColour back = ControlCommon::rgbFromHsv(hsv);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-9);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-9);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-9);
        EXPECT_EQ(back.a, 1.0);
    }
    // No saturation with a numeric hue is black whatever the value; 360 is taken as 0.
    RgbaColour black = ControlCommon::rgbFromHsv({90, 0, 0.8});
    EXPECT_EQ(black.r + black.g + black.b, 0.0);
    RgbaColour red = ControlCommon::rgbFromHsv({360, 1, 1});
    EXPECT_EQ(red.r, 1.0);
    EXPECT_EQ(red.g, 0.0);
    // Black's hue and a grey's given some saturation, as a picker's square does: defined colours.
    EXPECT_EQ(ControlCommon::toColor3B(ControlCommon::rgbFromHsv({-1, 1, 1})), Color3B(255, 0, 0));
    EXPECT_EQ(ControlCommon::toColor3B(ControlCommon::rgbFromHsv({nan, 1, 1})), Color3B(255, 0, 0));
    // A sixth of this hue's circle count is far beyond what an int holds, so the sector cannot
    // simply be cast. The result is pinned to one definite colour.
    EXPECT_EQ(ControlCommon::toColor3B(ControlCommon::rgbFromHsv({-1e30, 1, 1})), Color3B(255, 0, 255));
}

TEST(ControlCommonTest, RectUnionTakesAZeroRectangleLikeAnyOther) {
    // Across, 10 to 40 and 25 to 55 join to 10 to 55, width 45; upwards, 20 to 60 and 5 to 15 join
    // to 5 to 60, height 55.
    Rect u = ControlCommon::rectUnion(Rect(10, 20, 30, 40), Rect(25, 5, 30, 10));
    EXPECT_EQ(u.origin, Vec2(10, 5));
    EXPECT_EQ(u.size, Size(45, 55));
    // The empty rectangle still counts as a point at the origin, so the union stretches from (0,
    // 0) to (40, 60).
    Rect withZero = ControlCommon::rectUnion(Rect(10, 20, 30, 40), Rect());
    EXPECT_EQ(withZero.origin, Vec2(0, 0));
    EXPECT_EQ(withZero.size, Size(40, 60));
}

// A director may be left without a dispatcher: a control made then is made, and takes no touches.
TEST_F(ControlTest, AControlMadeWithoutADispatcherIsMadeWithoutItsListener) {
    EventDispatcher* dispatcher = director->getEventDispatcher();
    // Keeps the dispatcher alive while the director does not hold it, so that the same one can be
    // put back.
    dispatcher->retain();
    director->setEventDispatcher(nullptr);
    Control* alone = Control::create();
    // Restored before the assertions: a failing ASSERT returns at once and would leave the
    // director without a dispatcher.
    director->setEventDispatcher(dispatcher);
    dispatcher->release();
    ASSERT_NE(alone, nullptr);
    // The control keeps what it found when it was made; the restored dispatcher does not reach it
    // afterwards.
    EXPECT_EQ(alone->getEventDispatcher(), nullptr);
}

}  // namespace control_test
}  // namespace bolt
