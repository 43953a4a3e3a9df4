// Skeleton animation nodes through the director's frame on the headless 960x640 surface: 10, 100
// and 300 skeletons of 30 bones and 20 region attachments on one atlas page, each playing a looping
// animation that rotates every bone and moves the root.
//
// Counters: frame_ms (median of the frames: animation, posing, drawing and the GPU's work,
// glFinish included), cpu_ns_per_bone (main-thread CPU time of the frame before the GPU wait,
// divided by the bones animated; with a software GL driver its draw calls are part of it),
// animate_ns_per_bone (the skeletons' updates alone: tracks advanced and applied, world transforms
// posed), draw_calls per frame as the renderer counts them and draw_calls_per_skeleton (one per
// skeleton texture is the goal).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/SceneBenchSupport.h"
#include "bolt/editor-support/spine/SkeletonAnimation.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/image/Image.h"

namespace bolt {
namespace skeleton_bench {

using bench_support::kHeight;
using bench_support::kWidth;
constexpr int kBones = 30;
constexpr int kAttachments = 20;
constexpr float kFrame = 1.0f / 60.0f;

double threadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// A 64 x 64 page of four 32 x 32 cells, an atlas naming them, and a skeleton: a root with 29 bones
// in three chains, 20 slots with region attachments spread over the bones, and "dance", which turns
// every bone back and forth and sways the root, looping every two seconds.
bool writeSkeletonFiles(const std::string& folder) {
    std::vector<unsigned char> pixels(64 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        const size_t cell = ((i / 4) % 64) / 32 + 2 * ((i / 4) / 64 / 32);
        pixels[i] = static_cast<unsigned char>(60 * cell + 60);
        pixels[i + 1] = 200;
        pixels[i + 2] = static_cast<unsigned char>(255 - 60 * cell);
        pixels[i + 3] = 255;
    }
    Image image;
    if (!image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 64, 8) ||
        !image.saveToFile(folder + "bench_skeleton.png", false))
        return false;
    std::string atlas = "page 64 64 bench_skeleton.png\n";
    for (int c = 0; c < 4; ++c)
        atlas += "region " + std::to_string(32 * (c % 2)) + " " + std::to_string(32 * (c / 2)) + " 32 32 0 cell" +
                 std::to_string(c) + "\n";
    if (!writeText(folder + "bench_skeleton.atlas", atlas)) return false;

    std::string bones = R"({"name": "b0", "length": 10})";
    for (int b = 1; b < kBones; ++b) {
        // Three chains from the root, each bone 12 units along its parent.
        const int parent = b <= 3 ? 0 : b - 3;
        bones += R"(, {"name": "b)" + std::to_string(b) + R"(", "parent": "b)" + std::to_string(parent) +
                 R"(", "length": 10, "x": 12, "rotation": )" + std::to_string(b <= 3 ? 120 * b : 5) + "}";
    }
    std::string slots;
    std::string skin;
    for (int s = 0; s < kAttachments; ++s) {
        const std::string name = "s" + std::to_string(s);
        const std::string bone = "b" + std::to_string((s * 3 / 2) % kBones);
        slots += std::string(s ? ", " : "") + R"({"name": ")" + name + R"(", "bone": ")" + bone +
                 R"(", "attachment": ")" + name + "\"}";
        skin += std::string(s ? ", " : "") + "\"" + name + R"(": {")" + name + R"(": {"path": "cell)" +
                std::to_string(s % 4) + R"(", "width": 12, "height": 12}})";
    }
    std::string timelines;
    for (int b = 0; b < kBones; ++b) {
        timelines += std::string(b ? ", " : "") + "\"b" + std::to_string(b) +
                     R"(": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 20}, {"time": 2, "angle": 0}])";
        if (b == 0) timelines += R"(, "translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": 4}, {"time": 2, "x": 0, "y": 0}])";
        timelines += "}";
    }
    const std::string json = R"({"bones": [)" + bones + R"(], "slots": [)" + slots + R"(], "skins": {"default": {)" +
                             skin + R"(}}, "animations": {"dance": {"bones": {)" + timelines + "}}}}";
    return writeText(folder + "bench_skeleton.json", json);
}

const std::string& skeletonFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/bolt-skeleton-bench-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) return std::string();
        std::string path = std::string(made) + "/";
        if (!writeSkeletonFiles(path)) return std::string();
        FileUtils::getInstance()->addSearchPath(path, true);
        return path;
    }();
    return folder;
}

void skeletons(benchmark::State& state) {
    bench_support::SceneBenchContext& c = bench_support::sceneBenchContext();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    if (skeletonFolder().empty()) {
        state.SkipWithError("cannot write the skeleton files");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    Scene* scene = bench_support::runEmptyScene(c.director);
    std::vector<spine::SkeletonAnimation*> nodes;
    for (int i = 0; i < count; ++i) {
        auto* node = spine::SkeletonAnimation::createWithFile("bench_skeleton.json", "bench_skeleton.atlas");
        if (!node || !node->getSkeleton()) {
            state.SkipWithError("the skeleton did not load");
            return;
        }
        node->setPosition(static_cast<float>(40 + (i * 37) % (kWidth - 80)),
                          static_cast<float>(40 + (i * 53) % (kHeight - 80)));
        node->setAnimation(0, "dance", true);
        // Apart in time, so that not every skeleton strikes the same pose.
        node->update(0.01f * static_cast<float>(i % 200));
        scene->addChild(node);
        // Updated by the loop below with a fixed step, so that runs compare whatever the frame time.
        node->unscheduleUpdate();
        nodes.push_back(node);
    }
    bench_support::drawFrame(c.director);

    std::vector<double> frameSeconds;
    double engineSeconds = 0;
    double animateSeconds = 0;
    double drawCalls = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        for (spine::SkeletonAnimation* node : nodes) node->update(kFrame);
        animateSeconds += threadCpuSeconds() - cpuStart;
        c.director->drawScene();
        engineSeconds += threadCpuSeconds() - cpuStart;
        glFinish();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        frameSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        drawCalls += static_cast<double>(c.renderer->getDrawCallCount());
    }
    const double frames = static_cast<double>(state.iterations());
    std::nth_element(frameSeconds.begin(), frameSeconds.begin() + frameSeconds.size() / 2, frameSeconds.end());
    state.counters["frame_ms"] = frameSeconds[frameSeconds.size() / 2] * 1e3;
    const double bones = static_cast<double>(count) * kBones;
    state.counters["cpu_ns_per_bone"] = engineSeconds * 1e9 / frames / bones;
    state.counters["animate_ns_per_bone"] = animateSeconds * 1e9 / frames / bones;
    state.counters["draw_calls"] = drawCalls / frames;
    state.counters["draw_calls_per_skeleton"] = drawCalls / frames / count;
    scene->removeAllChildren();
}
BENCHMARK(skeletons)->Arg(10)->Arg(100)->Arg(300)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace skeleton_bench
}  // namespace bolt
