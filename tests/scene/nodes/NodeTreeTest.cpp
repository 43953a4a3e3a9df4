#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/WeakRef.h"
#include "bolt/scene/nodes/ProtectedNode.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace node_tree_tests {

using scene_test::ProbeNode;
using Journal = std::vector<std::string>;

// A probe that also logs when its entering transition finishes.
class TransitionProbe : public ProbeNode {
public:
    static TransitionProbe* create(const std::string& label, Journal* log) {
        auto* node = new (std::nothrow) TransitionProbe(label, log);
        if (node) node->autorelease();
        return node;
    }
    void onEnterTransitionDidFinish() override {
        ProbeNode::onEnterTransitionDidFinish();
        note("finished");
    }

private:
    using ProbeNode::ProbeNode;
};

class NodeTreeTest : public scene_test::SceneGraphTest {
protected:
    // A running stage whose entering transition has finished, as a scene on screen is.
    void SetUp() override {
        scene_test::SceneGraphTest::SetUp();
        stage = Node::create();
        stage->onEnter();
        stage->onEnterTransitionDidFinish();
    }
    void TearDown() override {
        stage->onExit();
        stage = nullptr;
        scene_test::SceneGraphTest::TearDown();
    }

    std::size_t count(const std::string& line) const { return std::count(journal.begin(), journal.end(), line); }

    RefPtr<Node> stage;
    Journal journal;
};

// The first child's exit (or cleanup) handler changes the tree while its parent removes all its
// children, ordinary or protected: whatever it does, every child that was there, and one it adds,
// exits and is cleaned up exactly once and ends without a parent, and the parent lists none. An
// index walk skipped the child after one that took itself off, which kept a parent that no longer
// listed it (and was freed with it); a child another removal took away got its exit twice.
TEST_F(NodeTreeTest, RemovingAllChildrenLeavesEachOnceWhateverTheHandlersDo) {
    struct Kind {
        const char* name;
        bool isProtected;
    };
    using Change = std::function<void(Node* stage, ProtectedNode* parent, Node* a, Node* c, Node* added)>;
    struct Case {
        const char* name;
        Change change;
    };
    const auto add = [](ProtectedNode* parent, Node* child, bool isProtected) {
        isProtected ? parent->addProtectedChild(child) : parent->addChild(child);
    };
    const auto remove = [](ProtectedNode* parent, Node* child, bool isProtected) {
        isProtected ? parent->removeProtectedChild(child) : parent->removeChild(child);
    };
    const auto removeAll = [](ProtectedNode* parent, bool isProtected) {
        isProtected ? parent->removeAllProtectedChildren() : parent->removeAllChildren();
    };
    for (const Kind kind : {Kind{"children", false}, Kind{"protected children", true}}) {
        const bool isProtected = kind.isProtected;
        const Case cases[] = {
            {"it takes itself off", [&](Node*, ProtectedNode* p, Node* a, Node*, Node*) { remove(p, a, isProtected); }},
            {"it takes a later sibling off",
             [&](Node*, ProtectedNode* p, Node*, Node* c, Node*) { remove(p, c, isProtected); }},
            {"it adds a child", [&](Node*, ProtectedNode* p, Node*, Node*, Node* d) { add(p, d, isProtected); }},
            {"it takes the parent off the stage, which held it alone",
             [](Node* stage, ProtectedNode* p, Node*, Node*, Node*) { stage->removeChild(p); }},
            {"it removes them all again", [&](Node*, ProtectedNode* p, Node*, Node*, Node*) { removeAll(p, isProtected); }},
        };
        for (const std::string step : {"exit", "cleanup"}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(kind.name) + ", " + step + " handler: " + c.name);
                journal.clear();
                ProtectedNode* parent = ProtectedNode::create();
                stage->addChild(parent);
                std::vector<RefPtr<ProbeNode>> children;
                for (const char* name : {"a", "b", "c"}) {
                    children.emplace_back(ProbeNode::create(name, &journal));
                    add(parent, children.back().get(), isProtected);
                }
                RefPtr<ProbeNode> added(ProbeNode::create("d", &journal));
                scene_test::drainAutoreleasePool();
                WeakRef<Node> parentAlive(parent);
                bool fired = false;
                children[0]->onNote = [&](const std::string& what) {
                    if (what != step || fired) return;
                    fired = true;
                    c.change(stage.get(), parent, children[0].get(), children[2].get(), added.get());
                };

                RefPtr<ProtectedNode> caller(parent);  // as the script's call holds its receiver
                removeAll(parent, isProtected);
                const std::size_t listed =
                    isProtected ? parent->getProtectedChildren().size() : parent->getChildrenCount();
                EXPECT_EQ(listed, 0u);
                caller = nullptr;

                for (const RefPtr<ProbeNode>& child : children) {
                    const std::string name = child->getName();
                    EXPECT_EQ(count(name + ":exit"), 1u) << name;
                    EXPECT_EQ(count(name + ":cleanup"), 1u) << name;
                    EXPECT_EQ(child->getParent(), nullptr) << name;
                    EXPECT_FALSE(child->isRunning()) << name;
                }
                const bool wasAdded = count("d:enter") != 0;
                EXPECT_EQ(count("d:exit"), wasAdded ? 1u : 0u);
                EXPECT_EQ(count("d:cleanup"), wasAdded ? 1u : 0u);
                EXPECT_EQ(added->getParent(), nullptr);
                stage->removeAllChildren();
                children.clear();
                scene_test::drainAutoreleasePool();
                EXPECT_FALSE(parentAlive);
            }
        }
    }
}

// A child whose enter (or finished transition) handler lets go of the last reference to it and
// takes it off again is not used by addChild once the handler returns: no later enter step and no
// cascaded colour reach it, and it is freed at the end of the frame. One whose handler takes the
// parent off the stage gets no finished transition. addChild went on with the freed child.
TEST_F(NodeTreeTest, AddChildHoldsTheChildAcrossItsEnterSteps) {
    struct Case {
        const char* name;
        const char* step;
        bool parentLeaves;  // else the child lets itself go
        Journal expected;
    };
    const Case cases[] = {
        {"the child goes in its enter", "enter", false, {"child:enter", "child:exit", "child:cleanup"}},
        {"the child goes when its transition finishes", "finished", false,
         {"child:enter", "child:finished", "child:exit", "child:cleanup"}},
        {"the parent leaves the stage in the child's enter", "enter", true,
         {"child:enter", "child:exit", "child:cleanup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Node* parent = Node::create();
        stage->addChild(parent);
        parent->setCascadeColorEnabled(true);
        parent->setColor(Color3B(128, 128, 128));
        TransitionProbe* child = TransitionProbe::create("child", &journal);
        child->retain();  // the only other hold, let go of by the handler
        scene_test::drainAutoreleasePool();
        WeakRef<Node> childAlive(child);
        bool fired = false;
        child->onNote = [&](const std::string& what) {
            if (what != c.step || fired) return;
            fired = true;
            if (c.parentLeaves) {
                parent->removeFromParent();
                return;
            }
            child->removeFromParent();
            child->release();
        };
        RefPtr<Node> caller(parent);
        parent->addChild(child);
        EXPECT_EQ(journal, c.expected);
        if (c.parentLeaves) {
            EXPECT_EQ(child->getParent(), parent);
            EXPECT_FALSE(child->isRunning());
            EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 128, 128)) << "still cascaded";
            child->release();
        } else {
            EXPECT_EQ(parent->getChildrenCount(), 0u);
            EXPECT_TRUE(childAlive) << "kept to the end of the frame";
        }
        caller = nullptr;
        stage->removeAllChildren();
        scene_test::drainAutoreleasePool();
        EXPECT_FALSE(childAlive);
    }
}

}  // namespace node_tree_tests
}  // namespace bolt
