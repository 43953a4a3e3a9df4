// A draw node through the director's frame on the headless 960x640 surface:
//
// - drawNode/1: 10,000 shapes (5,000 round-ended segments and 5,000 dots) cleared and drawn again
//   every frame, so every frame appends 120,000 vertices and uploads the triangle buffer.
// - drawNode/0: the same shapes drawn once and then only redrawn, for comparison.
//
// Counters: frame_ms (the rebuild, the director's frame and the GPU's, glFinish included),
// draw_calls and vertices per frame as the renderer counts them, and lit_px (pixels the last frame
// lit, to show that the shapes drew).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/SceneBenchSupport.h"
#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"
#include "sim/GLSurface.h"

namespace bolt {
namespace drawnode_bench {

using bench_support::kHeight;
using bench_support::kWidth;
constexpr int kShapes = 10000;

using Context = bench_support::SceneBenchContext;
using bench_support::drawFrame;

Context& context() {
    return bench_support::sceneBenchContext();
}

Scene* runScene(Director* director) {
    return bench_support::runEmptyScene(director);
}

// Half segments, half dots, spread over the screen and moved a little with the frame.
void buildShapes(DrawNode* node, int frame) {
    node->clear();
    const float shift = static_cast<float>(frame % 20);
    for (int i = 0; i < kShapes / 2; ++i) {
        const float x = static_cast<float>((i * 37) % kWidth);
        const float y = static_cast<float>((i * 53) % kHeight);
        const float angle = static_cast<float>(i) * 0.1f;
        const Color4F color(static_cast<float>(i % 7) / 6.0f, static_cast<float>(i % 5) / 4.0f, 1.0f, 1.0f);
        node->drawSegment(Vec2(x, y), Vec2(x + 12.0f * std::cos(angle) + shift, y + 12.0f * std::sin(angle)),
                          1.5f, color);
        node->drawDot(Vec2(x + shift, y + 6.0f), 2.0f, color);
    }
}

double litPixels(sim::GLSurface* surface) {
    const std::vector<uint8_t> rgba = surface->readPixels();
    double lit = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) > 64;
    return lit;
}

void drawNode(benchmark::State& state) {
    Context& c = context();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    const bool rebuild = state.range(0) != 0;
    Scene* scene = runScene(c.director);
    DrawNode* node = DrawNode::create();
    if (!node) {
        state.SkipWithError("no draw node");
        return;
    }
    scene->addChild(node);
    buildShapes(node, 0);
    drawFrame(c.director);

    int frame = 1;
    double seconds = 0;
    double drawCalls = 0;
    double vertices = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (rebuild) buildShapes(node, frame);
        ++frame;
        drawFrame(c.director);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        drawCalls += static_cast<double>(c.renderer->getDrawCallCount());
        vertices += static_cast<double>(c.renderer->getDrawnVertexCount());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = seconds * 1e3 / frames;
    state.counters["draw_calls"] = drawCalls / frames;
    state.counters["vertices"] = vertices / frames;
    state.counters["lit_px"] = litPixels(c.surface.get());
}
BENCHMARK(drawNode)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(drawNode)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace drawnode_bench
}  // namespace bolt
