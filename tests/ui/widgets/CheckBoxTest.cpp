#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/widgets/CheckBox.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace check_box_test {

using ui::CheckBox;
using ui::Widget;

bool isRed(const Color4B& c) {
    return c.r > 200 && c.g < 50 && c.b < 50;
}
bool isGreen(const Color4B& c) {
    return c.g > 200 && c.r < 50 && c.b < 50;
}
bool isYellow(const Color4B& c) {
    return c.r > 200 && c.g > 200 && c.b < 50;
}
bool isBlue(const Color4B& c) {
    return c.b > 200 && c.r < 50 && c.g < 50;
}
bool isWhite(const Color4B& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}
// Red drawn through the luminance shader.
bool isRedInGray(const Color4B& c) {
    return std::abs(c.r - 54) <= 3 && std::abs(c.g - 54) <= 3 && std::abs(c.b - 54) <= 3;
}

// Check boxes whose bottom-left corner is at (200, 150) on the running scene: a 40 x 40 red box, a
// 20 x 20 green cross drawn in its middle, a yellow selected box, a blue disabled box and a white
// disabled cross.
class CheckBoxTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        box = writeImage("box.png", 40, 40, [](int, int) { return renderer_test::kRed; });
        cross = writeImage("cross.png", 20, 20, [](int, int) { return renderer_test::kGreen; });
        selected = writeImage("selected.png", 40, 40, [](int, int) { return Color4B(255, 255, 0, 255); });
        disabledBox = writeImage("disabled.png", 40, 40, [](int, int) { return renderer_test::kBlue; });
        disabledCross = writeImage("dcross.png", 20, 20, [](int, int) { return renderer_test::kWhite; });
    }

    CheckBox* placedBox(CheckBox* made) {
        made->setAnchorPoint(Vec2::ZERO);
        made->setPosition(Vec2(200, 150));
        made->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            static const char* const names[] = {"began", "moved", "ended", "canceled"};
            events += std::string(names[static_cast<int>(type)]) + " ";
        });
        made->addClickEventListener([this](Ref*) { events += "click "; });
        made->addEventListener([this](Ref*, CheckBox::EventType type) {
            events += "listener:" + std::to_string(static_cast<int>(type)) + " ";
        });
        made->setEventCallback([this](Ref*, int type) { events += "event:" + std::to_string(type) + " "; });
        scene->addChild(made);
        return made;
    }

    // Pixels of the box's 40 x 40 square and of its middle 20 x 20 square that pass the test.
    int boxPixels(bool (*test)(const Color4B&)) {
        render(scene);
        return countPixels(200, 150, 239, 189, test);
    }
    int middlePixels(bool (*test)(const Color4B&)) {
        render(scene);
        return countPixels(210, 160, 229, 179, test);
    }

    std::string box, cross, selected, disabledBox, disabledCross;
    std::string events;
};

TEST_F(CheckBoxTest, EachTapTogglesAndTellsTheListenerThenTheEventCallback) {
    CheckBox* made = placedBox(CheckBox::create(box, cross));
    EXPECT_EQ(made->getDescription(), "CheckBox");
    EXPECT_EQ(made->getContentSize(), Size(40, 40));
    EXPECT_FALSE(made->isSelected());
    EXPECT_EQ(middlePixels(isGreen), 0);  // the cross starts hidden

    tap(220, 170);
    EXPECT_EQ(events, "began ended click listener:0 event:0 ");
    EXPECT_TRUE(made->isSelected());
    EXPECT_EQ(middlePixels(isGreen), 20 * 20);

    events.clear();
    tap(220, 170);
    EXPECT_EQ(events, "began ended click listener:1 event:1 ");
    EXPECT_FALSE(made->isSelected());
    EXPECT_EQ(middlePixels(isGreen), 0);

    // Lifted outside: no toggle.
    events.clear();
    began(1, 220, 170);
    moved(1, 400, 400);
    ended(1, 400, 400);
    EXPECT_EQ(events, "began moved canceled ");
    EXPECT_FALSE(made->isSelected());

    // Silent selection.
    events.clear();
    made->setSelected(true);
    EXPECT_EQ(events, "");
    EXPECT_EQ(middlePixels(isGreen), 20 * 20);
}

TEST_F(CheckBoxTest, PressingZoomsBoxAndCrossOrShowsTheSelectedBox) {
    CheckBox* made = placedBox(CheckBox::create(box, cross));
    made->setSelected(true);
    render(scene);  // fitted at this first draw
    began(1, 220, 170);
    render(scene);
    // 40 x 1.1 = 44 points around the same centre: the red box now reaches 2 points further out.
    const label_test::PixelBox zoomed = findBox(isRed);
    EXPECT_EQ(zoomed.width(), 44);
    EXPECT_EQ(zoomed.height(), 44);
    EXPECT_EQ(middlePixels(isGreen), 20 * 20);
    ended(1, 220, 170);
    render(scene);
    EXPECT_EQ(findBox(isRed).width(), 40);

    CheckBox* other = placedBox(CheckBox::create(box, selected, cross, "", ""));
    other->setPosition(Vec2(400, 150));
    began(1, 420, 170);
    render(scene);
    EXPECT_EQ(countPixels(400, 150, 439, 189, isYellow), 40 * 40);
    ended(1, 420, 170);
    render(scene);
    EXPECT_EQ(countPixels(400, 150, 439, 189, isYellow), 0);
}

TEST_F(CheckBoxTest, DisabledShowsTheDisabledImagesOrDrawsGray) {
    CheckBox* made = placedBox(CheckBox::create(box, "", cross, disabledBox, disabledCross));
    made->setSelected(true);
    made->setBright(false);
    EXPECT_EQ(boxPixels(isBlue), 40 * 40 - 20 * 20);
    EXPECT_EQ(middlePixels(isWhite), 20 * 20);
    made->setBright(true);
    EXPECT_EQ(boxPixels(isRed), 40 * 40 - 20 * 20);
    EXPECT_EQ(middlePixels(isGreen), 20 * 20);

    // Without a disabled cross: the box in gray and the cross hidden.
    CheckBox* gray = placedBox(CheckBox::create(box, "", cross, disabledBox, ""));
    gray->setBright(false);
    EXPECT_EQ(boxPixels(isRedInGray), 40 * 40);
    EXPECT_EQ(boxPixels(isBlue), 0);
    gray->setBright(true);
    EXPECT_EQ(boxPixels(isRed), 40 * 40);
}

// Every gray look is drawn with one program and its one state, the nine-slice sprite's too: turning
// boxes gray again and again makes no new program.
TEST_F(CheckBoxTest, TheGrayLookIsOneSharedProgram) {
    CheckBox* first = placedBox(CheckBox::create(box, "", cross, disabledBox, ""));
    CheckBox* second = CheckBox::create(box, "", cross, "", "");
    const auto stateOf = [](CheckBox* made) {
        return static_cast<Sprite*>(made->getVirtualRenderer())->getGLProgramState();
    };
    first->setBright(false);
    GLProgramState* gray = stateOf(first);
    ASSERT_NE(gray, nullptr);
    GLProgram* program = gray->getGLProgram();
    for (int i = 0; i < 200; ++i) {
        first->setBright(true);
        first->setBright(false);
        ASSERT_EQ(stateOf(first), gray) << "toggle " << i;
    }
    second->setBright(false);
    EXPECT_EQ(stateOf(second), gray);
    EXPECT_EQ(Widget::getGrayProgramState(), gray);
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(ui::Scale9Sprite::GRAY_PROGRAM_KEY), program);
    EXPECT_EQ(boxPixels(isRedInGray), 40 * 40);
}

TEST_F(CheckBoxTest, OnlyTheBackgroundSizesTheBoxAndFittingScalesEveryImage) {
    CheckBox* made = CheckBox::create();
    made->loadTextureFrontCross(cross);
    made->loadTextureBackGroundSelected(selected);
    EXPECT_EQ(made->getContentSize(), Size::ZERO);
    made->loadTextureBackGround(box);
    EXPECT_EQ(made->getContentSize(), Size(40, 40));

    // Off: each image is stretched to the custom size from its own image size.
    made->ignoreContentAdaptWithSize(false);
    made->setContentSize(Size(80, 60));
    placedBox(made);
    render(scene);
    EXPECT_EQ(countPixels(200, 150, 279, 209, isRed), 80 * 60);
    made->setSelected(true);
    render(scene);
    const label_test::PixelBox crossBox = findBox(isGreen);
    EXPECT_EQ(crossBox.width(), 80);
    EXPECT_EQ(crossBox.height(), 60);
}

TEST_F(CheckBoxTest, AFactoryMadeOrClonedBoxKeepsImagesStateAndListeners) {
    auto* made = dynamic_cast<CheckBox*>(ObjectFactory::getInstance()->createObject("CheckBox"));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->isSelected());

    CheckBox* model = placedBox(CheckBox::create(box, cross));
    model->setSelected(true);
    model->setZoomScale(0.5f);
    auto* copy = dynamic_cast<CheckBox*>(model->clone());
    ASSERT_NE(copy, nullptr);
    model->removeFromParent();
    EXPECT_TRUE(copy->isSelected());
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.5f);
    scene->addChild(copy);
    EXPECT_EQ(middlePixels(isGreen), 20 * 20);
    tap(220, 170);
    EXPECT_EQ(events, "began ended click listener:1 event:1 ");
    EXPECT_EQ(middlePixels(isGreen), 0);
}

TEST_F(CheckBoxTest, AListenerThatTakesTheBoxAwayEndsTheTap) {
    // Which callback removes the box, and what the tap still tells: the notification that removed
    // it is told whole, the box does not toggle after a removal by the click.
    struct Case {
        const char* remover;
        const char* heard;
    };
    const Case cases[] = {
        {"click", "began ended click "},
        {"listener", "began ended click listener:0 event:0 "},
        {"event", "began ended click listener:0 event:0 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remover);
        events.clear();
        const std::size_t before = scene->getChildrenCount();
        CheckBox* made = placedBox(CheckBox::create(box, cross));
        const std::string remover = c.remover;
        const auto removeIf = [made, remover](const char* name) {
            if (remover == name) made->removeFromParent();
        };
        made->addClickEventListener([this, removeIf](Ref*) {
            events += "click ";
            removeIf("click");
        });
        made->addEventListener([this, removeIf](Ref*, CheckBox::EventType type) {
            events += "listener:" + std::to_string(static_cast<int>(type)) + " ";
            removeIf("listener");
        });
        made->setEventCallback([this, removeIf](Ref*, int type) {
            events += "event:" + std::to_string(type) + " ";
            removeIf("event");
        });
        // The scene holds the only reference, as in a game: the removal frees the box.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        tap(220, 170);
        EXPECT_EQ(events, c.heard);
        EXPECT_EQ(scene->getChildrenCount(), before);
    }
}

}  // namespace check_box_test
}  // namespace bolt
