// One frame of the director (scheduler and action update, visit, command sort, draw, present) for
// scenes of plain nodes in a tree five levels deep, on a headless 960x640 surface through the real
// GL view; the same trees entering and exiting, and a running node given many children and rid of
// them; two such scenes replacing each other through the director's switch; and one touch (began
// and ended) dispatched through the GL view to N scene-graph touch listeners that all look at it
// and none claims.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/Scene.h"
#include "sim/Device.h"

namespace bolt {
namespace frame_bench {

constexpr int kDepth = 5;

// The director on a headless view of 480x320 points at scale 2.
GLViewImpl* view() {
    static GLViewImpl* made = [] {
        Renderer::installDirectorHooks();
        TextureCache::installDirectorHooks();
        ActionManager::installDirectorHooks();
        GLView::installDirectorHooks();
        sim::DeviceConfig device;
        device.scale = 2.0f;
        sim::Device::configure(device);
        BTEAGLView* native =
            BTEAGLView::viewWithFrame(Rect(0, 0, 480, 320), kEAGLColorFormatRGBA8, kDepthFormat24Stencil8);
        GLViewImpl* glView = native ? GLViewImpl::createWithEAGLView(native) : nullptr;
        if (glView) Director::getInstance()->setOpenGLView(glView);
        return glView;
    }();
    return made;
}

// A tree of `count` nodes below the scene, filled level by level with the same number of children
// per node, so that it is kDepth levels deep.
Scene* sceneOfNodes(int count, std::vector<Node*>* all = nullptr) {
    int fanout = 1;
    for (;;) {
        long capacity = 0, level = 1;
        for (int d = 0; d < kDepth; ++d) capacity += (level *= fanout);
        if (capacity >= count) break;
        ++fanout;
    }
    Scene* scene = Scene::create();
    std::deque<std::pair<Node*, int>> open{{scene, 0}};
    int made = 0;
    while (made < count && !open.empty()) {
        auto [parent, depth] = open.front();
        open.pop_front();
        for (int i = 0; i < fanout && made < count; ++i) {
            Node* node = Node::create();
            node->setPosition(static_cast<float>(made % 960), static_cast<float>((made / 960) % 640));
            node->setContentSize(Size(8, 8));
            parent->addChild(node);
            if (all) all->push_back(node);
            ++made;
            if (depth + 1 < kDepth) open.emplace_back(node, depth + 1);
        }
    }
    return scene;
}

void drainPool() {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_Frame(benchmark::State& state) {
    if (!view()) {
        state.SkipWithError("no GL surface");
        return;
    }
    Director* director = Director::getInstance();
    director->replaceScene(sceneOfNodes(static_cast<int>(state.range(0))));
    director->startAnimation();
    director->drawScene();  // the switch
    drainPool();
    for (auto _ : state) {
        director->drawScene();
        drainPool();
    }
    state.counters["nodes"] = static_cast<double>(state.range(0));
    director->replaceScene(Scene::create());
    director->drawScene();
    drainPool();
}
BENCHMARK(BM_Frame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The tree walks of a scene change: a scene of N plain nodes entering and exiting.
void BM_EnterExit(benchmark::State& state) {
    Scene* scene = sceneOfNodes(static_cast<int>(state.range(0)));
    scene->retain();
    drainPool();
    for (auto _ : state) {
        scene->onEnter();
        scene->onExit();
    }
    state.counters["nodes"] = static_cast<double>(state.range(0));
    scene->release();
    drainPool();
}
BENCHMARK(BM_EnterExit)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The director's scene switch: two scenes of N plain nodes replacing each other, one frame each
// (the switch's exit, cleanup and enter of the trees, then the frame).
void BM_ReplaceScene(benchmark::State& state) {
    if (!view()) {
        state.SkipWithError("no GL surface");
        return;
    }
    Director* director = Director::getInstance();
    Scene* scenes[2] = {sceneOfNodes(static_cast<int>(state.range(0))), sceneOfNodes(static_cast<int>(state.range(0)))};
    for (Scene* scene : scenes) scene->retain();
    director->replaceScene(scenes[0]);
    director->startAnimation();
    director->drawScene();
    drainPool();
    int next = 1;
    for (auto _ : state) {
        director->replaceScene(scenes[next]);
        director->drawScene();
        drainPool();
        next = 1 - next;
    }
    state.counters["nodes"] = static_cast<double>(state.range(0));
    director->replaceScene(Scene::create());
    director->drawScene();
    drainPool();
    for (Scene* scene : scenes) scene->release();
}
BENCHMARK(BM_ReplaceScene)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A running node given N children one by one (each entered) and rid of them all at once.
void BM_AddAndRemoveAll(benchmark::State& state) {
    Node* parent = Node::create();
    parent->retain();
    parent->onEnter();
    std::vector<Node*> children;
    for (int i = 0; i < state.range(0); ++i) {
        children.push_back(Node::create());
        children.back()->retain();
    }
    drainPool();
    for (auto _ : state) {
        for (Node* child : children) parent->addChild(child);
        parent->removeAllChildren();
    }
    state.counters["children"] = static_cast<double>(state.range(0));
    parent->onExit();
    parent->release();
    for (Node* child : children) child->release();
    drainPool();
}
BENCHMARK(BM_AddAndRemoveAll)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TouchDispatch(benchmark::State& state) {
    GLViewImpl* glView = view();
    if (!glView) {
        state.SkipWithError("no GL surface");
        return;
    }
    Director* director = Director::getInstance();
    std::vector<Node*> nodes;
    director->replaceScene(sceneOfNodes(static_cast<int>(state.range(0)), &nodes));
    director->drawScene();
    drainPool();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    long heard = 0;
    for (Node* node : nodes) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->onTouchBegin = [&heard](Touch*, Event*) {
            ++heard;
            return false;
        };
        dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    }
    const intptr_t id = 1;
    const float x = 100, y = 100;
    for (auto _ : state) {
        glView->handleTouchesBegin(1, &id, &x, &y);
        glView->handleTouchesEnd(1, &id, &x, &y);
    }
    state.counters["listeners"] = static_cast<double>(state.range(0));
    state.counters["heard/touch"] = state.iterations() ? static_cast<double>(heard) / state.iterations() : 0;
    director->replaceScene(Scene::create());
    director->drawScene();
    drainPool();
}
BENCHMARK(BM_TouchDispatch)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace frame_bench
}  // namespace bolt
