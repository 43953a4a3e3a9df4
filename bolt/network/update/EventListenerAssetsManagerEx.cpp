#include "bolt/network/update/EventListenerAssetsManagerEx.h"

#include <new>

#include "bolt/foundation/TextUtils.h"
#include "bolt/network/update/AssetsManagerEx.h"
#include "bolt/network/update/EventAssetsManagerEx.h"

namespace bolt {
namespace extension {

const std::string EventListenerAssetsManagerEx::listenerIdPrefix = "__bt_assets_manager_";

EventListenerAssetsManagerEx::EventListenerAssetsManagerEx() = default;

EventListenerAssetsManagerEx::~EventListenerAssetsManagerEx() = default;

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(
    const AssetsManagerEx* assetsManager, const std::function<void(EventAssetsManagerEx*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerAssetsManagerEx();
    if (listener && listener->init(assetsManager, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerAssetsManagerEx::init(const AssetsManagerEx* assetsManager,
                                        const std::function<void(EventAssetsManagerEx*)>& callback) {
    // The name comes from the updater itself: it holds a serial number besides the address, so a
    // later updater at a reused address does not reach this listener.
    const std::string listenerId =
        assetsManager ? assetsManager->getEventName()
                      : listenerIdPrefix + TextUtils::format("%p", static_cast<const void*>(nullptr));
    return initWithListenerId(assetsManager, listenerId, callback);
}

bool EventListenerAssetsManagerEx::initWithListenerId(
    const AssetsManagerEx* assetsManager, const std::string& listenerId,
    const std::function<void(EventAssetsManagerEx*)>& callback) {
    _assetsManagerEx = assetsManager;
    _onAssetsManagerExEvent = callback;
    auto onCustom = [this](EventCustom* event) {
        auto* assetsEvent = dynamic_cast<EventAssetsManagerEx*>(event);
        if (assetsEvent && _onAssetsManagerExEvent) _onAssetsManagerExEvent(assetsEvent);
    };
    return EventListenerCustom::init(listenerId, onCustom);
}

bool EventListenerAssetsManagerEx::checkAvailable() {
    return EventListener::checkAvailable() && _assetsManagerEx != nullptr &&
           static_cast<bool>(_onAssetsManagerExEvent);
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() {
    // The updater is not retained and may be gone by now: the copy takes the name this listener
    // already carries and never asks the updater for it.
    auto* listener = new (std::nothrow) EventListenerAssetsManagerEx();
    if (listener &&
        listener->initWithListenerId(_assetsManagerEx, getListenerID(), _onAssetsManagerExEvent)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

}  // namespace extension
}  // namespace bolt
