// A list view's items and a page view's pages follow the children they stand for, whichever path
// takes a child away: the view's own calls, the container's, or the child's removeFromParent.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "tests/ui/scroll/ScrollTestSupport.h"

namespace bolt {
namespace scroll_test {
namespace {

using ui::Layout;
using ui::ListView;
using ui::PageView;
using ui::Widget;

// One view kind as the test sees it: how it takes an entry, its listed entries and the node their
// parent must be.
struct View {
    const char* name;
    std::function<Layout*()> create;
    std::function<void(Layout* view, Layout* entry)> add;
    std::function<std::vector<Widget*>(Layout*)> listed;
    std::function<Node*(Layout*)> container;
};

const std::vector<View>& views() {
    static const std::vector<View> kinds = {
        {"list view", [] { return static_cast<Layout*>(ListView::create()); },
         [](Layout* view, Layout* entry) { static_cast<ListView*>(view)->pushBackCustomItem(entry); },
         [](Layout* view) {
             const auto& items = static_cast<ListView*>(view)->getItems();
             return std::vector<Widget*>(items.begin(), items.end());
         },
         [](Layout* view) -> Node* { return static_cast<ListView*>(view)->getInnerContainer(); }},
        {"page view", [] { return static_cast<Layout*>(PageView::create()); },
         [](Layout* view, Layout* entry) { static_cast<PageView*>(view)->addPage(entry); },
         [](Layout* view) {
             const auto& pages = static_cast<PageView*>(view)->getPages();
             return std::vector<Widget*>(pages.begin(), pages.end());
         },
         [](Layout* view) -> Node* { return view; }},
    };
    return kinds;
}

class ItemsInStepTest : public ScrollTest {
protected:
    // A running view of the kind with three entries, tagged 1 to 3 and named a to c.
    Layout* makeView(const View& kind) {
        Layout* view = kind.create();
        view->setContentSize(Size(200, 100));
        scene->addChild(view);
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            Layout* entry = Layout::create();
            entry->setContentSize(Size(200, 40));
            entry->setTag(i + 1);
            entry->setName(names[i]);
            kind.add(view, entry);
        }
        return view;
    }
};

TEST_F(ItemsInStepTest, TheListedEntriesAreTheChildrenAfterEachRemoval) {
    using Remove = std::function<void(Layout * view, Node * container, Node * b)>;
    struct Way {
        const char* name;
        Remove remove;
        std::vector<std::string> left;  // the names still listed, in order
    };
    const std::vector<Way> ways = {
        {"the entry's removeFromParent", [](Layout*, Node*, Node* b) { b->removeFromParent(); }, {"a", "c"}},
        {"the entry's removeFromParentAndCleanup(false)",
         [](Layout*, Node*, Node* b) { b->removeFromParentAndCleanup(false); },
         {"a", "c"}},
        {"the view's removeChild", [](Layout* view, Node*, Node* b) { view->removeChild(b); }, {"a", "c"}},
        {"the view's removeChildByTag",
         [](Layout* view, Node*, Node*) { view->removeChildByTag(2); },
         {"a", "c"}},
        {"the view's removeChildByName",
         [](Layout* view, Node*, Node*) { view->removeChildByName("b"); },
         {"a", "c"}},
        {"the container's removeChild",
         [](Layout*, Node* container, Node* b) { container->removeChild(b); },
         {"a", "c"}},
        {"the view's removeAllChildren", [](Layout* view, Node*, Node*) { view->removeAllChildren(); }, {}},
        {"the container's removeAllChildren",
         [](Layout*, Node* container, Node*) { container->removeAllChildren(); },
         {}},
    };
    for (const View& kind : views()) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.name) + " of a " + kind.name);
            Layout* view = makeView(kind);
            // The scene, the container and the list hold the entries now, and the test holds b.
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            Node* container = kind.container(view);
            RefPtr<Node> b = container->getChildByName("b");
            ASSERT_NE(b.get(), nullptr);
            way.remove(view, container, b.get());

            std::vector<std::string> names;
            for (Widget* listed : kind.listed(view)) {
                names.push_back(listed->getName());
                EXPECT_EQ(listed->getParent(), container)
                    << listed->getName() << " is listed without a parent";
            }
            EXPECT_EQ(names, way.left);
            EXPECT_EQ(container->getChildrenCount(), way.left.size());
            EXPECT_EQ(b->getParent(), nullptr);
            EXPECT_EQ(b->getReferenceCount(), 1u) << "the view still holds the entry it let go";

            // Nothing of the view points at the entry once it is gone.
            b = nullptr;
            AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
            view->forceDoLayout();
            runFrames(2);
            view->removeFromParent();
        }
    }
}

}  // namespace
}  // namespace scroll_test
}  // namespace bolt
