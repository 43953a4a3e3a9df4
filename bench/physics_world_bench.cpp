// Two physics worlds a game builds at scale, each a scene with a world stepped at 60 Hz by hand:
//
//   rest    a pile of 4,000 circles of radius 5 settled in a box (all touching), then put to rest
//           by a loop over its bodies calling setResting(true), as a game freezes a settled pile:
//           the first call rests the whole pile as one group, the others find their body resting.
//   tiles   a level of 5,000 static tiles (a tile map's collision, each tile a static body) under
//           50 balls that have landed on it: the step, whose cost should follow the moving bodies
//           and not the static ones.
//
//   physics_world                              one line of figures for both (medians of a few runs)
//   physics_world --case rest|tiles            one line for that case
//   physics_world --bodies N                   a pile of N circles instead of 4,000
//   physics_world --tile-steps N               steps the level N times inside
//                                              physicsWorldMeasuredSteps, prints nothing
//
// The last form is for instruction counts: bench/physics-step-instructions.sh runs it under
// callgrind, collecting only inside physicsWorldMeasuredSteps, for two counts and takes the
// difference, so that the count per step is exact and the same on every run.
//
// Figures, medians of five worlds, in main-thread CPU time so that a busy machine counts less:
// first_ms (the first setResting), loop_ms (the whole loop, the first call included), first_faults
// (page faults in the first call), resting (bodies resting after the loop: the whole pile), step_ms
// (a step of the tile level), awake (bodies Chipmunk stepped: the balls).
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/physics/PhysicsBody.h"
#include "bolt/physics/PhysicsSceneHooks.h"
#include "bolt/physics/PhysicsWorld.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"

namespace {

using bolt::Node;
using bolt::PhysicsBody;
using bolt::PhysicsShapeMaterial;
using bolt::PhysicsWorld;
using bolt::Scene;
using bolt::Size;
using bolt::Vec2;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRuns = 5;

int pileBodies = 4000;
constexpr float kPileRadius = 5.0f;
constexpr int kPileSettleSteps = 240;

constexpr int kTileColumns = 125;
constexpr int kTileRows = 40;
constexpr float kTileSize = 16.0f;
constexpr int kBalls = 50;
constexpr int kTileWarmUpSteps = 240;
constexpr int kTileSteps = 300;

double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// Page faults of this thread: the first rest of a pile takes fresh memory (Chipmunk keeps each
// resting contact in a block of its own), and what a fault costs varies a great deal between
// machines.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// A scene with a world under gravity that the caller steps, kept alive until it is let go of.
struct Level {
    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;

    Level() {
        scene = Scene::createWithPhysics();
        scene->retain();
        world = scene->getPhysicsWorld();
        world->setGravity(Vec2(0, -980));
        world->setAutoStep(false);
    }
    ~Level() {
        scene->release();
        bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    PhysicsBody* place(PhysicsBody* body, const Vec2& at) {
        Node* node = Node::create();
        node->setPosition(at);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return body;
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i) world->update(kFrame, true);
    }
};

struct RestFigures {
    double firstMs;
    double loopMs;
    long faults;
    int resting;
};

RestFigures restPile() {
    Level level;
    // About 1.5 x the square root of the count: 95 columns and some 40 rows for 4,000.
    const int columns = static_cast<int>(std::sqrt(static_cast<double>(pileBodies)) * 1.5);
    const float width = columns * 2 * kPileRadius;
    level.place(PhysicsBody::createEdgeBox(Size(width + 2 * kPileRadius, 100000)),
                Vec2(width / 2 + kPileRadius, 50000));
    std::vector<PhysicsBody*> pile;
    for (int i = 0; i < pileBodies; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const Vec2 at(kPileRadius * 2 + column * 2 * kPileRadius + (row % 2) * kPileRadius * 0.5f,
                      kPileRadius * 2 + row * 2.2f * kPileRadius);
        pile.push_back(
            level.place(PhysicsBody::createCircle(kPileRadius, PhysicsShapeMaterial(1, 0, 0.5f)), at));
    }
    level.steps(kPileSettleSteps);
    const long faultsBefore = minorFaults();
    const double start = threadMs();
    pile.front()->setResting(true);
    const double first = threadMs() - start;
    const long faults = minorFaults() - faultsBefore;
    for (PhysicsBody* body : pile) body->setResting(true);
    const double loop = threadMs() - start;
    int resting = 0;
    for (PhysicsBody* body : pile) resting += body->isResting() ? 1 : 0;
    return {first, loop, faults, resting};
}

// Tiles in rows along the bottom of the level, each its own static body, and balls dropped on them.
void buildTileLevel(Level& level) {
    for (int row = 0; row < kTileRows; ++row) {
        for (int column = 0; column < kTileColumns; ++column) {
            PhysicsBody* tile = PhysicsBody::createBox(Size(kTileSize, kTileSize));
            tile->setDynamic(false);
            level.place(tile, Vec2((column + 0.5f) * kTileSize, (row + 0.5f) * kTileSize));
        }
    }
    for (int i = 0; i < kBalls; ++i) {
        const float x = (static_cast<float>(i) + 0.5f) * kTileColumns * kTileSize / kBalls;
        level.place(PhysicsBody::createCircle(6, PhysicsShapeMaterial(1, 0.2f, 0.5f)),
                    Vec2(x, kTileRows * kTileSize + 20 + static_cast<float>(i % 5) * 7));
    }
    level.steps(kTileWarmUpSteps);
}

}  // namespace

// The one function callgrind collects in: the level's steps.
extern "C" __attribute__((noinline)) void physicsWorldMeasuredSteps(PhysicsWorld* world, int count) {
    for (int i = 0; i < count; ++i) world->update(kFrame, true);
}

namespace {

struct TileFigures {
    double stepMs;
    int awake;
};

TileFigures stepTiles() {
    Level level;
    buildTileLevel(level);
    std::vector<double> steps;
    for (int i = 0; i < kTileSteps; ++i) {
        const double start = threadMs();
        physicsWorldMeasuredSteps(level.world, 1);
        steps.push_back(threadMs() - start);
    }
    return {median(steps), level.world->getSpace()->dynamicBodies->num};
}

}  // namespace

int main(int argc, char** argv) {
    std::string only;
    int tileSteps = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--bodies") == 0 && i + 1 < argc) {
            pileBodies = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--tile-steps") == 0 && i + 1 < argc) {
            tileSteps = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--case rest|tiles] [--bodies N] [--tile-steps N]\n", argv[0]);
            return 2;
        }
    }
    bolt::Director::getInstance();
    bolt::installSceneGraphHooks();
    bolt::installPhysicsSceneHooks();
    if (tileSteps >= 0) {
        Level level;
        buildTileLevel(level);
        physicsWorldMeasuredSteps(level.world, tileSteps);
        return 0;
    }
    std::string line = "physics_world";
    char figure[160];
    if (only.empty() || only == "rest") {
        std::vector<double> first;
        std::vector<double> loop;
        std::vector<double> faults;
        int resting = pileBodies;
        for (int run = 0; run < kRuns; ++run) {
            const RestFigures figures = restPile();
            first.push_back(figures.firstMs);
            loop.push_back(figures.loopMs);
            faults.push_back(static_cast<double>(figures.faults));
            resting = std::min(resting, figures.resting);
        }
        std::snprintf(figure, sizeof figure,
                      " rest/%d: first_ms=%.2f loop_ms=%.2f first_faults=%.0f resting=%d", pileBodies,
                      median(first), median(loop), median(faults), resting);
        line += figure;
    }
    if (only.empty() || only == "tiles") {
        std::vector<double> step;
        int awake = 0;
        for (int run = 0; run < kRuns; ++run) {
            const TileFigures figures = stepTiles();
            step.push_back(figures.stepMs);
            awake = figures.awake;
        }
        std::snprintf(figure, sizeof figure, " tiles/%d+%d: step_ms=%.3f awake=%d", kTileColumns * kTileRows,
                      kBalls, median(step), awake);
        line += figure;
    }
    std::printf("%s\n", line.c_str());
    return 0;
}
