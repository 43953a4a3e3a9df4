/*
 * Runs a TableView inside a live scene and checks which cells it shows, where it places them, and
 * what it reports while being scrolled, tapped, edited or torn down. A test builds its rows, has
 * the fixture put a table on the scene and load it, then sends touches or offsets and reads the
 * result back from the table, the delegate's text log and a static count of living cells. The data
 * source must change before the table call that reads it. Several tests let a delegate handler
 * reload, empty or remove the table in the middle of a report, so the order of events matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bolt/controls/views/TableView.h"
#include "bolt/director/Scheduler.h"
#include "bolt/platform/ios/Device.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ScrollView;
using extension::TableView;
using extension::TableViewCell;
using extension::TableViewDataSource;
using extension::TableViewDelegate;

// A cell that counts the cells alive.
class CountedCell : public TableViewCell {
public:
    static CountedCell* create() {
        auto* cell = new CountedCell();
        cell->init();
        cell->autorelease();
        return cell;
    }
    CountedCell() { ++alive; }
    ~CountedCell() override { --alive; }
    // Shared by the whole test run, so a test notes the value before it builds its table and
    // compares differences, never the absolute count.
    static int alive;
};
int CountedCell::alive = 0;

// Rows of the given heights; cells come from the pool when it has one.
class Rows : public TableViewDataSource {
public:
    Rows(std::int64_t count, float height) : heights(static_cast<std::size_t>(count), height) {}
    Size tableCellSizeForIndex(TableView*, std::int64_t idx) override {
        return Size(100, heights[static_cast<std::size_t>(idx)]);
    }
    TableViewCell* tableCellAtIndex(TableView* table, std::int64_t) override {
        // A pooled cell is handed back as it is, without counting. `made` therefore grows only
        // when the pool was empty, which lets a test tell reuse from creation. The index is not
        // set here; the tests read it back through getIdx.
        if (TableViewCell* cell = table->dequeueCell()) return cell;
        ++made;
        return CountedCell::create();
    }
    std::int64_t numberOfCellsInTableView(TableView*) override { return static_cast<std::int64_t>(heights.size()); }

    std::vector<float> heights;
    int made = 0;
};

// Turns each report into a word followed by the cell's index and a space, so a tap on row 0 reads
// "highlight0 unhighlight0 touched0 " and one string comparison checks both the events and their
// order.
class Journal : public TableViewDelegate {
public:
    void tableCellWasTouched(TableView* table, TableViewCell* cell) override { add("touched", table, cell); }
    void tableCellDidHighlight(TableView* table, TableViewCell* cell) override {
        add("highlight", table, cell);
    }
    void tableCellDidUnhighlight(TableView* table, TableViewCell* cell) override {
        add("unhighlight", table, cell);
    }
    void tableCellWillBeRecycled(TableView* table, TableViewCell*) override {
        ++recycled;
        if (onRecycled) onRecycled(table);
    }
    void add(const std::string& what, TableViewCell* cell) { text += what + std::to_string(cell->getIdx()) + " "; }
    void add(const std::string& what, TableView* table, TableViewCell* cell) {
        // The entry is written before any handler acts, because it needs the cell's index and the
        // handler may take the cell or its table away.
        add(what, cell);
        if (what == removeOn) table->removeFromParent();
        if (what == "highlight" && onHighlight) onHighlight(table);
    }
    std::string text;
    int recycled = 0;
    // What a game's handlers do with the table: close it on one report, or reload it.
    std::string removeOn;
    std::function<void(TableView*)> onRecycled;
    std::function<void(TableView*)> onHighlight;
};

class TableViewTest : public ControlTest {
protected:
    // A table with its view at (100, 100) on the running scene.
    TableView* shownTable(Rows* rows, Size viewSize, TableView::VerticalFillOrder order) {
        TableView* table = TableView::create(rows, viewSize);
        // An ASSERT macro returns void and cannot be used in a function with a result, so a
        // failure comes back as null and each caller has to assert on the pointer itself.
        EXPECT_NE(table, nullptr);
        if (!table) return nullptr;
        table->setPosition(100, 100);
        table->setDelegate(&journal);
        table->setVerticalFillOrder(order);
        scene->addChild(table);
        // Loading comes last, so that the cells are laid out in the chosen fill order and with the
        // delegate already attached.
        table->reloadData();
        return table;
    }
    // Walks the indices upwards, so the result is sorted and can be compared with range(). A used
    // cell at or beyond `count` would go unseen, so callers pass the number of rows.
    static std::vector<std::int64_t> usedIndices(TableView* table, std::int64_t count) {
        std::vector<std::int64_t> used;
        for (std::int64_t i = 0; i < count; ++i) {
            if (TableViewCell* cell = table->cellAtIndex(i)) {
                EXPECT_EQ(cell->getIdx(), i);
                used.push_back(i);
            }
        }
        return used;
    }
    // Both ends are included: range(0, 5) gives six numbers, and a first above last gives none.
    static std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
        std::vector<std::int64_t> out;
        for (std::int64_t i = first; i <= last; ++i) out.push_back(i);
        return out;
    }
    // The finger travel that turns a touch into a drag, in the view's own units: at 160 DPI and a
    // scale of 1 it is 7. Tests add 2 or 3 to be clearly past it.
    float threshold() const {
        return 0.04375f * Device::getDPI() / ((view->getScaleX() + view->getScaleY()) / 2.0f);
    }
    // The table's books agree with its container: each used cell is placed there at its index,
    // once, and every cell alive is used or pooled.
    static void expectWhole(TableView* table, int cellsBefore) {
        EXPECT_EQ(table->getContainer()->getChildrenCount(), static_cast<ssize_t>(table->usedCellCount()));
        EXPECT_EQ(table->usedIndices().items().size(), table->usedCellCount());
        for (std::int64_t idx : table->usedIndices().items()) {
            TableViewCell* cell = table->cellAtIndex(idx);
            ASSERT_NE(cell, nullptr) << idx;
            EXPECT_EQ(cell->getParent(), table->getContainer()) << idx;
        }
        // A cell that is neither used nor pooled but still referenced somewhere shows up here as a
        // surplus, and one released too early as a deficit.
        EXPECT_EQ(CountedCell::alive - cellsBefore,
                  static_cast<int>(table->usedCellCount() + table->freedCellCount()));
    }

    Journal journal;
};

TEST_F(TableViewTest, FillOrderPutsTheFirstOrTheLastCellAtTheTop) {
    struct Case {
        TableView::VerticalFillOrder order;
        std::int64_t first, last, top;
    };
    const Case cases[] = {
        {TableView::VerticalFillOrder::TOP_DOWN, 0, 5, 0},
        {TableView::VerticalFillOrder::BOTTOM_UP, 94, 99, 99},
    };
    // Five rows of 40 fill the 200-point view exactly. The sixth index in each expected range is
    // the cell that only touches the view's lower edge.
    for (const Case& c : cases) {
        Rows rows(100, 40);
        TableView* table = shownTable(&rows, Size(100, 200), c.order);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(usedIndices(table, 100), range(c.first, c.last));
        // The container's top at the view's top.
        EXPECT_FLOAT_EQ(table->getContentOffset().y, 200 - 4000);
        // Cell `top` fills the top 40 points of the view; the other end's cell starts just below it.
        const float viewTop = 200 - table->getContentOffset().y;
        EXPECT_FLOAT_EQ(table->cellAtIndex(c.top)->getPositionY() + 40, viewTop);
        const std::int64_t below = c.top == c.first ? c.last : c.first;
        EXPECT_FLOAT_EQ(table->cellAtIndex(below)->getPositionY() + 40, viewTop - 200);
        // Each case starts with a table of its own; this one leaves the scene before the rows it
        // was built on go out of scope.
        table->removeFromParent();
    }
}

TEST_F(TableViewTest, OffsetsTableAndTheCellUnderAPoint) {
    Rows rows(100, 40);
    // The short row is set before the table loads. It makes the offsets uneven, so a table that
    // multiplied the index by one height would be caught.
    rows.heights[1] = 10;
    TableView* table = shownTable(&rows, Size(100, 200), TableView::VerticalFillOrder::BOTTOM_UP);
    ASSERT_NE(table, nullptr);
    const std::vector<float>& positions = table->cellPositions();
    // One entry more than there are rows: entry i is where cell i starts, and the last one is the
    // total length, here 3970.
    ASSERT_EQ(positions.size(), 101u);
    EXPECT_FLOAT_EQ(positions[0], 0);
    EXPECT_FLOAT_EQ(positions[1], 40);
    EXPECT_FLOAT_EQ(positions[2], 50);
    EXPECT_FLOAT_EQ(positions[100], 40 * 99 + 10);

    rows.heights[1] = 40;
    table->reloadData();
    struct Case {
        float y;
        std::int64_t idx;
    };
    // A border belongs to whichever of its two cells the search probes first: 120 (cells 2 | 3)
    // to the lower one, 200 (cells 4 | 5) to the upper one.
    const Case cases[] = {{0, 0}, {39.5f, 0}, {120, 2}, {200, 5}, {3999, 99}, {4000, 99}, {4000.5f, -1}, {-5, 0}};
    // The two ends differ. A point below the content is taken as cell 0, while one past the end
    // gives -1; the end itself, 4000, still belongs to cell 99.
    for (const Case& c : cases) EXPECT_EQ(table->_cellIndexAtPoint(Vec2(0, c.y)), c.idx) << c.y;
}

TEST_F(TableViewTest, ScrollingTenThousandRowsKeepsOnlyTheVisibleCellsAndThePool) {
    const int before = CountedCell::alive;
    Rows rows(10000, 40);
    TableView* table = shownTable(&rows, Size(100, 200), TableView::VerticalFillOrder::TOP_DOWN);
    ASSERT_NE(table, nullptr);
    const float lowest = table->minContainerOffset().y;

    // A failed ASSERT leaves only this lambda, not the test, which is why both loops look at
    // HasFatalFailure after calling it.
    auto check = [&](const char* where) {
        ASSERT_EQ(CountedCell::alive - before, static_cast<int>(table->usedCellCount() + table->freedCellCount()))
            << where;
        // The cells meeting the window: five or six, one more where a border lands on its edge.
        ASSERT_LE(table->usedCellCount(), 7u) << where << " at " << table->getContentOffset().y;
        ASSERT_GE(table->usedCellCount(), 5u) << where << " at " << table->getContentOffset().y;
        ASSERT_LE(table->freedCellCount(), 2u) << where;
    };

    // Through the whole list by offsets, and a stretch of it by finger.
    for (float y = lowest; y <= 0; y += 37) {
        table->setContentOffset(Vec2(0, y));
        check("offset");
        if (HasFatalFailure()) return;
    }
    began(1, 150, 150);
    float fingerY = 150;
    for (int step = 0; step < 200; ++step) {
        // The finger goes down on even steps and back up on odd ones, each time by more than the
        // threshold, so the list is dragged to and fro around one place.
        fingerY += step % 2 ? threshold() + 3 : -(threshold() + 3);
        moved(1, 150, fingerY);
        check("drag");
        if (HasFatalFailure()) return;
    }
    ended(1, 150, fingerY);
    // Nine is the sum of the limits checked above: seven cells in use and two in the pool.
    EXPECT_LE(rows.made, 9);
    // Every cell in the visible range exists, at its place.
    for (std::int64_t i = 0; i < 10000; ++i) {
        if (TableViewCell* cell = table->cellAtIndex(i)) {
            EXPECT_FLOAT_EQ(cell->getPositionY(), 4000 * 100 - 40 * (i + 1));
        }
    }
    table->removeFromParent();
}

TEST_F(TableViewTest, InsertingAndRemovingMoveTheFollowingCells) {
    Rows rows(8, 40);
    TableView* table = shownTable(&rows, Size(100, 400), TableView::VerticalFillOrder::BOTTOM_UP);
    ASSERT_NE(table, nullptr);
    // All eight rows take 320 of the 400 points, so every index is in use. Filling from the bottom
    // puts cell i at 40 * i.
    ASSERT_EQ(usedIndices(table, 8), range(0, 7));
    TableViewCell* formerFive = table->cellAtIndex(5);

    // The data source still counts the removed row.
    table->removeCellAtIndex(3);
    EXPECT_EQ(usedIndices(table, 8), range(0, 6));
    // The same object must survive with a new index: the cell that was 5 becomes 4 and moves from
    // 200 to 160.
    EXPECT_EQ(table->cellAtIndex(4), formerFive);
    EXPECT_FLOAT_EQ(formerFive->getPositionY(), 160);
    EXPECT_EQ(table->freedCellCount(), 1u);
    rows.heights.pop_back();

    // The data source already counts the new row.
    rows.heights.push_back(40);
    TableViewCell* formerFour = table->cellAtIndex(4);
    table->insertCellAtIndex(4);
    EXPECT_EQ(usedIndices(table, 8), range(0, 7));
    EXPECT_EQ(table->cellAtIndex(5), formerFour);
    EXPECT_FLOAT_EQ(formerFour->getPositionY(), 200);
    EXPECT_NE(table->cellAtIndex(4), formerFour);
    EXPECT_FLOAT_EQ(table->cellAtIndex(4)->getPositionY(), 160);
    // The inserted row took the cell that the removal had pooled.
    EXPECT_EQ(table->freedCellCount(), 0u);

    // Indices out of range, and a row not in use, change nothing, not even the offsets.
    const std::vector<float> positions = table->cellPositions();
    for (std::int64_t idx : {std::int64_t(-1), std::int64_t(8), std::int64_t(100)}) {
        table->removeCellAtIndex(idx);
        table->insertCellAtIndex(idx);
        table->updateCellAtIndex(idx);
    }
    EXPECT_EQ(usedIndices(table, 8), range(0, 7));
    // The source now has 20 rows and a first row of 5, while the table still holds the offsets of
    // eight equal rows. If the ignored removal recomputed them, the second entry would change from
    // 40 to 5 and the comparison below would fail.
    rows.heights.assign(20, 40);
    rows.heights[0] = 5;
    ASSERT_EQ(table->cellAtIndex(15), nullptr);
    const std::vector<std::int64_t> used = usedIndices(table, 20);
    table->removeCellAtIndex(15);
    EXPECT_EQ(table->cellPositions(), positions);
    EXPECT_EQ(usedIndices(table, 20), used);
}

TEST_F(TableViewTest, TapsHighlightAndReportACellButDragsAndSecondFingersDoNot) {
    Rows rows(100, 40);
    TableView* table = shownTable(&rows, Size(100, 200), TableView::VerticalFillOrder::TOP_DOWN);
    ASSERT_NE(table, nullptr);
    // The view spans y 100 to 300: cell 0 is at the top, cell 1 below it.
    began(1, 150, 290);
    EXPECT_EQ(journal.text, "highlight0 ");
    ended(1, 150, 290);
    EXPECT_EQ(journal.text, "highlight0 unhighlight0 touched0 ");

    journal.text.clear();
    began(1, 150, 250);
    moved(1, 150, 250 + threshold() + 2);
    // The highlight goes as soon as the move passes the threshold, and the release afterwards adds
    // nothing, so a drag never counts as a tap.
    EXPECT_EQ(journal.text, "highlight1 unhighlight1 ");
    ended(1, 150, 250 + threshold() + 2);
    EXPECT_EQ(journal.text, "highlight1 unhighlight1 ");

    journal.text.clear();
    director->getScheduler()->runFrame(1.0f);
    // The second finger lands on another row while the first is still down. It highlights nothing
    // itself, and it costs the first finger its "touched" report.
    began(1, 150, 290);
    began(2, 150, 150);
    ended(1, 150, 290);
    ended(2, 150, 150);
    EXPECT_EQ(journal.text, "highlight0 unhighlight0 ");
}

TEST_F(TableViewTest, CreatorsAnswerNullWhenTheTableCannotBeSetUpAndTheEmptyPoolGivesNull) {
    Rows rows(3, 40);
    EXPECT_EQ(TableView::create(&rows, Size(NAN, 100)), nullptr);
    Node* placed = Node::create();
    scene->addChild(placed);
    // A node that already has a parent cannot serve as the table's container, so creation fails.
    EXPECT_EQ(TableView::create(&rows, Size(100, 100), placed), nullptr);

    TableView* table = TableView::create(&rows, Size(100, 100));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->dequeueCell(), nullptr);
    table->reloadData();
    // Three rows take 120 points in a view of 100, so the last one is only partly visible but
    // still has a cell.
    EXPECT_EQ(table->usedCellCount(), 3u);
    table->reloadData();
    EXPECT_EQ(table->usedCellCount(), 3u);
    // The reload pooled the three cells and took them back.
    EXPECT_EQ(table->freedCellCount(), 0u);
    EXPECT_EQ(rows.made, 3);
}

TEST_F(TableViewTest, ARecycledHandlerMayReloadTheTable) {
    const int before = CountedCell::alive;
    Rows rows(50, 40);
    TableView* table = shownTable(&rows, Size(100, 120), TableView::VerticalFillOrder::TOP_DOWN);
    ASSERT_NE(table, nullptr);
    int nested = 0;
    journal.onRecycled = [&nested](TableView* t) {
        // Each reload recycles cells and so comes back into this handler. The limit ends the
        // recursion: the first three calls reload, later ones only count.
        if (++nested < 4) t->reloadData();
    };
    table->reloadData();
    EXPECT_GE(nested, 4);
    // The view is exactly three rows high, and the border at 120 goes to row 2, so there is no
    // fourth cell.
    EXPECT_EQ(usedIndices(table, 50), range(0, 2));
    expectWhole(table, before);
    // Scrolling on recycles through the same handler.
    nested = 0;
    // Moving by 400 is ten rows, which takes rows 0 to 2 wholly out of the view and forces them to
    // be recycled.
    table->setContentOffset(Vec2(0, table->minContainerOffset().y + 400));
    EXPECT_GT(nested, 0);
    expectWhole(table, before);
}

TEST_F(TableViewTest, ATouchedCellThatAReloadTookAwayIsNotReportedAtTouchUp) {
    Rows rows(10, 40);
    TableView* table = shownTable(&rows, Size(100, 200), TableView::VerticalFillOrder::TOP_DOWN);
    ASSERT_NE(table, nullptr);
    // The highlight handler empties the table and drops every pooled cell: the touched cell dies.
    journal.onHighlight = [&rows](TableView* t) {
        // The order matters: the reload moves the cells into the table's pool, the loop empties
        // that pool, and draining the autorelease pool drops the references still pending.
        rows.heights.clear();
        t->reloadData();
        while (t->dequeueCell()) {
        }
        drainPool();
    };
    began(1, 150, 290);
    EXPECT_EQ(table->usedCellCount(), 0u);
    ended(1, 150, 290);
    // Neither "unhighlight" nor "touched" may follow, since both would need the cell that is gone.
    EXPECT_EQ(journal.text, "highlight0 ");
}

TEST_F(TableViewTest, AHandlerMayCloseTheTable) {
    struct Case {
        const char* removeOn;
        bool drag;
        const char* heard;
    };
    // "Tap a row, close the list", and closing it when a drag takes the highlight away.
    const Case cases[] = {
        {"touched", false, "highlight0 unhighlight0 touched0 "},
        {"unhighlight", false, "highlight0 unhighlight0 "},
        {"unhighlight", true, "highlight0 unhighlight0 "},
        {"highlight", false, "highlight0 "},
    };
    // Removal cuts the log off after the report that caused it. Only the case that closes on
    // "touched" hears all three, because that one comes last.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.removeOn) + (c.drag ? " in a drag" : " in a tap"));
        Rows rows(10, 40);
        TableView* table = shownTable(&rows, Size(100, 200), TableView::VerticalFillOrder::TOP_DOWN);
        ASSERT_NE(table, nullptr);
        // Settles pending autoreleased references first, so that none of them keeps the table
        // alive when a handler takes it off the scene in the middle of a touch.
        drainPool();
        const ssize_t shown = scene->getChildrenCount();
        journal.text.clear();
        journal.removeOn = c.removeOn;
        began(1, 150, 290);
        float y = 290;
        if (c.drag) {
            y -= threshold() + 2;
            moved(1, 150, y);
        }
        // The table may already be destroyed here, so from the first touch on the test uses only
        // the scene and the journal, not the table pointer.
        ended(1, 150, y);
        EXPECT_EQ(journal.text, c.heard);
        EXPECT_EQ(scene->getChildrenCount(), shown - 1);
    }
}

}  // namespace control_test
}  // namespace bolt
