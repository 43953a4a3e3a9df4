// The 3D sprite benchmark: N skinned models of 20 joints each (a jointed tube, every joint turning
// over a looping animation), drawn by the director's frame loop on the headless surface. Every model
// comes from one model file, so after the first each instance costs its meshes' state, its skeleton
// and its animation action, not a second copy of the vertices.
//
//   sprite3d_bench [--count N] [--frames M]
//
// Without --count it runs N = 10, 100 and 500. One line per run:
//
//   sprite3d_bench count=N joints=J frames=M update_ns_per_joint=<mean> cpu_ns_per_joint=<mean>
//       frame_ms=<mean> median_ms=<median> update_ms=<mean> submit_ms=<mean> gl_wait_ms=<mean>
//       draw_calls=<per frame> bytes_per_instance=<heap> bytes_per_instance_before_drawing=<heap>
//       skeleton_bytes=<heap> bytes_per_instance_beyond_skeleton=<heap>
//       engine_bytes_per_instance=<C++ heap> engine_skeleton_bytes=<C++ heap>
//       engine_bytes_per_instance_beyond_skeleton=<C++ heap>
//
// A frame is split as bench/armature_bench splits it: update (the animation actions depositing
// joint values, through the scheduler), submit (the scene's visit: the skeletons blending and
// multiplying their joints, the skins' matrix palettes, the renderer's GL calls) and gl_wait.
// update_ns_per_joint and cpu_ns_per_joint are main-thread CPU time per joint per frame.
// bytes_per_instance is the growth of the heap in use per model added after the first (mallinfo2),
// measured after the models' first frames (bytes_per_instance_before_drawing: right after they were
// added, before any of them animated or drew), skeleton_bytes what one animated skeleton of the model
// takes alone (its bones with room for one deposited value each). These read the whole process heap,
// the GL driver's included: a software rasterizer keeps a copy of each draw's uniforms (the skin's
// matrix palette among them) in pools that grow with the draws of a frame. The engine_ figures are
// the same measures over the engine's own heap (what operator new holds), without the driver.
// Measure in the release tree.

#include <malloc.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/BenchCommandLine.h"
#include "bench/SceneBenchSupport.h"
#include "bolt/3d/animation/Animate3D.h"
#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/3d/geometry/Frustum.h"
#include "bolt/3d/model/Bundle3D.h"
#include "bolt/3d/model/ModelData.h"
#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/scene/actions/Repeat.h"
#include "tests/3d/model/ModelWriter.h"

namespace bolt {
namespace sprite3d_bench {

using bench::parseNumber;
using bench::readFlags;
using bench_support::kHeight;
using bench_support::kWidth;

constexpr int kJoints = 20;
constexpr int kWarmUpFrames = 10;

struct Options {
    int count = -1;  // -1: the whole table
    int frames = 300;
};

void usage() {
    std::fprintf(stderr, "usage: sprite3d_bench [--count N] [--frames M]\n");
}

bool parseOptions(int argc, char** argv, Options* options) {
    return readFlags(argc, argv, [options](const std::string& flag, const std::string& value) {
        if (flag == "--count") return parseNumber(value, 1, 100000, &options->count);
        if (flag == "--frames") return parseNumber(value, 1, 1000000, &options->frames);
        return false;
    });
}

// A tube of kJoints segments along y, one joint per segment, each vertex ring following its joint;
// the animation "bend" turns every joint about z and back, each a little later than the previous.
model_writer::Model jointedTube() {
    namespace mw = model_writer;
    const float segment = 1.0f;
    mw::Mesh mesh;
    mesh.attributes = {{3, "GL_FLOAT", "VERTEX_ATTRIB_POSITION"},
                       {4, "GL_FLOAT", "VERTEX_ATTRIB_BLEND_WEIGHT"},
                       {4, "GL_FLOAT", "VERTEX_ATTRIB_BLEND_INDEX"}};
    const float corners[4][2] = {{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}};
    for (int ring = 0; ring <= kJoints; ++ring) {
        const float joint = static_cast<float>(ring < kJoints ? ring : kJoints - 1);
        for (const auto& c : corners)
            mesh.vertices.insert(mesh.vertices.end(),
                                 {c[0], segment * static_cast<float>(ring), c[1], 1, 0, 0, 0, joint, 0, 0, 0});
    }
    mw::Part part{"tube_part", {}};
    for (int ring = 0; ring < kJoints; ++ring) {
        for (int side = 0; side < 4; ++side) {
            const auto a = static_cast<uint16_t>(4 * ring + side);
            const auto b = static_cast<uint16_t>(4 * ring + (side + 1) % 4);
            for (uint16_t i : {a, b, static_cast<uint16_t>(b + 4), a, static_cast<uint16_t>(b + 4),
                               static_cast<uint16_t>(a + 4)})
                part.indices.push_back(i);
        }
    }
    mesh.parts.push_back(part);

    mw::Model model;
    model.meshes.push_back(mesh);
    model.materials.push_back({"tube_mat", {}});

    // The joint chain, innermost last.
    mw::Node chain{"joint" + std::to_string(kJoints - 1), true, mw::translation(0, segment, 0), {}, {}};
    for (int j = kJoints - 2; j >= 0; --j)
        chain = mw::Node{"joint" + std::to_string(j), true, j == 0 ? mw::identity() : mw::translation(0, segment, 0), {}, {chain}};
    model.nodes.push_back(chain);
    mw::Node tube;
    tube.id = "tube";
    mw::NodePart drawn{"tube_part", "tube_mat", {}};
    for (int j = 0; j < kJoints; ++j)
        drawn.bones.push_back({"joint" + std::to_string(j), mw::translation(0, -segment * static_cast<float>(j), 0)});
    tube.parts.push_back(drawn);
    model.nodes.push_back(tube);

    mw::Animation bend;
    bend.id = "bend";
    bend.length = 1.0f;
    for (int j = 0; j < kJoints; ++j) {
        mw::Track track{"joint" + std::to_string(j), {}};
        for (int k = 0; k < 3; ++k) {
            mw::Keyframe key;
            key.time = 0.5f * static_cast<float>(k);
            key.hasRotation = true;
            const float angle = k == 1 ? 0.15f + 0.01f * static_cast<float>(j) : 0.0f;
            key.rotation = {0, 0, std::sin(angle / 2), std::cos(angle / 2)};
            key.hasTranslation = true;
            key.translation = {0, j == 0 ? 0.0f : segment, 0};
            track.keyframes.push_back(key);
        }
        bend.tracks.push_back(track);
    }
    model.animations.push_back(bend);
    model.hasSkin = true;
    model.skin.bones = drawn.bones;
    return model;
}

// The model file in a folder of its own; empty when it cannot be written.
std::string writeModelFile() {
    char dir[] = "/tmp/bolt-sprite3d-bench-XXXXXX";
    if (::mkdtemp(dir) == nullptr) return std::string();
    const std::string path = std::string(dir) + "/tube.c3b";
    std::ofstream out(path, std::ios::binary);
    out << model_writer::writeC3b(jointedTube());
    return out ? path : std::string();
}

size_t heapInUse() {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return mallinfo2().uordblks;
}

// What the engine holds on the heap; read right after heapInUse.
long long engineHeap() {
    return bench_support::liveAllocatedBytes();
}

struct HeapFigures {
    size_t process = 0;
    long long engine = 0;
};

// What one skeleton of the model takes on the heap alone.
HeapFigures skeletonBytes(const std::string& path) {
    Bundle3D* bundle = Bundle3D::createBundle();
    NodeDatas nodes;
    const bool loaded = bundle->load(path) && bundle->loadNodes(nodes);
    Bundle3D::destroyBundle(bundle);
    if (!loaded) return {};
    const size_t before = heapInUse();
    const long long engineBefore = engineHeap();
    Skeleton3D* skeleton = Skeleton3D::create(nodes.skeleton);
    skeleton->retain();
    // An animated skeleton: each bone keeps room for the value an action deposits each frame.
    const float still[3] = {0.0f, 0.0f, 0.0f};
    for (unsigned int i = 0; i < static_cast<unsigned int>(skeleton->getBoneCount()); ++i)
        skeleton->getBoneByIndex(i)->setAnimationValue(still, nullptr, nullptr, skeleton, 1.0f);
    skeleton->updateBoneMatrix();
    const size_t after = heapInUse();
    const long long engineAfter = engineHeap();
    skeleton->release();
    return {after - before, engineAfter - engineBefore};
}

// The grid position of the i-th of n things on the screen.
Vec2 placeOf(int i, int n) {
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(n * 1.5))));
    const int rows = (n + columns - 1) / columns;
    return Vec2((static_cast<float>(i % columns) + 0.5f) * kWidth / static_cast<float>(columns),
                (static_cast<float>(i / columns) + 0.15f) * kHeight / static_cast<float>(rows));
}

// One model with its animation looping, started at a time of its own so the keys do not line up.
Sprite3D* addModel(Scene* scene, const std::string& path, Animation3D* animation, int i, int count) {
    Sprite3D* sprite = Sprite3D::create(path);
    if (!sprite || !sprite->getSkeleton() || sprite->getSkeleton()->getBoneCount() != kJoints) return nullptr;
    const int columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(count * 1.5))));
    const float cell = static_cast<float>(kHeight) / static_cast<float>((count + columns - 1) / columns);
    sprite->setScale(cell / (kJoints + 2));
    const Vec2 place = placeOf(i, count);
    sprite->setPosition3D(Vec3(place.x, place.y, 0.0f));
    scene->addChild(sprite);
    Animate3D* animate = Animate3D::create(animation);
    // Speeds of their own, so the models' keys do not line up.
    animate->setSpeed(0.8f + 0.4f * static_cast<float>(i % 7) / 7.0f);
    sprite->runAction(RepeatForever::create(animate));
    return sprite;
}

bool runOnce(const std::string& path, int count, int frames, const HeapFigures& skeleton) {
    bench_support::SceneBenchContext& context = bench_support::sceneBenchContext();
    Director* director = context.director;
    Scene* scene = bench_support::runEmptyScene(director);
    Animation3D* animation = Animation3D::create(path, "bend");
    if (!animation) {
        std::fprintf(stderr, "sprite3d_bench: the animation did not load\n");
        return false;
    }
    animation->retain();
    if (!addModel(scene, path, animation, 0, count)) {
        std::fprintf(stderr, "sprite3d_bench: the model did not load\n");
        return false;
    }
    // The heap is read after two frames each time, once every model has animated and drawn.
    for (int frame = 0; frame < 2; ++frame) bench_support::drawFrame(director);
    const size_t before = heapInUse();
    const long long engineBefore = engineHeap();
    for (int i = 1; i < count; ++i) {
        if (!addModel(scene, path, animation, i, count)) return false;
    }
    const size_t created = heapInUse();
    for (int frame = 0; frame < 2; ++frame) bench_support::drawFrame(director);
    const size_t after = heapInUse();
    const long long engineAfter = engineHeap();
    const double extra = count > 1 ? 1.0 / (count - 1) : 0.0;
    const double perInstance = static_cast<double>(after - before) * extra;
    const double perCreated = static_cast<double>(created - before) * extra;
    const double enginePerInstance = static_cast<double>(engineAfter - engineBefore) * extra;

    const bench_support::SplitFrames result = bench_support::drawSplitFrames(kWarmUpFrames, frames);
    bench_support::runEmptyScene(director);
    animation->release();

    const double medianMs = bench::median(result.frameMs);
    double totalMs = 0.0;
    for (double ms : result.frameMs) totalMs += ms;
    const double perFrame = 1.0 / frames;
    const double perJoint = perFrame / (static_cast<double>(count) * kJoints);
    std::printf(
        "sprite3d_bench count=%d joints=%d frames=%d update_ns_per_joint=%.1f cpu_ns_per_joint=%.1f "
        "frame_ms=%.3f median_ms=%.3f update_ms=%.3f submit_ms=%.3f gl_wait_ms=%.3f draw_calls=%.1f "
        "bytes_per_instance=%.0f bytes_per_instance_before_drawing=%.0f skeleton_bytes=%zu "
        "bytes_per_instance_beyond_skeleton=%.0f engine_bytes_per_instance=%.0f engine_skeleton_bytes=%lld "
        "engine_bytes_per_instance_beyond_skeleton=%.0f\n",
        count, count * kJoints, frames, result.updateCpu * 1e9 * perJoint, result.mainCpu * 1e9 * perJoint,
        totalMs * perFrame, medianMs, result.update * 1000.0 * perFrame, result.submit * 1000.0 * perFrame,
        result.wait * 1000.0 * perFrame, result.drawCalls * perFrame, perInstance, perCreated, skeleton.process,
        perInstance - static_cast<double>(skeleton.process), enginePerInstance, skeleton.engine,
        enginePerInstance - static_cast<double>(skeleton.engine));
    std::fflush(stdout);
    return true;
}

int run(const Options& options) {
    bench_support::SceneBenchContext& context = bench_support::sceneBenchContext();
    if (!context.director) {
        std::fprintf(stderr, "sprite3d_bench: no GL surface\n");
        return 1;
    }
    Frustum::installCameraHooks();
    const std::string path = writeModelFile();
    if (path.empty()) {
        std::fprintf(stderr, "sprite3d_bench: cannot write the model file\n");
        return 1;
    }
    const HeapFigures skeleton = skeletonBytes(path);

    std::vector<int> counts = {10, 100, 500};
    if (options.count > 0) counts = {options.count};
    for (int count : counts) {
        if (!runOnce(path, count, options.frames, skeleton)) return 1;
    }
    return 0;
}

}  // namespace sprite3d_bench
}  // namespace bolt

int main(int argc, char** argv) {
    bolt::sprite3d_bench::Options options;
    if (!bolt::sprite3d_bench::parseOptions(argc, argv, &options)) {
        bolt::sprite3d_bench::usage();
        return 2;
    }
    return bolt::sprite3d_bench::run(options);
}
