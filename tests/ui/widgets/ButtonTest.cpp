/*
 * Tests ui::Button through touches, drawn pixels and the state of its renderers. The fixture
 * writes plain-coloured images, so counting pixels of one colour tells which look is showing.
 * placedButton puts a button on the scene and journals its callbacks in events; tests then send
 * touches, run actions where the zoom is animated, and render. getVirtualRenderer answers for the
 * look of the moment, so a renderer has to be fetched while its look is on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/widgets/Button.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace button_test {

using ui::Button;
using ui::Scale9Sprite;
using ui::Widget;

const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);

// The limits leave room for rounding but keep the looks apart: the gray of a disabled red image,
// about (54, 54, 54), fails all three colour tests.
bool isRed(const Color4B& c) {
    return c.r > 200 && c.g < 50 && c.b < 50;
}
bool isGreen(const Color4B& c) {
    return c.g > 200 && c.r < 50 && c.b < 50;
}
bool isBlue(const Color4B& c) {
    return c.b > 200 && c.r < 50 && c.g < 50;
}
// Red drawn through the luminance shader: 0.2126 x 255.
bool isRedInGray(const Color4B& c) {
    return std::abs(c.r - 54) <= 3 && std::abs(c.g - 54) <= 3 && std::abs(c.b - 54) <= 3;
}

// Buttons on the running scene of a real GL view, on three 40 x 20 images in plain colours
// (normal red, pressed green, disabled blue) and the 30 x 30 band image cut in 10-point bands.
class ButtonTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on with an unfinished fixture.
        if (HasFatalFailure()) return;
        normal = writeImage("normal.png", 40, 20, [](int, int) { return kRed; });
        pressed = writeImage("pressed.png", 40, 20, [](int, int) { return kGreen; });
        disabled = writeImage("disabled.png", 40, 20, [](int, int) { return kBlue; });
        // Corners red, edges green, centre blue.
        bands = writeImage("bands.png", 30, 30, [](int x, int y) {
            // Integer division gives the band: x = 15 is in column 1, x = 25 in column 2. The
            // pattern is symmetric, so it looks the same whichever end the rows start from.
            const int col = x / 10, row = y / 10;
            if (col == 1 && row == 1) return kBlue;
            if (col == 1 || row == 1) return kGreen;
            return kRed;
        });
        // Sharp texel borders, so that counts of slice pixels are exact.
        for (const std::string* name : {&normal, &pressed, &disabled, &bands}) {
            // Loading the files here first means that buttons naming them later draw with these
            // textures and their unfiltered borders.
            Texture2D* texture = textures->addImage(*name);
            ASSERT_NE(texture, nullptr);
            texture->setAliasTexParameters();
        }
    }

    // A button whose bottom-left corner is at (x, y), with the touch journal in events.
    Button* placedButton(Button* button, float x, float y) {
        button->setAnchorPoint(Vec2::ZERO);
        button->setPosition(Vec2(x, y));
        button->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            // Indexed by the numeric value of the event type, so the order must follow the enum.
            static const char* const names[] = {"began", "moved", "ended", "canceled"};
            events += std::string(names[static_cast<int>(type)]) + " ";
        });
        button->addClickEventListener([this](Ref*) { events += "click "; });
        scene->addChild(button);
        return button;
    }

    // Renders first, so the count shows the current state. countPixels takes inclusive bounds,
    // hence the - 1: left 200 and width 40 cover 200 to 239.
    int pixelsIn(int left, int bottom, int width, int height, bool (*test)(const Color4B&)) {
        render(scene);
        return countPixels(left, bottom, left + width - 1, bottom + height - 1, test);
    }

    std::string normal, pressed, disabled, bands;
    // Grows with each callback of each placed button; a test that compares a second gesture on its
    // own has to clear it first.
    std::string events;
};

TEST_F(ButtonTest, ATapShowsThePressedImageThenGivesBeganEndedAndTheClick) {
    Button* button = placedButton(Button::create(normal, pressed), 200, 150);
    EXPECT_EQ(button->getContentSize(), Size(40, 20));
    EXPECT_EQ(button->getDescription(), "Button");
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isRed), 40 * 20);

    began(1, 220, 160);
    EXPECT_EQ(events, "began ");
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isGreen), 40 * 20);
    // The pressed look replaces the normal one completely, with none of it showing around the
    // edges.
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isRed), 0);
    ended(1, 221, 161);
    EXPECT_EQ(events, "began ended click ");
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isRed), 40 * 20);

    // Lifted outside: cancelled, no click, the normal image back.
    events.clear();
    began(1, 220, 160);
    moved(1, 400, 400);
    // The look goes back as soon as the touch leaves, while the finger is still down; the cancel
    // event comes only with the release.
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isRed), 40 * 20);
    ended(1, 400, 400);
    EXPECT_EQ(events, "began moved canceled ");
}

TEST_F(ButtonTest, WithoutAPressedImageTheWholeButtonShrinksAndComesBack) {
    // Without a pressed image the shrink happens whether or not the pressed action is enabled, so
    // both settings expect the same numbers.
    for (bool pressedAction : {false, true}) {
        SCOPED_TRACE(pressedAction);
        Button* button = placedButton(Button::create(normal), 200, 150);
        button->setPressedActionEnabled(pressedAction);
        button->setScale(2.0f);
        // The anchor is at the left edge, so flipping swings the 80-point width to the left of x =
        // 200. The touch at 180 would miss an unflipped button, which covers 200 to 280.
        button->setFlippedX(true);
        began(1, 180, 170);  // flipped, the button covers (120..200) x (150..190)
        runActions(0.2f);
        // The shrink multiplies the scale the button already has: 2.0 x 0.96 = 1.92. The flip is
        // reported separately and leaves the value positive.
        EXPECT_NEAR(button->getScaleX(), 2.0f * 0.96f, 1e-4f);
        EXPECT_NEAR(button->getScaleY(), 2.0f * 0.96f, 1e-4f);
        EXPECT_TRUE(button->isFlippedX());
        ended(1, 180, 170);
        // Read without running any actions, so the release restores the scale at once.
        EXPECT_FLOAT_EQ(button->getScaleX(), 2.0f);
        EXPECT_FLOAT_EQ(button->getScaleY(), 2.0f);
        EXPECT_TRUE(button->isFlippedX());
        // Taken off the scene so that it cannot receive the touch meant for the next pass's button
        // at the same place.
        button->removeFromParent();
    }
}

TEST_F(ButtonTest, PressedActionZoomsThePressedImageAndTitleFromTheirFittedScale) {
    Button* button = placedButton(Button::create(normal, pressed), 200, 150);
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(80, 40));  // twice the images
    button->setPressedActionEnabled(true);
    // Fetched before the press, because the same call returns the pressed image's renderer
    // afterwards.
    Node* normalRenderer = button->getVirtualRenderer();
    // This count also renders, which fits the image to the new size; the scale of 80 / 40 = 2 is
    // there only after that.
    EXPECT_EQ(pixelsIn(200, 150, 80, 40, isRed), 80 * 40);
    EXPECT_FLOAT_EQ(normalRenderer->getScaleX(), 2.0f);
    button->setTitleText("Go");

    began(1, 240, 170);
    Node* pressedRenderer = button->getVirtualRenderer();
    ASSERT_NE(pressedRenderer, normalRenderer);
    runActions(0.2f);
    // The zoom of 0.1 is added to the fitted scale, 2.0 + 0.1, not multiplied with it, which would
    // give 2.2. The title goes from 1.0 to 1.1 in the same way.
    EXPECT_NEAR(pressedRenderer->getScaleX(), 2.1f, 1e-4f);
    EXPECT_NEAR(pressedRenderer->getScaleY(), 2.1f, 1e-4f);
    EXPECT_NEAR(button->getTitleRenderer()->getScaleX(), 1.1f, 1e-4f);
    ended(1, 240, 170);
    EXPECT_FLOAT_EQ(normalRenderer->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(pressedRenderer->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(button->getScaleX(), 1.0f);  // no shrink with a pressed image
}

TEST_F(ButtonTest, DisabledDrawsTheNormalImageGrayOrTheDisabledImage) {
    Button* button = placedButton(Button::create(normal), 200, 150);
    // No disabled image is loaded, so the normal one is drawn through the gray shader.
    button->setBright(false);
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isRedInGray), 40 * 20);
    Node* disabledRenderer = button->getVirtualRenderer();
    button->setBright(true);
    EXPECT_NE(button->getVirtualRenderer(), disabledRenderer);
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isRed), 40 * 20);

    // Loaded while the button is bright; it takes the place of the gray look the next time the
    // button is dimmed.
    button->loadTextureDisabled(disabled);
    button->setBright(false);
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isBlue), 40 * 20);
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isRedInGray), 0);
    // A press on a disabled look changes nothing of it.
    began(1, 220, 160);
    EXPECT_EQ(pixelsIn(200, 150, 40, 20, isBlue), 40 * 20);
    ended(1, 220, 160);
}

TEST_F(ButtonTest, SlicingSwitchesContentAdaptionAndKeepsTheCornersUnscaled) {
    Button* button = placedButton(Button::create(bands), 200, 150);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    // Slicing turns content adaption off but remembers the earlier setting, which returns when
    // slicing ends.
    button->setScale9Enabled(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    button->ignoreContentAdaptWithSize(true);  // no effect while sliced
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());

    button->setCapInsets(Rect(10, 10, 10, 10));
    button->setContentSize(Size(100, 60));
    render(scene);
    auto* renderer = static_cast<Scale9Sprite*>(button->getVirtualRenderer());
    // A sliced image takes the size as its preferred size and keeps scale 1, so the corners are
    // not stretched.
    EXPECT_EQ(renderer->getPreferredSize(), Size(100, 60));
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 1.0f);
    // Four 10 x 10 red corners, the centre stretched to 80 x 40.
    EXPECT_EQ(pixelsIn(200, 150, 100, 60, isRed), 4 * 100);
    // The insets take 10 points from each side: 100 - 20 = 80 and 60 - 20 = 40, beginning at (210,
    // 160).
    EXPECT_EQ(pixelsIn(210, 160, 80, 40, isBlue), 80 * 40);

    button->setScale9Enabled(false);
    EXPECT_TRUE(button->isIgnoreContentAdaptWithSize());
    // With adaption on again the button falls back to the image's 30 x 30, and the custom 100 x 60
    // is given up.
    EXPECT_EQ(button->getContentSize(), Size(30, 30));
}

TEST_F(ButtonTest, CapInsetsAreClampedToTheImageAndWaitForSlicing) {
    Button* button = Button::create(normal, pressed);
    button->setCapInsetsNormalRenderer(Rect(5, 5, 50, 10));  // wider than 40
    // Each axis is judged alone: the width 50 exceeds 40, so x and width become 0, while y = 5 and
    // height 10 fit in 20 and stay.
    EXPECT_EQ(button->getCapInsetsNormalRenderer(), Rect(0, 5, 0, 10));
    button->setCapInsetsPressedRenderer(Rect(5, 5, 10, 30));  // taller than 20
    EXPECT_EQ(button->getCapInsetsPressedRenderer(), Rect(5, 0, 10, 0));
    // No disabled image: every non-zero inset exceeds a zero size.
    button->setCapInsetsDisabledRenderer(Rect(1, 1, 2, 2));
    EXPECT_EQ(button->getCapInsetsDisabledRenderer(), Rect::ZERO);

    button->setCapInsetsNormalRenderer(Rect(4, 4, 8, 8));
    // Slicing keeps this same renderer, so the pointer can be read again after the switch.
    auto* renderer = static_cast<Scale9Sprite*>(button->getVirtualRenderer());
    EXPECT_EQ(renderer->getCapInsets(), Rect::ZERO);  // unsliced: stored only
    button->setScale9Enabled(true);
    // Turning slicing on hands the stored insets to the renderer.
    EXPECT_EQ(renderer->getCapInsets(), Rect(4, 4, 8, 8));
}

TEST_F(ButtonTest, ImagesAreFittedOnceAtTheNextDrawAndARepeatLoadIsANoOp) {
    Button* button = placedButton(Button::create(), 200, 150);
    button->ignoreContentAdaptWithSize(false);
    button->setContentSize(Size(100, 50));
    Node* renderer = button->getVirtualRenderer();

    // An image that cannot be loaded has size 0: scale 1 and not re-centred.
    renderer->setPosition(7, 7);
    button->loadTextureNormal("missing.png");
    render(scene);
    // (7, 7) is a marker: a fitted image would have been moved to the centre of the button at (50,
    // 25).
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 1.0f);
    EXPECT_EQ(renderer->getPosition(), Vec2(7, 7));

    button->loadTextureNormal(normal);
    EXPECT_EQ(button->getContentSize(), Size(100, 50));  // the custom size stays
    EXPECT_EQ(button->getNormalTextureSize(), Size(40, 20));
    render(scene);
    // 100 / 40 and 50 / 20 both give 2.5. The renderer is the one fetched before the load, so
    // loading changes its image and does not replace it.
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 2.5f);
    EXPECT_EQ(renderer->getPosition(), Vec2(50, 25));
    EXPECT_EQ(pixelsIn(200, 150, 100, 50, isRed), 100 * 50);

    // The same name and source again does not mark the renderer for refitting.
    renderer->setScale(5.0f);
    // The scale 5 set above is a marker too: it survives a render only if this load marks nothing
    // for refitting.
    button->loadTextureNormal(normal);
    render(scene);
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 5.0f);
    button->loadTextureNormal(normal, Widget::TextureSource::SPRITE_FRAME);  // another source reloads
    render(scene);
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 2.5f);
}

TEST_F(ButtonTest, TheTitleSizesAnImagelessButtonAndPicksItsFontKindByFile) {
    Button* button = Button::create();
    EXPECT_EQ(button->getTitleFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 10.0f);
    button->setTitleText("Play");
    const Size titleSize = button->getTitleRenderer()->getContentSize();
    EXPECT_GT(titleSize.width, 0.0f);
    // With no image loaded the button takes the title's size, and the title sits at the middle of
    // it.
    EXPECT_EQ(button->getContentSize(), titleSize);
    EXPECT_EQ(button->getTitleRenderer()->getPosition(), Vec2(titleSize.width / 2, titleSize.height / 2));

    button->setTitleFontSize(24.7f);
    // The fraction is cut off, not rounded: 24.7 is kept as 24.
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 24.0f);
    button->setTitleFontName(label_test::kLabelSans);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontFilePath, label_test::kLabelSans);
    // The size set before the font file was named is carried into its configuration.
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 24);
    button->setTitleFontSize(30.0f);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 30);

    button->setTitleFontName("Some System Font");
    EXPECT_EQ(button->getTitleRenderer()->getSystemFontName(), "Some System Font");
    // Going back to a system font carries the latest size, 30, in the same way.
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 30.0f);
    EXPECT_EQ(button->getTitleFontName(), "Some System Font");

    button->setTitleColor(Color3B(10, 20, 30));
    // A title colour has no alpha, so the label gets it as fully opaque.
    EXPECT_EQ(button->getTitleRenderer()->getTextColor(), Color4B(10, 20, 30, 255));
    EXPECT_EQ(button->getTitleColor(), Color3B(10, 20, 30));

    // With a normal image the image decides the size, and the unified size takes the larger.
    button->loadTextureNormal(normal);
    EXPECT_EQ(button->getContentSize(), Size(40, 20));
    const Size unified = button->getUnifiedSize();
    // Only lower bounds are checked, since the title may be larger than the image by an amount
    // that depends on the font.
    EXPECT_GE(unified.width, 40.0f);
    EXPECT_GE(unified.height, 20.0f);
}

TEST_F(ButtonTest, AClonePressesAndLooksLikeTheModel) {
    auto* made = dynamic_cast<Button*>(ObjectFactory::getInstance()->createObject("Button"));
    ASSERT_NE(made, nullptr);  // autoreleased by create
    EXPECT_EQ(made->getDescription(), "Button");

    Button* model = Button::create(bands, pressed, disabled);
    // Slicing comes before the size, because an unsliced button with adaption on would follow its
    // 30 x 30 image instead of keeping 100 x 60.
    model->setScale9Enabled(true);
    model->setCapInsetsNormalRenderer(Rect(10, 10, 10, 10));
    model->setContentSize(Size(100, 60));
    model->setTitleText("Clone");
    model->setTitleFontName(label_test::kLabelSans);
    model->setTitleFontSize(18);
    model->setTitleColor(Color3B(1, 2, 3));
    model->setZoomScale(0.3f);
    model->setPressedActionEnabled(true);

    auto* copy = dynamic_cast<Button*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getCapInsetsNormalRenderer(), Rect(10, 10, 10, 10));
    EXPECT_EQ(copy->getTitleText(), "Clone");
    EXPECT_EQ(copy->getTitleFontName(), label_test::kLabelSans);
    EXPECT_FLOAT_EQ(copy->getTitleFontSize(), 18.0f);
    EXPECT_EQ(copy->getTitleColor(), Color3B(1, 2, 3));
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_EQ(copy->getContentSize(), Size(100, 60));

    // The copy goes on the scene, not the model, and gets its listeners here, so the events below
    // come from the copy's own touches.
    placedButton(copy, 200, 150);
    // The band image sliced as the model's: four unscaled 10 x 10 corners (the title is white).
    EXPECT_EQ(pixelsIn(200, 150, 100, 60, isRed), 4 * 100);
    began(1, 250, 180);
    // Only the bottom strip 10 pixels high is counted, which stays clear of the title in the
    // middle. It must be green over the full 100 pixels, so the pressed image fills the copied
    // size too.
    EXPECT_EQ(pixelsIn(200, 150, 100, 10, isGreen), 100 * 10);
    ended(1, 250, 180);
    EXPECT_EQ(events, "began ended click ");
}

}  // namespace button_test
}  // namespace bolt
