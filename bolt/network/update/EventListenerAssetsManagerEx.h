#pragma once

#include <functional>
#include <string>

#include "bolt/director/events/EventListenerCustom.h"

namespace bolt {
namespace extension {

class AssetsManagerEx;
class EventAssetsManagerEx;

// Hands the events of exactly one updater to a callback. Its listener id is the event name of the
// updater it is bound to; that name carries a process-wide serial number, so a listener left over
// from a destroyed updater never hears a later one that happens to live at the same address.
// Registering it with the event dispatcher is the creator's business. The updater is not retained:
// the listener (and its clones) may outlive it, and then never use it again.
class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    // "__bt_assets_manager_": the start of every updater's event name.
    static const std::string listenerIdPrefix;

    // Null when init fails. A listener made with a null updater is returned, but is not available
    // (the dispatcher refuses it).
    static EventListenerAssetsManagerEx* create(const AssetsManagerEx* assetsManager,
                                                const std::function<void(EventAssetsManagerEx*)>& callback);

    EventListenerAssetsManagerEx();
    ~EventListenerAssetsManagerEx() override;

    bool init(const AssetsManagerEx* assetsManager,
              const std::function<void(EventAssetsManagerEx*)>& callback);

    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

private:
    bool initWithListenerId(const AssetsManagerEx* assetsManager, const std::string& listenerId,
                            const std::function<void(EventAssetsManagerEx*)>& callback);

    std::function<void(EventAssetsManagerEx*)> _onAssetsManagerExEvent;
    const AssetsManagerEx* _assetsManagerEx = nullptr;
};

}  // namespace extension
}  // namespace bolt
