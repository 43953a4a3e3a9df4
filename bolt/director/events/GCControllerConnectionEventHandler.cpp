/*
 * Bridges the device's controller notifications to two caller-supplied blocks through one lazily
 * made instance. observerConnection stores the blocks and registers two lambdas; each lambda
 * reaches a handler that copies the current block under the mutex and runs it after unlocking. The
 * two observer ids tell stopObserving what to withdraw, with 0 meaning nothing is registered.
 */
#include "bolt/director/events/GCControllerConnectionEventHandler.h"

#include "sim/GameController.h"

namespace bolt {

namespace controller_handler_detail {
GCControllerConnectionEventHandler* instance = nullptr;
}

GCControllerConnectionEventHandler* GCControllerConnectionEventHandler::getInstance() {
    if (!controller_handler_detail::instance)
        controller_handler_detail::instance = new GCControllerConnectionEventHandler();
    return controller_handler_detail::instance;
}

// Deleting null does nothing, so this may run before getInstance or twice; a later getInstance
// makes a new instance without blocks.
void GCControllerConnectionEventHandler::destroyInstance() {
    delete controller_handler_detail::instance;
    controller_handler_detail::instance = nullptr;
}

GCControllerConnectionEventHandler::~GCControllerConnectionEventHandler() {
    // The registered lambdas capture this, so they are withdrawn before the object goes.
    stopObserving();
}

void GCControllerConnectionEventHandler::observerConnection(Block connection, Block disconnection) {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _connectionBlock = std::move(connection);
        _disconnectionBlock = std::move(disconnection);
    }
    // The device's centre would call a twice-added observer twice; one registration is enough.
    stopObserving();
    sim::GameControllers& controllers = sim::GameControllers::shared();
    _connectObserver = controllers.addObserver(sim::GCControllerDidConnectNotification,
                                               [this](sim::GCController* c) { onControllerConnected(c); });
    _disconnectObserver =
        controllers.addObserver(sim::GCControllerDidDisconnectNotification,
                                [this](sim::GCController* c) { onControllerDisconnected(c); });
}

void GCControllerConnectionEventHandler::stopObserving() {
    sim::GameControllers& controllers = sim::GameControllers::shared();
    if (_connectObserver) controllers.removeObserver(_connectObserver);
    if (_disconnectObserver) controllers.removeObserver(_disconnectObserver);
    // Zeroed ids make a second call remove nothing.
    _connectObserver = 0;
    _disconnectObserver = 0;
}

GCControllerConnectionEventHandler::Block GCControllerConnectionEventHandler::connectionBlock() const {
    // Returns a copy, so a block that is running stays intact if observerConnection replaces the
    // stored one meanwhile.
    std::lock_guard<std::mutex> lock(_mutex);
    return _connectionBlock;
}

GCControllerConnectionEventHandler::Block GCControllerConnectionEventHandler::disconnectionBlock() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _disconnectionBlock;
}

void GCControllerConnectionEventHandler::onControllerConnected(sim::GCController* controller) {
    // Called outside the lock, so a block may hand the adapter new blocks.
    if (Block block = connectionBlock()) block(controller);
}

void GCControllerConnectionEventHandler::onControllerDisconnected(sim::GCController* controller) {
    // An empty block is skipped, since calling an empty std::function throws.
    if (Block block = disconnectionBlock()) block(controller);
}

}  // namespace bolt
