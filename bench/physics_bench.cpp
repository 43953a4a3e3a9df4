// Circles in a box under gravity, stepped at 60 Hz: 1,000 and 5,000 of them, each a node with a
// body in a physics scene, piling up on the floor of a 960x640 edge box. Every frame is the
// scene's physics step (node transforms pushed, the space stepped, contacts dispatched) and the
// scene's visit (each node reads its body back). With the "listener" variant every circle reports
// its contacts and one contact listener hears them all.
//
// The same circles in a bare Chipmunk space, stepped side by side with the same time step, give
// Chipmunk's own cost of the step; what the engine adds is the rest.
//
// Counters, in main-thread CPU time so that a busy machine does not count: step_ms (median of the
// frames: physics step and node sync), chipmunk_ms (median of the bare space's steps), sync_ms (the
// node sync alone, mean), engine_share (the engine's part of the frame beyond Chipmunk's step:
// (step - chipmunk) / step, from the means), contacts (contact events heard per frame), pairs and
// bare_pairs (touching pairs in each space at the end: equal counts show that both simulate the
// same pile, so that their step times compare).

#include <benchmark/benchmark.h>
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>
#include <time.h>

#include <algorithm>
#include <vector>

#include "bench/SceneBenchSupport.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsContact.h"
#include "bolt/physics/PhysicsSceneHooks.h"
#include "bolt/physics/PhysicsWorld.h"

namespace bolt {
namespace physics_bench {

using bench_support::kHeight;
using bench_support::kWidth;

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRadius = 4.0f;
constexpr float kGravity = -600.0f;
constexpr PhysicsShapeMaterial kMaterial{1.0f, 0.3f, 0.5f};
// Frames run before measuring, so that the circles have met the floor and each other.
constexpr int kWarmUpFrames = 60;

// Where circle i starts: rows from the top of the box, a little jitter so that they do not stack.
Vec2 startOf(int i) {
    const int perRow = static_cast<int>((kWidth - 20) / (kRadius * 2.5f));
    const float x = 10 + kRadius + static_cast<float>(i % perRow) * kRadius * 2.5f + static_cast<float>(i % 7) * 0.3f;
    const float y = kHeight - 10 - kRadius - static_cast<float>(i / perRow) * kRadius * 2.5f;
    return Vec2(x, y);
}

// The same circles and box in a Chipmunk space of their own.
class BareSpace {
public:
    explicit BareSpace(int count) {
        _space = cpSpaceNew();
        cpSpaceSetGravity(_space, cpv(0, kGravity));
        cpBody* ground = cpSpaceGetStaticBody(_space);
        const cpVect corners[] = {cpv(0, 0), cpv(kWidth, 0), cpv(kWidth, kHeight), cpv(0, kHeight)};
        for (int i = 0; i < 4; ++i) {
            cpShape* edge = cpSegmentShapeNew(ground, corners[i], corners[(i + 1) % 4], 1.0);
            cpShapeSetElasticity(edge, 0);
            cpShapeSetFriction(edge, 0);
            _shapes.push_back(cpSpaceAddShape(_space, edge));
        }
        const double mass = kMaterial.density * cpAreaForCircle(0, kRadius);
        for (int i = 0; i < count; ++i) {
            cpBody* body = cpSpaceAddBody(_space, cpBodyNew(mass, cpMomentForCircle(mass, 0, kRadius, cpvzero)));
            const Vec2 at = startOf(i);
            cpBodySetPosition(body, cpv(at.x, at.y));
            cpShape* shape = cpSpaceAddShape(_space, cpCircleShapeNew(body, kRadius, cpvzero));
            cpShapeSetElasticity(shape, kMaterial.restitution);
            cpShapeSetFriction(shape, kMaterial.friction);
            _bodies.push_back(body);
            _shapes.push_back(shape);
        }
    }
    ~BareSpace() {
        for (cpShape* shape : _shapes) {
            cpSpaceRemoveShape(_space, shape);
            cpShapeFree(shape);
        }
        for (cpBody* body : _bodies) {
            cpSpaceRemoveBody(_space, body);
            cpBodyFree(body);
        }
        cpSpaceFree(_space);
    }
    BareSpace(const BareSpace&) = delete;
    BareSpace& operator=(const BareSpace&) = delete;

    void step() { cpSpaceStep(_space, kFrame); }
    cpSpace* space() const { return _space; }

private:
    cpSpace* _space = nullptr;
    std::vector<cpBody*> _bodies;
    std::vector<cpShape*> _shapes;
};

double median(std::vector<double>& values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The main thread's CPU time: what the step costs, whatever else the machine is doing.
double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void circles(benchmark::State& state) {
    bench_support::SceneBenchContext& c = bench_support::sceneBenchContext();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    installPhysicsSceneHooks();
    const int count = static_cast<int>(state.range(0));
    const bool listening = state.range(1) != 0;

    Scene* scene = Scene::createWithPhysics();
    PhysicsWorld* world = scene ? scene->getPhysicsWorld() : nullptr;
    if (!world) {
        state.SkipWithError("no physics world");
        return;
    }
    world->setGravity(Vec2(0, kGravity));
    // Stepped by the loop below with a fixed step, whatever the frame time.
    world->setAutoStep(false);
    Node* box = Node::create();
    box->setPhysicsBody(PhysicsBody::createEdgeBox(Size(kWidth, kHeight), PhysicsShapeMaterial{0, 0, 0}, 1.0f));
    box->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(box);
    for (int i = 0; i < count; ++i) {
        Node* node = Node::create();
        PhysicsBody* body = PhysicsBody::createCircle(kRadius, kMaterial);
        if (listening) body->setContactTestBitmask(1);
        node->setPhysicsBody(body);
        node->setPosition(startOf(i));
        scene->addChild(node);
    }
    long contacts = 0;
    if (listening) {
        box->getPhysicsBody()->setContactTestBitmask(1);
        EventListenerPhysicsContact* listener = EventListenerPhysicsContact::create();
        listener->beginHandler = [&contacts](PhysicsContact&) {
            ++contacts;
            return true;
        };
        listener->separateHandler = [&contacts](PhysicsContact&) { ++contacts; };
        scene->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, box);
    }
    if (c.director->getRunningScene()) {
        c.director->replaceScene(scene);
    } else {
        c.director->runWithScene(scene);
    }
    bench_support::drawFrame(c.director);

    BareSpace bare(count);
    auto frame = [&] {
        world->update(kFrame, true);
        const double syncStart = threadSeconds();
        scene->render(c.renderer);
        return threadSeconds() - syncStart;
    };
    for (int i = 0; i < kWarmUpFrames; ++i) {
        frame();
        bare.step();
    }
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    std::vector<double> stepSeconds;
    std::vector<double> bareSeconds;
    double stepTotal = 0;
    double bareTotal = 0;
    double syncTotal = 0;
    contacts = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        syncTotal += frame();
        const double step = threadSeconds() - start;
        const double bareStart = threadSeconds();
        bare.step();
        const double bareStep = threadSeconds() - bareStart;
        stepSeconds.push_back(step);
        bareSeconds.push_back(bareStep);
        stepTotal += step;
        bareTotal += bareStep;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["step_ms"] = median(stepSeconds) * 1e3;
    state.counters["chipmunk_ms"] = median(bareSeconds) * 1e3;
    state.counters["sync_ms"] = syncTotal / frames * 1e3;
    state.counters["engine_share"] = stepTotal > 0 ? (stepTotal - bareTotal) / stepTotal : 0;
    state.counters["contacts"] = static_cast<double>(contacts) / frames;
    state.counters["pairs"] = world->getSpace()->arbiters->num;
    state.counters["bare_pairs"] = bare.space()->arbiters->num;
    c.director->replaceScene(Scene::create());
    bench_support::drawFrame(c.director);
    bench_support::drawFrame(c.director);
}
BENCHMARK(circles)
    ->ArgNames({"circles", "listener"})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({5000, 0})
    ->Args({5000, 1})
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace physics_bench
}  // namespace bolt
