/*
 * Reads mouse and keyboard input of an existing X11 window and turns it into plain Event values.
 * open makes a separate display connection and selects the events; poll then drains that
 * connection without waiting, translating or dropping each X event. Quit keys leave poll by
 * another path: they set a process-wide flag that stays set until clearCloseRequest, so the
 * program must check closeRequested as well as the returned events. The test senders go through
 * the X server, so what they send returns through the same translation in poll.
 */
#include "sim/WindowInput.h"

// Xlib last: it defines macros (None, Bool, Status) that other headers do not expect.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>

#include "sim/Keyboard.h"

namespace sim {

namespace window_input_detail {
// A bad window id is reported asynchronously and Xlib's default handler ends the process; while
// the window is being watched, errors are recorded instead.
thread_local int recordedError = 0;
// Returning at all is what keeps the process alive; Xlib ignores the value. A later error
// overwrites an earlier one, which is enough because open only asks whether the code is non-zero.
int recordError(Display*, XErrorEvent* event) {
    recordedError = event->error_code;
    return 0;
}

// Latin-1 (what XLookupString gives) to UTF-8.
std::string latin1ToUtf8(const char* bytes, int count) {
    // Latin-1 bytes equal their code points, so anything from 0x80 up needs exactly two UTF-8
    // bytes. For 0xE9, the top two bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x29 =
    // 0xA9.
    std::string text;
    for (int i = 0; i < count; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F) continue;  // control characters are not text
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// The header holds the connection as void*, which keeps Xlib and its macros out of every file that
// includes it.
Display* displayOf(void* display) {
    return static_cast<Display*>(display);
}

bool closeRequested = false;

// q is a quit key only while nothing takes typed text, so it can still be typed into a field.
bool isQuitKey(KeySym keysym) {
    // Escape is tested first and without regard to the first responder, so it quits even while
    // text is being typed.
    if (keysym == XK_Escape) return true;
    return (keysym == XK_q || keysym == XK_Q) && Keyboard::shared().firstResponder() == nullptr;
}
}  // namespace window_input_detail

bool WindowInput::closeRequested() {
    return window_input_detail::closeRequested;
}

void WindowInput::requestClose() {
    window_input_detail::closeRequested = true;
}

void WindowInput::clearCloseRequest() {
    window_input_detail::closeRequested = false;
}

std::unique_ptr<WindowInput> WindowInput::open(unsigned long window, std::string* error) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        if (error) *error = "cannot open the X display";
        return nullptr;
    }
    // Cleared first, so that an error left from an earlier open on this thread cannot fail this
    // one.
    window_input_detail::recordedError = 0;
    auto previous = XSetErrorHandler(window_input_detail::recordError);
    // X lets only one client at a time select button presses on a window, so this also fails when
    // another connection already has them.
    XSelectInput(display, static_cast<Window>(window),
                 ButtonPressMask | ButtonReleaseMask | Button1MotionMask | KeyPressMask);
    // XSelectInput is only queued. The round trip makes the server process it and brings any error
    // back while recordError is still installed; restoring the previous handler before this would
    // let the error reach that handler instead.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (window_input_detail::recordedError != 0) {
        // No WindowInput owns the connection yet, so it is closed by hand here. After this point
        // the destructor does it.
        XCloseDisplay(display);
        if (error) *error = "cannot watch the window's input";
        return nullptr;
    }
    std::unique_ptr<WindowInput> input(new WindowInput());
    input->_display = display;
    input->_window = window;
    return input;
}

WindowInput::~WindowInput() {
    if (_display) XCloseDisplay(window_input_detail::displayOf(_display));
}

std::vector<WindowInput::Event> WindowInput::poll() {
    std::vector<Event> events;
    Display* display = window_input_detail::displayOf(_display);
    // XPending flushes output and counts what has arrived without blocking, so XNextEvent is
    // reached only when an event is there and never waits.
    while (XPending(display) > 0) {
        XEvent xevent;
        XNextEvent(display, &xevent);
        Event event;
        // Inside the switch, break leads to the push_back below, while continue goes on with the
        // outer loop and so drops the event.
        switch (xevent.type) {
            case ButtonPress:
            case ButtonRelease:
                // X reports wheel steps as presses of buttons 4 and 5; without this test scrolling
                // would read as clicks.
                if (xevent.xbutton.button != Button1) continue;
                event.kind = xevent.type == ButtonPress ? EventKind::ButtonDown : EventKind::ButtonUp;
                event.x = xevent.xbutton.x;
                event.y = xevent.xbutton.y;
                break;
            case MotionNotify:
                if (!(xevent.xmotion.state & Button1Mask)) continue;
                event.kind = EventKind::Drag;
                event.x = xevent.xmotion.x;
                event.y = xevent.xmotion.y;
                break;
            case KeyPress: {
                char bytes[32];
                KeySym keysym = 0;
                // The bytes are not null-terminated, so count must travel with them. Keys such as
                // the arrows or Shift give a count of 0.
                const int count = XLookupString(&xevent.xkey, bytes, sizeof bytes, &keysym, nullptr);
                // Tested before any text handling, so a quitting q is not also delivered as text.
                // The loop goes on, and events behind the quit key are still returned.
                if (window_input_detail::isQuitKey(keysym)) {
                    requestClose();
                    continue;
                }
                // BackSpace and Return need cases of their own: XLookupString gives them control
                // characters, which latin1ToUtf8 would discard.
                if (keysym == XK_BackSpace) {
                    event.kind = EventKind::DeleteBackward;
                } else if (keysym == XK_Return || keysym == XK_KP_Enter) {
                    event.kind = EventKind::Text;
                    event.text = "\n";
                } else {
                    event.kind = EventKind::Text;
                    event.text = window_input_detail::latin1ToUtf8(bytes, count);
                    if (event.text.empty()) continue;
                }
                break;
            }
            default:
                continue;
        }
        events.push_back(std::move(event));
    }
    return events;
}

bool WindowInput::sendButtonForTesting(bool press, int x, int y) {
    Display* display = window_input_detail::displayOf(_display);
    XEvent event;
    // Fields not set below, such as the time and root window, go out as zero rather than as stack
    // contents.
    std::memset(&event, 0, sizeof event);
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = display;
    event.xbutton.window = static_cast<Window>(_window);
    event.xbutton.button = Button1;
    // In X, state describes the buttons just before the event: none held for a press, the first
    // one held for its release.
    event.xbutton.state = press ? 0 : Button1Mask;
    event.xbutton.x = x;
    event.xbutton.y = y;
    event.xbutton.same_screen = True;
    const long mask = press ? ButtonPressMask : ButtonReleaseMask;
    const Status sent = XSendEvent(display, static_cast<Window>(_window), False, mask, &event);
    // After this round trip the event is already on this connection, so the next poll finds it.
    // False keeps queued events instead of discarding them.
    XSync(display, False);
    return sent != 0;
}

bool WindowInput::sendDragForTesting(int x, int y) {
    Display* display = window_input_detail::displayOf(_display);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xmotion.type = MotionNotify;
    event.xmotion.display = display;
    event.xmotion.window = static_cast<Window>(_window);
    // poll ignores motion without this bit.
    event.xmotion.state = Button1Mask;
    event.xmotion.x = x;
    event.xmotion.y = y;
    event.xmotion.same_screen = True;
    const Status sent = XSendEvent(display, static_cast<Window>(_window), False, Button1MotionMask, &event);
    XSync(display, False);
    return sent != 0;
}

bool WindowInput::sendKeyForTesting(const std::string& keyName) {
    Display* display = window_input_detail::displayOf(_display);
    const KeySym keysym = XStringToKeysym(keyName.c_str());
    // An unknown name and a key missing from the current keyboard layout both end as keycode 0,
    // which no real key has. The modifier state stays zero, so the key reads as pressed alone.
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (keycode == 0) return false;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = static_cast<Window>(_window);
    event.xkey.keycode = keycode;
    event.xkey.same_screen = True;
    const Status sent = XSendEvent(display, static_cast<Window>(_window), False, KeyPressMask, &event);
    XSync(display, False);
    return sent != 0;
}

}  // namespace sim
