/*
 * Builds the two kinds of touch listener, one taking touches singly and one taking a whole phase.
 * Unlike listeners that unpack events in their internal callback, both give the base an empty one,
 * and the typed callbacks are called from outside. Each kind has its own listener id, so the two
 * are filed apart.
 */
#include "bolt/director/events/EventListenerTouch.h"

#include <new>

namespace bolt {

const std::string EventListenerTouchOneByOne::LISTENER_ID = "__bt_touch_one_by_one";
const std::string EventListenerTouchAllAtOnce::LISTENER_ID = "__bt_touch_all_at_once";

EventListenerTouchOneByOne::EventListenerTouchOneByOne() = default;

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerTouchOneByOne::init() {
    // The dispatcher routes touches to the typed callbacks itself.
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, [](Event*) {});
}

bool EventListenerTouchOneByOne::checkAvailable() {
    // The move, end and cancel callbacks do not count: they follow a claim, and only onTouchBegin
    // can make one.
    return static_cast<bool>(onTouchBegin);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    EventListenerTouchOneByOne* copy = create();
    if (!copy) return nullptr;
    copy->onTouchBegin = onTouchBegin;
    copy->onTouchMove = onTouchMove;
    copy->onTouchEnd = onTouchEnd;
    copy->onTouchCancel = onTouchCancel;
    copy->_claimedTouches = _claimedTouches;
    // The swallow setting goes along, so the copy treats the touches it claims as this listener
    // does.
    copy->_needSwallow = _needSwallow;
    return copy;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() = default;

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerTouchAllAtOnce::init() {
    // The function does nothing but is not empty, so the base's own availability check would still
    // pass.
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, [](Event*) {});
}

bool EventListenerTouchAllAtOnce::checkAvailable() {
    // A listener with only onTouchesEnd set, for example, can be registered; the three others stay
    // empty.
    return onTouchesBegin || onTouchesMove || onTouchesEnd || onTouchesCancel;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    // The callbacks are copied by value, so changing one on the copy later leaves this listener's
    // alone.
    EventListenerTouchAllAtOnce* copy = create();
    if (!copy) return nullptr;
    copy->onTouchesBegin = onTouchesBegin;
    copy->onTouchesMove = onTouchesMove;
    copy->onTouchesEnd = onTouchesEnd;
    copy->onTouchesCancel = onTouchesCancel;
    return copy;
}

}  // namespace bolt
