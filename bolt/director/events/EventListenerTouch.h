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

// A touch listener (autoreleased, null when it cannot be made) whose callbacks reach the handler's
// touch operations, through virtual dispatch when they are virtual: one touch at a time,
// handleTouchBegan (its answer claims the touch), handleTouchMoved, handleTouchEnded and
// handleTouchCancelled, the listener swallowing claimed touches when asked to; else every touch of
// a phase at once, handleTouchesBegan, handleTouchesMoved, handleTouchesEnded and
// handleTouchesCancelled. The listener does not keep the handler alive.
template <class Handler>
EventListener* createTouchListenerFor(Handler* handler, bool oneByOne, bool swallowTouches) {
    if (oneByOne) {
        auto* listener = EventListenerTouchOneByOne::create();
        if (!listener) return nullptr;
        listener->setSwallowTouches(swallowTouches);
        listener->onTouchBegin = [handler](Touch* touch, Event* event) {
            return handler->handleTouchBegan(touch, event);
        };
        listener->onTouchMove = [handler](Touch* touch, Event* event) {
            handler->handleTouchMoved(touch, event);
        };
        listener->onTouchEnd = [handler](Touch* touch, Event* event) {
            handler->handleTouchEnded(touch, event);
        };
        listener->onTouchCancel = [handler](Touch* touch, Event* event) {
            handler->handleTouchCancelled(touch, event);
        };
        return listener;
    }
    auto* listener = EventListenerTouchAllAtOnce::create();
    if (!listener) return nullptr;
    listener->onTouchesBegin = [handler](const std::vector<Touch*>& touches, Event* event) {
        handler->handleTouchesBegan(touches, event);
    };
    listener->onTouchesMove = [handler](const std::vector<Touch*>& touches, Event* event) {
        handler->handleTouchesMoved(touches, event);
    };
    listener->onTouchesEnd = [handler](const std::vector<Touch*>& touches, Event* event) {
        handler->handleTouchesEnded(touches, event);
    };
    listener->onTouchesCancel = [handler](const std::vector<Touch*>& touches, Event* event) {
        handler->handleTouchesCancelled(touches, event);
    };
    return listener;
}

}  // namespace bolt
