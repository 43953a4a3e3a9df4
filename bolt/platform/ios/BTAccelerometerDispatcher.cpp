/*
 * Passes accelerometer samples on to the game. Enabling starts the sensor with a callback into the
 * per-sample handler, which turns the x and y axes to suit the status bar's orientation, stores
 * the result in one reused acceleration object and dispatches an event built from it. The shared
 * instance is made on demand and can be destroyed at any time, even by a listener during a
 * dispatch.
 */
#include "bolt/platform/ios/BTAccelerometerDispatcher.h"

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/Log.h"
#include "sim/Accelerometer.h"
#include "sim/RunLoop.h"

namespace bolt {

namespace accelerometer_dispatcher_detail {
BTAccelerometerDispatcher* sharedDispatcher = nullptr;
}  // namespace accelerometer_dispatcher_detail

BTAccelerometerDispatcher* BTAccelerometerDispatcher::sharedAccelerometerDispather() {
    if (!accelerometer_dispatcher_detail::sharedDispatcher) {
        accelerometer_dispatcher_detail::sharedDispatcher = new BTAccelerometerDispatcher();
    }
    return accelerometer_dispatcher_detail::sharedDispatcher;
}

void BTAccelerometerDispatcher::destroySharedInstance() {
    // The destructor clears the shared pointer, so a later request builds a new instance; with no
    // instance this deletes null, which does nothing.
    delete accelerometer_dispatcher_detail::sharedDispatcher;
}

BTAccelerometerDispatcher::BTAccelerometerDispatcher()
    : _acceleration(new Acceleration()), _motionManager(new sim::Accelerometer()) {
    _motionManager->setUpdateInterval(0.02);  // 50 samples a second
}

BTAccelerometerDispatcher::~BTAccelerometerDispatcher() {
    if (accelerometer_dispatcher_detail::sharedDispatcher == this) {
        accelerometer_dispatcher_detail::sharedDispatcher = nullptr;
    }
    _acceleration->release();
    _motionManager.reset();  // stops the updates
}

void BTAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled) {
    if (isEnabled) {
        // The callback holds a bare pointer to this object, so updates must not outlast it; the
        // destructor ends them by dropping the sensor object.
        _motionManager->startUpdates(sim::RunLoop::main(),
                                     [this](const sim::AccelerometerData* data) { accelerometer(data); });
    } else {
        _motionManager->stopUpdates();
    }
}

void BTAccelerometerDispatcher::setAccelerometerInterval(float interval) {
    // In seconds between samples, like the constructor's 0.02.
    _motionManager->setUpdateInterval(static_cast<double>(interval));
}

bool BTAccelerometerDispatcher::isAccelerometerEnabled() const {
    // The sensor's own state is the only record of being enabled; no separate flag has to be kept
    // in step.
    return _motionManager->isActive();
}

void BTAccelerometerDispatcher::accelerometer(const sim::AccelerometerData* data) {
    // The raw x and y stay in locals because the landscape cases swap them: writing one straight
    // into the shared object would lose a value the other still needs.
    const double x0 = data ? data->x : 0.0;
    const double y0 = data ? data->y : 0.0;
    _acceleration->z = data ? data->z : 0.0;
    _acceleration->timestamp = data ? data->timestamp : 0.0;

    switch (sim::statusBarOrientation()) {
        case sim::InterfaceOrientation::Portrait:
            _acceleration->x = x0;
            _acceleration->y = y0;
            break;
        case sim::InterfaceOrientation::PortraitUpsideDown:
            _acceleration->x = -y0;
            _acceleration->y = -x0;
            break;
        case sim::InterfaceOrientation::LandscapeRight:
            // A quarter turn: a raw (0.5, -1) becomes (1, 0.5).
            _acceleration->x = -y0;
            _acceleration->y = x0;
            break;
        case sim::InterfaceOrientation::LandscapeLeft:
            // The opposite quarter turn: the same raw (0.5, -1) becomes (-1, -0.5).
            _acceleration->x = y0;
            _acceleration->y = -x0;
            break;
        default:
            // No axes to map to: the sample is dropped rather than sent unturned.
            printLog("unknow orientation");
            return;
    }

    // Listeners may end this dispatcher: nothing of it is touched after the dispatch.
    EventAcceleration event(*_acceleration);
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Without an event dispatcher the sample goes nowhere.
    if (dispatcher) dispatcher->dispatchEvent(&event);
}

}  // namespace bolt
