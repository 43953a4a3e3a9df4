// A table view of 100,000 rows of 40 points, ten rows tall, scrolled every frame through the
// director's frame on the headless surface. Every frame the content moves 13 points along a sweep
// down the table and back, so cells leave the window and come back from the reuse pool; a table
// that keeps only the visible cells costs the same whatever its length.
//
// Counters: frame_ms (mean) and frame_ms_median (the scroll and the director's frame, glFinish
// included), cells_alive (cells in use plus the pool after each frame, the peak), scroll_allocs
// (operator new calls made by the scroll and its cell bookkeeping per frame: none in a steady
// scroll) and frame_allocs (the same for the whole frame, drawing included).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/SceneBenchSupport.h"
#include "bolt/controls/views/TableView.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/layers/LayerColor.h"

namespace bolt {
namespace tableview_bench {

using extension::TableView;
using extension::TableViewCell;

constexpr float kRowHeight = 40.0f;
constexpr int kShownRows = 10;
constexpr std::int64_t kRows = 100000;

// Rows of one height; a cell is made only when the pool has none, with a coloured background.
class Rows : public extension::TableViewDataSource {
public:
    Size tableCellSizeForIndex(TableView*, std::int64_t) override { return Size(bench_support::kWidth, kRowHeight); }
    TableViewCell* tableCellAtIndex(TableView* table, std::int64_t idx) override {
        TableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = TableViewCell::create();
            if (!cell) return nullptr;
            if (LayerColor* background = LayerColor::create(Color4B(90, 120, 200, 255))) {
                background->setContentSize(Size(bench_support::kWidth, kRowHeight - 2.0f));
                background->setTag(1);
                cell->addChild(background);
            }
        }
        // The shade follows the row, so a reused cell shows its new row.
        if (Node* background = cell->getChildByTag(1)) {
            const auto shade = static_cast<uint8_t>(60 + (idx * 37) % 180);
            background->setColor(Color3B(shade, 90, static_cast<uint8_t>(255 - shade)));
        }
        return cell;
    }
    std::int64_t numberOfCellsInTableView(TableView*) override { return kRows; }
};

void scrolledTable(benchmark::State& state) {
    bench_support::SceneBenchContext& c = bench_support::sceneBenchContext();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    Scene* scene = bench_support::runEmptyScene(c.director);
    Rows rows;
    TableView* table = TableView::create(&rows, Size(bench_support::kWidth, kRowHeight * kShownRows));
    if (!table) {
        state.SkipWithError("no table view");
        return;
    }
    table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
    // The bench surface stands in for the GL view through the director's hooks alone, and the
    // clip goes through the view itself: the window is not clipped here (two GL calls a frame).
    table->setClippingToBounds(false);
    scene->addChild(table);
    table->reloadData();
    const float lowest = table->minContainerOffset().y;
    bench_support::drawFrame(c.director);

    // A sweep of 2,000 frames of 13 points each way from the top of the table.
    long long frame = 0;
    auto offsetAt = [lowest](long long f) {
        const long long step = f % 4000;
        return lowest + 13.0f * static_cast<float>(step < 2000 ? step : 4000 - step);
    };
    // One sweep first, so the pool has what a steady scroll needs.
    for (; frame < 4000; ++frame) table->setContentOffset(Vec2(0, offsetAt(frame)));

    std::vector<double> frameSeconds;
    double seconds = 0;
    unsigned long long scrollAllocs = 0;
    unsigned long long frameAllocs = 0;
    std::size_t peakCells = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const unsigned long long before = bench_support::allocationCount();
        table->setContentOffset(Vec2(0, offsetAt(frame++)));
        scrollAllocs += bench_support::allocationCount() - before;
        bench_support::drawFrame(c.director);
        frameAllocs += bench_support::allocationCount() - before;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frameSeconds.push_back(elapsed);
        seconds += elapsed;
        peakCells = std::max(peakCells, table->usedCellCount() + table->freedCellCount());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = seconds * 1e3 / frames;
    if (!frameSeconds.empty()) {
        const auto middle = frameSeconds.begin() + static_cast<std::ptrdiff_t>(frameSeconds.size() / 2);
        std::nth_element(frameSeconds.begin(), middle, frameSeconds.end());
        state.counters["frame_ms_median"] = *middle * 1e3;
    }
    state.counters["cells_alive"] = static_cast<double>(peakCells);
    state.counters["scroll_allocs"] = static_cast<double>(scrollAllocs) / frames;
    state.counters["frame_allocs"] = static_cast<double>(frameAllocs) / frames;
    scene->removeChild(table);
}
BENCHMARK(scrolledTable)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace tableview_bench
}  // namespace bolt
