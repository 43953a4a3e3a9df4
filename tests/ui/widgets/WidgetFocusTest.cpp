#include <gtest/gtest.h>

#include <string>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventKeyboard.h"
#include "bolt/director/events/EventListenerFocus.h"
#include "bolt/ui/layouts/Layout.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace widget_test {

using ui::Layout;
using ui::Widget;

constexpr int kLeft = 159, kRight = 160, kUp = 161, kDown = 162;

// Widgets named for the journal; every focus event the dispatcher carries is written down.
class WidgetFocusTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        focusListener = EventListenerFocus::create();
        focusListener->onFocusChange = [this](Widget* lost, Widget* gained) {
            journal += "event(" + nameOf(lost) + "," + nameOf(gained) + ") ";
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(focusListener, 1);
    }
    void TearDown() override {
        if (focusListener) director->getEventDispatcher()->removeEventListener(focusListener);
        WidgetTest::TearDown();
    }

    static std::string nameOf(Widget* widget) { return widget ? widget->getName() : "null"; }

    ProbeWidget* named(const std::string& name) {
        ProbeWidget* widget = placed(0, 0, Size(40, 40));
        widget->setName(name);
        return widget;
    }
    Layout* layout(Layout::ArrangeKind kind, const std::string& name,
                   std::initializer_list<Widget*> children) {
        Layout* made = Layout::create();
        made->setName(name);
        made->setLayoutType(kind);
        made->setContentSize(Size(300, 300));
        for (Widget* child : children) made->addChild(child);
        return made;
    }
    // Releases a D-pad key as the keyboard would report it.
    void key(int code) {
        EventKeyboard pressed(static_cast<EventKeyboard::KeyCode>(code), true);
        director->getEventDispatcher()->dispatchEvent(&pressed);
        EventKeyboard released(static_cast<EventKeyboard::KeyCode>(code), false);
        director->getEventDispatcher()->dispatchEvent(&released);
    }
    static std::string focused() { return nameOf(Widget::getCurrentFocusedWidget()); }

    EventListenerFocus* focusListener = nullptr;
    std::string journal;
};

TEST_F(WidgetFocusTest, RequestFocusCallsTheGainingThenTheLosingCallbackThenOneEvent) {
    ProbeWidget* a = named("A");
    ProbeWidget* b = named("B");
    scene->addChild(a);
    scene->addChild(b);
    for (ProbeWidget* w : {a, b}) {
        w->onFocusChanged = [this, w](Widget* lost, Widget* gained) {
            journal += w->getName() + "(" + nameOf(lost) + "," + nameOf(gained) + ") ";
            w->applyFocusChange(lost, gained);
        };
    }
    a->setFocused(true);
    EXPECT_EQ(journal, "");  // silent
    EXPECT_EQ(focused(), "A");

    b->requestFocus();
    EXPECT_EQ(journal, "B(A,B) A(A,B) event(A,B) ");
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
    EXPECT_EQ(focused(), "B");

    journal.clear();
    b->requestFocus();
    EXPECT_EQ(journal, "");

    // Callbacks replaced by the application no longer move the focus themselves.
    a->onFocusChanged = [this](Widget*, Widget*) { journal += "customA "; };
    b->onFocusChanged = [this](Widget*, Widget*) { journal += "customB "; };
    a->requestFocus();
    EXPECT_EQ(journal, "customA customB event(B,A) ");
    EXPECT_FALSE(a->isFocused());
    EXPECT_EQ(focused(), "B");
}

TEST_F(WidgetFocusTest, DpadStepsThroughAHorizontalLayoutAndLoopsWhenAsked) {
    ProbeWidget* a = named("A");
    ProbeWidget* b = named("B");
    ProbeWidget* c = named("C");
    Layout* row = layout(Layout::ArrangeKind::HORIZONTAL, "row", {a, b, c});
    scene->addChild(row);
    b->setFocused(true);
    Widget::enableDpadNavigation(true);
    ASSERT_NE(Widget::FocusNavigationController::getInstance(), nullptr);

    key(kRight);
    EXPECT_EQ(focused(), "C");
    EXPECT_EQ(journal, "event(B,C) ");
    key(kLeft);
    key(kLeft);
    EXPECT_EQ(focused(), "A");

    // At the end without looping, the focus stays; with looping, it wraps both ways.
    c->requestFocus();
    journal.clear();
    key(kRight);
    EXPECT_EQ(focused(), "C");
    EXPECT_EQ(journal, "");
    row->setLoopFocus(true);
    key(kRight);
    EXPECT_EQ(focused(), "A");
    key(kLeft);
    EXPECT_EQ(focused(), "C");

    // Other keys do nothing; the move happens on release, not on press.
    key(40);
    EXPECT_EQ(focused(), "C");
    EventKeyboard pressOnly(static_cast<EventKeyboard::KeyCode>(kLeft), true);
    director->getEventDispatcher()->dispatchEvent(&pressOnly);
    EXPECT_EQ(focused(), "C");
}

TEST_F(WidgetFocusTest, FocusDisabledChildrenAreSteppedOverAndTheSearchEnds) {
    ProbeWidget* a = named("A");
    ProbeWidget* b = named("B");
    ProbeWidget* c = named("C");
    Layout* row = layout(Layout::ArrangeKind::HORIZONTAL, "row", {a, b, c});
    scene->addChild(row);
    b->setFocusEnabled(false);
    a->setFocused(true);
    Widget::enableDpadNavigation(true);
    key(kRight);
    EXPECT_EQ(focused(), "C");
    key(kLeft);
    EXPECT_EQ(focused(), "A");

    // Nothing else can take the focus, looping or not: every search ends where it began.
    c->setFocusEnabled(false);
    row->setLoopFocus(true);
    key(kRight);
    EXPECT_EQ(focused(), "A");
    key(kLeft);
    EXPECT_EQ(focused(), "A");
}

TEST_F(WidgetFocusTest, LeavingARowUpwardsEntersTheRowAboveAtTheNearestChild) {
    // A vertical column of two rows: the top row's children are further up the screen.
    ProbeWidget* t1 = named("T1");
    ProbeWidget* t2 = named("T2");
    ProbeWidget* t3 = named("T3");
    ProbeWidget* b1 = named("B1");
    ProbeWidget* b2 = named("B2");
    ProbeWidget* b3 = named("B3");
    Layout* top = layout(Layout::ArrangeKind::HORIZONTAL, "top", {t1, t2, t3});
    Layout* bottom = layout(Layout::ArrangeKind::HORIZONTAL, "bottom", {b1, b2, b3});
    top->setContentSize(Size(300, 40));
    bottom->setContentSize(Size(300, 40));
    Layout* column = layout(Layout::ArrangeKind::VERTICAL, "column", {top, bottom});
    scene->addChild(column);
    render(scene);  // the layout passes place the rows and their children

    ASSERT_GT(t3->getWorldPosition().y, b3->getWorldPosition().y);
    ASSERT_NEAR(t3->getWorldPosition().x, b3->getWorldPosition().x, 0.5f);
    b3->setFocused(true);
    Widget::enableDpadNavigation(true);
    key(kUp);
    EXPECT_EQ(focused(), "T3");
    key(kDown);
    EXPECT_EQ(focused(), "B3");
    key(kLeft);
    key(kUp);
    EXPECT_EQ(focused(), "T2");
}

TEST_F(WidgetFocusTest, KeysDoNothingUntilAWidgetIsFocused) {
    ProbeWidget* a = named("A");
    ProbeWidget* b = named("B");
    Layout* row = layout(Layout::ArrangeKind::HORIZONTAL, "row", {a, b});
    scene->addChild(row);
    Widget::enableDpadNavigation(true);
    key(kRight);
    EXPECT_EQ(focused(), "null");
    EXPECT_EQ(journal, "");
    a->setFocused(true);
    key(kRight);
    EXPECT_EQ(focused(), "B");

    Widget::enableDpadNavigation(false);
    EXPECT_EQ(Widget::FocusNavigationController::getInstance(), nullptr);
    key(kLeft);
    EXPECT_EQ(focused(), "B");
}

// Run under AddressSanitizer: a key after the widget the controller searches from is gone must
// not reach freed memory.
TEST_F(WidgetFocusTest, DestroyingTheFocusedWidgetEndsNavigationSafely) {
    ProbeWidget* a = named("A");
    ProbeWidget* b = named("B");
    Layout* row = layout(Layout::ArrangeKind::HORIZONTAL, "row", {a, b});
    scene->addChild(row);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();  // the row holds the only references
    a->setFocused(true);
    Widget::enableDpadNavigation(true);

    row->removeChild(a);  // destroyed here
    EXPECT_EQ(Widget::getCurrentFocusedWidget(), nullptr);
    EXPECT_EQ(Widget::FocusNavigationController::getInstance(), nullptr);
    key(kRight);
    key(kLeft);
    EXPECT_EQ(focused(), "null");

    // Enabled again, it follows the next focused widget.
    b->setFocused(true);
    Widget::enableDpadNavigation(true);
    key(kLeft);
    EXPECT_EQ(focused(), "B");
}

TEST_F(WidgetFocusTest, TheControllerForgetsAnUnfocusedCurrentWidgetThatDies) {
    // With the callbacks replaced, a navigation step moves the controller but not the focus: the
    // controller's current widget is then a widget that is not the focused one.
    ProbeWidget* a = named("A");
    ProbeWidget* b = named("B");
    Layout* row = layout(Layout::ArrangeKind::HORIZONTAL, "row", {a, b});
    scene->addChild(row);
    ProbeWidget* other = named("other");
    scene->addChild(other);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    other->setFocused(true);
    b->onFocusChanged = [](Widget*, Widget*) {};
    a->onFocusChanged = [](Widget*, Widget*) {};
    a->setFocused(true);
    other->setFocused(true);  // the focused widget, while the controller searches from...
    Widget::enableDpadNavigation(true);
    Widget::FocusNavigationController::getInstance()->setFirstFocusedWidget(a);  // ...A
    key(kRight);
    EXPECT_EQ(Widget::FocusNavigationController::getInstance()->getCurrentWidget(), b);
    EXPECT_EQ(focused(), "other");

    row->removeChild(b);  // destroyed: not the focused widget, so navigation stays on
    ASSERT_NE(Widget::FocusNavigationController::getInstance(), nullptr);
    EXPECT_EQ(Widget::FocusNavigationController::getInstance()->getCurrentWidget(), nullptr);
    key(kLeft);
    EXPECT_EQ(focused(), "other");
}

TEST_F(WidgetFocusTest, AWidgetsOwnNextFocusCallbackComesFirst) {
    ProbeWidget* a = named("A");
    ProbeWidget* b = named("B");
    ProbeWidget* elsewhere = named("X");
    Layout* row = layout(Layout::ArrangeKind::HORIZONTAL, "row", {a, b});
    scene->addChild(row);
    scene->addChild(elsewhere);
    a->onNextFocusedWidget = [elsewhere](Widget::FocusDirection d) -> Widget* {
        return d == Widget::FocusDirection::FOCUS_DOWN ? elsewhere : nullptr;
    };
    a->setFocused(true);
    Widget::enableDpadNavigation(true);
    key(kDown);
    EXPECT_EQ(focused(), "X");
    EXPECT_EQ(journal, "event(A,X) ");
    a->requestFocus();
    key(kRight);  // no opinion: the layout decides
    EXPECT_EQ(focused(), "B");
}

}  // namespace widget_test
}  // namespace bolt
