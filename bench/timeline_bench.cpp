// A layout's own timeline against the same motion made with the engine's actions.
//
// The layout: 500 plain nodes under one root, each animated in a loop of 60 frames (one second at
// 60 fps) in four properties: position, scale, rotation (the two rotation skews, as the editor
// writes it) and colour. Every property goes from the node's start value to a second value at a
// turning frame and back by frame 60; the turning frame differs a little from node to node (27 to
// 33), so that the nodes do not all change key frames in the same frame. The layout is converted
// from an editor project that the benchmark writes (the converter in memory), written to a
// temporary folder and loaded through the loader with the file's timeline, as a game plays one.
//
// The baseline loads the same layout and gives every node four repeated sequences of MoveTo,
// ScaleTo, RotateTo and TintTo (there and back, the same durations), either as four actions or as
// one repeated spawn of the four sequences. Before measuring, each is stepped side by side with the
// timeline and the nodes' values compared, so the sides are seen to make the same motion.
//
// Both sides are stepped through a scheduler's real frame step with a fixed delta and only the
// action manager registered, as the director registers it; nothing is drawn.
//
// Counters: per_frame (seconds of action manager per frame) and per_node_frame (the same per
// animated node).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/ActionBenchSupport.h"
#include "bench/LayoutBenchSupport.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/ActionTransformRotate.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/scene/actions/ActionVisualTint.h"
#include "bolt/scene/actions/Repeat.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/actions/Spawn.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace timeline_bench {

constexpr int kNodes = 500;
constexpr int kLoopFrames = 60;
constexpr int kFrames = 600;
constexpr float kFrameTime = 1.0f / 60.0f;
constexpr int kFirstActionTag = 1000;

// The two values of every animated property of the i-th node: where it starts (frame 0 and 60) and
// where it is at its turning frame.
struct NodeMotion {
    int turnFrame;
    Vec2 from, to;
    float scaleFrom, scaleTo;
    float rotationFrom, rotationTo;
    Color3B colorFrom, colorTo;
};

NodeMotion motionOf(int i) {
    NodeMotion m;
    m.turnFrame = 27 + i % 7;
    m.from = Vec2(20.0f + static_cast<float>(i % 25) * 37.0f, 20.0f + static_cast<float>(i / 25) * 30.0f);
    m.to = m.from + Vec2(40.0f, 25.0f);
    m.scaleFrom = 1.0f;
    m.scaleTo = 1.5f + static_cast<float>(i % 5) * 0.1f;
    m.rotationFrom = 0.0f;
    m.rotationTo = 45.0f + static_cast<float>(i % 4) * 30.0f;
    m.colorFrom = Color3B(255, 255, 255);
    m.colorTo = Color3B(static_cast<uint8_t>(i % 256), 128, static_cast<uint8_t>(255 - i % 256));
    return m;
}

std::string projectText() {
    std::string nodes;
    std::string timelines;
    char buffer[512];
    for (int i = 0; i < kNodes; ++i) {
        const NodeMotion m = motionOf(i);
        const int tag = kFirstActionTag + i;
        std::snprintf(
            buffer, sizeof(buffer),
            "<AbstractNodeData Name=\"n%d\" ActionTag=\"%d\" Tag=\"%d\" ctype=\"SingleNodeObjectData\">"
            "<Position X=\"%g\" Y=\"%g\"/><Scale ScaleX=\"%g\" ScaleY=\"%g\"/>"
            "<CColor A=\"255\" R=\"%d\" G=\"%d\" B=\"%d\"/></AbstractNodeData>",
            i, tag, tag, m.from.x, m.from.y, m.scaleFrom, m.scaleFrom, m.colorFrom.r, m.colorFrom.g,
            m.colorFrom.b);
        nodes += buffer;
        std::snprintf(buffer, sizeof(buffer),
                      "<Timeline ActionTag=\"%d\" Property=\"Position\">"
                      "<PointFrame FrameIndex=\"0\" X=\"%g\" Y=\"%g\"/><PointFrame FrameIndex=\"%d\" "
                      "X=\"%g\" Y=\"%g\"/>"
                      "<PointFrame FrameIndex=\"%d\" X=\"%g\" Y=\"%g\"/></Timeline>",
                      tag, m.from.x, m.from.y, m.turnFrame, m.to.x, m.to.y, kLoopFrames, m.from.x, m.from.y);
        timelines += buffer;
        std::snprintf(buffer, sizeof(buffer),
                      "<Timeline ActionTag=\"%d\" Property=\"Scale\">"
                      "<ScaleFrame FrameIndex=\"0\" X=\"%g\" Y=\"%g\"/><ScaleFrame FrameIndex=\"%d\" "
                      "X=\"%g\" Y=\"%g\"/>"
                      "<ScaleFrame FrameIndex=\"%d\" X=\"%g\" Y=\"%g\"/></Timeline>",
                      tag, m.scaleFrom, m.scaleFrom, m.turnFrame, m.scaleTo, m.scaleTo, kLoopFrames,
                      m.scaleFrom, m.scaleFrom);
        timelines += buffer;
        std::snprintf(buffer, sizeof(buffer),
                      "<Timeline ActionTag=\"%d\" Property=\"RotationSkew\">"
                      "<ScaleFrame FrameIndex=\"0\" X=\"%g\" Y=\"%g\"/><ScaleFrame FrameIndex=\"%d\" "
                      "X=\"%g\" Y=\"%g\"/>"
                      "<ScaleFrame FrameIndex=\"%d\" X=\"%g\" Y=\"%g\"/></Timeline>",
                      tag, m.rotationFrom, m.rotationFrom, m.turnFrame, m.rotationTo, m.rotationTo,
                      kLoopFrames, m.rotationFrom, m.rotationFrom);
        timelines += buffer;
        std::snprintf(
            buffer, sizeof(buffer),
            "<Timeline ActionTag=\"%d\" Property=\"CColor\">"
            "<ColorFrame FrameIndex=\"0\"><Color A=\"255\" R=\"%d\" G=\"%d\" B=\"%d\"/></ColorFrame>"
            "<ColorFrame FrameIndex=\"%d\"><Color A=\"255\" R=\"%d\" G=\"%d\" B=\"%d\"/></ColorFrame>"
            "<ColorFrame FrameIndex=\"%d\"><Color A=\"255\" R=\"%d\" G=\"%d\" B=\"%d\"/></ColorFrame>"
            "</Timeline>",
            tag, m.colorFrom.r, m.colorFrom.g, m.colorFrom.b, m.turnFrame, m.colorTo.r, m.colorTo.g,
            m.colorTo.b, kLoopFrames, m.colorFrom.r, m.colorFrom.g, m.colorFrom.b);
        timelines += buffer;
    }
    std::snprintf(buffer, sizeof(buffer), "<Animation Duration=\"%d\" Speed=\"1.0\">", kLoopFrames);
    return std::string(
               "<GameFile><PropertyGroup Name=\"bench\" Type=\"Layer\" Version=\"1.0\"/>"
               "<Content ctype=\"GameProjectContent\"><Content>") +
           buffer + timelines +
           "</Animation><ObjectData Name=\"screen\" ctype=\"GameLayerObjectData\"><Size X=\"960\" Y=\"640\"/>"
           "<Children>" +
           nodes + "</Children></ObjectData></Content></Content></GameFile>";
}

// The layout file, written once; empty when it could not be made.
const std::string& layoutFile() {
    static const std::string path = bench_support::writeConvertedLayout(projectText(), "animated.slb");
    return path;
}

// One loaded layout on a scheduler of its own.
struct World {
    World() {
        root = StudioLoader::createNode(layoutFile());
        if (root == nullptr) return;
        root->retain();
        root->setActionManager(stepper.manager);
        for (Node* child : root->getChildren()) {
            child->setActionManager(stepper.manager);
            nodes.push_back(child);
        }
        root->onEnter();
    }
    ~World() {
        if (root != nullptr) {
            root->stopAllActions();
            for (Node* node : nodes) node->stopAllActions();
            root->onExit();
            root->release();
        }
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    bool ready() const { return root != nullptr && static_cast<int>(nodes.size()) == kNodes; }

    // The layout's timeline, playing its 60 frames in a loop from frame 0.
    bool startTimeline() {
        studio::timeline::ActionTimeline* timeline = StudioLoader::createTimeline(layoutFile());
        if (timeline == nullptr || timeline->getTimelines().size() != static_cast<size_t>(4 * kNodes))
            return false;
        root->runAction(timeline);
        timeline->gotoFrameAndPlay(0, kLoopFrames, true);
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        return true;
    }

    // The same motion, made of actions: each property there and back in a sequence, repeated; the
    // four run side by side as actions of their own, or (together) in one spawn per node.
    void startActions(bool together) {
        for (int i = 0; i < kNodes; ++i) {
            const NodeMotion m = motionOf(i);
            const float there = static_cast<float>(m.turnFrame) * kFrameTime;
            const float back = static_cast<float>(kLoopFrames - m.turnFrame) * kFrameTime;
            Node* node = nodes[static_cast<size_t>(i)];
            ActionInterval* sequences[] = {
                Sequence::create(MoveTo::create(there, m.to), MoveTo::create(back, m.from)),
                Sequence::create(ScaleTo::create(there, m.scaleTo, m.scaleTo),
                                 ScaleTo::create(back, m.scaleFrom, m.scaleFrom)),
                Sequence::create(RotateTo::create(there, m.rotationTo),
                                 RotateTo::create(back, m.rotationFrom)),
                Sequence::create(TintTo::create(there, m.colorTo), TintTo::create(back, m.colorFrom))};
            if (together) {
                node->runAction(RepeatForever::create(
                    Spawn::create(sequences[0], sequences[1], sequences[2], sequences[3])));
            } else {
                for (ActionInterval* sequence : sequences) node->runAction(RepeatForever::create(sequence));
            }
        }
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    void step(int frames) { stepper.frames(frames, kFrameTime); }

    bench_support::ActionStepper stepper;
    Node* root = nullptr;
    std::vector<Node*> nodes;
};

bool closeTo(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}

bool sameColor(const Color3B& a, const Color3B& b) {
    return std::abs(a.r - b.r) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.b - b.b) <= 1;
}

// Empty when the two worlds' nodes hold the same values, else what differs first.
std::string firstDifference(const World& timeline, const World& actions, int frame) {
    for (int i = 0; i < kNodes; ++i) {
        const Node* a = timeline.nodes[static_cast<size_t>(i)];
        const Node* b = actions.nodes[static_cast<size_t>(i)];
        const bool same = closeTo(a->getPosition().x, b->getPosition().x, 0.01f) &&
                          closeTo(a->getPosition().y, b->getPosition().y, 0.01f) &&
                          closeTo(a->getScaleX(), b->getScaleX(), 1e-4f) &&
                          closeTo(a->getScaleY(), b->getScaleY(), 1e-4f) &&
                          closeTo(a->getRotationSkewX(), b->getRotationSkewX(), 0.01f) &&
                          closeTo(a->getRotationSkewY(), b->getRotationSkewY(), 0.01f) &&
                          sameColor(a->getColor(), b->getColor());
        if (!same) {
            char text[160];
            std::snprintf(text, sizeof(text), "node %d differs at frame %d: x %g/%g rotation %g/%g red %d/%d",
                          i, frame, a->getPosition().x, b->getPosition().x, a->getRotationSkewX(),
                          b->getRotationSkewX(), a->getColor().r, b->getColor().r);
            return text;
        }
    }
    return std::string();
}

// Steps both sides side by side through the first half of the loop (every node before its turn)
// and into the second, comparing every node; empty when they agree.
std::string compareMotion(bool together) {
    World timeline;
    World actions;
    if (!timeline.ready() || !actions.ready()) return "the layout did not load";
    if (!timeline.startTimeline()) return "the layout's timeline did not load";
    actions.startActions(together);
    // An interval action's first step only starts its clock: the actions run one frame behind.
    actions.step(1);
    int frame = 0;
    for (int checkpoint : {1, 13, 26, 40, 52, 75, 130, 590}) {
        timeline.step(checkpoint - frame);
        actions.step(checkpoint - frame);
        frame = checkpoint;
        std::string difference = firstDifference(timeline, actions, frame);
        if (!difference.empty()) return difference;
    }
    return std::string();
}

template <class Start>
void measureFrames(benchmark::State& state, Start start) {
    if (!bench_support::actionBenchDirector() || layoutFile().empty()) {
        state.SkipWithError("no director or no layout file");
        return;
    }
    static const std::string differences[] = {compareMotion(false), compareMotion(true)};
    for (const std::string& difference : differences) {
        if (!difference.empty()) {
            state.SkipWithError(difference.c_str());
            return;
        }
    }
    World world;
    if (!world.ready() || !start(world)) {
        state.SkipWithError("the layout or its motion did not load");
        return;
    }
    for (auto _ : state) world.step(kFrames);
    benchmark::DoNotOptimize(world.nodes.back()->getPosition());
    bench_support::setFrameCounters(state, kFrames, kNodes);
}

void layoutTimeline(benchmark::State& state) {
    measureFrames(state, [](World& world) { return world.startTimeline(); });
}

void engineActions(benchmark::State& state) {
    measureFrames(state, [](World& world) {
        world.startActions(false);
        return true;
    });
}

void engineActionsInOneSpawn(benchmark::State& state) {
    measureFrames(state, [](World& world) {
        world.startActions(true);
        return true;
    });
}

BENCHMARK(layoutTimeline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(engineActions)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(engineActionsInOneSpawn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace timeline_bench
}  // namespace bolt
