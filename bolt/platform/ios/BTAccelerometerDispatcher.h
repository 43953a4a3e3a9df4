#pragma once

#include <memory>

#include "bolt/director/events/EventAcceleration.h"

namespace sim {
class Accelerometer;
struct AccelerometerData;
}  // namespace sim

namespace bolt {

// Reads the accelerometer through the motion framework, turns each sample to match the interface
// orientation and dispatches it as an acceleration event through the director's event dispatcher.
// One shared instance at a time; main thread only.
class BTAccelerometerDispatcher {
public:
    // The shared instance, made on first use.
    static BTAccelerometerDispatcher* sharedAccelerometerDispather();
    // Ends the shared instance and its updates; the next use makes a fresh one.
    static void destroySharedInstance();

    ~BTAccelerometerDispatcher();
    BTAccelerometerDispatcher(const BTAccelerometerDispatcher&) = delete;
    BTAccelerometerDispatcher& operator=(const BTAccelerometerDispatcher&) = delete;

    // Samples are delivered on the run loop of the thread that enables them.
    void setAccelerometerEnabled(bool isEnabled);
    void setAccelerometerInterval(float interval);
    bool isAccelerometerEnabled() const;

    // The per-sample handler; a missing sample reads as zeros.
    void accelerometer(const sim::AccelerometerData* data);

private:
    BTAccelerometerDispatcher();

    Acceleration* _acceleration = nullptr;  // the last sample, reused for every sample
    std::unique_ptr<sim::Accelerometer> _motionManager;
};

}  // namespace bolt
