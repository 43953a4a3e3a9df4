/*
 * Tests how a LayoutComponent places and sizes the node that owns it from docked edges, margins,
 * stretching and percents of the parent's size, and how Helper searches widgets, cuts UTF-8 text
 * and limits cap insets. Most placement tests take a 100 by 50 node centred in a 400 by 300
 * parent, bind a component, set its options and then call refreshLayout, so expected numbers
 * follow from those sizes. Others check what the setters change on their own, without a refresh.
 * The switch that lets a refresh reach child nodes is shared through Helper, so it is turned back
 * on after every test.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/ui/layouts/Helper.h"
#include "bolt/ui/layouts/LayoutComponent.h"
#include "tests/ui/layouts/LayoutTestSupport.h"

namespace bolt {
namespace layout_component_test {

using layout_test::LayoutTest;
using ui::Helper;
using ui::LayoutComponent;
using HDock = ui::LayoutComponent::HorizontalDock;
using VDock = ui::LayoutComponent::VerticalDock;

class LayoutComponentTest : public LayoutTest {
protected:
    // One test turns the layout system off. Restoring it here instead of at the end of that test
    // keeps later tests independent of how it finished.
    void TearDown() override {
        Helper::changeLayoutSystemActiveState(true);
        LayoutTest::TearDown();
    }
    // A node of (100, 50), anchored at its centre, in a parent of (400, 300).
    Node* ownerIn(Node** parentOut) {
        // With the centre anchor at (200, 150) the node covers x 150 to 250 and y 125 to 175,
        // which leaves equal margins on opposite sides. parentOut must not be null.
        Node* parent = Node::create();
        parent->setContentSize(Size(400, 300));
        Node* node = Node::create();
        node->setContentSize(Size(100, 50));
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPosition(Vec2(200, 150));
        parent->addChild(node);
        *parentOut = parent;
        return node;
    }
};

// Binding twice must give the same component, not a second one competing for the owner. A fresh
// component is active and docked to no edge.
TEST_F(LayoutComponentTest, BindFindsOrAttachesTheOneComponent) {
    Node* node = Node::create();
    LayoutComponent* bound = LayoutComponent::bindLayoutComponent(node);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->getName(), "__ui_layout");
    EXPECT_EQ(bound->getOwner(), node);
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(node), bound);
    EXPECT_TRUE(bound->isActiveEnabled());
    EXPECT_EQ(bound->getHorizontalEdge(), HDock::DOCK_NONE);
}

TEST_F(LayoutComponentTest, DockedEdgesAndStretchPlaceTheOwner) {
    Node* parent = nullptr;
    Node* node = ownerIn(&parent);
    LayoutComponent* c = LayoutComponent::bindLayoutComponent(node);
    c->setHorizontalEdge(HDock::DOCK_RIGHT);
    c->setRightMargin(10);
    c->refreshLayout();
    // Docked right, the node's right edge lies 10 inside the parent: 400 - 10 - 50 (half its
    // width) = 340.
    EXPECT_FLOAT_EQ(node->getPositionX(), 340);

    c->setStretchWidthEnabled(true);
    c->setHorizontalEdge(HDock::DOCK_CENTER);
    c->setLeftMargin(20);
    c->setRightMargin(30);
    c->refreshLayout();
    // Stretched between both margins, the width is 400 - 20 - 30 = 350. The centre then lies at 20
    // + 350 / 2 = 195.
    EXPECT_FLOAT_EQ(node->getContentSize().width, 350);
    EXPECT_FLOAT_EQ(node->getPositionX(), 195);

    c->setVerticalEdge(VDock::DOCK_TOP);
    c->setTopMargin(5);
    c->refreshLayout();
    // Y grows upwards, so the top margin is taken from the parent's height, together with half the
    // node's height of 25: 270. The bottom dock adds the same half height to its margin: 32.
    EXPECT_FLOAT_EQ(node->getPositionY(), 300 - (5 + 25));
    c->setVerticalEdge(VDock::DOCK_BOTTOM);
    c->setBottomMargin(7);
    c->refreshLayout();
    EXPECT_FLOAT_EQ(node->getPositionY(), 7 + 25);
}

// In percent-only mode a refresh must not apply the margins of a docked edge. A margin of 90 would
// otherwise move the node to 90 + 50 = 140 when docked left and to 400 - 90 - 50 = 260 when docked
// right.
TEST_F(LayoutComponentTest, PercentOnlyLeavesDockedPlacementAlone) {
    for (HDock edge : {HDock::DOCK_LEFT, HDock::DOCK_RIGHT, HDock::DOCK_CENTER}) {
        Node* parent = nullptr;
        Node* node = ownerIn(&parent);
        LayoutComponent* c = LayoutComponent::bindLayoutComponent(node);
        c->setHorizontalEdge(edge);
        c->setPercentOnlyEnabled(true);
        c->setLeftMargin(90);
        c->setRightMargin(90);
        c->refreshLayout();
        EXPECT_FLOAT_EQ(node->getPositionX(), 200) << static_cast<int>(edge);
    }
    // DOCK_NONE still applies the percent position and width.
    Node* parent = nullptr;
    // A new owner and component are needed, because those of the loop are docked.
    Node* node = ownerIn(&parent);
    LayoutComponent* c = LayoutComponent::bindLayoutComponent(node);
    c->setPercentOnlyEnabled(true);
    c->setPositionPercentXEnabled(true);
    c->setPercentWidthEnabled(true);
    c->setPercentWidth(0.5f);
    c->setPositionPercentX(0.25f);
    // The node is put out of place after the percents are set, so only the refresh can produce the
    // expected values: 0.25 * 400 = 100 for x and 0.5 * 400 = 200 for the width.
    node->setPosition(Vec2(0, 150));
    node->setContentSize(Size(1, 50));
    c->refreshLayout();
    EXPECT_FLOAT_EQ(node->getPositionX(), 100);
    EXPECT_FLOAT_EQ(node->getContentSize().width, 200);
}

// Percent and stretch both decide a size, and percent and docking both decide a position, so
// turning one on turns its rival off. The component here has no owner, so these setters also have
// to work without a node.
TEST_F(LayoutComponentTest, ExclusiveFlagPairs) {
    LayoutComponent* c = LayoutComponent::create();
    c->setPercentWidthEnabled(true);
    c->setStretchWidthEnabled(true);
    EXPECT_FALSE(c->isPercentWidthEnabled());
    c->setPercentWidthEnabled(true);
    EXPECT_FALSE(c->isStretchWidthEnabled());
    c->setStretchHeightEnabled(true);
    // This one switch stands for percent sizing on both axes, so it also clears the stretched
    // height set just before.
    c->setUsingPercentContentSize(true);
    EXPECT_TRUE(c->getUsingPercentContentSize());
    EXPECT_FALSE(c->isStretchHeightEnabled());

    c->setHorizontalEdge(HDock::DOCK_LEFT);
    // The exclusion works both ways: a percent position drops the dock to DOCK_NONE, and docking
    // again drops the percent position.
    c->setPositionPercentXEnabled(true);
    EXPECT_EQ(c->getHorizontalEdge(), HDock::DOCK_NONE);
    c->setHorizontalEdge(HDock::DOCK_RIGHT);
    EXPECT_FALSE(c->isPositionPercentXEnabled());
    c->setPositionPercentYEnabled(true);
    c->setVerticalEdge(VDock::DOCK_CENTER);
    EXPECT_FALSE(c->isPositionPercentYEnabled());
}

TEST_F(LayoutComponentTest, SettersUpdateTheOwnerPercentsAndMargins) {
    Node* parent = nullptr;
    Node* node = ownerIn(&parent);
    LayoutComponent* c = LayoutComponent::bindLayoutComponent(node);
    // The size becomes 0.5 * 400 by 0.2 * 300, that is 200 by 60. As the node stays centred, the
    // margins are (400 - 200) / 2 = 100 at the sides and (300 - 60) / 2 = 120 above and below.
    c->setPercentContentSize(Vec2(0.5f, 0.2f));
    EXPECT_EQ(node->getContentSize(), Size(200, 60));
    EXPECT_FLOAT_EQ(c->getLeftMargin(), 100);
    EXPECT_FLOAT_EQ(c->getRightMargin(), 100);
    EXPECT_FLOAT_EQ(c->getBottomMargin(), 120);
    EXPECT_FLOAT_EQ(c->getTopMargin(), 120);

    // The percents are 100 / 400 and 60 / 300. The node is still 200 wide, so its left edge now
    // touches the parent's: 100 - 200 / 2 = 0.
    c->setPosition(Vec2(100, 60));
    EXPECT_FLOAT_EQ(c->getPositionPercentX(), 0.25f);
    EXPECT_FLOAT_EQ(c->getPositionPercentY(), 0.2f);
    EXPECT_FLOAT_EQ(c->getLeftMargin(), 0);

    // 40 / 400 and 30 / 300 both give 0.1. Setting only the width to 80 then doubles its percent
    // and leaves the height at 30.
    c->setSize(Size(40, 30));
    EXPECT_FLOAT_EQ(c->getPercentWidth(), 0.1f);
    EXPECT_FLOAT_EQ(c->getPercentHeight(), 0.1f);
    c->setSizeWidth(80);
    EXPECT_FLOAT_EQ(c->getPercentWidth(), 0.2f);
    EXPECT_FLOAT_EQ(c->getSizeHeight(), 30);

    // A parent of width 0 gives percents of 0 instead of dividing.
    parent->setContentSize(Size(0, 300));
    // With percent width on, the width follows the parent rather than the 40 asked for, so a
    // parent of width 0 also leaves the node with width 0.
    c->setPercentWidthEnabled(true);
    c->setSize(Size(40, 30));
    EXPECT_FLOAT_EQ(c->getPercentWidth(), 0);
    EXPECT_FLOAT_EQ(node->getContentSize().width, 0);
}

TEST_F(LayoutComponentTest, AnchorMovesWhileTheBoundingBoxStays) {
    Node* parent = Node::create();
    parent->setContentSize(Size(400, 300));
    Node* node = Node::create();
    node->setContentSize(Size(40, 20));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(Vec2(100, 100));
    parent->addChild(node);
    // Taken before the anchor changes: the box starts at 100 - 40 / 2 = 80 and 100 - 20 / 2 = 90.
    // With the anchor at the bottom-left corner, the position has to become exactly that point.
    const Rect before = node->getBoundingBox();
    LayoutComponent::bindLayoutComponent(node)->setAnchorPosition(Vec2::ZERO);
    EXPECT_EQ(node->getPosition(), Vec2(80, 90));
    EXPECT_EQ(node->getBoundingBox().origin, before.origin);
}

TEST_F(LayoutComponentTest, RefreshRunsDownTheTreeUnlessTheSystemIsOff) {
    Node* parent = nullptr;
    Node* node = ownerIn(&parent);
    Node* child = Node::create();
    child->setContentSize(Size(10, 10));
    node->addChild(child);
    LayoutComponent* childComponent = LayoutComponent::bindLayoutComponent(child);
    // Stretched with margins of 0, the child takes the full width of its parent, so its width
    // shows whether the refresh reached it.
    childComponent->setStretchWidthEnabled(true);
    childComponent->setHorizontalEdge(HDock::DOCK_CENTER);
    childComponent->setLeftMargin(0);
    childComponent->setRightMargin(0);

    LayoutComponent* c = LayoutComponent::bindLayoutComponent(node);
    c->setHorizontalEdge(HDock::DOCK_CENTER);
    c->setStretchWidthEnabled(true);
    c->setLeftMargin(50);
    c->setRightMargin(50);

    // The switch stops only the way down to the children. The node itself still becomes 400 - 50 -
    // 50 = 300 wide, while the child keeps its 10.
    Helper::changeLayoutSystemActiveState(false);
    c->refreshLayout();
    EXPECT_FLOAT_EQ(node->getContentSize().width, 300);  // its own node still placed
    EXPECT_FLOAT_EQ(child->getContentSize().width, 10);

    Helper::changeLayoutSystemActiveState(true);
    c->refreshLayout();
    EXPECT_FLOAT_EQ(child->getContentSize().width, 300);  // against the parent's new width

    // An inactive component ignores the refresh altogether. With the left margin at 0 the node
    // would otherwise grow to 400 - 0 - 50 = 350.
    c->setActiveEnabled(false);
    c->setLeftMargin(0);
    c->refreshLayout();
    EXPECT_FLOAT_EQ(node->getContentSize().width, 300);
}

// The widget's own percent setters give results against its 400 by 200 parent: a size of 0.5 * 400
// by 0.25 * 200, and a position at half of each side.
TEST_F(LayoutComponentTest, WidgetPercentSizeGoesThroughItsComponent) {
    ui::Layout* root = layoutAt(0, 0, Size(400, 200));
    layout_test::ProbeWidget* widget = sized(Size(10, 10));
    root->addChild(widget);
    widget->setLayoutComponentEnabled(true);
    widget->setSizePercent(Vec2(0.5f, 0.25f));
    EXPECT_EQ(widget->getContentSize(), Size(200, 50));
    widget->setPositionPercent(Vec2(0.5f, 0.5f));
    EXPECT_EQ(widget->getPosition(), Vec2(200, 100));
}

// The tree is root with row, later and plain as children, deep below row and hidden below plain.
// The search does not go through plain, which is no widget, so hidden stays out of reach although
// it is one itself.
TEST_F(LayoutComponentTest, HelperSeeksWidgetsDepthFirstThroughWidgetsOnly) {
    ui::Layout* root = ui::Layout::create();
    ui::Layout* row = ui::Layout::create();
    layout_test::ProbeWidget* deep = sized(Size(1, 1));
    layout_test::ProbeWidget* later = sized(Size(1, 1));
    Node* plain = Node::create();
    layout_test::ProbeWidget* hidden = sized(Size(1, 1));
    root->addChild(row);
    row->addChild(deep);
    root->addChild(later);
    root->addChild(plain);
    plain->addChild(hidden);
    // Two widgets share tag 5 so that the result shows the search order, not just that a match
    // exists.
    deep->setTag(5);
    later->setTag(5);
    deep->setName("deep");
    later->setActionTag(42);
    hidden->setTag(9);
    hidden->setName("hidden");
    root->setTag(1);

    // The search starts with the root itself, before its children.
    EXPECT_EQ(Helper::seekWidgetByTag(root, 1), root);
    EXPECT_EQ(Helper::seekWidgetByTag(root, 5), deep);  // pre-order: row's child before later
    EXPECT_EQ(Helper::seekWidgetByTag(root, 9), nullptr);
    EXPECT_EQ(Helper::seekWidgetByName(root, "deep"), deep);
    EXPECT_EQ(Helper::seekWidgetByName(root, "hidden"), nullptr);
    EXPECT_EQ(Helper::seekActionWidgetByActionTag(root, 42), later);
    // A null root is allowed and finds nothing.
    EXPECT_EQ(Helper::seekWidgetByTag(nullptr, 1), nullptr);
}

TEST_F(LayoutComponentTest, HelperUtf8SubstringsAndCapInsets) {
    const std::string text =
        "a\xC3\xA9\xE6\x97\xA5"
        "b";  // a, é, 日, b
    // Both start and count are in characters, not bytes. Start 1 with count 2 skips the one byte
    // of a and takes five bytes, two for é and three for 日.
    struct Case {
        std::size_t start, count;
        std::string expected;
    };
    // A count beyond the end takes what is left, and a start equal to the length gives an empty
    // string. In the case starting at 3, adding start and count would wrap around to 1, so the end
    // must not be found by a plain sum.
    const Case cases[] = {
        {1, 2, "\xC3\xA9\xE6\x97\xA5"},
        {1, 10,
         "\xC3\xA9\xE6\x97\xA5"
         "b"},
        {0, std::string::npos, text},
        {3, std::string::npos - 1, "b"},
        {4, 1, ""},
        {0, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Helper::getSubStringOfUTF8String(text, c.start, c.count), c.expected)
            << c.start << "+" << c.count;
    }
    // A byte no character starts with, even after the requested part, gives nothing.
    EXPECT_EQ(Helper::getSubStringOfUTF8String("ab\x80", 0, 1), "");
    // A character cut short by the end of the string ends there.
    EXPECT_EQ(Helper::getSubStringOfUTF8String("a\xE6\x97", 1, 1), "\xE6\x97");

    // Each axis is judged by itself. An inset 50 wide does not fit into a width of 40, so x and
    // width both become 0, while y 2 with height 10 fits and stays.
    const Rect clamped = Helper::restrictCapInsetRect(Rect(2, 2, 50, 10), Size(40, 40));
    EXPECT_EQ(clamped.origin, Vec2(0, 2));
    EXPECT_EQ(clamped.size, Size(0, 10));
    // An inset that fits on both axes comes back unchanged.
    const Rect kept = Helper::restrictCapInsetRect(Rect(2, 3, 10, 10), Size(40, 40));
    EXPECT_EQ(kept.origin, Vec2(2, 3));
    EXPECT_EQ(kept.size, Size(10, 10));
}

}  // namespace layout_component_test
}  // namespace bolt
