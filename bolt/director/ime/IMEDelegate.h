#pragma once

#include <string>

#include "bolt/foundation/math/Geometry.h"

namespace bolt {

// What the surface view reports with each keyboard notification, in the GL view's design
// coordinates (origin at the bottom left).
struct IMEKeyboardInfo {
    Rect begin;             // keyboard frame when its animation starts
    Rect end;               // keyboard frame when its animation ends
    float duration = 0.0f;  // seconds
};

// A text-entry object. It is listed with the text-input router from construction to destruction;
// typed text reaches it only while it holds the keyboard focus, keyboard notifications always.
// With the defaults it never takes the focus: a subclass must agree in canTakeIME (and, to let
// another delegate take the focus later, in canLeaveIME). Main thread only.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // Asks the router for the focus; the router's answer.
    virtual bool attachWithIME();
    // Asks the router to take the focus away from this delegate; the router's answer.
    virtual bool detachFromIME();

    virtual bool canTakeIME() { return false; }
    virtual void onIMETaken() {}
    virtual bool canLeaveIME() { return false; }
    virtual void onIMELeft() {}

    // UTF-8 bytes, not terminated; length in bytes, never 0.
    virtual void onInsertText(const char* text, size_t length) {}
    virtual void onDeleteBackward() {}
    // Never asked by the router; subclasses answer with their current text.
    virtual const std::string& currentInputText();

    virtual void keyboardWillShow(IMEKeyboardInfo& info) {}
    virtual void keyboardDidShow(IMEKeyboardInfo& info) {}
    virtual void keyboardWillHide(IMEKeyboardInfo& info) {}
    virtual void keyboardDidHide(IMEKeyboardInfo& info) {}

protected:
    IMEDelegate();
    // A copy is a delegate of its own and is listed too.
    IMEDelegate(const IMEDelegate& other);
    IMEDelegate& operator=(const IMEDelegate&) { return *this; }
};

}  // namespace bolt
