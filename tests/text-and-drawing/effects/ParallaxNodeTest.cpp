/*
 * Tests how ParallaxNode places its children so that they appear to move at their own ratio of the
 * node's motion. Adding a child records its ratio and offset in the parallax array and puts it at
 * its offset; a later visit compares the node's absolute position with the last one seen and, if
 * it changed, repositions the children from their entries. A test therefore has to set a position
 * and then visit the tree before it reads a child. The later tests check the drawn pixels, then
 * that the entry array stays in step with the child list as nodes are added, refused and removed.
 */
#include <gtest/gtest.h>

#include "bolt/scene/layers/LayerColor.h"
#include "bolt/text-and-drawing/effects/ParallaxNode.h"
#include "tests/text-and-drawing/effects/EffectsTestSupport.h"

namespace bolt {
namespace {

using effects_test::EffectsTest;
using effects_test::LitBox;

class ParallaxNodeTest : public EffectsTest {
protected:
    // Visits without a renderer's queue mattering: only the repositioning is looked at.
    void visitTree(Node* root) { render(root); }
};

// The expected position is relative to the parallax node: with p the node's absolute position, it
// is -p + p * ratio + offset on each axis. For the still background, x is 30 + 0 + 5 = 35 and y is
// -60 + 0 + 5 = -55. Adding p back gives the place on screen, here (5, 5), which is just the
// offset.
struct ParallaxCase {
    const char* what;
    Vec2 ratio, offset;
    Vec2 nodeAt;
    Vec2 expectedChild;
};

TEST_F(ParallaxNodeTest, ChildrenFollowTheirRatioOfTheNodesMotion) {
    const ParallaxCase cases[] = {
        // On screen the child moves by 50 of the node's 100; vertically it stays where it was.
        {"half speed across", Vec2(0.5f, 0.0f), Vec2(0, 0), Vec2(100, 40), Vec2(-50, -40)},
        {"full speed keeps the offset", Vec2(1, 1), Vec2(10, 20), Vec2(100, 40), Vec2(10, 20)},
        {"still background", Vec2(0, 0), Vec2(5, 5), Vec2(-30, 60), Vec2(35, -55)},
        {"faster than the node", Vec2(2, 3), Vec2(1, 1), Vec2(10, 10), Vec2(11, 21)},
    };
    for (const ParallaxCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new node for each case, so that no last position or entry carries over from the case
        // before.
        ParallaxNode* parallax = ParallaxNode::create();
        Node* child = Node::create();
        parallax->addChild(child, 0, c.ratio, c.offset);
        // Added at the origin: the child sits at its offset.
        EXPECT_FLOAT_EQ(child->getPositionX(), c.offset.x);
        EXPECT_FLOAT_EQ(child->getPositionY(), c.offset.y);

        parallax->setPosition(c.nodeAt);
        // Nothing moves until the node is visited.
        EXPECT_FLOAT_EQ(child->getPositionX(), c.offset.x);
        visitTree(parallax);
        EXPECT_FLOAT_EQ(child->getPositionX(), c.expectedChild.x);
        EXPECT_FLOAT_EQ(child->getPositionY(), c.expectedChild.y);
        EXPECT_TRUE(parallax->getLastPosition().equalsWithin(c.nodeAt));

        // A child moved by hand is put back only after the node moves again.
        child->setPosition(999, 999);
        // The node has not moved since the last visit, so this one skips the repositioning and
        // leaves 999 alone.
        visitTree(parallax);
        EXPECT_FLOAT_EQ(child->getPositionX(), 999);
        // At the origin both p terms vanish, so the child returns to its offset whatever its
        // ratio.
        parallax->setPosition(0, 0);
        visitTree(parallax);
        EXPECT_FLOAT_EQ(child->getPositionX(), c.offset.x);
        EXPECT_FLOAT_EQ(child->getPositionY(), c.offset.y);
    }
}

TEST_F(ParallaxNodeTest, TheAbsolutePositionAddsEveryAncestorsPosition) {
    Node* root = Node::create();
    Node* middle = Node::create();
    ParallaxNode* parallax = ParallaxNode::create();
    Node* child = Node::create();
    root->addChild(middle);
    middle->addChild(parallax);
    parallax->addChild(child, 0, Vec2(0.5f, 0.25f), Vec2(0, 0));
    // Scale and rotation of ancestors play no part.
    middle->setScale(3.0f);
    middle->setRotation(45.0f);

    // The positions add up to p = (30 + 20 + 50, 8 + 0 + 0). The child then gets x = -100 + 100 *
    // 0.5 = -50 and y = -8 + 8 * 0.25 = -6.
    root->setPosition(30, 8);
    middle->setPosition(20, 0);
    parallax->setPosition(50, 0);
    visitTree(root);
    // p = (100, 8)
    EXPECT_FLOAT_EQ(child->getPositionX(), -50.0f);
    EXPECT_FLOAT_EQ(child->getPositionY(), -6.0f);

    // Moving only the root moves the parallax children too.
    root->setPosition(130, 8);
    // The node's own position is unchanged; the move is noticed because the ancestors' sum is now
    // 200, giving x = -200 + 100 = -100.
    visitTree(root);
    EXPECT_FLOAT_EQ(child->getPositionX(), -100.0f);
}

TEST_F(ParallaxNodeTest, LayersMoveOnScreenByTheirRatio) {
    ParallaxNode* parallax = ParallaxNode::create();
    LayerColor* slow = LayerColor::create(renderer_test::kRed, 40, 40);
    LayerColor* fast = LayerColor::create(renderer_test::kGreen, 40, 40);
    parallax->addChild(slow, 0, Vec2(0.5f, 1.0f), Vec2(100, 100));
    parallax->addChild(fast, 1, Vec2(1.0f, 1.0f), Vec2(100, 300));

    // Bounds on two channels keep each layer's box free of the other layer's pixels.
    const auto red = [](const Color4B& c) { return c.r > 200 && c.g < 50; };
    const auto green = [](const Color4B& c) { return c.g > 200 && c.r < 50; };
    parallax->setPosition(0, 0);
    render(parallax);
    LitBox slowBox = findBox(red), fastBox = findBox(green);
    ASSERT_FALSE(slowBox.empty());
    ASSERT_FALSE(fastBox.empty());
    EXPECT_NEAR(slowBox.left, 100, 1);
    EXPECT_NEAR(fastBox.left, 100, 1);
    EXPECT_NEAR(slowBox.bottom, 100, 1);

    // The slow layer has ratio 0.5 across but 1 upwards, so it moves by 100 and 50: left 100 + 100
    // = 200, bottom 100 + 50 = 150.
    parallax->setPosition(200, 50);
    render(parallax);
    slowBox = findBox(red);
    fastBox = findBox(green);
    ASSERT_FALSE(slowBox.empty());
    ASSERT_FALSE(fastBox.empty());
    EXPECT_NEAR(slowBox.left, 200, 1);  // half of the node's 200
    EXPECT_NEAR(fastBox.left, 300, 1);  // all of it
    EXPECT_NEAR(slowBox.bottom, 150, 1);
    EXPECT_NEAR(fastBox.bottom, 350, 1);
}

TEST_F(ParallaxNodeTest, ChildrenJoinOnlyWithARatioAndLeaveWithTheirEntries) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* plain = Node::create();
    // The overloads that take no ratio add nothing: the node gets neither a parent nor an entry.
    parallax->addChild(plain);
    parallax->addChild(plain, 3);
    parallax->addChild(plain, 3, 7);
    parallax->addChild(plain, 3, std::string("plain"));
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);

    Node* a = Node::create();
    Node* b = Node::create();
    a->setName("a");
    parallax->addChild(a, 2, Vec2(1, 1), Vec2(0, 0));
    parallax->addChild(b, 1, Vec2(1, 1), Vec2(0, 0));
    EXPECT_EQ(a->getLocalZOrder(), 2);
    EXPECT_EQ(parallax->getChildByName("a"), a);
    ASSERT_EQ(parallax->getParallaxArray()->count, 2);

    // A child that already has a parent is refused, and leaves no entry behind.
    Node* elsewhere = Node::create();
    Node* owned = Node::create();
    elsewhere->addChild(owned);
    owned->setPosition(7, 7);
    // Had it been accepted, the child would have been put at its offset, (50, 50); staying at 7
    // shows that the refusal comes before any change to it.
    parallax->addChild(owned, 0, Vec2(0, 0), Vec2(50, 50));
    EXPECT_EQ(owned->getParent(), elsewhere);
    EXPECT_FLOAT_EQ(owned->getPositionX(), 7.0f);
    EXPECT_EQ(parallax->getParallaxArray()->count, 2);

    // So is the node's own ancestor.
    Node* above = Node::create();
    above->addChild(parallax);
    // This node has no parent, so it is refused for being an ancestor, which would otherwise close
    // a cycle in the tree.
    parallax->addChild(above, 0, Vec2(0, 0), Vec2(0, 0));
    EXPECT_EQ(parallax->getParallaxArray()->count, 2);
    above->removeChild(parallax, false);

    // Keeps the node alive through its removal so that its parent can still be read; the release
    // below balances this.
    a->retain();
    parallax->removeChild(a, true);
    EXPECT_EQ(a->getParent(), nullptr);
    ASSERT_EQ(parallax->getParallaxArray()->count, 1);
    // The entry that is left has moved to the front, although its child was added second.
    EXPECT_EQ(static_cast<PointObject*>(parallax->getParallaxArray()->items[0])->getChild(), b);
    a->release();  // gone: a later move must not reach it
    parallax->setPosition(40, 40);
    render(parallax);
    // With ratio 1 and offset 0 the position is -40 + 40 + 0 = 0.
    EXPECT_FLOAT_EQ(b->getPositionX(), 0.0f);

    parallax->removeAllChildren();
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);
    // Moving the node makes the next visit reposition again, this time with an empty array.
    parallax->setPosition(80, 80);
    render(parallax);
}

TEST_F(ParallaxNodeTest, RemovingANodeThatIsNotAChildChangesNothing) {
    ParallaxNode* parallax = ParallaxNode::create();
    Node* child = Node::create();
    parallax->addChild(child, 0, Vec2(1, 1), Vec2(0, 0));
    // The stray node has no entry, so the removal must leave both the child and its entry in
    // place.
    parallax->removeChild(Node::create(), true);
    EXPECT_EQ(parallax->getChildrenCount(), 1u);
    EXPECT_EQ(parallax->getParallaxArray()->count, 1);
    parallax->removeChild(child, true);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
    EXPECT_EQ(parallax->getParallaxArray()->count, 0);
}

}  // namespace
}  // namespace bolt
