// The 32x24 grid benchmark: a node grid drawing a screenful of sprites through a 32 x 24 Grid3D
// whose 825 vertices are moved every frame (a travelling wave in x and y), through the director's
// frame on the headless 960x640 surface. Each frame captures the sprites into the grid texture
// and draws the texture back through the mesh.
//
// Counters: frame_ms (the vertex update, the director's frame and the GPU's, glFinish included),
// draw_calls and vertices per frame as the renderer counts them (the mesh blit is not counted),
// and lit_px (pixels the last frame lit, to show that the picture drew).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/SceneBenchSupport.h"
#include "bolt/director/Director.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/grids/Grid3D.h"
#include "bolt/text-and-drawing/grids/NodeGrid.h"

namespace bolt {
namespace grid_bench {

using bench_support::drawFrame;
using bench_support::kHeight;
using bench_support::kWidth;
constexpr int kColumns = 32;
constexpr int kRows = 24;

// A 12 x 8 board of coloured squares over the whole window.
void addBoard(Node* parent, Texture2D* white) {
    for (int x = 0; x < 12; ++x) {
        for (int y = 0; y < 8; ++y) {
            Sprite* s = Sprite::createWithTexture(white);
            if (!s) continue;
            s->setTextureRect(Rect(0, 0, 70, 70));
            s->setAnchorPoint(Vec2(0, 0));
            s->setPosition(static_cast<float>(x * kWidth / 12), static_cast<float>(y * kHeight / 8));
            s->setColor(Color3B(static_cast<uint8_t>(40 + x * 18), static_cast<uint8_t>(60 + y * 24), 200));
            parent->addChild(s);
        }
    }
}

void wave(Grid3D* grid, int frame) {
    const float phase = static_cast<float>(frame) * 0.1f;
    for (int i = 0; i <= kColumns; ++i) {
        for (int j = 0; j <= kRows; ++j) {
            Vec3 v = grid->originalVertexAt(Vec2(static_cast<float>(i), static_cast<float>(j)));
            v.x += std::sin(phase + v.y * 0.01f) * 12.0f;
            v.y += std::sin(phase + v.x * 0.01f) * 12.0f;
            grid->storeVertex(Vec2(static_cast<float>(i), static_cast<float>(j)), v);
        }
    }
}

double litPixels(sim::GLSurface* surface) {
    const std::vector<uint8_t> rgba = surface->readPixels();
    double lit = 0;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) > 64;
    return lit;
}

void grid32x24(benchmark::State& state) {
    bench_support::SceneBenchContext& c = bench_support::sceneBenchContext();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    Scene* scene = bench_support::runEmptyScene(c.director);
    Texture2D* white = new Texture2D();
    const unsigned char texel[4] = {255, 255, 255, 255};
    NodeGrid* node = NodeGrid::create();
    Grid3D* grid = Grid3D::create(Size(kColumns, kRows));
    if (!white->initWithRawData(texel, 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1)) || !node || !grid) {
        white->release();
        state.SkipWithError("no grid");
        return;
    }
    addBoard(node, white);
    node->setGrid(grid);
    grid->setActive(true);
    scene->addChild(node);
    drawFrame(c.director);

    int frame = 1;
    double seconds = 0;
    double drawCalls = 0;
    double vertices = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        wave(grid, frame++);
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
    scene->removeChild(node);
    white->release();
}
BENCHMARK(grid32x24)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace grid_bench
}  // namespace bolt
