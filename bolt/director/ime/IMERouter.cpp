/*
 * Routes keyboard input through one shared state, the list of living delegates and the focused
 * one. giveFocus and dropFocus ask the delegates before changing the focus and notify them after;
 * the static forward functions read the focus or walk the list. The state is null after a failed
 * allocation or once exit cleanup has run, so the methods test it first.
 */
#include "bolt/director/ime/IMERouter.h"

#include <algorithm>
#include <new>
#include <vector>

#include "bolt/foundation/Log.h"

namespace bolt {

// Drops the router's state at process exit. The router object itself stays, so delegates that are
// destroyed later still find it (and then do nothing).
struct IMERouterExit {
    IMERouter* router;
    ~IMERouterExit() {
        delete router->_state;
        router->_state = nullptr;
    }
};

IMERouter* IMERouter::getInstance() {
    static IMERouter* router = new IMERouter();
    static IMERouterExit exitCleanup{router};
    (void)exitCleanup;
    return router;
}

// A failed allocation leaves the state null, and the router then turns calls away.
IMERouter::IMERouter() : _state(new (std::nothrow) State()) {
    if (!_state) printLog("IMERouter: out of memory");
}

IMERouter::~IMERouter() {
    delete _state;
}

bool IMERouter::isListed(IMEDelegate* delegate) const {
    if (!_state || !delegate) return false;
    const auto& list = _state->delegates;
    return std::find(list.begin(), list.end(), delegate) != list.end();
}

IMEDelegate* IMERouter::getFocusedDelegate() const {
    return _state ? _state->focused : nullptr;
}

void IMERouter::addDelegateToList(IMEDelegate* delegate) {
    if (!_state || !delegate || isListed(delegate)) return;
    _state->delegates.push_front(delegate);
}

void IMERouter::removeDelegateFromList(IMEDelegate* delegate) {
    if (!_state || !delegate) return;
    auto& list = _state->delegates;
    auto it = std::find(list.begin(), list.end(), delegate);
    if (it == list.end()) return;
    // Cleared with the entry, so typed text cannot reach a dead delegate. No callback is made, as
    // this runs from the delegate's destructor.
    if (_state->focused == delegate) _state->focused = nullptr;
    list.erase(it);
}

bool IMERouter::giveFocus(IMEDelegate* delegate) {
    if (!_state || !delegate || !isListed(delegate)) return false;

    if (IMEDelegate* holder = _state->focused) {
        if (!holder->canLeaveIME()) return false;
        // Asked before the holder is told anything, so a refusal leaves the focus where it was.
        if (!delegate->canTakeIME()) return false;
        _state->focused = nullptr;
        holder->onIMELeft();
        // The holder's callback may have destroyed the newcomer.
        if (!_state || !isListed(delegate)) return false;
    } else if (!delegate->canTakeIME()) {
        return false;
    }

    // Set before the callback, so onIMETaken already finds its delegate focused.
    _state->focused = delegate;
    delegate->onIMETaken();
    return true;
}

bool IMERouter::dropFocus(IMEDelegate* delegate) {
    // Only the current holder can drop the focus.
    if (!_state || !delegate || _state->focused != delegate) return false;
    if (!delegate->canLeaveIME()) return false;
    _state->focused = nullptr;
    delegate->onIMELeft();
    return true;
}

void IMERouter::forwardInsertText(const char* text, size_t length) {
    if (!text || length == 0) return;
    IMEDelegate* focused = getInstance()->getFocusedDelegate();
    if (focused) focused->onInsertText(text, length);
}

void IMERouter::forwardDeleteBackward() {
    IMEDelegate* focused = getInstance()->getFocusedDelegate();
    if (focused) focused->onDeleteBackward();
}

void IMERouter::forwardToAll(void (IMEDelegate::*operation)(IMEKeyboardInfo&), IMEKeyboardInfo& info) {
    if (!_state) return;
    // The copy keeps the walk valid when a callback changes the list. With A, B and C listed, if
    // A's callback destroys B, B fails the listed test and C still hears the notification; a
    // delegate created meanwhile is not in the copy.
    const std::vector<IMEDelegate*> walk(_state->delegates.begin(), _state->delegates.end());
    for (IMEDelegate* delegate : walk) {
        if (isListed(delegate)) (delegate->*operation)(info);
    }
}

void IMERouter::forwardKeyboardWillShow(IMEKeyboardInfo& info) {
    getInstance()->forwardToAll(&IMEDelegate::keyboardWillShow, info);
}

void IMERouter::forwardKeyboardDidShow(IMEKeyboardInfo& info) {
    getInstance()->forwardToAll(&IMEDelegate::keyboardDidShow, info);
}

void IMERouter::forwardKeyboardWillHide(IMEKeyboardInfo& info) {
    getInstance()->forwardToAll(&IMEDelegate::keyboardWillHide, info);
}

void IMERouter::forwardKeyboardDidHide(IMEKeyboardInfo& info) {
    getInstance()->forwardToAll(&IMEDelegate::keyboardDidHide, info);
}

}  // namespace bolt
