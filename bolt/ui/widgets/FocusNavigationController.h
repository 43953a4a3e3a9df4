#pragma once

#include "bolt/director/events/EventKeyboard.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

class Event;
class EventListenerKeyboard;

namespace ui {

// Turns the D-pad key codes into focus moves from its current widget. One per process, made by
// Widget::enableDpadNavigation (true); the focus moves when a key is released, not when pressed.
class Widget::FocusNavigationController {
public:
    static constexpr int KEY_DPAD_LEFT = 159;
    static constexpr int KEY_DPAD_RIGHT = 160;
    static constexpr int KEY_DPAD_UP = 161;
    static constexpr int KEY_DPAD_DOWN = 162;

    FocusNavigationController() = default;
    ~FocusNavigationController();
    FocusNavigationController(const FocusNavigationController&) = delete;
    FocusNavigationController& operator=(const FocusNavigationController&) = delete;

    void setNavigationEnabled(bool enabled);
    bool isNavigationEnabled() const { return _enabled; }
    void addKeyboardListener();
    void removeKeyboardListener();
    void handleKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);

    // The widget from which the next key searches; not retained (a dying widget clears itself).
    void setFirstFocusedWidget(Widget* widget) { _currentWidget = widget; }
    Widget* getCurrentWidget() const { return _currentWidget; }
    EventListenerKeyboard* getKeyboardListener() const { return _keyboardListener; }

    // The process's controller, null while D-pad navigation is off.
    static FocusNavigationController* getInstance();
    // Called by every widget's destructor: destroying the focused widget ends D-pad navigation;
    // a controller whose current widget dies forgets it, so no later key reaches freed memory.
    static void widgetDestroyed(Widget* widget);

private:
    friend class Widget;

    EventListenerKeyboard* _keyboardListener = nullptr;  // owned by the dispatcher while registered
    Widget* _currentWidget = nullptr;
    bool _enabled = false;
    int _priority = 1;
};

}  // namespace ui
}  // namespace bolt
