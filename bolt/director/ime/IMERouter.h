#pragma once

#include <cstddef>
#include <list>

#include "bolt/director/ime/IMEDelegate.h"

namespace bolt {

// Keeps every living text-entry object, decides which one holds the keyboard focus, and hands
// it what the surface view receives: typed text and backspaces go to the focused delegate only,
// keyboard notifications to every delegate (front of the list, the newest, first). Opening and
// closing the keyboard is left to the delegates, once the router has agreed. Main thread only.
class IMERouter {
public:
    // Made on first use; its state is dropped at process exit, after which every call does nothing.
    static IMERouter* getInstance();

    // Null and already listed delegates are ignored; new ones go to the front.
    void addDelegateToList(IMEDelegate* delegate);
    // Null and unlisted delegates are ignored. A focused delegate loses the focus silently.
    void removeDelegateFromList(IMEDelegate* delegate);

    // Gives the focus to a listed delegate when the holder agrees to leave and the delegate
    // agrees to take it; the holder hears onIMELeft before the delegate hears onIMETaken.
    bool giveFocus(IMEDelegate* delegate);
    // Takes the focus from the delegate holding it, when it agrees to leave.
    bool dropFocus(IMEDelegate* delegate);

    IMEDelegate* getFocusedDelegate() const;
    bool isListed(IMEDelegate* delegate) const;

    // Null or empty text reaches nobody.
    static void forwardInsertText(const char* text, size_t length);
    static void forwardDeleteBackward();
    static void forwardKeyboardWillShow(IMEKeyboardInfo& info);
    static void forwardKeyboardDidShow(IMEKeyboardInfo& info);
    static void forwardKeyboardWillHide(IMEKeyboardInfo& info);
    static void forwardKeyboardDidHide(IMEKeyboardInfo& info);

    IMERouter(const IMERouter&) = delete;
    IMERouter& operator=(const IMERouter&) = delete;

private:
    struct State {
        std::list<IMEDelegate*> delegates;  // not owned
        IMEDelegate* focused = nullptr;
    };

    IMERouter();
    ~IMERouter();
    friend struct IMERouterExit;

    // Calls one keyboard operation on every delegate listed when the walk began and still listed
    // when its turn comes (a callback may destroy delegates).
    void forwardToAll(void (IMEDelegate::*operation)(IMEKeyboardInfo&), IMEKeyboardInfo& info);

    State* _state = nullptr;
};

}  // namespace bolt
