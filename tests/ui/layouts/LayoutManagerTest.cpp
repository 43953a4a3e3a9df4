/*
 * Checks where linear and relative layouts put their children. A typical test sets the layout's
 * type, adds probe widgets so that they receive a parameter of the matching kind, edits those
 * parameters through linearOf or relativeOf, runs doLayout and compares positions. The type has to
 * be set before the parameters are edited, because the two helpers return null for a parameter of
 * another kind. Coordinates grow upwards from the layout's bottom left, so a top margin lowers y.
 * The last two tests cover cloning of parameters and the preset boxes.
 */
#include <gtest/gtest.h>

#include "bolt/ui/layouts/LayoutBoxes.h"
#include "bolt/ui/layouts/LayoutManager.h"
#include "tests/ui/layouts/LayoutTestSupport.h"

namespace bolt {
namespace layout_manager_test {

using layout_test::LayoutTest;
using layout_test::ProbeWidget;
using ui::Layout;
using ui::LinearLayoutParameter;
using ui::Margin;
using ui::RelativeLayoutParameter;
using Gravity = ui::LinearLayoutParameter::GravityKind;
using Align = ui::RelativeLayoutParameter::AlignKind;

class LayoutManagerTest : public LayoutTest {};

// Walks a horizontal layout of 300 x 100 through its vertical gravities. The children are anchored
// at their centres, so the expected points are centres, not corners.
TEST_F(LayoutManagerTest, HorizontalPlacesLeftToRightByGravityAndMargin) {
    struct Case {
        const char* name;
        Gravity first, second;
        float firstTop;
        Vec2 expectFirst, expectSecond;
    };
    // Children are 40 x 20, so the first centre is at x = 20 and the second at 40 + 20 = 60. Top
    // gives y = 100 - 10 = 90, bottom gives 10 and centre gives 50. With a top margin of 10 the
    // bottom child drops from 10 to 0, partly below the layout.
    const Case cases[] = {
        {"top by default", Gravity::NONE, Gravity::NONE, 0, Vec2(20, 90), Vec2(60, 90)},
        {"bottom and centre", Gravity::BOTTOM, Gravity::CENTER_VERTICAL, 0, Vec2(20, 10), Vec2(60, 50)},
        {"horizontal gravities mean top", Gravity::RIGHT, Gravity::CENTER_HORIZONTAL, 0, Vec2(20, 90),
         Vec2(60, 90)},
        // The top margin moves a bottom-gravity child down too.
        {"bottom with top margin", Gravity::BOTTOM, Gravity::NONE, 10, Vec2(20, 0), Vec2(60, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout* layout = Layout::create();
        layout->setContentSize(Size(300, 100));
        layout->setLayoutType(Layout::ArrangeKind::HORIZONTAL);
        ProbeWidget* a = sized(Size(40, 20), Vec2(0.5f, 0.5f));
        ProbeWidget* b = sized(Size(40, 20), Vec2(0.5f, 0.5f));
        layout->addChild(a);
        layout->addChild(b);
        // The parameter was supplied by addChild because the type was already HORIZONTAL. The
        // check stops the test here instead of letting the next lines dereference null.
        ASSERT_NE(linearOf(a), nullptr);
        linearOf(a)->setGravity(c.first);
        linearOf(a)->setMargin(Margin(0, c.firstTop, 0, 0));
        linearOf(b)->setGravity(c.second);
        layout->doLayout();
        EXPECT_EQ(a->getPosition(), c.expectFirst);
        EXPECT_EQ(b->getPosition(), c.expectSecond);
    }
}

TEST_F(LayoutManagerTest, HorizontalRightMarginPushesTheNextChildAndBottomMarginIsUnused) {
    Layout* layout = layoutAt(0, 0, Size(300, 100));
    layout->setLayoutType(Layout::ArrangeKind::HORIZONTAL);
    ProbeWidget* a = sized(Size(40, 20));
    ProbeWidget* b = sized(Size(30, 20));
    layout->addChild(a);
    layout->addChild(b);
    // Margin takes left, top, right, bottom. The bottom value of 50 would show up in y if it
    // counted, but y stays at 100 - 20 = 80.
    linearOf(a)->setMargin(Margin(5, 0, 7, 50));
    linearOf(b)->setMargin(Margin(3, 0, 0, 0));
    layout->doLayout();
    EXPECT_EQ(a->getPosition(), Vec2(5, 80));
    EXPECT_EQ(b->getPosition(), Vec2(5 + 40 + 7 + 3, 80));
}

// Children stack downwards, each starting from the bottom edge and bottom margin of the one
// before. The first two are anchored at the bottom left and the last two at the centre, so both
// anchor cases are checked in one column.
TEST_F(LayoutManagerTest, VerticalPlacesTopToBottomWithMarginsAndGravity) {
    Layout* layout = layoutAt(0, 0, Size(200, 100));
    layout->setLayoutType(Layout::ArrangeKind::VERTICAL);
    ProbeWidget* a = sized(Size(40, 20));
    ProbeWidget* b = sized(Size(40, 20));
    ProbeWidget* c = sized(Size(40, 10), Vec2(0.5f, 0.5f));
    ProbeWidget* d = sized(Size(40, 10), Vec2(0.5f, 0.5f));
    for (ProbeWidget* w : {a, b, c, d}) layout->addChild(w);
    linearOf(a)->setMargin(Margin(0, 5, 0, 3));
    linearOf(b)->setMargin(Margin(0, 5, 0, 0));
    linearOf(c)->setGravity(Gravity::RIGHT);
    linearOf(c)->setMargin(Margin(4, 0, 9, 0));  // the right margin is not used
    linearOf(d)->setGravity(Gravity::CENTER_HORIZONTAL);
    layout->doLayout();
    // a sits at 100 - 5 - 20 = 75. Its bottom margin of 3 brings the edge to 72, so b sits at 72 -
    // 5 - 20 = 47.
    EXPECT_EQ(a->getPosition(), Vec2(0, 75));
    EXPECT_EQ(b->getPosition(), Vec2(0, 47));
    // The left margin is added even with right gravity: the centre goes to 200 - 20 = 180 and then
    // 4 further right, which pushes the widget past the layout's edge.
    EXPECT_EQ(c->getPosition(), Vec2(200 - 20 + 4, 47 - 5));
    EXPECT_EQ(d->getPosition(), Vec2(100, 47 - 10 - 5));
}

// A vertical pass moves only children whose current parameter is linear. The other two are given
// recognisable positions first, so any move would be noticed.
TEST_F(LayoutManagerTest, PlainNodesAndOtherParameterKindsAreSkipped) {
    Layout* layout = layoutAt(0, 0, Size(200, 100));
    layout->setLayoutType(Layout::ArrangeKind::VERTICAL);
    Node* plain = Node::create();
    plain->setContentSize(Size(40, 40));
    plain->setPosition(Vec2(7, 7));
    ProbeWidget* relative = sized(Size(40, 20));
    relative->setPosition(Vec2(9, 9));
    ProbeWidget* linear = sized(Size(40, 20));
    layout->addChild(plain);
    layout->addChild(relative);
    // Its linear parameter came with the child; the relative one set afterwards is current.
    relative->setLayoutParameter(RelativeLayoutParameter::create());
    // Added last, so it would be pushed down by 40 or 20 if the plain node or the relative widget
    // were counted. It lands at 100 - 20 = 80, directly under the top edge.
    layout->addChild(linear);
    layout->doLayout();
    EXPECT_EQ(plain->getPosition(), Vec2(7, 7));
    EXPECT_EQ(relative->getPosition(), Vec2(9, 9));
    // Neither takes up space.
    EXPECT_EQ(linear->getPosition(), Vec2(0, 80));
}

// Editing a parameter does not mark the layout dirty. A pass that finds the layout clean leaves
// the children where they are, so code that changes gravity or margins on a laid out child must
// also call requestDoLayout.
TEST_F(LayoutManagerTest, ChangedParametersWaitForTheNextPass) {
    Layout* layout = layoutAt(0, 0, Size(200, 100));
    layout->setLayoutType(Layout::ArrangeKind::HORIZONTAL);
    ProbeWidget* a = sized(Size(40, 20));
    layout->addChild(a);
    layout->doLayout();
    EXPECT_EQ(a->getPosition(), Vec2(0, 80));
    linearOf(a)->setGravity(Gravity::BOTTOM);
    // The layout is clean after the first pass, so this call has no effect and the new gravity is
    // not seen yet.
    layout->doLayout();
    EXPECT_EQ(a->getPosition(), Vec2(0, 80));
    layout->requestDoLayout();
    layout->doLayout();
    EXPECT_EQ(a->getPosition(), Vec2(0, 0));
}

// A sibling S at (50, 30) of size (40, 20), and W of size (10, 6) with margin (left 1, top 2,
// right 3, bottom 4), both anchored at the bottom left, in a layout of (200, 100).
TEST_F(LayoutManagerTest, RelativeAlignmentTable) {
    // The alignment is kept as a plain number so that the table can run through the values in
    // order and a failure trace can print it.
    struct Case {
        int align;
        Vec2 expected;
    };
    // Values 0 to 9 place W against the parent. Value 3 gives x = 200 - 10 - 3 = 187 and y = 100 -
    // 6 - 2 = 92. From 10 on W goes above S, then left, right and below: 10 gives x = 50 + 1 and y
    // = 30 + 20 + 4 = 54, 13 gives x = 50 - 10 - 3 = 37 and y = 50 - 6 - 2 = 42. Centred axes
    // ignore the margins, as in 95 = (200 - 10) / 2. Value 22 still moves W, to the origin.
    const Case cases[] = {
        {0, Vec2(1, 92)},   {1, Vec2(1, 92)},   {2, Vec2(95, 92)},  {3, Vec2(187, 92)}, {4, Vec2(1, 47)},
        {5, Vec2(95, 47)},  {6, Vec2(187, 47)}, {7, Vec2(1, 4)},    {8, Vec2(95, 4)},   {9, Vec2(187, 4)},
        {10, Vec2(51, 54)}, {11, Vec2(65, 54)}, {12, Vec2(77, 54)}, {13, Vec2(37, 42)}, {14, Vec2(37, 37)},
        {15, Vec2(37, 34)}, {16, Vec2(91, 42)}, {17, Vec2(91, 37)}, {18, Vec2(91, 34)}, {19, Vec2(51, 22)},
        {20, Vec2(65, 22)}, {21, Vec2(77, 22)}, {22, Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        Layout* layout = layoutAt(0, 0, Size(200, 100));
        layout->setLayoutType(Layout::ArrangeKind::RELATIVE);
        ProbeWidget* w = sized(Size(10, 6));
        ProbeWidget* s = sized(Size(40, 20));
        // None of the expected points is (-9, -9), so a widget that was never placed fails its
        // case.
        w->setPosition(Vec2(-9, -9));
        // W goes in before the sibling it refers to, so the sibling cases also need W to wait
        // until S has been placed.
        layout->addChild(w);
        layout->addChild(s);
        relativeOf(s)->setAlign(Align::PARENT_BOTTOM_LEFT);
        // With bottom left alignment the left and bottom margins act as coordinates, which puts S
        // at (50, 30).
        relativeOf(s)->setMargin(Margin(50, 0, 0, 30));
        relativeOf(s)->setRelativeName("S");
        relativeOf(w)->setAlign(static_cast<Align>(c.align));
        relativeOf(w)->setRelativeToWidgetName("S");
        relativeOf(w)->setMargin(Margin(1, 2, 3, 4));
        layout->doLayout();
        EXPECT_EQ(s->getPosition(), Vec2(50, 30));
        EXPECT_EQ(w->getPosition(), c.expected);
    }
}

TEST_F(LayoutManagerTest, RelativeWidgetsWaitForTheirSiblingsInAnyOrder) {
    Layout* layout = layoutAt(0, 0, Size(200, 100));
    layout->setLayoutType(Layout::ArrangeKind::RELATIVE);
    ProbeWidget* a = sized(Size(40, 20), Vec2(0.5f, 0.5f));
    ProbeWidget* b = sized(Size(20, 10), Vec2(0.5f, 0.5f));
    ProbeWidget* c = sized(Size(20, 10), Vec2(0.5f, 0.5f));
    // Added c, b, a: c waits for b, which waits for a; three passes place all three.
    layout->addChild(c);
    layout->addChild(b);
    layout->addChild(a);
    // a depends on the parent alone, so it can be placed at once and the rest of the chain can
    // follow from it.
    relativeOf(a)->setAlign(Align::PARENT_CENTER);
    relativeOf(a)->setRelativeName("A");
    relativeOf(b)->setAlign(Align::BELOW_CENTER);
    // Siblings are found by the relative name held in their layout parameters, so a referenced
    // widget needs setRelativeName before the pass.
    relativeOf(b)->setRelativeToWidgetName("A");
    relativeOf(b)->setRelativeName("B");
    relativeOf(b)->setMargin(Margin(0, 2, 0, 0));
    relativeOf(c)->setAlign(Align::RIGHT_OF_CENTER);
    relativeOf(c)->setRelativeToWidgetName("B");
    layout->doLayout();
    EXPECT_EQ(a->getPosition(), Vec2(100, 50));
    EXPECT_EQ(b->getPosition(), Vec2(100, 40 - 5 - 2));  // under a, centred
    EXPECT_EQ(c->getPosition(), Vec2(110 + 10, 33));     // right of b, centres lined up
}

// Covers references that cannot be resolved: a name that no sibling has, two widgets that wait for
// each other, and one that waits for itself. The pass has to finish in spite of them.
TEST_F(LayoutManagerTest, RelativeMissingSiblingAndCyclesEndWithoutHanging) {
    Layout* layout = layoutAt(0, 0, Size(200, 100));
    layout->setLayoutType(Layout::ArrangeKind::RELATIVE);
    ProbeWidget* lonely = sized(Size(10, 10));
    ProbeWidget* x = sized(Size(10, 10));
    ProbeWidget* y = sized(Size(10, 10));
    ProbeWidget* self = sized(Size(10, 10));
    for (ProbeWidget* w : {lonely, x, y, self}) layout->addChild(w);
    // Distinct starting points show that widgets in a cycle keep the position they had, rather
    // than being reset to the origin.
    x->setPosition(Vec2(11, 12));
    y->setPosition(Vec2(13, 14));
    self->setPosition(Vec2(15, 16));
    relativeOf(lonely)->setAlign(Align::BELOW_LEFT);
    relativeOf(lonely)->setRelativeToWidgetName("nobody");
    relativeOf(lonely)->setMargin(Margin(7, 3, 0, 0));
    relativeOf(x)->setRelativeName("X");
    relativeOf(x)->setRelativeToWidgetName("Y");
    relativeOf(x)->setAlign(Align::RIGHT_OF_CENTER);
    relativeOf(y)->setRelativeName("Y");
    relativeOf(y)->setRelativeToWidgetName("X");
    relativeOf(y)->setAlign(Align::LEFT_OF_CENTER);
    relativeOf(self)->setRelativeName("ME");
    relativeOf(self)->setRelativeToWidgetName("ME");
    relativeOf(self)->setAlign(Align::ABOVE_LEFT);
    layout->doLayout();
    // With no sibling to measure from, the origin is the base and just the margins apply: 0 + 7
    // and 0 - 3. The widget's own height is not subtracted.
    EXPECT_EQ(lonely->getPosition(), Vec2(7, -3));
    EXPECT_EQ(x->getPosition(), Vec2(11, 12));
    EXPECT_EQ(y->getPosition(), Vec2(13, 14));
    EXPECT_EQ(self->getPosition(), Vec2(15, 16));
}

// clone returns a general parameter pointer, so the casts prove that the copy has the same
// concrete kind as its model.
TEST_F(LayoutManagerTest, ParametersCloneTheirOwnKind) {
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    linear->setMargin(Margin(1, 2, 3, 4));
    linear->setGravity(Gravity::CENTER_VERTICAL);
    auto* linearCopy = dynamic_cast<LinearLayoutParameter*>(linear->clone());
    ASSERT_NE(linearCopy, nullptr);
    EXPECT_EQ(linearCopy->getMargin(), Margin(1, 2, 3, 4));
    EXPECT_EQ(linearCopy->getGravity(), Gravity::CENTER_VERTICAL);
    EXPECT_EQ(linearCopy->getLayoutType(), ui::LayoutParameter::ParameterKind::LINEAR);

    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    relative->setAlign(Align::BELOW_RIGHT);
    relative->setRelativeName("me");
    relative->setRelativeToWidgetName("you");
    // The placed flag is progress within a layout pass, not a property. A copy that took it over
    // would count as already positioned, so the clone has to start with it cleared.
    relative->setPlaced(true);
    auto* relativeCopy = dynamic_cast<RelativeLayoutParameter*>(relative->clone());
    ASSERT_NE(relativeCopy, nullptr);
    EXPECT_EQ(relativeCopy->getAlign(), Align::BELOW_RIGHT);
    EXPECT_EQ(relativeCopy->getRelativeName(), "me");
    EXPECT_EQ(relativeCopy->getRelativeToWidgetName(), "you");
    EXPECT_FALSE(relativeCopy->isPlaced());

    // A linear parameter copying a relative model takes only the margin.
    relative->setMargin(Margin(9, 9, 9, 9));
    linearCopy->copyProperties(relative);
    EXPECT_EQ(linearCopy->getMargin(), Margin(9, 9, 9, 9));
    EXPECT_EQ(linearCopy->getGravity(), Gravity::CENTER_VERTICAL);
    // The base class can be created by itself and reports NONE, which sets it apart from both
    // linear and relative parameters.
    EXPECT_EQ(ui::LayoutParameter::create()->getLayoutType(), ui::LayoutParameter::ParameterKind::NONE);
}

// A box differs from a plain layout by the type it starts with. It can be created with or without
// a size, and HBox still describes itself as "Layout".
TEST_F(LayoutManagerTest, BoxesArePresetLayouts) {
    ui::HBox* hbox = ui::HBox::create(Size(200, 50));
    ASSERT_NE(hbox, nullptr);
    EXPECT_EQ(hbox->getLayoutType(), Layout::ArrangeKind::HORIZONTAL);
    EXPECT_EQ(hbox->getContentSize(), Size(200, 50));
    EXPECT_EQ(hbox->getDescription(), "Layout");
    EXPECT_EQ(ui::VBox::create()->getLayoutType(), Layout::ArrangeKind::VERTICAL);
    ui::RelativeBox* relative = ui::RelativeBox::create(Size(10, 20));
    EXPECT_EQ(relative->getLayoutType(), Layout::ArrangeKind::RELATIVE);
    EXPECT_EQ(relative->getContentSize(), Size(10, 20));
    // A box's children get the parameter kind of its type.
    ProbeWidget* child = sized(Size(5, 5));
    relative->addChild(child);
    EXPECT_NE(relativeOf(child), nullptr);
}

}  // namespace layout_manager_test
}  // namespace bolt
