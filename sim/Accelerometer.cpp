/*
 * Turns one acceleration, shared by the whole process, into samples for whichever accelerometers
 * are running. startUpdates puts a repeating timer on the given loop and enters the object in the
 * shared running list; each tick passes through sample, which stamps the shared reading with the
 * clock, to deliver, which calls the handler. deliverSample goes round the timer and the clock and
 * walks the list itself.
 */
#include "sim/Accelerometer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/Clock.h"
#include "sim/RunLoop.h"

namespace sim {

namespace accelerometer_detail {

struct DeviceState {
    double x = 0.0;
    double y = 0.0;
    double z = -1.0;
    InterfaceOrientation orientation = InterfaceOrientation::Portrait;
    bool idleTimerDisabled = false;
    // Not owned: stopUpdates, which the destructor calls too, takes the pointer out before the
    // object goes.
    std::vector<Accelerometer*> running;  // in the order they were started
};

DeviceState& state() {
    static DeviceState device;
    return device;
}

}  // namespace accelerometer_detail

Accelerometer::Accelerometer() = default;

Accelerometer::~Accelerometer() {
    // The timer's callback and the running list both hold this object's bare address, so both must
    // let go of it here.
    stopUpdates();
}

void Accelerometer::setUpdateInterval(double seconds) {
    // std::max would return a NaN given as its first argument, so the limit below cannot catch it.
    if (std::isnan(seconds)) return;
    // 0.002, zero and negative values all become 0.01; 0.5 stays as it is.
    _interval = std::max(seconds, kMinimumUpdateInterval);
    if (_loop) _loop->setTimerInterval(_timerId, _interval);
}

void Accelerometer::startUpdates(RunLoop& loop, Handler handler) {
    // Removes the old timer and list entry first, so a restarted object is listed once, at the
    // end.
    stopUpdates();
    if (!handler) return;
    _handler = std::move(handler);
    _loop = &loop;
    _timerId = loop.addTimer(_interval, [this] { sample(); });
    accelerometer_detail::state().running.push_back(this);
}

void Accelerometer::stopUpdates() {
    if (!_loop) return;
    _loop->removeTimer(_timerId);
    _loop = nullptr;
    _timerId = 0;
    _handler = nullptr;
    auto& running = accelerometer_detail::state().running;
    running.erase(std::remove(running.begin(), running.end(), this), running.end());
}

void Accelerometer::sample() {
    const accelerometer_detail::DeviceState& device = accelerometer_detail::state();
    AccelerometerData data;
    data.x = device.x;
    data.y = device.y;
    data.z = device.z;
    data.timestamp = currentClock().now();
    deliver(&data);
}

void Accelerometer::deliver(const AccelerometerData* data) {
    // The handler may stop the updates or delete this object, so it runs from a copy and nothing
    // here touches the object afterwards.
    Handler handler = _handler;
    if (handler) handler(data);
}

void Accelerometer::setDeviceAcceleration(double x, double y, double z) {
    accelerometer_detail::DeviceState& device = accelerometer_detail::state();
    device.x = x;
    device.y = y;
    device.z = z;
}

void Accelerometer::resetDeviceAcceleration() {
    setDeviceAcceleration(0.0, 0.0, -1.0);
}

void Accelerometer::deliverSample(const AccelerometerData* data) {
    // A handler may stop or start accelerometers: each one still running is served once.
    const std::vector<Accelerometer*> snapshot = accelerometer_detail::state().running;
    for (Accelerometer* accelerometer : snapshot) {
        const auto& running = accelerometer_detail::state().running;
        // The pointer is looked up before it is used, because an earlier handler may have
        // destroyed its object. With A and B running, if A's handler stops B and starts C, B fails
        // this test and C is not in the snapshot, so only A is served.
        if (std::find(running.begin(), running.end(), accelerometer) == running.end()) continue;
        accelerometer->deliver(data);
    }
}

InterfaceOrientation statusBarOrientation() {
    return accelerometer_detail::state().orientation;
}

void setStatusBarOrientation(InterfaceOrientation orientation) {
    accelerometer_detail::state().orientation = orientation;
}

bool isIdleTimerDisabled() {
    return accelerometer_detail::state().idleTimerDisabled;
}

void setIdleTimerDisabled(bool disabled) {
    accelerometer_detail::state().idleTimerDisabled = disabled;
}

}  // namespace sim
