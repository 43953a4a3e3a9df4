#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "bolt/ui/scroll/ScrollView.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace {

// A node of the container kinds a panel can be, counting its own destruction.
template <class Base>
class Counted : public Base {
public:
    static Counted* create(int* deaths) {
        auto* node = new Counted(deaths);
        node->init();
        node->autorelease();
        return node;
    }
    ~Counted() override { ++*_deaths; }

private:
    explicit Counted(int* deaths) : _deaths(deaths) {}
    int* _deaths;
};

void drain() {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

class KeepCycleTest : public widget_test::WidgetTest {};

enum class Panel { Node, Layout, ScrollView, ListView, PageView };

const char* nameOf(Panel panel) {
    switch (panel) {
        case Panel::Node:
            return "node";
        case Panel::Layout:
            return "layout";
        case Panel::ScrollView:
            return "scroll view";
        case Panel::ListView:
            return "list view";
        case Panel::PageView:
            return "page view";
    }
    return "";
}

// The cycle a game may build: a panel and an item in it whose user object is the panel. Nothing
// else holds either once the frame's pool is drained. Each way of breaking it, called from the
// engine (no script holds the receiver), frees both, and nothing touches a freed object on the way
// (the panel went inside its own removeChild before).
TEST_F(KeepCycleTest, EachUnlinkBreaksTheCycleAndFreesBoth) {
    using Unlink = std::function<void(Node * panel, ui::Layout * item)>;
    struct Way {
        const char* name;
        std::vector<Panel> panels;
        Unlink unlink;
    };
    const std::vector<Panel> any{Panel::Node, Panel::Layout, Panel::ScrollView, Panel::ListView,
                                 Panel::PageView};
    // A list view's item taken out of the inner container stays among the list's items, and a page
    // taken out of the view's children stays among its pages: neither breaks the cycle.
    const std::vector<Panel> children{Panel::Node, Panel::Layout, Panel::ScrollView, Panel::ListView};
    const std::vector<Way> ways = {
        {"the item's removeFromParent",
         {Panel::Node, Panel::Layout, Panel::ScrollView},
         [](Node*, ui::Layout* item) { item->removeFromParent(); }},
        {"the panel's removeChild", children,
         [](Node* panel, ui::Layout* item) { panel->removeChild(item); }},
        {"the panel's removeAllChildren", children,
         [](Node* panel, ui::Layout*) { panel->removeAllChildren(); }},
        {"the item's setUserObject(nil)", any, [](Node*, ui::Layout* item) { item->setUserObject(nullptr); }},
        {"the list's removeItem",
         {Panel::ListView},
         [](Node* panel, ui::Layout*) { static_cast<ui::ListView*>(panel)->removeItem(0); }},
        {"the list's removeAllItems",
         {Panel::ListView},
         [](Node* panel, ui::Layout*) { static_cast<ui::ListView*>(panel)->removeAllItems(); }},
        {"the page view's removePage",
         {Panel::PageView},
         [](Node* panel, ui::Layout* item) { static_cast<ui::PageView*>(panel)->removePage(item); }},
        {"the page view's removeAllPages",
         {Panel::PageView},
         [](Node* panel, ui::Layout*) { static_cast<ui::PageView*>(panel)->removeAllPages(); }},
    };
    for (const Way& way : ways) {
        for (Panel kind : way.panels) {
            SCOPED_TRACE(std::string(way.name) + ", " + nameOf(kind));
            int deaths = 0;
            Node* panel = nullptr;
            switch (kind) {
                case Panel::Node:
                    panel = Counted<Node>::create(&deaths);
                    break;
                case Panel::Layout:
                    panel = Counted<ui::Layout>::create(&deaths);
                    break;
                case Panel::ScrollView:
                    panel = Counted<ui::ScrollView>::create(&deaths);
                    break;
                case Panel::ListView:
                    panel = Counted<ui::ListView>::create(&deaths);
                    break;
                case Panel::PageView:
                    panel = Counted<ui::PageView>::create(&deaths);
                    break;
            }
            ui::Layout* item = Counted<ui::Layout>::create(&deaths);
            if (kind == Panel::PageView) {
                static_cast<ui::PageView*>(panel)->addPage(item);
            } else {
                panel->addChild(item);
            }
            item->setUserObject(panel);
            drain();
            ASSERT_EQ(deaths, 0) << "the cycle holds both";
            way.unlink(panel, item);
            drain();
            EXPECT_EQ(deaths, 2);
        }
    }
}

}  // namespace
}  // namespace bolt
