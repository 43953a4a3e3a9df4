#pragma once

#include "bolt/director/events/Event.h"

namespace bolt {

namespace ui {
class Widget;
}

// The keyboard focus moved from one widget to another; either may be null.
class EventFocus : public Event {
public:
    EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus);

    ui::Widget* getWidgetLoseFocus() const { return _widgetLoseFocus; }
    ui::Widget* getWidgetGetFocus() const { return _widgetGetFocus; }

private:
    // Not retained: the widget layer dispatches while both widgets live.
    ui::Widget* _widgetGetFocus;
    ui::Widget* _widgetLoseFocus;
};

}  // namespace bolt
