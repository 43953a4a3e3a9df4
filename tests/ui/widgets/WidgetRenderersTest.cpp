/*
 * Runs one scenario over a table of widget kinds to check that each survives losing its internal
 * parts. Each row pairs a factory with an action typed for that kind, and a single loop drives
 * them all. The loop draws the widget once, strips its parts, runs the action, then resizes,
 * redraws and clones it. Most rows assert nothing of their own, so a crash or a memory checker's
 * report is the main sign of failure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/ScrollView.h"
#include "bolt/ui/text/RichText.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/text/TextAtlas.h"
#include "bolt/ui/text/TextBMFont.h"
#include "bolt/ui/text/TextField.h"
#include "bolt/ui/widgets/Button.h"
#include "bolt/ui/widgets/CheckBox.h"
#include "bolt/ui/widgets/ImageView.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "bolt/ui/widgets/Slider.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace widget_renderers_test {

using namespace ui;

// Adds nothing to the shared fixture, which supplies the scene and switches D-pad navigation off
// around each test; the separate type gives these tests their own suite name.
class WidgetRenderersTest : public widget_test::WidgetTest {};

// A script may take a widget's own parts away (removeAllProtectedChildren): the widget owns its
// renderers, so it goes on working on them (no longer drawn) instead of using freed nodes.
TEST_F(WidgetRenderersTest, AWidgetWhosePartsWereRemovedKeepsWorking) {
    struct Case {
        const char* name;
        std::function<Widget*()> make;
        // Gets the widget that make returned in the same row. The actions downcast with
        // static_cast, which is unchecked, so the two types in a row must agree.
        std::function<void(Widget*)> use;
    };
    const Case cases[] = {
        {"button", [] { return Button::create(); },
         [](Widget* w) {
             auto* b = static_cast<Button*>(w);
             b->setTitleText("again");
             b->setTitleFontSize(30);
             b->setScale9Enabled(true);
             // Asked after three changes to the stripped button, so the title renderer must still
             // be reachable then.
             EXPECT_NE(b->getTitleRenderer(), nullptr);
         }},
        {"check box", [] { return CheckBox::create(); },
         [](Widget* w) { static_cast<CheckBox*>(w)->setSelected(true); }},
        {"slider", [] { return Slider::create(); },
         [](Widget* w) {
             static_cast<Slider*>(w)->setScale9Enabled(true);
             static_cast<Slider*>(w)->setPercent(40);
         }},
        {"image", [] { return ImageView::create(); },
         [](Widget* w) { static_cast<ImageView*>(w)->setScale9Enabled(true); }},
        {"loading bar", [] { return LoadingBar::create(); },
         [](Widget* w) {
             static_cast<LoadingBar*>(w)->setScale9Enabled(true);
             static_cast<LoadingBar*>(w)->setPercent(30);
         }},
        {"text", [] { return Text::create("text", "", 20); },
         [](Widget* w) { static_cast<Text*>(w)->setString("again"); }},
        {"text field", [] { return TextField::create("place", "", 20); },
         [](Widget* w) { static_cast<TextField*>(w)->setString("again"); }},
        {"bitmap-font text", [] { return TextBMFont::create(); },
         [](Widget* w) { static_cast<TextBMFont*>(w)->setString("again"); }},
        {"atlas text", [] { return TextAtlas::create(); },
         [](Widget* w) { static_cast<TextAtlas*>(w)->setString("1"); }},
        {"layout", [] {
             Layout* l = Layout::create();
             // Set in the factory, so the layout already has a solid fill when its parts are
             // removed and the action then recolours it.
             l->setBackGroundColorType(Layout::BackgroundFill::SOLID);
             return l;
         },
         [](Widget* w) { static_cast<Layout*>(w)->setBackGroundColor(Color3B(1, 2, 3)); }},
        {"scroll view", [] { return ScrollView::create(); },
         [](Widget* w) {
             w->addChild(Node::create());
             static_cast<ScrollView*>(w)->jumpToBottom();
         }},
        {"list view", [] { return ListView::create(); },
         [](Widget* w) { static_cast<ListView*>(w)->pushBackCustomItem(Widget::create()); }},
        {"rich text", [] { return RichText::create(); },
         [](Widget* w) {
             auto* r = static_cast<RichText*>(w);
             r->pushBackElement(RichElementText::create(1, Color3B::WHITE, 255, "again", "", 20));
             // Formats explicitly, so the new element is laid out before the loop resizes the
             // widget.
             r->formatText();
         }},
    };
    for (const Case& c : cases) {
        // All rows share the checks below, so a failure message needs the row's name to tell them
        // apart.
        SCOPED_TRACE(c.name);
        Widget* widget = c.make();
        // A null widget ends the whole test here, and later rows do not run.
        ASSERT_NE(widget, nullptr);
        // Must come before the pool is cleared: the scene's reference is what keeps the widget
        // alive afterwards.
        scene->addChild(widget);
        render(scene);
        // Its parts are held by nothing but the widget from now on, as after the frame they were made in.
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        widget->removeAllProtectedChildrenWithCleanup(true);
        c.use(widget);
        widget->setContentSize(Size(50, 40));
        render(scene);
        EXPECT_NE(widget->clone(), nullptr);
        // Comes last because it gives up the scene's reference, after which the pointer may
        // dangle; it also leaves the scene free for the next row.
        widget->removeFromParent();
    }
}

}  // namespace widget_renderers_test
}  // namespace bolt
