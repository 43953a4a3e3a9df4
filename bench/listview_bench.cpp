// A list view of 10, 1,000 or 10,000 rows scrolled every frame, through the director's frame on
// the headless 960x640 surface. The list view is ten rows tall, so the 10-row list fills it exactly
// and every length shows the same area (the frames differ only by what the rows out of view cost);
// each row is a 40-point widget with a coloured background layer. Every frame the content moves to the next position of a slow sweep
// down and back up the list, so the inner container's transform (and so every row's) changes each
// frame. A list that draws only the rows it shows costs about the same at every length.
//
// Counters: frame_ms (mean) and frame_ms_median (the scroll, the director's frame and the GPU's,
// glFinish included), nodes_visited (rows and their background layers the frame visited),
// draw_calls and vertices per frame as the renderer counts them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <new>
#include <vector>

#include "bench/SceneBenchSupport.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace listview_bench {

constexpr float kRowHeight = 40.0f;
constexpr int kShownRows = 10;

// Counts the visits of every row and of its background.
std::uint64_t visits = 0;

class CountingLayer : public LayerColor {
public:
    static CountingLayer* create(const Color4B& color) {
        auto* layer = new (std::nothrow) CountingLayer();
        if (layer && layer->initWithColor(color)) {
            layer->autorelease();
            return layer;
        }
        delete layer;
        return nullptr;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        ++visits;
        LayerColor::visit(renderer, parentTransform, parentFlags);
    }
    using LayerColor::visit;
};

class Row : public ui::Widget {
public:
    static Row* create(int index) {
        auto* row = new (std::nothrow) Row();
        if (row && row->init()) {
            row->autorelease();
            row->ignoreContentAdaptWithSize(false);
            row->setContentSize(Size(bench_support::kWidth, kRowHeight));
            const auto shade = static_cast<uint8_t>(60 + (index * 37) % 180);
            if (CountingLayer* background = CountingLayer::create(Color4B(shade, 90, 255 - shade, 255))) {
                background->setContentSize(Size(bench_support::kWidth, kRowHeight - 2.0f));
                row->addProtectedChild(background, -1);
            }
            return row;
        }
        delete row;
        return nullptr;
    }
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override {
        ++visits;
        ui::Widget::visit(renderer, parentTransform, parentFlags);
    }
    using ui::Widget::visit;
};

void scrolledList(benchmark::State& state) {
    bench_support::SceneBenchContext& c = bench_support::sceneBenchContext();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    Scene* scene = bench_support::runEmptyScene(c.director);
    ui::ListView* list = ui::ListView::create();
    if (!list) {
        state.SkipWithError("no list view");
        return;
    }
    list->setContentSize(Size(bench_support::kWidth, kRowHeight * kShownRows));
    const auto rows = static_cast<int>(state.range(0));
    for (int i = 0; i < rows; ++i) list->pushBackCustomItem(Row::create(i));
    scene->addChild(list);
    bench_support::drawFrame(c.director);

    int frame = 0;
    std::vector<double> frameSeconds;
    double seconds = 0;
    double nodes = 0;
    double drawCalls = 0;
    double vertices = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // A sweep of 400 frames down the list and 400 back up.
        const int step = frame % 800;
        const float percent = (step < 400 ? step : 800 - step) / 4.0f;
        list->jumpToPercentVertical(percent);
        ++frame;
        visits = 0;
        bench_support::drawFrame(c.director);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frameSeconds.push_back(elapsed);
        seconds += elapsed;
        nodes += static_cast<double>(visits);
        drawCalls += static_cast<double>(c.renderer->getDrawCallCount());
        vertices += static_cast<double>(c.renderer->getDrawnVertexCount());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = seconds * 1e3 / frames;
    if (!frameSeconds.empty()) {
        const auto middle = frameSeconds.begin() + static_cast<std::ptrdiff_t>(frameSeconds.size() / 2);
        std::nth_element(frameSeconds.begin(), middle, frameSeconds.end());
        state.counters["frame_ms_median"] = *middle * 1e3;
    }
    state.counters["nodes_visited"] = nodes / frames;
    state.counters["draw_calls"] = drawCalls / frames;
    state.counters["vertices"] = vertices / frames;
    scene->removeChild(list);
}
BENCHMARK(scrolledList)->Arg(10)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace listview_bench
}  // namespace bolt
