#pragma once

#include <functional>
#include <vector>

#include "bolt/director/events/EventListener.h"

namespace bolt {

class Touch;

// Sees each touch on its own. It claims a touch by answering true from onTouchBegin and then
// receives that touch's later phases; a swallowing listener keeps claimed touches from the
// listeners after it. The dispatcher calls the four callbacks itself.
class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__bt_touch_one_by_one"

    static EventListenerTouchOneByOne* create();

    EventListenerTouchOneByOne();
    bool init();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    // The touches this listener claimed and that have not ended or been cancelled yet.
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    // Without onTouchBegin the listener could claim nothing, so it is refused.
    bool checkAvailable() override;
    EventListenerTouchOneByOne* clone() override;

    std::function<bool(Touch*, Event*)> onTouchBegin;
    std::function<void(Touch*, Event*)> onTouchMove;
    std::function<void(Touch*, Event*)> onTouchEnd;
    std::function<void(Touch*, Event*)> onTouchCancel;

private:
    friend class EventDispatcher;

    std::vector<Touch*> _claimedTouches;
    bool _needSwallow = false;
};

// Sees every touch of a phase at once, less the touches a swallowing one-by-one listener kept.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__bt_touch_all_at_once"

    static EventListenerTouchAllAtOnce* create();

    EventListenerTouchAllAtOnce();
    bool init();

    // Any one of the four callbacks is enough.
    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesBegin;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesMove;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesEnd;
    std::function<void(const std::vector<Touch*>&, Event*)> onTouchesCancel;
};

}  // namespace bolt
