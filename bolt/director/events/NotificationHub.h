#pragma once

#include <functional>
#include <string>

#include "bolt/foundation/Ref.h"

namespace bolt {

class __Array;

// One entry of the notification hub: who listens for which name, and how it is called (a native
// callback, a script handler id, or both). The target and the sender filter are not retained.
class NotificationObserver : public Ref {
public:
    using Callback = std::function<void(Ref* sender)>;

    NotificationObserver(Ref* target, Callback callback, const std::string& name, Ref* sender);

    Ref* getTarget() const { return _target; }
    const std::string& getName() const { return _name; }
    // Null: notifications from any sender.
    Ref* getSender() const { return _sender; }
    // 0 when no script function listens.
    int getHandler() const { return _handler; }
    void setHandler(int handler) { _handler = handler; }

    // Calls the native callback when there is one.
    void performSelector(Ref* sender) const;

private:
    Ref* _target;
    Callback _callback;
    std::string _name;
    Ref* _sender;
    int _handler = 0;
};

// The legacy notification hub: observers keyed by notification name, posted to synchronously in
// the order they were added. Script observers are reached through the installed script engine.
// Main thread only.
class NotificationHub : public Ref {
public:
    static NotificationHub* getInstance();
    static void destroyInstance();

    NotificationHub();
    ~NotificationHub() override;

    // A second observer for the same target and name is ignored.
    void addObserver(Ref* target, NotificationObserver::Callback callback, const std::string& name,
                     Ref* sender = nullptr);
    void removeObserver(Ref* target, const std::string& name);
    // Answers how many observers of the target were removed.
    int removeAllObservers(Ref* target);

    // The script function with the handler id listens for the name on behalf of the target.
    void registerScriptObserver(Ref* target, int handler, const std::string& name);
    void unregisterScriptObserver(Ref* target, const std::string& name);

    // Calls every observer of the name whose sender filter is null or the sender. Observers added
    // or removed by a callback take effect from the next post.
    void postNotification(const std::string& name, Ref* sender = nullptr);

    // The script handler id of the first observer of the name, scanning from the start and
    // stopping at the first empty slot; 0 for an empty name, no observers, or no match.
    int findScriptHandler(const std::string& name) const;

    // The observer list; may be null.
    __Array* getObservers() const { return _observers; }

protected:
    bool observerExisted(Ref* target, const std::string& name, Ref* sender) const;

    __Array* _observers = nullptr;
};

}  // namespace bolt
