#pragma once

#include <functional>

namespace sim {

class RunLoop;

// One accelerometer reading in units of gravity, stamped with the clock time it was taken.
struct AccelerometerData {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

// The motion framework's accelerometer. Once started it samples the device's acceleration every
// update interval on the run loop it was started on (a repeating timer on sim::currentClock, so
// tests on a virtual clock get their samples without sleeping) and hands each sample to its
// handler. Tests move the device with setDeviceAcceleration, or push one sample (or a missing one)
// straight to every running accelerometer with deliverSample. Loop thread only.
class Accelerometer {
public:
    using Handler = std::function<void(const AccelerometerData* data)>;

    static constexpr double kDefaultUpdateInterval = 0.02;
    // The hardware samples at most 100 times a second; shorter intervals are raised to this.
    static constexpr double kMinimumUpdateInterval = 0.01;

    Accelerometer();
    ~Accelerometer();  // stops the updates
    Accelerometer(const Accelerometer&) = delete;
    Accelerometer& operator=(const Accelerometer&) = delete;

    // Takes effect at once on running updates. A value that is not a number is ignored.
    void setUpdateInterval(double seconds);
    double updateInterval() const { return _interval; }

    // Starting again replaces the loop and the handler. An empty handler stops the updates.
    void startUpdates(RunLoop& loop, Handler handler);
    void stopUpdates();
    bool isActive() const { return _loop != nullptr; }

    // The acceleration every accelerometer reports from its next sample on (tests). At rest, face
    // up, a device reads (0, 0, -1).
    static void setDeviceAcceleration(double x, double y, double z);
    static void resetDeviceAcceleration();
    // Hands `data` (null stands for a sample the framework failed to read) to the handler of every
    // running accelerometer now, in the order they were started.
    static void deliverSample(const AccelerometerData* data);

private:
    void sample();
    void deliver(const AccelerometerData* data);

    double _interval = kDefaultUpdateInterval;
    RunLoop* _loop = nullptr;
    int _timerId = 0;
    Handler _handler;
};

// Two settings of the application object that the device services use, kept here beside the
// sensor they go with.

// The orientation of the interface as the status bar shows it (the platform's values); the
// accelerometer's readers turn samples to match it.
enum class InterfaceOrientation : int {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4,
};

InterfaceOrientation statusBarOrientation();
void setStatusBarOrientation(InterfaceOrientation orientation);  // Portrait until set

// Whether the system's idle timer (dimming and locking the screen) is off. False until set.
bool isIdleTimerDisabled();
void setIdleTimerDisabled(bool disabled);

}  // namespace sim
