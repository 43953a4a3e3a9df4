#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

// Names of the device's controller notifications.
inline constexpr const char* GCControllerDidConnectNotification = "GCControllerDidConnectNotification";
inline constexpr const char* GCControllerDidDisconnectNotification = "GCControllerDidDisconnectNotification";

// A game controller as the device reports it. No real controllers exist here: tests make them and
// announce them through GameControllers.
class GCController {
public:
    explicit GCController(std::string vendorName = "Simulated Controller")
        : _vendorName(std::move(vendorName)) {}
    const std::string& vendorName() const { return _vendorName; }

private:
    std::string _vendorName;
};

// The controller notifications of the device's notification centre. Observers run on the thread
// that posts, in the order they were added, outside the centre's lock, so an observer may add or
// remove observers; one removed while a notification is delivered is not called for it any more
// (unless it was already running). Thread-safe.
class GameControllers {
public:
    using Observer = std::function<void(GCController* controller)>;

    static GameControllers& shared();

    // `name` is one of the two notification names above; any other name is never posted.
    int addObserver(const std::string& name, Observer observer);
    void removeObserver(int id);

    // What a controller does: connect or disconnect. The controller is not owned.
    void postDidConnect(GCController* controller);
    void postDidDisconnect(GCController* controller);
    void post(const std::string& name, GCController* controller);

    // The controllers connected and not yet disconnected, in connection order.
    std::vector<GCController*> controllers() const;

private:
    struct Entry {
        int id;
        std::string name;
        std::shared_ptr<Observer> observer;
    };
    bool isObserving(int id) const;

    mutable std::mutex _mutex;
    std::vector<Entry> _observers;
    std::vector<GCController*> _connected;
    int _nextId = 1;
};

}  // namespace sim
