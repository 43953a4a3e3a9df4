// A 256 x 256 TMX map of 16-pixel tiles, scrolled every frame through the director's frame on the
// headless 960x640 surface, drawn with the sprite-batch layer (Arg 0) and with the GPU-buffer layer
// (Arg 1). The map moves along a slow diagonal sweep, so each frame shows a different 60 x 40
// window of tiles. The batch layer's atlas holds at most 16384 quads: it draws the top 64 rows and
// the sweep stays inside them, so both layers draw the same pictures.
//
// Counters: frame_ms (mean) and frame_ms_median (the scroll, the director's frame and the GPU's,
// glFinish included), draw_calls and vertices per frame as the renderer counts them, and
// build_ms, the time to parse the map and build the layer.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/SceneBenchSupport.h"
#include "bolt/effects/tilemaps/FastTMXTiledMap.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/renderer/Renderer.h"

namespace bolt {
namespace tilemap_bench {

constexpr int kSide = 256;
constexpr int kTile = 16;

// A folder holding a 4 x 4 sheet of 16-pixel tiles, written once.
const std::string& sheetFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/bolt-tilemap-bench-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made) return std::string();
        std::vector<unsigned char> pixels(64 * 64 * 4);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                unsigned char* p = &pixels[(static_cast<std::size_t>(y) * 64 + x) * 4];
                p[0] = static_cast<unsigned char>(40 + (x / kTile) * 60);
                p[1] = static_cast<unsigned char>(40 + (y / kTile) * 60);
                p[2] = static_cast<unsigned char>((x + y) % 2 ? 200 : 120);
                p[3] = 255;
            }
        }
        auto* image = new Image();
        const bool saved = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 64, 8,
                                                  false) &&
                           image->saveToFile(std::string(made) + "/sheet.png", false);
        image->release();
        return saved ? std::string(made) : std::string();
    }();
    return folder;
}

std::string mapText() {
    std::string csv;
    csv.reserve(kSide * kSide * 4);
    for (int i = 0; i < kSide * kSide; ++i) {
        if (i) csv += ',';
        csv += std::to_string(1 + (i * 7 + i / kSide) % 16);
    }
    return "<map version=\"1.0\" orientation=\"orthogonal\" width=\"256\" height=\"256\" tilewidth=\"16\" "
           "tileheight=\"16\"><tileset firstgid=\"1\" name=\"sheet\" tilewidth=\"16\" tileheight=\"16\">"
           "<image source=\"sheet.png\" width=\"64\" height=\"64\"/></tileset>"
           "<layer name=\"ground\" width=\"256\" height=\"256\"><data encoding=\"csv\">" +
           csv + "</data></layer></map>";
}

void scrolledMap(benchmark::State& state) {
    bench_support::SceneBenchContext& c = bench_support::sceneBenchContext();
    if (!c.renderer || sheetFolder().empty()) {
        state.SkipWithError("no GL surface or no tile sheet");
        return;
    }
    Scene* scene = bench_support::runEmptyScene(c.director);
    const bool fast = state.range(0) != 0;
    const std::string text = mapText();
    const auto buildStart = std::chrono::steady_clock::now();
    Node* map = fast ? static_cast<Node*>(experimental::TMXTiledMap::createWithXML(text, sheetFolder()))
                     : static_cast<Node*>(TMXTiledMap::createWithXML(text, sheetFolder()));
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - buildStart).count();
    if (!map || map->getChildrenCount() != 1) {
        state.SkipWithError("map not built");
        return;
    }
    scene->addChild(map);
    bench_support::drawFrame(c.director);

    // The top of the map at the top of the window, then a sweep over the 64 rows the batch layer
    // holds: 2,000 pixels to the left and 384 down, and back.
    const float top = bench_support::kHeight - kSide * kTile;
    int frame = 0;
    std::vector<double> frameSeconds;
    double seconds = 0;
    double drawCalls = 0;
    double vertices = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int step = frame % 800;
        const float t = (step < 400 ? step : 800 - step) / 400.0f;
        map->setPosition(-2000.0f * t, top + 384.0f * t);
        ++frame;
        bench_support::drawFrame(c.director);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frameSeconds.push_back(elapsed);
        seconds += elapsed;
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
    state.counters["draw_calls"] = drawCalls / frames;
    state.counters["vertices"] = vertices / frames;
    state.counters["build_ms"] = buildSeconds * 1e3;
    scene->removeChild(map);
}
BENCHMARK(scrolledMap)->ArgName("fast")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace tilemap_bench
}  // namespace bolt
