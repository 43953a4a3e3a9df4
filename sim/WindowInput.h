#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sim {

// The mouse and keyboard of an on-screen window, read through a display connection of its own
// (so the drawable's connection keeps its own events). Main thread only.
class WindowInput {
public:
    enum class EventKind { ButtonDown, Drag, ButtonUp, Text, DeleteBackward };

    struct Event {
        EventKind kind = EventKind::ButtonDown;
        double x = 0.0;  // pixels in the window, origin at the top left (mouse events)
        double y = 0.0;
        std::string text;  // UTF-8 (text events)
    };

    // Null, with `error` set, when the display cannot be opened or the window is not there.
    static std::unique_ptr<WindowInput> open(unsigned long window, std::string* error = nullptr);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    // What arrived since the last call, in order: the first mouse button as a finger, printable
    // keys as text (Return as a line feed), BackSpace as a deletion. Escape, and q while no text
    // field has the keyboard, are the quit keys: they request the session's end (below) instead.
    std::vector<Event> poll();

    // The user asked to end the window session: the quit keys, or the window manager's close
    // button (its WM_DELETE_WINDOW message, which reaches the drawable's own connection). The
    // program ends the run as it would at its frame limit. Process-wide; main thread only.
    static bool closeRequested();
    static void requestClose();
    static void clearCloseRequest();

    // Tests: the window gets the event as the X server would deliver it, and it comes back through
    // poll(). Keys go by their X names ("a", "BackSpace", "Return", "Escape"). False when it
    // cannot be sent.
    bool sendButtonForTesting(bool press, int x, int y);
    bool sendDragForTesting(int x, int y);
    bool sendKeyForTesting(const std::string& keyName);

private:
    WindowInput() = default;

    void* _display = nullptr;  // the X display connection
    unsigned long _window = 0;
};

}  // namespace sim
