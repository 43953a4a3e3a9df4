#pragma once

// What a handler root implements: a node class that turns the callback names widgets carry from the
// editor into callables. StudioLoader::bindCallback asks it for the callable of a widget's name and
// connects it to the widget's listener of the widget's callback type.

#include <string>

#include "bolt/ui/widgets/Widget.h"

namespace studio {

class WidgetCallBackHandlerProtocol {
public:
    virtual ~WidgetCallBackHandlerProtocol() = default;

    // Each gives an empty callable for a name it does not know.
    virtual bolt::ui::Widget::TouchEventCallback touchCallbackNamed(const std::string& /*name*/) {
        return {};
    }
    virtual bolt::ui::Widget::ClickCallback clickCallbackNamed(const std::string& /*name*/) { return {}; }
    virtual bolt::ui::Widget::EventCallback eventCallbackNamed(const std::string& /*name*/) { return {}; }
};

}  // namespace studio
