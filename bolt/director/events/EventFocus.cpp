/*
 * Stores both widget pointers, unretained, in an event typed FOCUS for listeners to read.
 */
#include "bolt/director/events/EventFocus.h"

namespace bolt {

EventFocus::EventFocus(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)
    : Event(Type::FOCUS), _widgetGetFocus(widgetGetFocus), _widgetLoseFocus(widgetLoseFocus) {}

}  // namespace bolt
