/*
 * Checks the layout widget itself: its defaults, the parameters it hands to children, when a
 * layout pass runs, its background renderers, its clipping stencil and cloning. Tests that depend
 * on visiting or pixels add the layout to the fixture's scene and call render, while the others
 * read state directly after the setters. InspectedLayout opens the protected renderers and
 * stencil, which appear and disappear as the background and clipping types change.
 */
#include <gtest/gtest.h>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"
#include "bolt/ui/layouts/LayoutManager.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "tests/ui/layouts/LayoutTestSupport.h"

namespace bolt {
namespace layout_core_test {

using layout_test::kNormalColor;
using layout_test::LayoutTest;
using layout_test::ProbeWidget;
using renderer_test::kBlack;
using renderer_test::kBlue;
using renderer_test::kRed;
using ui::Layout;

// Shows what the layout keeps to itself.
class InspectedLayout : public Layout {
public:
    // Follows the two-step creation of the library: construct without throwing, then init. A
    // successful object is autoreleased, so callers do not delete it; if init fails the object is
    // deleted here and null is returned.
    static InspectedLayout* create() {
        auto* layout = new (std::nothrow) InspectedLayout();
        if (layout && layout->init()) {
            layout->autorelease();
            return layout;
        }
        delete layout;
        return nullptr;
    }
    // The three accessors return plain pointers that the layout still owns. They are null while
    // the matching stencil or renderer does not exist, and a pointer fetched earlier must not be
    // used after a type switch.
    DrawNode* stencil() const { return _clippingStencil; }
    LayerColor* solid() const { return _colorRender.get(); }
    LayerGradient* gradient() const { return _gradientRender.get(); }
};

class LayoutCoreTest : public LayoutTest {};

TEST_F(LayoutCoreTest, StartsAsAnEmptyAbsoluteLayoutAndIsMadeByName) {
    Layout* layout = Layout::create();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getDescription(), "Layout");
    EXPECT_EQ(layout->getContentSize(), Size::ZERO);
    EXPECT_EQ(layout->getAnchorPoint(), Vec2::ZERO);
    EXPECT_FALSE(layout->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(layout->getLayoutType(), Layout::ArrangeKind::ABSOLUTE);
    // An absolute layout has no manager, so its children stay where they were put.
    EXPECT_EQ(layout->createLayoutManager(), nullptr);
    EXPECT_FALSE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getBackGroundColorVector(), Vec2(0, -1));

    // Creation by name goes through the object factory and returns a general Ref. The cast gives
    // null both for an unknown name and for an object of another class.
    Ref* made = ObjectFactory::getInstance()->createObject("Layout");
    ASSERT_NE(dynamic_cast<Layout*>(made), nullptr);
}

TEST_F(LayoutCoreTest, ChildrenGetTheParameterKindOfTheLayoutType) {
    Layout* layout = Layout::create();
    ProbeWidget* early = sized(Size(10, 10));
    layout->addChild(early);
    EXPECT_EQ(early->getLayoutParameter(), nullptr);  // absolute: nothing supplied

    // Changing the type also supplies parameters to children that are already in the layout, not
    // just to those added later.
    layout->setLayoutType(Layout::ArrangeKind::VERTICAL);
    ASSERT_NE(linearOf(early), nullptr);
    // A child that already has a linear parameter keeps it.
    ui::LinearLayoutParameter* own = ui::LinearLayoutParameter::create();
    ProbeWidget* late = sized(Size(10, 10));
    // Set before addChild, so the pointer comparison below shows that the layout keeps a fitting
    // parameter instead of replacing it.
    late->setLayoutParameter(own);
    layout->addChild(late, 3, "late");
    EXPECT_EQ(late->getLayoutParameter(), own);
    Node* plain = Node::create();
    // A plain node cannot hold a layout parameter, but it is still accepted and keeps its tag.
    layout->addChild(plain, 0, 7);
    EXPECT_EQ(plain->getTag(), 7);

    // Linear parameters do not fit a relative layout, so both widgets get new ones, including the
    // one that brought its own. Gravity set on the old parameter does not carry over.
    layout->setLayoutType(Layout::ArrangeKind::RELATIVE);
    EXPECT_NE(relativeOf(early), nullptr);
    EXPECT_NE(relativeOf(late), nullptr);
    EXPECT_NE(dynamic_cast<ui::RelativeLayoutManager*>(layout->createLayoutManager()), nullptr);
}

// Visiting the layout during render triggers the pass, and the pass clears the dirty flag. The
// child is moved by hand before several steps, so that its return to the top shows that a pass
// really ran.
TEST_F(LayoutCoreTest, LayoutPassesRunAtVisitOnlyWhenDirty) {
    Layout* layout = layoutAt(0, 0, Size(100, 100));
    layout->setLayoutType(Layout::ArrangeKind::VERTICAL);
    scene->addChild(layout);
    ProbeWidget* a = sized(Size(10, 10));
    layout->addChild(a);
    EXPECT_TRUE(layout->isLayoutDirty());
    render(scene);
    EXPECT_FALSE(layout->isLayoutDirty());
    EXPECT_EQ(a->getPosition(), Vec2(0, 90));

    // Moving the child by hand sticks until something makes the layout dirty.
    a->setPosition(Vec2(50, 50));
    render(scene);
    EXPECT_EQ(a->getPosition(), Vec2(50, 50));
    // A new size makes the layout dirty. The child returns to the top edge, now at 200 - 10 = 190.
    layout->setContentSize(Size(100, 200));
    render(scene);
    EXPECT_EQ(a->getPosition(), Vec2(0, 190));

    Node* extra = Node::create();
    layout->addChild(extra);
    // This render uses up the dirty state caused by addChild. Without it the pass checked below
    // could come from the adding rather than the removal.
    render(scene);
    a->setPosition(Vec2(50, 50));
    layout->removeChild(extra);
    render(scene);
    EXPECT_EQ(a->getPosition(), Vec2(0, 190));
    a->setPosition(Vec2(50, 50));
    // Runs the pass at once, without a render and although the layout was clean.
    layout->forceDoLayout();
    EXPECT_EQ(a->getPosition(), Vec2(0, 190));
}

// At most one colour renderer exists at a time. Colours, opacity and vector are set before the
// type here, so the layout must store them and apply them when it creates the renderer.
TEST_F(LayoutCoreTest, BackgroundColourRenderersFollowTheType) {
    InspectedLayout* layout = InspectedLayout::create();
    layout->setContentSize(Size(80, 40));
    layout->setBackGroundColor(Color3B(10, 20, 30));
    layout->setBackGroundColorOpacity(128);
    layout->setBackGroundColorType(Layout::BackgroundFill::SOLID);
    ASSERT_NE(layout->solid(), nullptr);
    EXPECT_EQ(layout->solid()->getContentSize(), Size(80, 40));
    EXPECT_EQ(layout->solid()->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(layout->solid()->getOpacity(), 128);
    // The negative order puts the colour beneath children that have the default order of 0.
    EXPECT_EQ(layout->solid()->getLocalZOrder(), -2);

    layout->setBackGroundColor(Color3B::RED, Color3B::BLUE);
    layout->setBackGroundColorVector(Vec2(1, 0));
    layout->setBackGroundColorType(Layout::BackgroundFill::GRADIENT);
    EXPECT_EQ(layout->solid(), nullptr);
    ASSERT_NE(layout->gradient(), nullptr);
    EXPECT_EQ(layout->gradient()->getStartColor(), Color3B::RED);
    EXPECT_EQ(layout->gradient()->getEndColor(), Color3B::BLUE);
    EXPECT_EQ(layout->gradient()->getVector(), Vec2(1, 0));
    // A count of one shows that the solid renderer was removed from the protected children when
    // the gradient took its place.
    EXPECT_EQ(layout->getProtectedChildren().size(), 1u);

    // The background has to follow later size changes too, not just take the size it was created
    // with.
    layout->setContentSize(Size(90, 50));
    EXPECT_EQ(layout->gradient()->getContentSize(), Size(90, 50));
    layout->setBackGroundColorType(Layout::BackgroundFill::NONE);
    EXPECT_EQ(layout->gradient(), nullptr);
    EXPECT_TRUE(layout->getProtectedChildren().empty());
}

TEST_F(LayoutCoreTest, BackgroundDrawsColourThenImageUnderTheChildren) {
    // A 4 x 4 red image over a blue colour, and a green child in the middle.
    const std::string image = writeImage("red.png", 4, 4, [](int, int) { return kRed; });
    // The layout covers x from 100 to 300 and y from 100 to 200, and the child covers 110 to 130
    // on both axes. That is why (115, 115) tests the child, (150, 150) the bare background and
    // (50, 50) the empty scene.
    Layout* layout = layoutAt(100, 100, Size(200, 100));
    layout->setBackGroundColorType(Layout::BackgroundFill::SOLID);
    layout->setBackGroundColor(Color3B::BLUE);
    layout->setBackGroundImage(image);
    // This is the size of the image, not the area it is drawn over.
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(4, 4));
    ProbeWidget* child = sized(Size(20, 20));
    child->setPosition(Vec2(10, 10));
    layout->addChild(child);
    scene->addChild(layout);
    render(scene);
    // The image sits unstretched at the centre.
    expectPixels({{150, 150, kBlue}, {200, 150, kRed}, {115, 115, kNormalColor}, {50, 50, kBlack}});

    // Nine-slice on: the image covers the whole layout, still under the child.
    layout->setBackGroundImageScale9Enabled(true);
    render(scene);
    expectPixels({{150, 150, kRed}, {295, 195, kRed}, {115, 115, kNormalColor}, {305, 150, kBlack}});

    // Removing the image leaves the colour type alone, so blue shows again even at the centre.
    layout->removeBackGroundImage();
    EXPECT_EQ(layout->getBackGroundImageFileName(), "");
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size::ZERO);
    render(scene);
    expectPixels({{150, 150, kBlue}, {200, 150, kBlue}});
}

TEST_F(LayoutCoreTest, GradientBackgroundRunsFromStartToEnd) {
    Layout* layout = layoutAt(0, 0, Size(200, 200));
    layout->setBackGroundColorType(Layout::BackgroundFill::GRADIENT);
    layout->setBackGroundColor(Color3B::RED, Color3B::BLUE);
    scene->addChild(layout);
    render(scene);
    // The default vector (0, -1) runs from the top (start) to the bottom (end).
    const Color4B top = renderer_test::pixel(100, 195);
    // Both samples lie 5 pixels inside an edge, about 2.5 percent along the gradient. The weaker
    // channel is then near 6 and the stronger near 249, so limits of 25 and 230 leave room for
    // rounding.
    const Color4B bottom = renderer_test::pixel(100, 5);
    EXPECT_GT(top.r, 230);
    EXPECT_LT(top.b, 25);
    EXPECT_GT(bottom.b, 230);
    EXPECT_LT(bottom.r, 25);
}

// Nine-slice can be switched on before there is an image. The renderer made at that point must be
// reused when the image arrives, or settings applied in between would be lost.
TEST_F(LayoutCoreTest, ScaleNineBeforeAnyImageMakesAnEmptyRendererThatKeepsIt) {
    const std::string image = writeImage("pad.png", 30, 30, [](int, int) { return kRed; });
    Layout* layout = layoutAt(0, 0, Size(100, 60));
    layout->setBackGroundImage("");  // ignored
    EXPECT_EQ(layout->getBackGroundImageRenderer(), nullptr);
    layout->setBackGroundImageScale9Enabled(true);
    ui::Scale9Sprite* renderer = layout->getBackGroundImageRenderer();
    ASSERT_NE(renderer, nullptr);
    // Insets, colour and opacity go to a renderer that has no texture yet. The insets mark the
    // middle third of the 30 x 30 image that is loaded afterwards.
    layout->setBackGroundImageCapInsets(Rect(10, 10, 10, 10));
    layout->setBackGroundImageColor(Color3B(1, 2, 3));
    layout->setBackGroundImageOpacity(99);
    layout->setBackGroundImage(image);
    // The same pointer proves that the image was loaded into the existing renderer, which explains
    // why the colour and opacity below survive.
    EXPECT_EQ(layout->getBackGroundImageRenderer(), renderer);
    EXPECT_TRUE(renderer->isScale9Enabled());
    EXPECT_EQ(renderer->getContentSize(), Size(100, 60));
    // The renderer is placed at the middle of the layout: 100 / 2 and 60 / 2.
    EXPECT_EQ(renderer->getPosition(), Vec2(50, 30));
    EXPECT_EQ(renderer->getColor(), Color3B(1, 2, 3));
    EXPECT_EQ(renderer->getOpacity(), 99);
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(30, 30));
}

// A stencil exists only while clipping is enabled and the type is STENCIL, whichever of the two is
// set first.
TEST_F(LayoutCoreTest, ClippingTypeSwitchesMakeAndDropTheStencil) {
    InspectedLayout* layout = InspectedLayout::create();
    EXPECT_EQ(layout->stencil(), nullptr);
    layout->setClippingEnabled(true);
    DrawNode* first = layout->stencil();
    ASSERT_NE(first, nullptr);
    // Switching to scissor drops the stencil but leaves clipping on. Switching back has to build a
    // stencil again without another call to setClippingEnabled.
    layout->setClippingType(Layout::ClipKind::SCISSOR);
    EXPECT_EQ(layout->stencil(), nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    layout->setClippingType(Layout::ClipKind::STENCIL);
    EXPECT_NE(layout->stencil(), nullptr);
    layout->setClippingEnabled(false);
    EXPECT_EQ(layout->stencil(), nullptr);
    // Scissor clipping never needs a stencil.
    layout->setClippingType(Layout::ClipKind::SCISSOR);
    layout->setClippingEnabled(true);
    EXPECT_EQ(layout->stencil(), nullptr);
}

TEST_F(LayoutCoreTest, CloneCopiesTheLayoutsOwnProperties) {
    Layout* model = layoutAt(5, 6, Size(70, 80));
    model->setBackGroundColorType(Layout::BackgroundFill::SOLID);
    model->setBackGroundColor(Color3B(1, 2, 3));
    model->setBackGroundColorOpacity(77);
    model->setLayoutType(Layout::ArrangeKind::HORIZONTAL);
    model->setClippingType(Layout::ClipKind::SCISSOR);
    model->setClippingEnabled(true);
    model->setLoopFocus(true);
    model->setPassFocusToChild(false);
    // The model is already HORIZONTAL, so this child receives a linear parameter, which the check
    // on the cloned child relies on.
    model->addChild(sized(Size(10, 10)));
    model->addChild(Node::create());

    auto* copy = dynamic_cast<Layout*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getContentSize(), Size(70, 80));
    EXPECT_EQ(copy->getBackGroundColorType(), Layout::BackgroundFill::SOLID);
    EXPECT_EQ(copy->getBackGroundColor(), Color3B(1, 2, 3));
    EXPECT_EQ(copy->getBackGroundColorOpacity(), 77);
    EXPECT_EQ(copy->getLayoutType(), Layout::ArrangeKind::HORIZONTAL);
    EXPECT_EQ(copy->getClippingType(), Layout::ClipKind::SCISSOR);
    EXPECT_TRUE(copy->isClippingEnabled());
    EXPECT_TRUE(copy->isLoopFocus());
    EXPECT_FALSE(copy->isPassFocusToChild());
    // Widget children are cloned, other nodes are not.
    ASSERT_EQ(copy->getChildrenCount(), 1u);
    // The child count is asserted first because index 0 must exist. The cloned child has to carry
    // a linear parameter as well, so that the copy can arrange it.
    EXPECT_NE(linearOf(dynamic_cast<ui::Widget*>(copy->getChildren()[0])), nullptr);
}

}  // namespace layout_core_test
}  // namespace bolt
