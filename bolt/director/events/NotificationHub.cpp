/*
 * Delivers named notifications synchronously to observers held in one retained list. Adding and
 * registering append an entry unless one with the same target, name and sender filter exists;
 * posting first collects the matching entries, then calls each through its script handler or its
 * native callback. A non-zero handler marks a script observer and alone decides the route. Targets
 * are only compared by address, so an entry outlives its target until someone removes it.
 */
#include "bolt/director/events/NotificationHub.h"

#include <vector>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineProtocol.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/legacy/LegacyArray.h"

namespace bolt {

namespace notification_hub_detail {
NotificationHub* instance = nullptr;

NotificationObserver* observerAt(const __Array* observers, ssize_t index) {
    return static_cast<NotificationObserver*>(observers->objectAtIndex(index));
}
}  // namespace notification_hub_detail

// ---- observer ----

NotificationObserver::NotificationObserver(Ref* target, Callback callback, const std::string& name,
                                           Ref* sender)
    : _target(target), _callback(std::move(callback)), _name(name), _sender(sender) {}

void NotificationObserver::performSelector(Ref* sender) const {
    if (_callback) _callback(sender);
}

// ---- hub ----

NotificationHub* NotificationHub::getInstance() {
    if (!notification_hub_detail::instance) notification_hub_detail::instance = new NotificationHub();
    return notification_hub_detail::instance;
}

void NotificationHub::destroyInstance() {
    // Gives up the creation reference: a hub retained elsewhere lives on, while the next
    // getInstance makes a new one.
    if (notification_hub_detail::instance) notification_hub_detail::instance->release();
    notification_hub_detail::instance = nullptr;
}

NotificationHub::NotificationHub() : _observers(__Array::createWithCapacity(3)) {
    // The list must outlive this constructor; the destructor's release balances this retain.
    _observers->retain();
}

NotificationHub::~NotificationHub() {
    if (_observers) _observers->release();
}

// All three must match, so one target may listen for the same name twice with different sender
// filters. A null filter equals only another null here; it does not stand for any sender.
bool NotificationHub::observerExisted(Ref* target, const std::string& name, Ref* sender) const {
    if (!_observers) return false;
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        const NotificationObserver* observer = notification_hub_detail::observerAt(_observers, i);
        if (observer && observer->getName() == name && observer->getTarget() == target &&
            observer->getSender() == sender)
            return true;
    }
    return false;
}

void NotificationHub::addObserver(Ref* target, NotificationObserver::Callback callback,
                                  const std::string& name, Ref* sender) {
    if (!_observers || observerExisted(target, name, sender)) return;
    auto* observer = new NotificationObserver(target, std::move(callback), name, sender);
    _observers->addObject(observer);
    // Gives up the creation reference, leaving the list's own to keep the entry alive.
    observer->release();
}

// Removes the earliest entry with this target and name, whatever its sender filter or handler, and
// leaves later ones.
void NotificationHub::removeObserver(Ref* target, const std::string& name) {
    if (!_observers) return;
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        NotificationObserver* observer = notification_hub_detail::observerAt(_observers, i);
        if (observer && observer->getName() == name && observer->getTarget() == target) {
            _observers->removeObjectAtIndex(i);
            return;
        }
    }
}

int NotificationHub::removeAllObservers(Ref* target) {
    if (!_observers) return 0;
    int removed = 0;
    // Runs backwards because a removal shifts later entries down. With the target at 0 and 1 of
    // three entries, it removes 1, then 0, and answers 2; a forward walk would step past the
    // second after removing the first.
    for (ssize_t i = _observers->count() - 1; i >= 0; --i) {
        NotificationObserver* observer = notification_hub_detail::observerAt(_observers, i);
        if (observer && observer->getTarget() == target) {
            _observers->removeObjectAtIndex(i);
            ++removed;
        }
    }
    return removed;
}

void NotificationHub::registerScriptObserver(Ref* target, int handler, const std::string& name) {
    // The check uses a null sender filter, so an unfiltered native observer of the same target and
    // name also blocks the registration.
    if (!_observers || observerExisted(target, name, nullptr)) return;
    auto* observer = new NotificationObserver(target, nullptr, name, nullptr);
    observer->setHandler(handler);
    _observers->addObject(observer);
    observer->release();
}

void NotificationHub::unregisterScriptObserver(Ref* target, const std::string& name) {
    if (!_observers) return;
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        NotificationObserver* observer = notification_hub_detail::observerAt(_observers, i);
        // The handler test keeps native entries of the same target and name in place.
        if (observer && observer->getName() == name && observer->getTarget() == target &&
            observer->getHandler() != 0) {
            _observers->removeObjectAtIndex(i);
            return;
        }
    }
}

void NotificationHub::postNotification(const std::string& name, Ref* sender) {
    if (!_observers) return;
    // A snapshot, each retained: callbacks may add or remove observers while we post.
    std::vector<NotificationObserver*> matching;
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        NotificationObserver* observer = notification_hub_detail::observerAt(_observers, i);
        if (!observer || observer->getName() != name) continue;
        // An entry without a filter accepts every sender; a post with a null sender reaches only
        // such entries.
        if (observer->getSender() && observer->getSender() != sender) continue;
        observer->retain();
        matching.push_back(observer);
    }
    for (NotificationObserver* observer : matching) {
        if (observer->getHandler() != 0) {
            // With no engine installed a script entry is skipped; its native callback is not tried
            // instead.
            if (ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine()) {
                ScriptCommonData data(observer->getHandler(), name.c_str(), sender);
                ScriptEngineEvent event{kScriptEventCommon, &data};
                engine->sendScriptEvent(&event);
            }
        } else {
            observer->performSelector(sender);
        }
    }
    // Balances the retain above; an entry removed during the post may be freed here.
    for (NotificationObserver* observer : matching) observer->release();
}

int NotificationHub::findScriptHandler(const std::string& name) const {
    if (name.empty() || !_observers) return 0;
    for (ssize_t i = 0; i < _observers->count(); ++i) {
        const NotificationObserver* observer = notification_hub_detail::observerAt(_observers, i);
        if (!observer) break;
        // The first match ends the scan, so a native entry ahead of a script one answers 0.
        if (observer->getName() == name) return observer->getHandler();
    }
    return 0;
}

}  // namespace bolt
