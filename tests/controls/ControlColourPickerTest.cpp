#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bolt/controls/ControlColourPicker.h"
#include "bolt/controls/ControlHuePicker.h"
#include "bolt/controls/ControlSaturationBrightnessPicker.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ControlColourPicker;
using extension::ControlHuePicker;
using extension::ControlSaturationBrightnessPicker;

// A colour picker at (400, 300) of the scene over a test sheet: a 150 x 150 panel centred on the
// picker's origin, so the ring starts at (-67, -67) and the square at (-47, -47). The ring is
// 114 x 134, so its centre is its touch reference point (-10, 0): hue 270 straight above it, 90
// straight below. The square is 100 x 100: centre (3, 3), usable square from (-12, -12), 50 wide.
// The overlay, shadow and slider frames are transparent.
class ControlColourPickerTest : public ControlTest {
protected:
    void writeSheet() {
        writeImage("extensions/BTControlColourPickerSpriteSheet.png", 512, 256, [](int x, int) {
            return x < 256 ? renderer_test::kWhite : Color4B(0, 0, 0, 0);
        });
        ValueMap frameTable;
        frameTable["menuColourPanelBackground.png"] = Value(sprite_frame_test::frame2("{{0,0},{150,150}}", false, "{0,0}", "{150,150}"));
        frameTable["huePickerBackground.png"] = Value(sprite_frame_test::frame2("{{0,0},{114,134}}", false, "{0,0}", "{114,134}"));
        frameTable["colourPickerBackground.png"] = Value(sprite_frame_test::frame2("{{0,0},{100,100}}", false, "{0,0}", "{100,100}"));
        frameTable["colourPickerOverlay.png"] = Value(sprite_frame_test::frame2("{{256,0},{100,100}}", false, "{0,0}", "{100,100}"));
        frameTable["colourPickerShadow.png"] = Value(sprite_frame_test::frame2("{{256,0},{100,100}}", false, "{0,0}", "{100,100}"));
        frameTable["colourPicker.png"] = Value(sprite_frame_test::frame2("{{400,0},{10,10}}", false, "{0,0}", "{10,10}"));
        writePlist("extensions/BTControlColourPickerSpriteSheet.plist",
                   sprite_frame_test::sheet(2, frameTable, "BTControlColourPickerSpriteSheet.png"));
    }
    ControlColourPicker* shownPicker() {
        writeSheet();
        ControlColourPicker* made = ControlColourPicker::create();
        EXPECT_NE(made, nullptr);
        if (made) show(made, 400, 300);
        return made;
    }
    static void expectAt(Sprite* sprite, float x, float y) {
        EXPECT_NEAR(sprite->getPosition().x, x, 1e-3);
        EXPECT_NEAR(sprite->getPosition().y, y, 1e-3);
    }
};

TEST_F(ControlColourPickerTest, ThePickerLaysItsPartsOutFromThePanelCorner) {
    EXPECT_EQ(ControlColourPicker::create(), nullptr);  // no sheet yet
    EXPECT_EQ(ControlHuePicker::create(Node::create(), Vec2::ZERO), nullptr);

    ControlColourPicker* picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->getContentSize().equalsWithin(Size(150, 150)));
    EXPECT_EQ(picker->getHuePicker()->getStartPos(), Vec2(-67, -67));
    EXPECT_EQ(picker->getcolourPicker()->getStartPos(), Vec2(-47, -47));
    EXPECT_EQ(picker->getcolourPicker()->getBoxPos(), 35);
    EXPECT_EQ(picker->getcolourPicker()->getBoxSize(), 50);
    // Hue 0 at the left of the ring, 42 from its centre.
    expectAt(picker->getHuePicker()->getSlider(), -52, 0);
}

TEST_F(ControlColourPickerTest, SettingAColourMovesThePickersWithoutAnEvent) {
    ControlColourPicker* picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    events.clear();
    picker->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(events, "");
    EXPECT_DOUBLE_EQ(picker->getHsv().h, 0);
    EXPECT_DOUBLE_EQ(picker->getHsv().s, 1);
    EXPECT_DOUBLE_EQ(picker->getHsv().v, 1);
    expectAt(picker->getHuePicker()->getSlider(), -52, 0);
    EXPECT_EQ(picker->getcolourPicker()->getBackground()->getColor(), Color3B(255, 0, 0));
    // The top-left of the usable square.
    expectAt(picker->getcolourPicker()->getSlider(), -12, 38);

    renderScene();
    EXPECT_EQ(renderer_test::pixel(403, 303), renderer_test::kRed);
    picker->setColor(Color3B(0, 0, 255));
    EXPECT_DOUBLE_EQ(picker->getHsv().h, 240);
    renderScene();
    EXPECT_EQ(renderer_test::pixel(403, 303), renderer_test::kBlue);

    picker->setColor(Color3B(0, 0, 0));
    EXPECT_DOUBLE_EQ(picker->getHsv().h, -1);
    EXPECT_DOUBLE_EQ(picker->getHsv().s, 0);
    // A grey has no hue; it comes back as the same grey.
    picker->setColor(Color3B(128, 128, 128));
    EXPECT_TRUE(std::isnan(picker->getHsv().h));
    EXPECT_DOUBLE_EQ(picker->getHsv().s, 0);
    EXPECT_EQ(extension::ControlCommon::toColor3B(extension::ControlCommon::rgbFromHsv(picker->getHsv())),
              Color3B(128, 128, 128));
}

// Each part's setter takes nil (a script's call): the parts left still follow the colour.
TEST_F(ControlColourPickerTest, ThePartsLeftFollowWhenAScriptTookOthersAway) {
    ControlColourPicker* picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    ControlHuePicker* ring = picker->getHuePicker();
    ring->setSlider(nullptr);
    ring->setBackground(nullptr);
    tap(390, 370);  // the ring's band: it reports a hue without anything to draw it
    picker->setcolourPicker(nullptr);
    picker->setColor(Color3B(0, 0, 255));
    EXPECT_NEAR(ring->getHue(), 240.0f, 1e-3);
    picker->setHuePicker(nullptr);
    picker->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(picker->getColor(), Color3B(255, 0, 0));
}

TEST_F(ControlColourPickerTest, TheRingTakesTouchesInItsBandAndReportsThroughThePicker) {
    ControlColourPicker* picker = shownPicker();
    picker->setColor(Color3B(255, 0, 0));
    Recorder ring(&events, "ring");
    picker->getHuePicker()->addTargetAction(&ring, Recorder::heardAction(), ControlEvent::ValueChanged);
    events.clear();

    // 70 above the ring's reference point (world (390, 300)).
    began(1, 390, 370);
    // The ring's event, and within it the picker's.
    EXPECT_EQ(events, "256 ring256 ");
    EXPECT_NEAR(picker->getHuePicker()->getHue(), 270.0f, 1e-3);
    EXPECT_EQ(picker->getColor(), Color3B(127, 0, 255));
    EXPECT_EQ(picker->getcolourPicker()->getBackground()->getColor(), Color3B(127, 0, 255));
    moved(1, 390, 230);
    EXPECT_NEAR(picker->getHuePicker()->getHue(), 90.0f, 1e-3);
    ended(1, 390, 230);

    struct Case {
        float distance;
        bool claimed;
    };
    // The band is open on both sides: 59 and 80 themselves are outside.
    for (const Case& c : {Case{58.5f, false}, Case{59.5f, true}, Case{79.5f, true}, Case{80.5f, false}}) {
        SCOPED_TRACE(c.distance);
        events.clear();
        tap(390 - c.distance, 300);
        EXPECT_EQ(!events.empty(), c.claimed);
    }

    picker->setEnabled(false);
    EXPECT_EQ(picker->getHuePicker()->getSlider()->getOpacity(), 128);
    events.clear();
    tap(390, 370);
    EXPECT_EQ(events, "");
}

TEST_F(ControlColourPickerTest, TheSquareGivesSaturationAndBrightnessFromTheUsableSquare) {
    ControlColourPicker* picker = shownPicker();
    ControlSaturationBrightnessPicker* square = picker->getcolourPicker();
    struct Case {
        float x, y;  // in the picker's space
        float saturation, brightness;
    };
    const Case cases[] = {
        {-12, -12, 1.0f, 0.0f},
        {37, 38, 0.02f, 1.0f},
        {3, 3, 0.7f, 0.3f},
        {45, 10, 0.02f, 0.44f},  // right of the usable square: x is held one point inside it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        events.clear();
        began(1, 400 + c.x, 300 + c.y);
        ended(1, 400 + c.x, 300 + c.y);
        EXPECT_NEAR(square->getSaturation(), c.saturation, 1e-4);
        EXPECT_NEAR(square->getBrightness(), c.brightness, 1e-4);
        EXPECT_EQ(events, "256 ");
        expectAt(square->getSlider(), c.x, c.y);
    }
    EXPECT_NEAR(picker->getHsv().s, 0.02, 1e-4);

    // The hit area is the circle of radius 50 round the square's centre (3, 3).
    events.clear();
    tap(403, 352.5f);
    EXPECT_EQ(events, "256 ");
    events.clear();
    tap(403, 353.5f);
    EXPECT_EQ(events, "");
}

TEST_F(ControlColourPickerTest, AValueHandlerMayRemoveThePickerWhileItsRingReports) {
    ControlColourPicker* picker = shownPicker();
    ASSERT_NE(picker, nullptr);
    drainPool();
    const ssize_t shown = scene->getChildrenCount();
    Remover remover;
    picker->addTargetAction(&remover, Remover::removeAction(), ControlEvent::ValueChanged);
    // The ring reports to the picker, whose handler closes it: the picker, and with it the ring,
    // is freed as the report unwinds.
    began(1, 390, 370);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), shown - 1);
    ended(1, 390, 370);
}

// A picker dying with a child that a script gave it runs none of the child's handlers: the child
// is let go of as any node's is, not cleaned up on a picker already half gone.
TEST_F(ControlColourPickerTest, ADyingPickerRunsNoneOfItsChildrensHandlers) {
    ASSERT_NE(shownPicker(), nullptr);  // loads the sheet the pickers' sprites come from
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    Node* target = Node::create();
    Control* pickers[] = {ControlHuePicker::create(target, Vec2::ZERO),
                          ControlSaturationBrightnessPicker::create(target, Vec2::ZERO)};
    std::vector<Node*> children;
    for (Control* picker : pickers) {
        ASSERT_NE(picker, nullptr);
        children.push_back(Node::create());
        children.back()->retain();
        picker->addChild(children.back());
    }
    engine->onEvent = [](const fake_engine::FakeScriptEngine::Received& event) {
        ADD_FAILURE() << "a handler ran for " << event.object << " (event " << event.action << ")";
    };
    drainPool();
    engine->onEvent = nullptr;
    for (Node* child : children) {
        EXPECT_EQ(child->getParent(), nullptr);
        EXPECT_EQ(child->getReferenceCount(), 1u);
        child->release();
    }
}

}  // namespace control_test
}  // namespace bolt
