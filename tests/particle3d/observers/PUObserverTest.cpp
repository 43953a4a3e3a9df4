#include <gtest/gtest.h>

#include <vector>

#include "bolt/particle3d/handlers/PUEventHandler.h"
#include "bolt/particle3d/observers/PUObserver.h"

namespace bolt {
namespace observer_base_tests {

// An observer whose condition always holds, and a handler that records the updates it ran in.
class AlwaysObserver : public PUObserver {
public:
    bool checkCondition(PUParticle3D*, float) override { return true; }
};

class RecordingHandler : public PUEventHandler {
public:
    void handle(PUParticleSystem3D*, PUParticle3D*, float) override { ++calls; }
    int calls = 0;
};

// Runs the technique's per-update calls on one observer with no particles, as an observer that fires
// outside the per-particle step would, and returns the 1-based updates in which the handler ran.
std::vector<int> observingUpdates(PUObserver& observer, RecordingHandler& handler, int updates, float dt) {
    std::vector<int> fired;
    for (int update = 1; update <= updates; ++update) {
        const int before = handler.calls;
        observer.preUpdate(dt);
        observer.testAndHandle(nullptr, dt);
        observer.postUpdate(dt);
        if (handler.calls != before) {
            fired.push_back(update);
        }
    }
    return fired;
}

TEST(PUObserverTest, ObserveIntervalCountsDownInSinglePrecision) {
    auto* observer = new AlwaysObserver;
    auto* handler = new RecordingHandler;
    observer->addEventHandler(handler);

    EXPECT_EQ(observingUpdates(*observer, *handler, 3, 0.1f), (std::vector<int>{1, 2, 3}));

    auto* interval = new AlwaysObserver;
    auto* intervalHandler = new RecordingHandler;
    interval->addEventHandler(intervalHandler);
    interval->setObserveInterval(0.5f);
    EXPECT_EQ(observingUpdates(*interval, *intervalHandler, 12, 0.1f), (std::vector<int>{1, 6, 11}));

    handler->release();
    intervalHandler->release();
    observer->release();
    interval->release();
}

}  // namespace observer_base_tests
}  // namespace bolt
