// The armature benchmark: N skeletal armatures of 20 bones each, every bone showing a 32x32 sprite
// of the sprite benchmarks' sheet, all playing a looping 30-frame movement that turns, moves and
// scales every bone (a two-level tree: a root, four limbs of four bones each, three loose parts),
// drawn by the director's frame loop on the headless surface. The baseline draws the same number
// of plain sprites (N x 20) of the same sheet, moved, turned and scaled by native code each frame.
// The armatures start at different frames of the movement so their key frames do not line up.
// The frame clock is a virtual one stepped by 1/60 s before each frame, as a game running at
// 60 frames a second sees it: every run does the same animation work whatever the machine's
// speed (under valgrind too), so runs compare.
//
//   armature_bench [--count N] [--frames M] [--mode armatures|sprites] [--update-only]
//
// Without --count it runs N = 10, 100 and 500 in both modes. One line per run:
//
//   armature_bench mode=armatures count=N bones=B frames=M update_ns_per_bone=<mean>
//       update_median_ns_per_bone=<median> cpu_ns_per_bone=<mean> frame_ms=<mean> median_ms=<median>
//       update_ms=<mean> submit_ms=<mean> gl_wait_ms=<mean> main_cpu_ms=<mean> draw_calls=<per frame>
//
// --update-only steps the scheduler alone, nothing drawn, and prints update_ns_per_bone (mean) and
// update_median_ns_per_bone only: the update's own cost with its data in the caches. Set against
// the full frame's figure, it shows how much of that is the memory traffic of the frame's drawing
// (the software rasteriser runs on the same cores and leaves the update's data cold).
//
// A frame is split as bench/sprites splits it, at the director's "after update" event and at
// glFinish: update (the armatures' animation and bone transforms, through the scheduler; for the
// baseline the native loop that moves the sprites), submit (the scene's visit, the skins' quads and
// the renderer's GL calls) and gl_wait (the software rasteriser finishing the frame).
// update_ns_per_bone is the main thread's CPU time of the update part per bone (per sprite for the
// baseline) per frame, update_median_ns_per_bone the same for the median frame (which a few frames
// disturbed by the machine's other work do not move); cpu_ns_per_bone the main thread's CPU time of update and submit together,
// per bone per frame: the engine's CPU cost, which the load of the machine disturbs less than the
// wall time. Measure in the release tree (RelWithDebInfo).

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCommandLine.h"
#include "bench/SceneBenchSupport.h"
#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/director/Scheduler.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "sim/Clock.h"

namespace bolt {
namespace armature_bench {

using bench::parseNumber;
using bench::readFlags;
using bench_support::kHeight;
using bench_support::kWidth;

constexpr int kBones = 20;
constexpr int kMovementFrames = 30;
constexpr int kWarmUpFrames = 10;
constexpr float kFrameTime = 1.0f / 60.0f;

enum class Mode { Armatures, Sprites };

struct Options {
    int count = -1;  // -1: the whole table
    int frames = 300;
    bool both = true;
    bool updateOnly = false;
    Mode mode = Mode::Armatures;
};

void usage() {
    std::fprintf(stderr, "usage: armature_bench [--count N] [--frames M] [--mode armatures|sprites] [--update-only]\n");
}

bool parseOptions(int argc, char** argv, Options* options) {
    // --update-only takes no value: it is taken out before the flags with values are read.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string(argv[i]) == "--update-only") {
            options->updateOnly = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    return readFlags(static_cast<int>(rest.size()), rest.data(), [options](const std::string& flag, const std::string& value) {
        if (flag == "--count") return parseNumber(value, 1, 100000, &options->count);
        if (flag == "--frames") return parseNumber(value, 1, 1000000, &options->frames);
        if (flag == "--mode") {
            if (value != "armatures" && value != "sprites") return false;
            options->both = false;
            options->mode = value == "armatures" ? Mode::Armatures : Mode::Sprites;
            return true;
        }
        return false;
    });
}

// Bone i's parent: bone 0 is the root; bones 1-16 are four limbs of four, each limb's first bone
// on the root; bones 17-19 hang on the root.
int parentOf(int bone) {
    if (bone == 0) return -1;
    if (bone <= 16) return (bone - 1) % 4 == 0 ? 0 : bone - 1;
    return 0;
}

// The armature data file (XML, data version 1.5): 20 bones, one sprite display each, and the
// movement "run" in which every bone turns, moves and scales over three key frames and back.
std::string armatureXml() {
    std::string bones;
    std::string tracks;
    char line[512];
    for (int i = 0; i < kBones; ++i) {
        const int parent = parentOf(i);
        const float limbAngle = static_cast<float>((i - 1) / 4) * 90.0f;
        const float x = parent < 0 ? 0.0f : (parent == 0 ? 24.0f * std::cos(limbAngle * 0.0174533f) : 20.0f);
        const float y = parent < 0 ? 0.0f : (parent == 0 ? 24.0f * std::sin(limbAngle * 0.0174533f) : 0.0f);
        std::snprintf(line, sizeof line, "<b name=\"b%d\"%s%s%s x=\"%g\" y=\"%g\" z=\"%d\"><d name=\"bench_%02d.png\"/></b>",
                      i, parent >= 0 ? " parent=\"b" : "", parent >= 0 ? std::to_string(parent).c_str() : "",
                      parent >= 0 ? "\"" : "", x, y, i, i % bench_support::kSheetFrameCount);
        bones += line;
        const float turn = 10.0f + static_cast<float>(i % 5) * 6.0f;
        std::snprintf(line, sizeof line,
                      "<b name=\"b%d\"><f x=\"0\" y=\"0\" kX=\"0\" kY=\"0\" cX=\"1\" cY=\"1\" dr=\"10\"/>"
                      "<f x=\"3\" y=\"-2\" kX=\"%g\" kY=\"%g\" cX=\"1.2\" cY=\"1.1\" dr=\"10\"/>"
                      "<f x=\"-2\" y=\"1\" kX=\"%g\" kY=\"%g\" cX=\"0.9\" cY=\"1\" dr=\"10\"/></b>",
                      i, turn, turn, -turn, -turn);
        tracks += line;
    }
    char movement[128];
    std::snprintf(movement, sizeof movement, "<mov name=\"run\" dr=\"%d\" to=\"0\" drTW=\"%d\" lp=\"1\" twE=\"0\">",
                  kMovementFrames, kMovementFrames);
    return "<?xml version=\"1.0\"?><skeleton name=\"runner\" version=\"1.5\"><armatures><armature name=\"runner\">" +
           bones + "</armature></armatures><animations><animation name=\"runner\">" + movement + tracks +
           "</mov></animation></animations></skeleton>";
}

// The data file in a folder of its own; empty when it cannot be written.
std::string writeArmatureFile() {
    char dir[] = "/tmp/bolt-armature-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return std::string();
    const std::string path = std::string(dir) + "/runner.xml";
    std::ofstream out(path, std::ios::binary);
    out << armatureXml();
    return out ? path : std::string();
}

struct Mover {
    Sprite* sprite;
    float x, y, vx, vy, spin, angle, phase;
};

// The grid position of the i-th of n things on the screen.
Vec2 placeOf(int i, int n) {
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(n * 1.5))));
    const int rows = (n + columns - 1) / columns;
    return Vec2((static_cast<float>(i % columns) + 0.5f) * kWidth / static_cast<float>(columns),
                (static_cast<float>(i / columns) + 0.5f) * kHeight / static_cast<float>(rows));
}

// Builds the scene of one run; false when something could not be made. The baseline's movers are
// filled for Mode::Sprites.
bool buildScene(Mode mode, int count, Scene* scene, std::vector<Mover>* movers) {
    if (mode == Mode::Armatures) {
        for (int i = 0; i < count; ++i) {
            studio::Armature* armature = studio::Armature::create("runner");
            if (armature == nullptr || armature->getBoneDic().size() != static_cast<size_t>(kBones)) return false;
            armature->setPosition(placeOf(i, count));
            scene->addChild(armature);
            studio::ArmatureAnimation* animation = armature->getAnimation();
            animation->play("run");
            animation->gotoAndPlay(i % kMovementFrames);
        }
        return true;
    }
    const int sprites = count * kBones;
    std::vector<bench_support::SpriteMotion> motions = bench_support::spriteMotions(sprites);
    for (int i = 0; i < sprites; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "bench_%02d.png", i % bench_support::kSheetFrameCount);
        Sprite* sprite = Sprite::createWithSpriteFrameName(name);
        if (sprite == nullptr) return false;
        const bench_support::SpriteMotion& m = motions[static_cast<size_t>(i)];
        sprite->setPosition(m.x, m.y);
        scene->addChild(sprite);
        movers->push_back(Mover{sprite, m.x, m.y, m.vx, m.vy, m.spin, 0.0f, static_cast<float>(i % 30)});
    }
    return true;
}

// The scheduler's step alone, frame after frame on the virtual clock, nothing drawn.
bench_support::SplitFrames updateOnlyFrames(Director* director, sim::ScopedVirtualClock& clock, int frames) {
    Scheduler* scheduler = director->getScheduler();
    bench_support::SplitFrames result;
    result.updateCpuSeconds.reserve(static_cast<size_t>(frames));
    for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
        clock.advance(kFrameTime);
        const double start = bench::threadCpuSeconds();
        scheduler->runFrame(kFrameTime);
        const double spent = bench::threadCpuSeconds() - start;
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (frame < kWarmUpFrames) continue;
        result.updateCpu += spent;
        result.updateCpuSeconds.push_back(spent);
    }
    return result;
}

bool runOnce(Mode mode, int count, int frames, bool updateOnly) {
    bench_support::SceneBenchContext& context = bench_support::sceneBenchContext();
    Director* director = context.director;
    Scene* scene = bench_support::runEmptyScene(director);
    std::vector<Mover> movers;
    if (!buildScene(mode, count, scene, &movers)) {
        std::fprintf(stderr, "armature_bench: the %s did not build\n", mode == Mode::Armatures ? "armatures" : "sprites");
        return false;
    }
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    sim::ScopedVirtualClock clock(1.0);
    director->setNextDeltaTimeZero(true);
    // The baseline's per-frame logic, what an armature does for a bone, done by hand; it runs
    // before the director's frame, so it counts as the frame's update.
    auto moveSprites = [&movers] {
        for (Mover& m : movers) {
            bench_support::bounceStep(&m.x, &m.vx, kWidth);
            bench_support::bounceStep(&m.y, &m.vy, kHeight);
            m.angle += m.spin * bench_support::kSpriteStep;
            m.phase = std::fmod(m.phase + 1.0f, static_cast<float>(kMovementFrames));
            m.sprite->setPosition(m.x, m.y);
            m.sprite->setRotation(m.angle);
            m.sprite->setScale(1.0f + 0.2f * m.phase / kMovementFrames);
        }
    };
    auto beforeFrame = [&clock, &moveSprites, mode] {
        clock.advance(kFrameTime);
        if (mode == Mode::Sprites) moveSprites();
    };
    if (updateOnly) {
        const bench_support::SplitFrames result = updateOnlyFrames(director, clock, frames);
        bench_support::runEmptyScene(director);
        const double perBone = 1.0 / (static_cast<double>(frames) * count * kBones);
        std::printf("armature_bench mode=update-only count=%d bones=%d frames=%d update_ns_per_bone=%.1f "
                    "update_median_ns_per_bone=%.1f\n",
                    count, count * kBones, frames, result.updateCpu * 1e9 * perBone,
                    bench::median(result.updateCpuSeconds) * 1e9 / (static_cast<double>(count) * kBones));
        std::fflush(stdout);
        return true;
    }
    const bench_support::SplitFrames result = bench_support::drawSplitFrames(kWarmUpFrames, frames, beforeFrame);
    bench_support::runEmptyScene(director);

    const double medianMs = bench::median(result.frameMs);
    double totalMs = 0.0;
    for (double ms : result.frameMs) totalMs += ms;
    const double perFrame = 1.0 / frames;
    const double perBone = perFrame / (static_cast<double>(count) * kBones);
    std::printf(
        "armature_bench mode=%s count=%d bones=%d frames=%d update_ns_per_bone=%.1f update_median_ns_per_bone=%.1f "
        "cpu_ns_per_bone=%.1f "
        "frame_ms=%.3f median_ms=%.3f update_ms=%.3f submit_ms=%.3f gl_wait_ms=%.3f main_cpu_ms=%.3f "
        "draw_calls=%.1f\n",
        mode == Mode::Armatures ? "armatures" : "sprites", count, count * kBones, frames,
        result.updateCpu * 1e9 * perBone,
        bench::median(result.updateCpuSeconds) * 1e9 / (static_cast<double>(count) * kBones), result.mainCpu * 1e9 * perBone, totalMs * perFrame, medianMs,
        result.update * 1000.0 * perFrame, result.submit * 1000.0 * perFrame, result.wait * 1000.0 * perFrame,
        result.mainCpu * 1000.0 * perFrame, result.drawCalls * perFrame);
    std::fflush(stdout);
    return true;
}

int run(const Options& options) {
    bench_support::SceneBenchContext& context = bench_support::sceneBenchContext();
    if (!context.director) {
        std::fprintf(stderr, "armature_bench: no GL surface\n");
        return 1;
    }
    if (!bench_support::makeSpriteSheet()) {
        std::fprintf(stderr, "armature_bench: no sprite sheet\n");
        return 1;
    }
    const std::string file = writeArmatureFile();
    if (file.empty()) {
        std::fprintf(stderr, "armature_bench: cannot write the armature file\n");
        return 1;
    }
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(file);
    // Read at once: the file and its folder go, so that runs leave nothing behind.
    std::remove(file.c_str());
    ::rmdir(file.substr(0, file.rfind('/')).c_str());

    std::vector<int> counts = {10, 100, 500};
    if (options.count > 0) counts = {options.count};
    std::vector<Mode> modes = {Mode::Armatures, Mode::Sprites};
    if (!options.both) modes = {options.mode};
    // The baseline's update is the bench's own loop: only the armatures run without drawing.
    if (options.updateOnly) modes = {Mode::Armatures};
    for (int count : counts) {
        for (Mode mode : modes) {
            if (!runOnce(mode, count, options.frames, options.updateOnly)) return 1;
        }
    }
    return 0;
}

}  // namespace armature_bench
}  // namespace bolt

int main(int argc, char** argv) {
    bolt::armature_bench::Options options;
    if (!bolt::armature_bench::parseOptions(argc, argv, &options)) {
        bolt::armature_bench::usage();
        return 2;
    }
    return bolt::armature_bench::run(options);
}
