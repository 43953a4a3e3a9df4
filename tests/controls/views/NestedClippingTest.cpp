#include <gtest/gtest.h>

#include <cstdint>

#include "bolt/controls/views/ScrollView.h"
#include "bolt/controls/views/TableView.h"
#include "bolt/scene/layers/LayerColor.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ScrollView;
using extension::TableView;
using extension::TableViewCell;

// Twenty green rows of 100 x 40, each filled edge to edge.
class GreenRows : public extension::TableViewDataSource {
public:
    Size tableCellSizeForIndex(TableView*, std::int64_t) override { return Size(100, 40); }
    TableViewCell* tableCellAtIndex(TableView* table, std::int64_t) override {
        if (TableViewCell* reused = table->dequeueCell()) return reused;
        TableViewCell* cell = TableViewCell::create();
        LayerColor* fill = LayerColor::create(renderer_test::kGreen, 100, 40);
        if (cell && fill) cell->addChild(fill);
        return cell;
    }
    std::int64_t numberOfCellsInTableView(TableView*) override { return 20; }
};

class NestedClippingTest : public ControlTest {
protected:
    void expectPixel(int x, int y, const Color4B& colour, const char* where) {
        EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(x, y), colour, 8)) << where;
    }

    GreenRows rows;
};

// A clipped table inside a clipped scroll view: the outer window (100, 100)-(300, 300) shows a red
// container 600 points wide and high; the table's window (250, 150)-(350, 250) reaches past the
// outer window's right edge, and its lowest shown row hangs 20 points below its own window. The
// table draws only where both windows meet, the scroll view only in its own, and a node drawn
// after both is not clipped at all.
TEST_F(NestedClippingTest, ATableInAScrollViewDrawsOnlyWhereBothWindowsMeet) {
    LayerColor* backdrop = LayerColor::create(renderer_test::kRed, 600, 600);
    ASSERT_NE(backdrop, nullptr);
    ScrollView* outer = ScrollView::create(Size(200, 200), backdrop);
    ASSERT_NE(outer, nullptr);
    outer->setPosition(100, 100);
    outer->setContentOffset(Vec2::ZERO);
    scene->addChild(outer);

    TableView* table = TableView::create(&rows, Size(100, 100));
    ASSERT_NE(table, nullptr);
    table->setPosition(150, 50);
    outer->getContainer()->addChild(table);
    table->reloadData();
    ASSERT_GE(table->usedCellCount(), 3u);

    LayerColor* after = LayerColor::create(renderer_test::kBlue, 50, 50);
    ASSERT_NE(after, nullptr);
    after->setPosition(400, 400);
    scene->addChild(after);
    renderScene();

    expectPixel(260, 200, renderer_test::kGreen, "inside both windows: the table's rows");
    expectPixel(295, 240, renderer_test::kGreen, "the corner both windows share");
    expectPixel(320, 200, renderer_test::kBlack, "inside the table's window, outside the scroll view's");
    expectPixel(260, 140, renderer_test::kRed, "a row's part below the table's window");
    expectPixel(200, 120, renderer_test::kRed, "inside the scroll view only: its container");
    expectPixel(240, 200, renderer_test::kRed, "left of the table's window");
    expectPixel(50, 50, renderer_test::kBlack, "outside both windows");
    expectPixel(350, 350, renderer_test::kBlack, "the scroll view's container past its window");
    expectPixel(420, 420, renderer_test::kBlue, "a node drawn after both views is not clipped");

    // Scrolled so that the table's window lies wholly inside: the table draws its whole window.
    outer->setContentOffset(Vec2(-100, 0));
    renderScene();
    expectPixel(245, 200, renderer_test::kGreen, "the table's window wholly inside the scroll view");
    expectPixel(145, 200, renderer_test::kRed, "left of the moved table");
    expectPixel(200, 140, renderer_test::kRed, "still nothing of the rows below the table's window");
}

}  // namespace control_test
}  // namespace bolt
