// Callback names to callables: a handler root turns a widget's callback name into a callable, and
// bindCallback connects it to the widget's listener of the callback type.

#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/loader/WidgetCallBackHandlerProtocol.h"
#include "bolt/ui/widgets/Widget.h"

namespace bolt {

bool StudioLoader::bindCallback(const std::string& callbackName, const std::string& callbackType,
                                ui::Widget* widget, Node* handlerRoot) {
    auto* handler = dynamic_cast<studio::WidgetCallBackHandlerProtocol*>(handlerRoot);
    if (handler == nullptr || widget == nullptr) return false;
    if (callbackType == "Click") {
        ui::Widget::ClickCallback callback = handler->clickCallbackNamed(callbackName);
        if (!callback) return false;
        widget->addClickEventListener(callback);
        return true;
    }
    if (callbackType == "Touch") {
        ui::Widget::TouchEventCallback callback = handler->touchCallbackNamed(callbackName);
        if (!callback) return false;
        widget->addTouchEventListener(callback);
        return true;
    }
    if (callbackType == "Event") {
        ui::Widget::EventCallback callback = handler->eventCallbackNamed(callbackName);
        if (!callback) return false;
        widget->setEventCallback(callback);
        return true;
    }
    return false;
}

}  // namespace bolt
