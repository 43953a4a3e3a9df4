/*
 * Builds a reference cycle between a panel and an item inside it, breaks it in one of several ways
 * and counts destructors to prove that both objects are freed exactly once. The panel owns the
 * item as a child, and the item owns the panel as its user object. Draining the autorelease pool
 * plays the end of a frame: the first drain leaves the cycle as the only owner, and the second
 * releases whatever the unlinking call kept alive. The order of building, draining, unlinking and
 * draining again matters, since a reference left in the pool would hide a leak or an early free.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/nodes/ProtectedNode.h"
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
    // Autorelease hands the creating reference to the pool, so a new node lives only until the
    // next drain unless something else has retained it.
    static Counted* create(int* deaths) {
        auto* node = new Counted(deaths);
        node->init();
        node->autorelease();
        return node;
    }
    // Writes through the caller's pointer, so the counter must outlive the node.
    ~Counted() override { ++*_deaths; }

private:
    explicit Counted(int* deaths) : _deaths(deaths) {}
    int* _deaths;
};

void drain() {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

class KeepCycleTest : public widget_test::WidgetTest {};

enum class Panel { Node, Protected, Layout, ScrollView, ListView, PageView };

const char* nameOf(Panel panel) {
    switch (panel) {
        case Panel::Node:
            return "node";
        case Panel::Protected:
            return "protected node";
        case Panel::Layout:
            return "layout";
        case Panel::ScrollView:
            return "scroll view";
        case Panel::ListView:
            return "list view";
        case Panel::PageView:
            return "page view";
    }
    // The switch has no default, so a compiler can warn when a new panel kind is not handled; this
    // return covers values outside the enumeration.
    return "";
}

Node* makePanel(Panel kind, int* deaths) {
    switch (kind) {
        case Panel::Node:
            return Counted<Node>::create(deaths);
        case Panel::Protected:
            return Counted<ProtectedNode>::create(deaths);
        case Panel::Layout:
            return Counted<ui::Layout>::create(deaths);
        case Panel::ScrollView:
            return Counted<ui::ScrollView>::create(deaths);
        case Panel::ListView:
            return Counted<ui::ListView>::create(deaths);
        case Panel::PageView:
            return Counted<ui::PageView>::create(deaths);
    }
    return nullptr;
}

// How the item goes into the panel.
enum class Put { AsChild, AsProtectedChild };

// The cycle a game may build: a panel and an item in it whose user object is the panel. Nothing
// else holds either once the frame's pool is drained. Each way of breaking it, called from the
// engine (no script holds the receiver), frees both, and nothing touches a freed object on the way.
// A call on the panel keeps the panel to the end of the frame: the code after it (an override
// around it, the engine's caller) goes on using the panel.
TEST_F(KeepCycleTest, EachUnlinkBreaksTheCycleAndFreesBoth) {
    using Unlink = std::function<void(Node * panel, ui::Layout * item)>;
    struct Way {
        const char* name;
        // The panel kinds that have the call in question; the test runs once for each of them.
        std::vector<Panel> panels;
        Put put;
        // True when the call is made on the panel, which must then survive until the next drain. A
        // call on the item gives no such promise for the panel.
        bool onThePanel;
        Unlink unlink;
    };
    const std::vector<Panel> any{Panel::Node,       Panel::Protected, Panel::Layout,
                                 Panel::ScrollView, Panel::ListView,  Panel::PageView};
    const std::vector<Panel> guarded{Panel::Protected, Panel::Layout, Panel::ScrollView, Panel::ListView,
                                     Panel::PageView};
    // An unchecked cast, valid only for panels that derive from ProtectedNode. That is why the
    // ways using it are paired with the guarded list, which leaves out the plain node.
    const auto asProtected = [](Node* panel) { return static_cast<ProtectedNode*>(panel); };
    const std::vector<Way> ways = {
        {"the item's removeFromParent", any, Put::AsChild, false,
         [](Node*, ui::Layout* item) { item->removeFromParent(); }},
        {"the panel's removeChild", any, Put::AsChild, true,
         [](Node* panel, ui::Layout* item) { panel->removeChild(item); }},
        {"the panel's removeAllChildren", any, Put::AsChild, true,
         [](Node* panel, ui::Layout*) { panel->removeAllChildren(); }},
        {"the item's setUserObject(nil)", any, Put::AsChild, false,
         [](Node*, ui::Layout* item) { item->setUserObject(nullptr); }},
        {"the list's removeItem",
         {Panel::ListView},
         Put::AsChild,
         true,
         [](Node* panel, ui::Layout*) { static_cast<ui::ListView*>(panel)->removeItem(0); }},
        {"the list's removeAllItems",
         {Panel::ListView},
         Put::AsChild,
         true,
         [](Node* panel, ui::Layout*) { static_cast<ui::ListView*>(panel)->removeAllItems(); }},
        {"the page view's removePage",
         {Panel::PageView},
         Put::AsChild,
         true,
         [](Node* panel, ui::Layout* item) { static_cast<ui::PageView*>(panel)->removePage(item); }},
        {"the page view's removeAllPages",
         {Panel::PageView},
         Put::AsChild,
         true,
         [](Node* panel, ui::Layout*) { static_cast<ui::PageView*>(panel)->removeAllPages(); }},
        {"the panel's removeProtectedChild", guarded, Put::AsProtectedChild, true,
         [asProtected](Node* panel, ui::Layout* item) { asProtected(panel)->removeProtectedChild(item); }},
        {"the panel's removeProtectedChildByTag", guarded, Put::AsProtectedChild, true,
         [asProtected](Node* panel, ui::Layout*) { asProtected(panel)->removeProtectedChildByTag(77); }},
        {"the panel's removeAllProtectedChildren", guarded, Put::AsProtectedChild, true,
         [asProtected](Node* panel, ui::Layout*) { asProtected(panel)->removeAllProtectedChildren(); }},
    };
    // Four ways run on all six kinds, four on a single kind and three on the five guarded kinds:
    // 24 + 4 + 15 = 43 passes, each with fresh objects and counters.
    for (const Way& way : ways) {
        for (Panel kind : way.panels) {
            SCOPED_TRACE(std::string(way.name) + ", " + nameOf(kind));
            int panelDeaths = 0;
            int itemDeaths = 0;
            Node* panel = makePanel(kind, &panelDeaths);
            ui::Layout* item = Counted<ui::Layout>::create(&itemDeaths);
            if (way.put == Put::AsProtectedChild) {
                // The tag 77 must match the one that the removal by tag looks for.
                asProtected(panel)->addProtectedChild(item, 0, 77);
            } else if (kind == Panel::PageView) {
                // Goes in through the page view's own call, so that removePage and removeAllPages
                // find it among the pages. A list view needs no such branch, as removeItem(0) is
                // expected to find an item added as a plain child.
                static_cast<ui::PageView*>(panel)->addPage(item);
            } else {
                panel->addChild(item);
            }
            // Closes the cycle, and has to come before the drain: until now only the pool holds
            // the panel, which would otherwise be freed together with its item.
            item->setUserObject(panel);
            drain();
            // Fatal on purpose, because both raw pointers would be unusable in the lines below if
            // either object had died here.
            ASSERT_EQ(panelDeaths + itemDeaths, 0) << "the cycle holds both";
            // With removeChild, for example, the panel drops the item, the dying item drops its
            // user object, and that was the last reference to the panel, whose own method is still
            // running.
            way.unlink(panel, item);
            // Skipped for calls on the item, where the panel may rightly be gone already.
            if (way.onThePanel) EXPECT_EQ(panelDeaths, 0) << "freed inside its own call";
            drain();
            // Exactly one death each: 0 would mean that the cycle still holds. The counters are
            // read instead of the objects, whose pointers are dangling by now.
            EXPECT_EQ(panelDeaths, 1);
            EXPECT_EQ(itemDeaths, 1);
        }
    }
}

}  // namespace
}  // namespace bolt
