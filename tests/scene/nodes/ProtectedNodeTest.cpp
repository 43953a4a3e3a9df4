/*
 * Checks the second child list of a protected node: its draw order, life cycle, removal, colour
 * and opacity, camera masks, refused additions and ownership. Probe nodes append a line to one
 * shared log for each draw, enter, exit and cleanup, and the tests compare that log with the exact
 * expected order. The log is therefore cleared just before the step under test, after any setup
 * that writes to it. Nodes start out held by the autorelease pool, so a test that drains the pool
 * or counts references retains what it still needs.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/ProtectedNode.h"
#include "bolt/scene/nodes/Scene.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace protected_node_tests {

using scene_test::ProbeNode;

// A protected node that logs its own draw.
class ProbeProtectedNode : public ProtectedNode {
public:
    // The pool holds the only reference to the returned node, so a caller that drains it must
    // retain the node first.
    static ProbeProtectedNode* create(const std::string& label, std::vector<std::string>* log) {
        auto* node = new (std::nothrow) ProbeProtectedNode(label, log);
        if (node) node->autorelease();
        return node;
    }
    // Writes the bare label, whereas a ProbeNode drawn by a scene's camera adds the flag, as in
    // "shown inner@1".
    void draw(Renderer*, const Mat4&, uint32_t) override { _log->push_back(_label); }

private:
    ProbeProtectedNode(std::string label, std::vector<std::string>* log)
        : _label(std::move(label)), _log(log) {}
    std::string _label;
    // Not owned: the vector has to exist for as long as the node can still be drawn.
    std::vector<std::string>* _log;
};

class ProtectedNodeTest : public scene_test::SceneGraphTest {
protected:
    ProbeNode* probe(const std::string& label) { return ProbeNode::create(label, &log); }
    // Clearing first makes the log hold exactly one visit. No renderer is needed, since the
    // probes' draws only write to the log.
    void visitOnce(Node* root) {
        log.clear();
        root->visit(nullptr, Mat4::IDENTITY, 0);
    }

    std::vector<std::string> log;
};

// The two lists are sorted separately and nested around the node: ordinary below zero, protected
// below zero, the node, protected from zero up, ordinary from zero up. So "inner 2" comes before
// "child 0" although its Z is higher.
TEST_F(ProtectedNodeTest, ProtectedChildrenAreDrawnNearerTheNodeThanOrdinaryOnes) {
    ProbeProtectedNode* node = ProbeProtectedNode::create("self", &log);
    node->addChild(probe("child 0"), 0);
    node->addProtectedChild(probe("inner 0"), 0);
    node->addChild(probe("child -1"), -1);
    node->addProtectedChild(probe("inner 2"), 2);
    node->addProtectedChild(probe("inner -3"), -3);

    visitOnce(node);
    EXPECT_EQ(log,
              (std::vector<std::string>{"child -1", "inner -3", "self", "inner 0", "inner 2", "child 0"}));
}

TEST_F(ProtectedNodeTest, ReorderingToTheSameZMovesBehindEqualSiblings) {
    ProbeProtectedNode* node = ProbeProtectedNode::create("self", &log);
    ProbeNode* first = probe("first");
    node->addProtectedChild(first, 1);
    node->addProtectedChild(probe("second"), 1);
    visitOnce(node);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "first", "second"}));

    // The Z stays at 1, yet the call still counts as a new arrival, which puts the child behind
    // its equal sibling.
    node->reorderProtectedChild(first, 1);
    visitOnce(node);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "second", "first"}));

    // A negative Z moves it across the node itself, so it is drawn before "self".
    node->reorderProtectedChild(first, -1);
    visitOnce(node);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "self", "second"}));
}

TEST_F(ProtectedNodeTest, TheOrdinaryChildApiNeverSeesProtectedChildren) {
    ProtectedNode* node = ProtectedNode::create();
    ProbeNode* inner = probe("inner");
    ProbeNode* child = probe("child");
    // Different tags on the two children let each lookup below show that it searches its own list
    // only.
    node->addProtectedChild(inner, 0, 7);
    node->addChild(child, 0, 8);
    EXPECT_EQ(inner->getParent(), node);
    EXPECT_EQ(inner->getTag(), 7);

    EXPECT_EQ(node->getChildren(), (std::vector<Node*>{child}));
    EXPECT_EQ(node->getChildByTag(7), nullptr);
    EXPECT_EQ(node->getProtectedChildByTag(7), inner);
    EXPECT_EQ(node->getProtectedChildByTag(8), nullptr);

    // The node has to be running, or the removal would have no exit to log and the protected child
    // no running state to keep.
    node->onEnter();
    log.clear();
    node->removeAllChildren();
    EXPECT_EQ(log, (std::vector<std::string>{"child:exit", "child:cleanup"}));
    EXPECT_EQ(node->getProtectedChildren(), (std::vector<Node*>{inner}));
    EXPECT_TRUE(inner->isRunning());
    EXPECT_EQ(inner->getParent(), node);
    node->onExit();
}

TEST_F(ProtectedNodeTest, LifeCycleCallsReachProtectedChildrenAfterTheOrdinaryOnes) {
    ProtectedNode* node = ProtectedNode::create();
    node->addProtectedChild(probe("inner"));
    node->addChild(probe("child"));

    // The protected child was added first but enters second: the list decides, not the order of
    // adding.
    node->onEnter();
    EXPECT_EQ(log, (std::vector<std::string>{"child:enter", "inner:enter"}));

    // A child added while running enters at once.
    log.clear();
    ProbeNode* late = probe("late");
    node->addProtectedChild(late);
    EXPECT_EQ(log, (std::vector<std::string>{"late:enter"}));
    EXPECT_TRUE(late->isRunning());

    log.clear();
    // The exit pass covers both lists before cleanup starts, and within the protected list the
    // late child comes last because it was added last.
    node->onExit();
    node->cleanup();
    EXPECT_EQ(log, (std::vector<std::string>{"child:exit", "inner:exit", "late:exit", "child:cleanup",
                                             "inner:cleanup", "late:cleanup"}));
}

TEST_F(ProtectedNodeTest, RemovalExitsCleansUpAndReleasesTheChild) {
    struct Case {
        const char* name;
        bool byTag;
        bool cleanup;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"by object with cleanup", false, true, {"inner:exit", "inner:cleanup"}},
        {"by tag without cleanup", true, false, {"inner:exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtectedNode* node = ProtectedNode::create();
        ProbeNode* inner = probe("inner");
        // Our own reference keeps the child readable after the node has let go of it.
        inner->retain();
        node->addProtectedChild(inner, 0, 3);
        node->onEnter();
        log.clear();

        if (c.byTag) {
            node->removeProtectedChildByTag(3, c.cleanup);
        } else {
            node->removeProtectedChild(inner, c.cleanup);
        }
        EXPECT_EQ(log, c.expected);
        EXPECT_TRUE(node->getProtectedChildren().empty());
        EXPECT_EQ(inner->getParent(), nullptr);
        EXPECT_FALSE(inner->isRunning());
        // The count is 2 only because the pool has not been drained since the child was created; a
        // third reference would mean that the node still held it.
        EXPECT_EQ(inner->getReferenceCount(), 2u);  // ours and the autorelease pool's

        // Not a protected child (any more): nothing happens.
        log.clear();
        node->removeProtectedChild(inner, true);
        EXPECT_TRUE(log.empty());
        node->onExit();
        // Balances the retain above, leaving the pool to free the child.
        inner->release();
    }
}

TEST_F(ProtectedNodeTest, RemoveAllProtectedChildrenTakesEveryOneOut) {
    ProtectedNode* node = ProtectedNode::create();
    node->addProtectedChild(probe("a"));
    node->addProtectedChild(probe("b"));
    node->onEnter();
    log.clear();
    // Without cleanup the children only exit, in the order they were added.
    node->removeAllProtectedChildrenWithCleanup(false);
    EXPECT_EQ(log, (std::vector<std::string>{"a:exit", "b:exit"}));
    EXPECT_TRUE(node->getProtectedChildren().empty());

    // The node is still running, so this child enters on being added; the log is cleared
    // afterwards to leave only its removal.
    node->addProtectedChild(probe("c"));
    log.clear();
    // The short form cleans up as well, unlike the call with false above.
    node->removeAllProtectedChildren();
    EXPECT_EQ(log, (std::vector<std::string>{"c:exit", "c:cleanup"}));
    node->onExit();
}

TEST_F(ProtectedNodeTest, ProtectedChildrenTakeTheDisplayedColourAndOpacityEvenWithoutCascading) {
    ProtectedNode* node = ProtectedNode::create();
    Node* inner = Node::create();
    Node* child = Node::create();
    node->addProtectedChild(inner);
    node->addChild(child);

    node->setOpacity(128);
    node->setColor(Color3B(255, 0, 0));
    // Both cascade flags are still off here, so the protected child has the node's values while
    // the ordinary one stays at full opacity and white.
    EXPECT_EQ(inner->getDisplayedOpacity(), 128);
    EXPECT_EQ(inner->getDisplayedColor(), Color3B(255, 0, 0));
    EXPECT_EQ(child->getDisplayedOpacity(), 255);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 255, 255));

    // Switching cascading on reaches the child already in the list at once, with no new colour or
    // opacity being set.
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 0));

    // Switching cascading off resets both lists.
    node->setCascadeOpacityEnabled(false);
    node->setCascadeColorEnabled(false);
    // The protected child is reset too, although it had the node's values before cascading was
    // ever on.
    for (Node* n : {inner, child}) {
        EXPECT_EQ(n->getDisplayedOpacity(), 255);
        EXPECT_EQ(n->getDisplayedColor(), Color3B(255, 255, 255));
    }
}

TEST_F(ProtectedNodeTest, AFailedCameraMaskHidesTheWholeSubtree) {
    Scene* scene = Scene::create();
    ProbeProtectedNode* masked = ProbeProtectedNode::create("masked", &log);
    // Set before the children are added, because a mask set later would be passed down to them.
    // They keep mask 1, which matches the camera, so only the parent's failed test (2 & 1 is 0)
    // can be what hides them.
    masked->setCameraMask(2);
    masked->addChild(probe("child"));           // keeps mask 1
    masked->addProtectedChild(probe("inner"));  // keeps mask 1
    ProbeProtectedNode* shown = ProbeProtectedNode::create("shown", &log);
    ProbeNode* shownInner = probe("shown inner");
    shown->addProtectedChild(shownInner);
    scene->addChild(masked);
    scene->addChild(shown);

    // Has to come before render, which draws through the scene's cameras.
    scene->onEnter();  // attaches the default camera (flag 1)
    log.clear();
    scene->render(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"shown", "shown inner@1"}));

    // A camera mask set for the subtree reaches the protected children.
    shown->setCameraMask(2);
    EXPECT_EQ(shownInner->getCameraMask(), 2);
    scene->onExit();
}

TEST_F(ProtectedNodeTest, ANodeThatCannotBeAddedIsRefused) {
    ProtectedNode* node = ProtectedNode::create();
    ProtectedNode* parent = ProtectedNode::create();
    parent->addChild(node);
    Node* elsewhere = Node::create();
    ProbeNode* owned = probe("owned");
    elsewhere->addChild(owned);

    // One node already has another parent, one is the node itself and one is its ancestor, which
    // would close a loop. The casts give the list a single element type.
    for (Node* refused : {static_cast<Node*>(owned), static_cast<Node*>(node), static_cast<Node*>(parent)}) {
        // A fresh capture for each attempt, so that every refusal has to log its own message.
        LogCapture capture;
        node->addProtectedChild(refused);
        EXPECT_FALSE(capture.text().empty());
    }
    // Null is ignored in the same way: nothing is added.
    node->addProtectedChild(nullptr);
    EXPECT_TRUE(node->getProtectedChildren().empty());
    EXPECT_EQ(owned->getParent(), elsewhere);
}

TEST_F(ProtectedNodeTest, AProtectedChildOutlivingItsNodeLosesItsParent) {
    ProtectedNode* node = ProtectedNode::create();
    node->retain();
    Node* inner = Node::create();
    inner->retain();
    node->addProtectedChild(inner);
    // Takes away the pool's references, so the node is left with ours alone and the child with
    // ours and the node's.
    scene_test::drainAutoreleasePool();

    // This frees the node, which must clear the child's parent pointer, or it would point at freed
    // memory, and give up its reference, which brings the count from 2 to 1.
    node->release();
    EXPECT_EQ(inner->getParent(), nullptr);
    EXPECT_EQ(inner->getReferenceCount(), 1u);
    inner->release();
}

}  // namespace protected_node_tests
}  // namespace bolt
