// Scroll views draw only the children their clip shows: rows outside are neither drawn nor have
// their transforms computed, and they come back at the right place, from every way of coming back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/renderer/Renderer.h"
#include "bolt/ui/scroll/ListView.h"
#include "tests/ui/scroll/ScrollTestSupport.h"

namespace bolt {
namespace scroll_culling_test {

using scroll_test::ScrollTest;
using ui::ListView;
using ui::ScrollView;
using widget_test::ProbeWidget;
using Axis = ScrollView::ScrollAxis;
using Clip = ui::Layout::ClipKind;

const Color3B kMarked(220, 0, 0);

bool isMarked(const Color4B& c) {
    return c.r > 150 && c.g < 60 && c.b < 60;
}
bool isRow(const Color4B& c) {
    return c.g > 150 && c.r < 60 && c.b < 60;
}

class ScrollCullingTest : public ScrollTest {
protected:
    // A running 200 x 200 list at (100, 100) of the scene with `count` rows of 200 x 40, green but
    // for the marked one (red).
    ListView* makeList(int count, int marked = -1, Axis axis = Axis::VERTICAL) {
        ListView* list = ListView::create();
        list->setDirection(axis);
        list->setContentSize(Size(200, 200));
        list->setPosition(Vec2(100, 100));
        for (int i = 0; i < count; ++i) {
            ProbeWidget* item = ProbeWidget::create();
            item->ignoreContentAdaptWithSize(false);
            item->setContentSize(axis == Axis::VERTICAL ? Size(200, 40) : Size(40, 200));
            item->setTouchEnabled(true);
            if (i == marked) item->renderer()->setColor(kMarked);
            list->pushBackCustomItem(item);
        }
        scene->addChild(list);
        return list;
    }
    int64_t drawFrame() {
        director->drawScene();
        return director->getRenderer()->getDrawCallCount();
    }
    static ProbeWidget* rowOf(ListView* list, int index) {
        return static_cast<ProbeWidget*>(list->getItem(index));
    }
    // The number of rows the view visited at the last frame.
    static int visitedSince(const std::vector<int>& before, ListView* list) {
        int visited = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (rowOf(list, static_cast<int>(i))->adaptCalls != before[i]) ++visited;
        }
        return visited;
    }
    // The marked row's pixels span exactly these rows of the screen, and these columns when given.
    static void expectMarkedAt(int bottom, int top, int left = -1, int right = -1) {
        const label_test::PixelBox box = findBox(isMarked);
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(box.bottom, bottom);
        EXPECT_EQ(box.top, top);
        if (left < 0) return;
        EXPECT_EQ(box.left, left);
        EXPECT_EQ(box.right, right);
    }
    static std::vector<int> visitCounts(ListView* list) {
        std::vector<int> counts;
        for (ssize_t i = 0; i < static_cast<ssize_t>(list->getItems().size()); ++i) {
            counts.push_back(rowOf(list, static_cast<int>(i))->adaptCalls);
        }
        return counts;
    }
};

TEST_F(ScrollCullingTest, ALongListDrawsAndVisitsOnlyTheRowsItShows) {
    ListView* list = makeList(1000);
    drawFrame();
    // Five rows of 40 fill the view; a sixth shows in part once the list is scrolled off a row edge.
    for (float percent : {0.0f, 33.3f, 50.0f, 100.0f}) {
        SCOPED_TRACE(percent);
        list->jumpToPercentVertical(percent);
        const std::vector<int> before = visitCounts(list);
        const int64_t calls = drawFrame();
        EXPECT_LE(visitedSince(before, list), 6);
        EXPECT_GE(visitedSince(before, list), 5);
        // The rows, and a few for the stencil clip.
        EXPECT_LE(calls, 6 + 4);
        EXPECT_FALSE(findBox(isRow).empty());
    }
    // Still nothing extra once the list stands still (a row that only touches the view's edge
    // counts as shown).
    const std::vector<int> before = visitCounts(list);
    EXPECT_LE(drawFrame(), 6 + 4);
    EXPECT_LE(visitedSince(before, list), 6);
}

TEST_F(ScrollCullingTest, RowsScrolledInAreDrawnInPlaceAndRowsScrolledOutAreNot) {
    // Row 500 spans content y 19960..20000 of 40000 from the bottom.
    ListView* list = makeList(1000, 500);
    drawFrame();
    EXPECT_TRUE(findBox(isMarked).empty());

    // Its top 30 points at the bottom of the view: world y 100..130, partly shown.
    list->getInnerContainer()->setPosition(Vec2(0, -19960 - 10));
    drawFrame();
    expectMarkedAt(100, 129, 100, 299);

    // Within the view (world y 200..240), after an animated scroll of several frames.
    list->scrollToPercentVertical(100.0f * (40000 - 20000 - 60) / (40000 - 200), 0.2f, false);
    runSeconds(0.3f);
    drawFrame();
    expectMarkedAt(200, 239);

    // Out again at the top.
    list->jumpToTop();
    drawFrame();
    EXPECT_TRUE(findBox(isMarked).empty());

    // A row added at the end while row 500 is away grows the content below it: row 500 stands 40
    // points higher from the content's bottom, content y 20000..20040.
    ProbeWidget* added = ProbeWidget::create();
    added->ignoreContentAdaptWithSize(false);
    added->setContentSize(Size(200, 40));
    list->pushBackCustomItem(added);
    drawFrame();
    list->getInnerContainer()->setPosition(Vec2(0, -19960 + 100));
    drawFrame();
    expectMarkedAt(240, 279);
}

// The rows are found by a binary search while they stand in order: a row moved or grown by hand,
// out of that order, is still drawn where it reaches into the view.
TEST_F(ScrollCullingTest, ARowMovedOrGrownByHandIntoTheViewIsDrawn) {
    struct Case {
        const char* name;
        void (*change)(ui::Widget* row);
        int bottom, top;
    };
    const Case cases[] = {
        // Row 90 (content 360..400 of 4000) put at content 3850..3890: world y 150..190.
        {"moved", [](ui::Widget* row) { row->setPosition(Vec2(100, 3870)); }, 150, 189},
        // Row 10 (content 3560..3600, world -140..-100) grown about its centre to 500 points: it
        // reaches world y 130, 30 points into the view.
        {"grown", [](ui::Widget* row) { row->setContentSize(Size(200, 500)); }, 100, 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        ListView* list = makeList(100, c.name[0] == 'm' ? 90 : 10);
        drawFrame();
        EXPECT_TRUE(findBox(isMarked).empty());
        c.change(rowOf(list, c.name[0] == 'm' ? 90 : 10));
        drawFrame();
        expectMarkedAt(c.bottom, c.top);
    }
}

// A general scroll view tests each child's box: content in both directions, and a child without a
// size (a plain group, whose own children may stand anywhere) is always visited.
TEST_F(ScrollCullingTest, AScrollViewSkipsTheChildrenOutsideInBothDirections) {
    ScrollView* view = ScrollView::create();
    view->setDirection(Axis::BOTH);
    view->setContentSize(Size(200, 200));
    view->setPosition(Vec2(100, 100));
    view->setInnerContainerSize(Size(2000, 2000));
    std::vector<ProbeWidget*> cells;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            ProbeWidget* cell = placed(x * 100.0f, y * 100.0f, Size(100, 100));
            if (x == 11 && y == 6) cell->renderer()->setColor(kMarked);
            cells.push_back(cell);
            view->addChild(cell);
        }
    }
    Node* group = Node::create();
    ProbeWidget* far = placed(1250, 750, Size(20, 20));
    group->addChild(far);
    view->addChild(group);
    scene->addChild(view);

    // Content 1050..1250 x 550..750 shows; cell (11, 6) at the view's centre, world 150..250.
    view->getInnerContainer()->setPosition(Vec2(-1050, -550));
    drawFrame();
    std::vector<int> before;
    for (ProbeWidget* cell : cells) before.push_back(cell->adaptCalls);
    const int farBefore = far->adaptCalls;
    drawFrame();
    int visited = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) visited += cells[i]->adaptCalls != before[i] ? 1 : 0;
    EXPECT_EQ(visited, 9);  // 3 x 3 cells overlap the view
    EXPECT_EQ(far->adaptCalls, farBefore + 1);
    expectMarkedAt(150, 249, 150, 249);
}

// A row skipped while the content moved has missed that move: whichever visit reaches it next must
// not draw it where it last stood.
TEST_F(ScrollCullingTest, ARowSkippedWhileTheContentMovedIsDrawnWhereItIsNow) {
    ListView* list = makeList(20, 0);
    drawFrame();  // row 0 drawn at the top of the view, world y 260..300
    ASSERT_EQ(findBox(isMarked).bottom, 260);
    list->getInnerContainer()->setPosition(Vec2(0, -400));  // row 0 at world y 460..500: skipped
    drawFrame();
    EXPECT_TRUE(findBox(isMarked).empty());

    // With the clip off every row is drawn: nothing moved in this frame, yet row 0 must be drawn
    // where the earlier move put it.
    list->setClippingEnabled(false);
    drawFrame();
    expectMarkedAt(460, 499);
}

TEST_F(ScrollCullingTest, ClippedByStencilOrScissorTurnedOrNot) {
    struct Case {
        const char* name;
        Clip clip;
        float rotation;
        bool culled;  // a turned scissor box is wider than the view: everything is drawn
    };
    const Case cases[] = {{"stencil", Clip::STENCIL, 0, true},
                          {"scissor", Clip::SCISSOR, 0, true},
                          {"stencil turned", Clip::STENCIL, 90, true},
                          {"scissor turned", Clip::SCISSOR, 90, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        ListView* list = makeList(200, 2);
        list->setClippingType(c.clip);
        // Turned about its centre, the view keeps its square at world 100..300.
        list->setAnchorPoint(Vec2(0.5f, 0.5f));
        list->setPosition(Vec2(200, 200));
        list->setRotation(c.rotation);
        list->jumpToTop();
        const std::vector<int> before = visitCounts(list);
        drawFrame();
        if (c.culled) {
            EXPECT_LE(visitedSince(before, list), 6);
        } else {
            EXPECT_EQ(visitedSince(before, list), 200);
        }
        // Row 2 stands 80..120 below the view's top; turned a quarter clockwise, the top is on
        // the right: x 180..220.
        if (c.rotation == 0) {
            expectMarkedAt(180, 219, 100, 299);
        } else {
            expectMarkedAt(100, 299, 180, 219);
        }
    }
}

TEST_F(ScrollCullingTest, NestedListsCullTheirOwnRows) {
    // An outer list of 100 rows; row 3 is a horizontal list of 100 columns, one of them marked.
    ListView* outer = makeList(100);
    ListView* inner = ListView::create();
    inner->setDirection(Axis::HORIZONTAL);
    inner->setContentSize(Size(200, 40));
    for (int i = 0; i < 100; ++i) {
        ProbeWidget* column = ProbeWidget::create();
        column->ignoreContentAdaptWithSize(false);
        column->setContentSize(Size(40, 40));
        if (i == 50) column->renderer()->setColor(kMarked);
        inner->pushBackCustomItem(column);
    }
    outer->insertCustomItem(inner, 3);
    drawFrame();
    // Column 50 spans content x 2000..2040: shown at the view's left once the inner list is there.
    inner->getInnerContainer()->setPosition(Vec2(-2000, 0));
    const int64_t calls = drawFrame();
    EXPECT_LE(calls, 6 + 6 + 8);
    // Outer row 3: world y 140..180.
    expectMarkedAt(140, 179, 100, 139);

    // The outer list scrolls row 3 out and back by 20 points: the inner list's column follows.
    outer->getInnerContainer()->setPosition(Vec2(0, outer->getInnerContainer()->getPosition().y + 400));
    drawFrame();
    EXPECT_TRUE(findBox(isMarked).empty());
    outer->getInnerContainer()->setPosition(Vec2(0, outer->getInnerContainer()->getPosition().y - 420));
    drawFrame();
    expectMarkedAt(120, 159);
}

TEST_F(ScrollCullingTest, ARowScrolledIntoViewAnswersTouchesAndQueries) {
    ListView* list = makeList(1000);
    drawFrame();
    // Row 700, never drawn, still answers where it is: content y 11960..12000.
    ProbeWidget* target = rowOf(list, 700);
    EXPECT_FLOAT_EQ(target->convertToWorldSpace(Vec2::ZERO).y,
                    11960 + list->getInnerContainer()->getPosition().y + 100);

    // Brought to world y 180..220 and touched there: the list reports it.
    list->getInnerContainer()->setPosition(Vec2(0, -11960 + 80));
    drawFrame();
    EXPECT_FLOAT_EQ(target->convertToWorldSpace(Vec2::ZERO).y, 180);
    tap(150, 200);
    EXPECT_EQ(list->getCurSelectedIndex(), 700);
    tap(150, 290);
    EXPECT_EQ(list->getCurSelectedIndex(), 698);
    // Row 697 stands above the view, where its touches do not reach it.
    tap(150, 320);
    EXPECT_EQ(list->getCurSelectedIndex(), 698);
}

}  // namespace scroll_culling_test
}  // namespace bolt
