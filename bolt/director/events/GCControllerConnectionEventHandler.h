#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace sim {
class GCController;
}

namespace bolt {

// A ready adapter for a controller layer: it hears the device's controller connect and disconnect
// notifications and hands each controller to the blocks it was given. Nothing in the engine makes
// it or gives it blocks yet. The blocks run on the thread that posts the notification.
class GCControllerConnectionEventHandler {
public:
    using Block = std::function<void(sim::GCController* controller)>;

    // The one instance, made on first call.
    static GCControllerConnectionEventHandler* getInstance();
    static void destroyInstance();

    ~GCControllerConnectionEventHandler();

    // Keeps copies of both blocks and starts observing both notifications (any controller).
    // Called again, it replaces the blocks and keeps observing once.
    void observerConnection(Block connection, Block disconnection);

    void onControllerConnected(sim::GCController* controller);
    void onControllerDisconnected(sim::GCController* controller);

private:
    GCControllerConnectionEventHandler() = default;
    void stopObserving();
    Block connectionBlock() const;
    Block disconnectionBlock() const;

    // The blocks are read on the posting thread and written on the caller's: the lock keeps each
    // read whole.
    mutable std::mutex _mutex;
    Block _connectionBlock;
    Block _disconnectionBlock;
    int _connectObserver = 0;
    int _disconnectObserver = 0;
};

}  // namespace bolt
