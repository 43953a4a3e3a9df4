// Keyboard and D-pad focus: one focused widget per process, moved by requestFocus, by a navigation
// step from a direction key, or silently by setFocused.

#include <memory>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventFocus.h"
#include "bolt/director/events/EventListenerKeyboard.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/widgets/FocusNavigationController.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {
namespace ui {

namespace {

// Neither is retained: a widget's destructor clears both when they point at it.
Widget* focusedWidget = nullptr;
std::unique_ptr<Widget::FocusNavigationController> navigationController;

}  // namespace

// ---- widget side ----

void Widget::setFocused(bool focused) {
    _focused = focused;
    if (focused) {
        focusedWidget = this;
        if (navigationController) navigationController->setFirstFocusedWidget(this);
    }
}

void Widget::requestFocus() {
    if (this == focusedWidget) return;
    notifyFocusChange(focusedWidget, this);
}

Widget* Widget::getCurrentFocusedWidget() {
    return focusedWidget;
}

void Widget::notifyFocusChange(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    Widget* losing = nullptr;
    if (widgetLoseFocus) losing = widgetLoseFocus->isFocused() ? widgetLoseFocus : focusedWidget;
    if (losing == widgetGetFocus) return;

    // A callback or a focus listener may drop either widget from the scene: keep both alive
    // until the event is out.
    if (widgetGetFocus) widgetGetFocus->retain();
    if (losing) losing->retain();
    if (widgetGetFocus && widgetGetFocus->onFocusChanged) {
        const FocusChangedCallback callback = widgetGetFocus->onFocusChanged;
        callback(losing, widgetGetFocus);
    }
    if (losing && losing->onFocusChanged) {
        const FocusChangedCallback callback = losing->onFocusChanged;
        callback(losing, widgetGetFocus);
    }
    EventFocus event(losing, widgetGetFocus);
    if (Director* director = Director::getInstance()) {
        if (EventDispatcher* dispatcher = director->getEventDispatcher()) dispatcher->dispatchEvent(&event);
    }
    if (losing) losing->release();
    if (widgetGetFocus) widgetGetFocus->release();
}

void Widget::applyFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus) {
    if (widgetLostFocus) widgetLostFocus->setFocused(false);
    if (widgetGetFocus) widgetGetFocus->setFocused(true);
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    if (onNextFocusedWidget) {
        const NextFocusedWidgetCallback callback = onNextFocusedWidget;
        if (Widget* next = callback(direction)) {
            notifyFocusChange(this, next);
            return next;
        }
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    if (_focused || currentLayout) {
        if (auto* parentLayout = dynamic_cast<Layout*>(getParent())) {
            return parentLayout->findNextFocusedWidget(direction, current);
        }
        // A layout asked about itself answers itself: handing it the question again would ask it
        // for ever.
        return currentLayout && currentLayout != this ? currentLayout->findNextFocusedWidget(direction, current)
                                                      : current;
    }
    return current;
}

void Widget::enableDpadNavigation(bool enable) {
    if (enable) {
        if (!navigationController) {
            navigationController = std::make_unique<FocusNavigationController>();
            if (focusedWidget) navigationController->setFirstFocusedWidget(focusedWidget);
        }
        navigationController->setNavigationEnabled(true);
    } else if (navigationController) {
        navigationController->removeKeyboardListener();
        navigationController.reset();
    }
}

// ---- the navigation controller ----

Widget::FocusNavigationController* Widget::FocusNavigationController::getInstance() {
    return navigationController.get();
}

void Widget::FocusNavigationController::widgetDestroyed(Widget* widget) {
    if (widget == focusedWidget) {
        if (navigationController) {
            navigationController->removeKeyboardListener();
            navigationController.reset();
        }
        focusedWidget = nullptr;
    } else if (navigationController && navigationController->_currentWidget == widget) {
        navigationController->_currentWidget = nullptr;
    }
}

Widget::FocusNavigationController::~FocusNavigationController() {
    removeKeyboardListener();
}

void Widget::FocusNavigationController::setNavigationEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    if (enabled) {
        addKeyboardListener();
    } else {
        removeKeyboardListener();
    }
}

void Widget::FocusNavigationController::addKeyboardListener() {
    if (_keyboardListener) return;
    Director* director = Director::getInstance();
    EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr;
    if (!dispatcher) return;
    _keyboardListener = EventListenerKeyboard::create();
    if (!_keyboardListener) return;
    _keyboardListener->onKeyUp = [this](EventKeyboard::KeyCode keyCode, Event* event) {
        handleKeyReleased(keyCode, event);
    };
    dispatcher->addEventListenerWithFixedPriority(_keyboardListener, _priority);
}

void Widget::FocusNavigationController::removeKeyboardListener() {
    if (!_keyboardListener) return;
    Director* director = Director::getInstance();
    if (EventDispatcher* dispatcher = director ? director->getEventDispatcher() : nullptr) {
        dispatcher->removeEventListener(_keyboardListener);
    }
    _keyboardListener = nullptr;
}

void Widget::FocusNavigationController::handleKeyReleased(EventKeyboard::KeyCode keyCode, Event* event) {
    if (!_enabled || !_currentWidget) return;
    FocusDirection direction;
    switch (static_cast<int>(keyCode)) {
        case KEY_DPAD_LEFT:
            direction = FocusDirection::FOCUS_LEFT;
            break;
        case KEY_DPAD_RIGHT:
            direction = FocusDirection::FOCUS_RIGHT;
            break;
        case KEY_DPAD_UP:
            direction = FocusDirection::FOCUS_UP;
            break;
        case KEY_DPAD_DOWN:
            direction = FocusDirection::FOCUS_DOWN;
            break;
        default:
            return;
    }
    // The search runs focus callbacks and listeners, which may remove widgets or destroy the
    // focused one, and this controller with it: the widget searched from stays alive until the
    // end, and nothing of this object is touched once it is gone.
    Widget* const current = _currentWidget;
    current->retain();
    Widget* next = current->findNextFocusedWidget(direction, current);
    if (navigationController.get() == this) _currentWidget = next;
    current->release();
}

}  // namespace ui
}  // namespace bolt
