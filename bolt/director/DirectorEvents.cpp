/*
 * Creates, sends out and releases the event dispatcher and the director's four custom events. Each
 * event is built once, carries the director as its user pointer and is reused for every dispatch.
 * Director::init creates the set, setOpenGLView enables the dispatcher, and the destructor drops
 * everything again.
 */
#include "bolt/director/Director.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"

namespace bolt {

namespace director_events_detail {
EventCustom* makeDirectorEvent(const char* name, Director* director) {
    auto* event = new EventCustom(name);
    event->setUserPointer(director);
    return event;
}

// Takes the pointer by reference, so the member itself becomes null and a second call does
// nothing.
void dropEvent(EventCustom*& event) {
    if (event) event->release();
    event = nullptr;
}
}  // namespace director_events_detail

void Director::createEventDispatcherAndEvents() {
    // Disabled until a GL view is set: nothing is dispatched before then.
    _eventDispatcher = new EventDispatcher();
    _eventAfterDraw = director_events_detail::makeDirectorEvent(EVENT_AFTER_DRAW, this);
    _eventAfterVisit = director_events_detail::makeDirectorEvent(EVENT_AFTER_VISIT, this);
    _eventAfterUpdate = director_events_detail::makeDirectorEvent(EVENT_AFTER_UPDATE, this);
    _eventProjectionChanged = director_events_detail::makeDirectorEvent(EVENT_PROJECTION_CHANGED, this);
}

void Director::destroyEventDispatcherAndEvents() {
    director_events_detail::dropEvent(_eventAfterDraw);
    director_events_detail::dropEvent(_eventAfterVisit);
    director_events_detail::dropEvent(_eventAfterUpdate);
    director_events_detail::dropEvent(_eventProjectionChanged);
    if (_eventDispatcher) _eventDispatcher->release();
    _eventDispatcher = nullptr;
}

void Director::enableEventDispatcher() {
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
}

void Director::removeAllEventListeners() {
    if (_eventDispatcher) _eventDispatcher->removeAllEventListeners();
}

// Without a dispatcher this does nothing, so after setEventDispatcher(nullptr) the frame still
// runs but announces nothing.
void Director::dispatchDirectorEvent(EventCustom* event) {
    if (_eventDispatcher && event) _eventDispatcher->dispatchEvent(event);
}

void Director::setEventDispatcher(EventDispatcher* dispatcher) {
    if (_eventDispatcher == dispatcher) return;
    // Retained before the old dispatcher is released, since that release could otherwise drop the
    // last reference to the new one.
    if (dispatcher) dispatcher->retain();
    if (_eventDispatcher) _eventDispatcher->release();
    _eventDispatcher = dispatcher;
}

}  // namespace bolt
