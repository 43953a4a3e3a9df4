/*
 * Turns batches of platform finger positions into Touch objects and sends them to the engine's
 * listeners as began, moved, ended or cancelled events. A finger gets a numbered slot when it
 * begins and keeps it until it ends or is cancelled. Three shared tables describe this (the touch
 * per slot, the bits of used slots and the map from platform identity to slot) and must change
 * together. Ending and cancelling share one path, which empties the tables first, dispatches next
 * and releases the touches last.
 */
#include <map>
#include <new>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/GLView.h"

namespace bolt {

// Touch slots, shared by every GL view: a slot's number is the id the rest of the engine sees.
namespace glview_touch_detail {
Touch* touches[GLView::MAX_TOUCHES] = {};
unsigned int usedSlotBits = 0;
// Platform identity of a finger (on the device, the address of its touch object) to its slot.
std::map<intptr_t, int> slotOfId;

// The lowest free slot wins, so numbers are reused early: with bits 101 in use, slot 1 is taken
// and the bits become 111. Answers -1 when every slot is used.
int takeFreeSlot() {
    for (int slot = 0; slot < GLView::MAX_TOUCHES; ++slot) {
        const unsigned int bit = 1u << slot;
        if (!(usedSlotBits & bit)) {
            usedSlotBits |= bit;
            return slot;
        }
    }
    return -1;
}

// Clears only the table entry and the bit. Releasing the touch and erasing its identity from
// slotOfId stay with the caller.
void freeSlot(int slot) {
    touches[slot] = nullptr;
    usedSlotBits &= ~(1u << slot);
}

bool validBatch(const char* what, int count, const intptr_t ids[], const float xs[], const float ys[]) {
    // An empty batch is dropped silently, while missing arrays are logged as a caller error.
    if (count <= 0) return false;
    if (!ids || !xs || !ys) {
        printLog("GLView::%s: %d touches without their identities or positions", what, count);
        return false;
    }
    return true;
}

void dispatch(EventTouch& event) {
    // Without a director or dispatcher the event is dropped, but callers still finish their
    // bookkeeping.
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (dispatcher) dispatcher->dispatchEvent(&event);
}
}  // namespace glview_touch_detail

// The order is by slot number, not by time of contact. The pointers are borrowed: a touch is
// released once its end or cancel has been dispatched.
std::vector<Touch*> GLView::getAllTouches() const {
    std::vector<Touch*> all;
    for (int slot = 0; slot < MAX_TOUCHES; ++slot) {
        if (glview_touch_detail::touches[slot]) all.push_back(glview_touch_detail::touches[slot]);
    }
    return all;
}

void GLView::handleTouchesBegin(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    namespace slots = glview_touch_detail;
    if (!slots::validBatch("handleTouchesBegin", count, ids, xs, ys)) return;

    EventTouch event;
    for (int i = 0; i < count; ++i) {
        // A finger already known keeps its touch and slot; a repeated begin is ignored.
        if (slots::slotOfId.count(ids[i])) continue;
        const int slot = slots::takeFreeSlot();
        if (slot < 0) continue;  // a sixteenth finger is ignored
        Touch* touch = new (std::nothrow) Touch();
        if (!touch) {
            // No identity was recorded yet, so giving the slot back undoes everything done for
            // this finger.
            slots::freeSlot(slot);
            printLog("GLView::handleTouchesBegin: out of memory");
            continue;
        }
        slots::touches[slot] = touch;
        // Frame pixels become design coordinates: with the viewport's origin at x 100 and a scale
        // of 2, pixel 500 becomes (500 - 100) / 2 = 200.
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        slots::slotOfId[ids[i]] = slot;
        event.getTouchList().push_back(touch);
    }
    if (event.getTouchList().empty()) return;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    slots::dispatch(event);
}

void GLView::handleTouchesMove(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    namespace slots = glview_touch_detail;
    if (!slots::validBatch("handleTouchesMove", count, ids, xs, ys)) return;

    EventTouch event;
    for (int i = 0; i < count; ++i) {
        auto found = slots::slotOfId.find(ids[i]);
        // Fingers that never got a slot, or have already ended, are passed over here.
        if (found == slots::slotOfId.end()) continue;
        Touch* touch = slots::touches[found->second];
        if (!touch) {
            printLog("GLView::handleTouchesMove: slot %d has no touch", found->second);
            return;
        }
        touch->setTouchInfo(found->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        event.getTouchList().push_back(touch);
    }
    if (event.getTouchList().empty()) return;
    event.setEventCode(EventTouch::EventCode::MOVED);
    slots::dispatch(event);
}

void GLView::handleTouchesEnd(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEnd(static_cast<int>(EventTouch::EventCode::ENDED), count, ids, xs, ys);
}

void GLView::handleTouchesCancel(int count, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEnd(static_cast<int>(EventTouch::EventCode::CANCELLED), count, ids, xs, ys);
}

void GLView::handleTouchesOfEnd(int eventCode, int count, const intptr_t ids[], const float xs[],
                                const float ys[]) {
    namespace slots = glview_touch_detail;
    if (!slots::validBatch("handleTouchesEnd", count, ids, xs, ys)) return;

    EventTouch event;
    std::vector<Touch*>& taken = event.getTouchList();
    for (int i = 0; i < count; ++i) {
        auto found = slots::slotOfId.find(ids[i]);
        if (found == slots::slotOfId.end()) continue;
        const int slot = found->second;
        Touch* touch = slots::touches[slot];
        if (!touch) {
            printLog("GLView::handleTouchesEnd: slot %d has no touch", slot);
            // The touches already out of their slots belong to nobody else.
            for (Touch* t : taken) t->release();
            return;
        }
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        // From here the event's list carries the reference that the slot table held.
        taken.push_back(touch);
        // Freed before the dispatch: a finger that begins meanwhile may reuse the slot.
        slots::freeSlot(slot);
        slots::slotOfId.erase(found);
    }
    if (taken.empty()) return;
    // Kept aside: listeners get the event's list and could change it.
    const std::vector<Touch*> toRelease = taken;
    event.setEventCode(static_cast<EventTouch::EventCode>(eventCode));
    slots::dispatch(event);
    // Released only after the dispatch, since listeners are handed these same pointers.
    for (Touch* touch : toRelease) touch->release();
}

void GLView::cancelTouchesInProgress() {
    namespace slots = glview_touch_detail;
    // The batch is collected first because handleTouchesCancel erases from slotOfId, which would
    // invalidate this loop's iterator.
    std::vector<intptr_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    for (const auto& entry : slots::slotOfId) {
        const Touch* touch = slots::touches[entry.second];
        if (!touch) continue;
        // Back to frame pixels, where handleTouchesCancel expects them.
        const Vec2 point = touch->getLocationInView();
        ids.push_back(entry.first);
        // The inverse of the conversion at the beginning of a touch: 200 * 2 + 100 gives pixel 500
        // again.
        xs.push_back(point.x * _scaleX + _viewPortRect.origin.x);
        ys.push_back(point.y * _scaleY + _viewPortRect.origin.y);
    }
    if (!ids.empty()) handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
}

}  // namespace bolt
