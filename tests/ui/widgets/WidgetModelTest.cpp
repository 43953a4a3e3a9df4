/*
 * Checks the state a widget holds and derives when no input events are involved: its defaults,
 * sizes and positions, flip, looks, layout parameters, cloning, drawing and shared program states.
 * Most of the tests use a probe widget that writes its look hooks into a journal and counts its
 * renderer adaptations, so the order and number of calls can be compared as text or numbers.
 * Percent values depend on a parent that is running in the scene, so those tests first put a
 * parent there and then add or change the child. The last tests render the scene and measure
 * pixels instead of reading properties.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/layouts/LayoutParameter.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace widget_test {

using ui::Widget;

// Adds a running parent to the shared widget fixture, because size and position percents are
// worked out against a parent once the child is running under it.
class WidgetModelTest : public WidgetTest {
protected:
    // A running parent widget of the given size at the scene's origin.
    ProbeWidget* runningParent(const Size& size) {
        ProbeWidget* parent = placed(0, 0, size);
        scene->addChild(parent);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a helper that returns a pointer.
        EXPECT_TRUE(parent->isRunning());
        return parent;
    }
};

TEST_F(WidgetModelTest, ANewWidgetHasTheDefaults) {
    Widget* widget = Widget::create();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(widget->getBrightStyle(), Widget::LookState::NORMAL);
    EXPECT_TRUE(widget->isEnabled());
    EXPECT_TRUE(widget->isBright());
    EXPECT_FALSE(widget->isTouchEnabled());
    EXPECT_FALSE(widget->isSwallowTouches());
    EXPECT_TRUE(widget->isPropagateTouchEvents());
    EXPECT_TRUE(widget->isFocusEnabled());
    EXPECT_FALSE(widget->isFocused());
    EXPECT_EQ(widget->getSizeType(), Widget::SizeMode::ABSOLUTE);
    EXPECT_EQ(widget->getPositionType(), Widget::PositionMode::ABSOLUTE);
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);
    EXPECT_EQ(widget->getDescription(), "Widget");
    // A plain widget has no separate renderer to hand out, so it answers with itself.
    EXPECT_EQ(widget->getVirtualRenderer(), widget);

    // Init makes the renderers before it shows the normal look.
    ProbeWidget* probe = ProbeWidget::create();
    EXPECT_EQ(probe->journal, "create normal ");
    // Ignoring the requested size is the default, so the content size is the probe's own 30 by 20.
    EXPECT_EQ(probe->getContentSize(), Size(30, 20));
}

// While the size is ignored, a requested size is only remembered and the content size stays the
// renderer's. Switching the mode picks between the two: 100 by 50 when it is off, 30 by 20 when it
// is on again, with neither value lost.
TEST_F(WidgetModelTest, IgnoreSizeKeepsTheRequestedSizeAsTheCustomSize) {
    ProbeWidget* widget = ProbeWidget::create(Size(30, 20));
    widget->setContentSize(Size(100, 50));
    EXPECT_EQ(widget->getContentSize(), Size(30, 20));
    EXPECT_EQ(widget->getCustomSize(), Size(100, 50));
    widget->ignoreContentAdaptWithSize(false);
    EXPECT_EQ(widget->getContentSize(), Size(100, 50));
    widget->ignoreContentAdaptWithSize(true);
    EXPECT_EQ(widget->getContentSize(), Size(30, 20));

    // Unify size: the content size is always the size last requested.
    widget->setUnifySizeEnabled(true);
    widget->setContentSize(Size(70, 10));
    EXPECT_EQ(widget->getContentSize(), Size(70, 10));
    widget->fitContentSizeToRenderer(Size(12, 8));
    EXPECT_EQ(widget->getContentSize(), Size(12, 8));
    widget->setUnifySizeEnabled(false);
    // With both modes off, fitting to a renderer size must settle on the custom size. The check
    // compares the two sizes with each other and not with fixed numbers.
    widget->ignoreContentAdaptWithSize(false);
    widget->fitContentSizeToRenderer(Size(12, 8));
    EXPECT_EQ(widget->getContentSize(), widget->getCustomSize());
}

// Goes through both directions of the calculation: percents give size and position when the mode
// is PERCENT, and absolute values give the percents when the mode is ABSOLUTE.
TEST_F(WidgetModelTest, PercentSizeAndPositionFollowTheParentOnEnter) {
    ProbeWidget* parent = runningParent(Size(400, 200));
    ProbeWidget* child = ProbeWidget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setSizeType(Widget::SizeMode::PERCENT);
    child->setSizePercent(Vec2(0.5f, 0.25f));
    child->setPositionType(Widget::PositionMode::PERCENT);
    child->setPositionPercent(Vec2(0.25f, 0.5f));
    // The percents were set before the child had a parent, so entering is what applies them.
    // Against 400 by 200 the size is 400 * 0.5 = 200 by 200 * 0.25 = 50, and the position is 400 *
    // 0.25 = 100, 200 * 0.5 = 100.
    parent->addChild(child);
    EXPECT_EQ(child->getContentSize(), Size(200, 50));
    EXPECT_EQ(child->getCustomSize(), Size(200, 50));
    EXPECT_EQ(child->getPosition(), Vec2(100, 100));

    // The parent's size change reaches the child.
    parent->setContentSize(Size(800, 400));
    EXPECT_EQ(child->getContentSize(), Size(400, 100));
    EXPECT_EQ(child->getPosition(), Vec2(200, 200));

    // While running, percent setters apply at once.
    child->setSizePercent(Vec2(0.1f, 0.1f));
    EXPECT_EQ(child->getContentSize(), Size(80, 40));
    child->setPositionPercent(Vec2(1.0f, 0.0f));
    EXPECT_EQ(child->getPosition(), Vec2(800, 0));

    // Absolute size and position of a running child give their percent of the parent.
    ProbeWidget* absolute = placed(200, 100, Size(80, 100));
    parent->addChild(absolute);
    // The parent is 800 by 400 by now: 80 / 800 = 0.1 and 100 / 400 = 0.25 for the size, 200 / 800
    // and 100 / 400 for the position.
    EXPECT_EQ(absolute->getSizePercent(), Vec2(0.1f, 0.25f));
    EXPECT_EQ(absolute->getPositionPercent(), Vec2(0.25f, 0.25f));
    absolute->setPosition(Vec2(400, 200));
    EXPECT_EQ(absolute->getPositionPercent(), Vec2(0.5f, 0.5f));
}

TEST_F(WidgetModelTest, AParentWithoutSizeGivesZeroPercentsWithoutDividing) {
    ProbeWidget* parent = runningParent(Size(0, 0));
    ProbeWidget* child = placed(50, 60, Size(10, 10));
    parent->addChild(child);
    EXPECT_EQ(child->getSizePercent(), Vec2::ZERO);
    EXPECT_EQ(child->getPositionPercent(), Vec2::ZERO);
    // The zero percents must not be written back as a position; an absolute child stays where it
    // was put.
    EXPECT_EQ(child->getPosition(), Vec2(50, 60));

    // Half a parent dimension missing is missing too.
    parent->setContentSize(Size(100, 0));
    // The size percent is worked out per axis: 10 / 100 = 0.1 across and zero for the missing
    // height. The position percent needs both dimensions, so it stays zero on both axes although
    // 50 / 100 alone would give 0.5.
    EXPECT_EQ(child->getSizePercent(), Vec2(0.1f, 0.0f));
    EXPECT_EQ(child->getPositionPercent(), Vec2::ZERO);
}

// The parent here is a node but not a widget. A percent set under it neither moves the child nor
// gets recalculated from the child's position, until an enter in PERCENT mode uses it.
TEST_F(WidgetModelTest, PositionPercentUnderAPlainNodeIsOnlyStored) {
    Node* plain = Node::create();
    plain->setContentSize(Size(400, 200));
    scene->addChild(plain);
    ProbeWidget* child = placed(10, 20, Size(10, 10));
    plain->addChild(child);
    child->setPositionPercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(child->getPosition(), Vec2(10, 20));
    // A plain node parent leaves the position percent alone when the position changes.
    child->setPosition(Vec2(40, 40));
    EXPECT_EQ(child->getPositionPercent(), Vec2(0.5f, 0.5f));

    // The next enter applies it against the plain node's size.
    child->setPositionType(Widget::PositionMode::PERCENT);
    // Keeps the child alive while no parent holds it; the release below balances this once the
    // node has taken it back.
    child->retain();
    child->removeFromParentAndCleanup(false);
    plain->addChild(child);
    child->release();
    // Half of the plain node's 400 by 200.
    EXPECT_EQ(child->getPosition(), Vec2(200, 100));
}

TEST_F(WidgetModelTest, BoundariesAndWorldPosition) {
    ProbeWidget* parent = runningParent(Size(400, 200));
    parent->setPosition(Vec2(10, 20));
    ProbeWidget* child = placed(100, 50, Size(40, 30));
    child->setAnchorPoint(Vec2(0.5f, 0.25f));
    parent->addChild(child);
    // The edges are in the parent's space and allow for the anchor: left is 100 - 0.5 * 40 = 80
    // and bottom is 50 - 0.25 * 30 = 42.5. Right and top add the full 40 and 30 to those.
    EXPECT_FLOAT_EQ(child->getLeftBoundary(), 80);
    EXPECT_FLOAT_EQ(child->getBottomBoundary(), 42.5f);
    EXPECT_FLOAT_EQ(child->getRightBoundary(), 120);
    EXPECT_FLOAT_EQ(child->getTopBoundary(), 72.5f);
    // The world position is that of the child's anchor point, so the anchor does not shift it: the
    // parent's (10, 20) plus (100, 50).
    EXPECT_EQ(child->getWorldPosition(), Vec2(110, 70));
}

TEST_F(WidgetModelTest, FlippingNegatesTheStoredScaleButNotTheApparentOne) {
    Widget* widget = Widget::create();
    widget->setFlippedX(true);
    widget->setScaleX(2);
    // The qualified call goes past the widget's own getter to the stored scale, which carries the
    // sign of the flip. The widget's getter takes the sign out again, so callers read back what
    // they set.
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -2);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2);
    EXPECT_FLOAT_EQ(widget->getScale(), 2);
    widget->setFlippedX(false);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), 2);

    widget->setFlippedY(true);
    widget->setScale(3);
    EXPECT_FLOAT_EQ(widget->Node::getScaleY(), -3);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), 3);
    EXPECT_FLOAT_EQ(widget->getScaleZ(), 3);
    widget->setScale(4, 5);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 4);
    EXPECT_FLOAT_EQ(widget->getScaleY(), 5);
    EXPECT_FLOAT_EQ(widget->Node::getScaleY(), -5);

    // The flip mirrors hit testing: a flipped widget still takes points on its own rectangle.
    ProbeWidget* parent = runningParent(Size(400, 200));
    // The anchor is the lower left corner, so mirroring about it moves the rectangle from x
    // 100..140 to x 60..100. That is why 90 hits and 110 misses.
    ProbeWidget* flipped = placed(100, 100, Size(40, 20));
    flipped->setFlippedX(true);
    parent->addChild(flipped);
    EXPECT_TRUE(flipped->hitTest(Vec2(90, 110)));
    EXPECT_FALSE(flipped->hitTest(Vec2(110, 110)));
}

TEST_F(WidgetModelTest, BrightAndHighlightPickTheLookHooks) {
    ProbeWidget* widget = ProbeWidget::create();
    widget->journal.clear();

    // Setting the same brightness again runs the hook again, unlike the highlight and the bright
    // style below, which ignore a repeated value.
    widget->setBright(true);
    widget->setBright(true);
    EXPECT_EQ(widget->journal, "normal normal ");

    widget->journal.clear();
    widget->setHighlighted(true);
    EXPECT_EQ(widget->getBrightStyle(), Widget::LookState::PRESSED);
    widget->setHighlighted(true);
    widget->setHighlighted(false);
    EXPECT_EQ(widget->journal, "pressed normal ");

    widget->journal.clear();
    // A widget that is not bright has no pressed look: highlighting it shows the disabled look
    // once more and leaves the bright style at NORMAL.
    widget->setBright(false);
    widget->setHighlighted(true);
    EXPECT_EQ(widget->journal, "disabled disabled ");
    EXPECT_EQ(widget->getBrightStyle(), Widget::LookState::NORMAL);

    widget->journal.clear();
    // The widget is still not bright here, yet setting the style directly reaches the pressed and
    // normal hooks. The repeated PRESSED and the NONE add nothing to the journal.
    widget->setBrightStyle(Widget::LookState::PRESSED);
    widget->setBrightStyle(Widget::LookState::PRESSED);
    widget->setBrightStyle(Widget::LookState::NONE);
    widget->setBrightStyle(Widget::LookState::NORMAL);
    EXPECT_EQ(widget->journal, "pressed normal ");

    // A disabled widget keeps its look.
    widget->journal.clear();
    widget->setEnabled(false);
    EXPECT_EQ(widget->journal, "");
}

// A widget holds one parameter of each kind side by side, and the getter returns the one of the
// kind set last.
TEST_F(WidgetModelTest, LayoutParametersAreKeptPerKind) {
    Widget* widget = Widget::create();
    scene->addChild(widget);  // alive across the pool clears below
    // Null is accepted and leaves the widget without a parameter.
    widget->setLayoutParameter(nullptr);
    EXPECT_EQ(widget->getLayoutParameter(), nullptr);

    ui::LinearLayoutParameter* linear = ui::LinearLayoutParameter::create();
    ui::RelativeLayoutParameter* relative = ui::RelativeLayoutParameter::create();
    widget->setLayoutParameter(linear);
    EXPECT_EQ(widget->getLayoutParameter(), linear);
    widget->setLayoutParameter(relative);
    EXPECT_EQ(widget->getLayoutParameter(), relative);
    EXPECT_EQ(static_cast<ui::LayoutParameterProtocol*>(widget)->getLayoutParameter(), relative);

    // Replacing a kind releases the old parameter and keeps the new one alive.
    ui::LinearLayoutParameter* second = ui::LinearLayoutParameter::create();
    // This extra reference lets the count be read after the widget has let go of the parameter.
    linear->retain();
    const unsigned int before = linear->getReferenceCount();
    widget->setLayoutParameter(second);
    // The drop by one also shows that setting the relative parameter in between had not released
    // the linear one.
    EXPECT_EQ(linear->getReferenceCount(), before - 1);
    linear->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(widget->getLayoutParameter(), second);
    // The pool's reference is gone after the clear, so the one left is the widget's.
    EXPECT_EQ(second->getReferenceCount(), 1u);
}

// Gives the model values that differ from the defaults wherever a copy is expected, so that a
// property the clone skips shows up as a failure.
TEST_F(WidgetModelTest, CloneCopiesTheWidgetTreeButNotPlainNodes) {
    ProbeWidget* model = placed(5, 6, Size(40, 30));
    model->setTag(9);
    model->setName("model");
    model->setActionTag(77);
    model->setTouchEnabled(true);
    model->setFlippedX(true);
    model->setScaleX(2);
    model->setRotation(30);
    model->setColor(Color3B(10, 20, 30));
    model->setOpacity(100);
    model->setFocusEnabled(false);
    model->setPropagateTouchEvents(false);
    model->setCallbackName("onTap");
    model->ownProperty = "own";
    int touches = 0, events = 0;
    model->addTouchEventListener([&](Ref*, Widget::TouchEventType) { ++touches; });
    model->setEventCallback([&](Ref*, int) { ++events; });
    ui::LinearLayoutParameter* parameter = ui::LinearLayoutParameter::create();
    parameter->setMargin(ui::Margin(1, 2, 3, 4));
    model->setLayoutParameter(parameter);
    model->addChild(ProbeWidget::create());
    // A plain node between two widgets: the copy must skip it and still take the widget after it,
    // which leaves two children out of three.
    model->addChild(Node::create());
    model->addChild(ProbeWidget::create());

    Widget* copy = model->clone();
    ASSERT_NE(dynamic_cast<ProbeWidget*>(copy), nullptr);
    auto* probe = static_cast<ProbeWidget*>(copy);
    EXPECT_EQ(probe->ownProperty, "own");
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_EQ(copy->getActionTag(), 77);
    EXPECT_TRUE(copy->isTouchEnabled());
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2);
    EXPECT_FLOAT_EQ(copy->getRotation(), 30);
    EXPECT_EQ(copy->getContentSize(), Size(40, 30));
    EXPECT_EQ(copy->getPosition(), Vec2(5, 6));
    EXPECT_EQ(copy->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(copy->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(copy->getOpacity(), 100);
    EXPECT_FALSE(copy->isFocusEnabled());
    EXPECT_FALSE(copy->isPropagateTouchEvents());
    // The callback name is deliberately expected to be empty: it is not carried over to the copy.
    EXPECT_EQ(copy->getCallbackName(), "");
    ASSERT_NE(copy->getLayoutParameter(), nullptr);
    // The parameter is copied and not shared: another object with the same margin.
    EXPECT_NE(copy->getLayoutParameter(), parameter);
    EXPECT_EQ(copy->getLayoutParameter()->getMargin(), ui::Margin(1, 2, 3, 4));

    ASSERT_EQ(copy->getChildrenCount(), 2u);
    EXPECT_NE(dynamic_cast<ProbeWidget*>(copy->getChildren()[0]), nullptr);
    EXPECT_NE(dynamic_cast<ProbeWidget*>(copy->getChildren()[1]), nullptr);

    // The touch event callback is shared; the widget event callback is not.
    probe->notifyTouchBegan();
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(events, 0);
}

// The widget and its node base each keep their own pair of strings, so code that reads through the
// qualified node getters does not see what was set on the widget.
TEST_F(WidgetModelTest, CallbackStringsAreTheWidgetsOwn) {
    Widget* widget = Widget::create();
    widget->setCallbackType("Click");
    widget->setCallbackName("onStart");
    EXPECT_EQ(widget->getCallbackType(), "Click");
    EXPECT_EQ(widget->getCallbackName(), "onStart");
    EXPECT_EQ(widget->Node::getCallbackType(), "");
    EXPECT_EQ(widget->Node::getCallbackName(), "");
}

TEST_F(WidgetModelTest, VisitAdaptsTheRenderersOfVisibleWidgetsOnly) {
    ProbeWidget* widget = placed(100, 100, Size(60, 40));
    scene->addChild(widget);
    render(scene);
    // The renderer has taken the widget's size by the end of a render, since adapting happens
    // during the visit.
    EXPECT_EQ(widget->renderer()->getContentSize(), Size(60, 40));
    const label_test::PixelBox box = findBox([](const Color4B& c) { return c.g > 150 && c.r < 50; });
    EXPECT_EQ(box.left, 100);
    EXPECT_EQ(box.bottom, 100);
    EXPECT_EQ(box.width(), 60);
    EXPECT_EQ(box.height(), 40);

    // Rendering above has already adapted the renderer, so the hidden pass is measured against
    // this count and not against zero.
    const int adapted = widget->adaptCalls;
    widget->setVisible(false);
    render(scene);
    EXPECT_EQ(widget->adaptCalls, adapted);
    EXPECT_TRUE(litBox().empty());
}

TEST_F(WidgetModelTest, ProgramStatesForTheNormalAndGrayLooks) {
    GLProgramState* normal = Widget::getNormalProgramState();
    ASSERT_NE(normal, nullptr);
    // Repeated calls return the same state object, so widgets share it.
    EXPECT_EQ(normal, Widget::getNormalProgramState());
    GLProgramState* gray = Widget::getGrayProgramState();
    ASSERT_NE(gray, nullptr);
    EXPECT_NE(gray, normal);

    // The gray look draws the texture's luminance with its alpha, whatever the vertex colour.
    writeImage("swatch.png", 8, 8, [](int, int) { return Color4B(200, 100, 50, 255); });
    Sprite* sprite = Sprite::create("swatch.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(Vec2(100, 100));
    sprite->setScale(4);
    // Pure red would wipe out green and blue if the vertex colour were multiplied in, so an even
    // gray proves that it is ignored.
    sprite->setColor(Color3B(255, 0, 0));
    sprite->setGLProgramState(gray);
    scene->addChild(sprite);
    render(scene);
    // 42.52 + 71.52 + 3.61 = 117.65, which the added half rounds to 118.
    const int luminance = static_cast<int>(0.2126f * 200 + 0.7152f * 100 + 0.0722f * 50 + 0.5f);
    // The 8 pixel image at scale 4 covers 32 pixels from 100, so the inclusive range ends at 131.
    // The lambda captures nothing and therefore works out the luminance again; each channel may be
    // off by 2 for rounding.
    const int grayPixels = countPixels(100, 100, 131, 131, [](const Color4B& c) {
        const int l = static_cast<int>(0.2126f * 200 + 0.7152f * 100 + 0.0722f * 50 + 0.5f);
        return std::abs(c.r - l) <= 2 && std::abs(c.g - l) <= 2 && std::abs(c.b - l) <= 2;
    });
    EXPECT_EQ(grayPixels, 32 * 32) << "luminance " << luminance;
}

}  // namespace widget_test
}  // namespace bolt
