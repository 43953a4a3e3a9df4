#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/ChildWalk.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace child_walk_tests {

using scene_test::ProbeNode;
using Journal = std::vector<std::string>;

class ChildWalkTest : public scene_test::SceneGraphTest {
protected:
    ProbeNode* probe(const std::string& name) { return ProbeNode::create(name, &journal); }

    // The steps of one kind the journal holds, in order.
    Journal steps(const std::string& step) const {
        Journal out;
        for (const std::string& line : journal) {
            const std::size_t colon = line.find(':');
            if (line.compare(colon + 1, std::string::npos, step) == 0) out.push_back(line.substr(0, colon));
        }
        return out;
    }

    Journal journal;
};

// The first child's handler rearranges the list while its parent's enter (or exit) walks it. Each
// child still there at its turn is entered once, children added meanwhile after the others, one
// taken away before its turn not at all; every child exits once, from the walk or from its
// removal. An index walk skipped the child after one that took itself off, and entered a child
// twice (and another never) when the list was sorted under it.
TEST_F(ChildWalkTest, EnterAndExitReachEachChildOnceWhateverTheHandlersDoToTheList) {
    using Change = std::function<void(Node* parent, Node* a, Node* b, Node* c)>;
    struct Case {
        const char* name;
        Change change;
        Journal entered;
    };
    const Case cases[] = {
        {"the child takes itself off", [](Node*, Node* a, Node*, Node*) { a->removeFromParent(); },
         {"a", "b", "c"}},
        {"the child takes the next one off", [](Node*, Node*, Node* b, Node*) { b->removeFromParent(); },
         {"a", "c"}},
        {"the child takes the next one and itself off",
         [](Node*, Node* a, Node* b, Node*) {
             b->removeFromParent();
             a->removeFromParent();
         },
         {"a", "c"}},
        {"a child is added",
         [](Node* parent, Node*, Node*, Node*) { parent->addChild(ProbeNode::create("d", nullptr)); },
         {"a", "b", "c"}},
        {"the next one is taken off and added back",
         [](Node* parent, Node*, Node* b, Node*) {
             RefPtr<Node> keep(b);
             b->removeFromParent();
             parent->addChild(b);
         },
         {"a", "b", "c"}},
        {"the list is sorted",
         [](Node* parent, Node*, Node*, Node* c) {
             c->setLocalZOrder(-1);
             parent->sortAllChildren();
         },
         {"a", "b", "c"}},
        {"the list is emptied", [](Node* parent, Node*, Node*, Node*) { parent->removeAllChildren(); }, {"a"}},
    };
    for (const std::string step : {"enter", "exit"}) {
        const bool entering = step == "enter";
        for (const Case& c : cases) {
            SCOPED_TRACE(step + ": " + c.name);
            RefPtr<Node> parent(Node::create());
            ProbeNode* a = probe("a");
            ProbeNode* b = probe("b");
            ProbeNode* last = probe("c");
            parent->addChild(a);
            parent->addChild(b);
            parent->addChild(last);
            if (!entering) parent->onEnter();
            bool fired = false;
            a->onNote = [&](const std::string& what) {
                if (what != step || fired) return;
                fired = true;
                c.change(parent.get(), a, b, last);
            };
            journal.clear();
            entering ? parent->onEnter() : parent->onExit();
            EXPECT_EQ(steps(step), entering ? c.entered : (Journal{"a", "b", "c"}));
            for (Node* child : parent->getChildren()) {
                EXPECT_EQ(child->isRunning(), entering) << child->getName();
            }
            if (entering) parent->onExit();
            scene_test::drainAutoreleasePool();
        }
    }
}

// The list is copied only once it moves, and what was appended to it before is in the copy.
TEST_F(ChildWalkTest, AChildAppendedBeforeTheListMovesIsReachedOnce) {
    RefPtr<Node> parent(Node::create());
    ProbeNode* a = probe("a");
    ProbeNode* b = probe("b");
    parent->addChild(a);
    parent->addChild(b);
    Journal seen;
    ChildWalk::each(parent.get(), parent->getChildren(), [&](Node* child) {
        seen.push_back(child->getName());
        if (child != a) return;
        parent->addChild(probe("d"));
        a->removeFromParent();  // moves the list after the append
    });
    EXPECT_EQ(seen, (Journal{"a", "b", "d"}));
}

}  // namespace child_walk_tests
}  // namespace bolt
