// Callback names to callables: a handler root turns a widget's callback name into a callable, and
// bindCallback connects it to the widget's listener of the callback type. Editor project files
// converted in memory are built with every widget bound on the way.

#include <flatbuffers/flatbuffers.h>

#include <vector>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/loader/StudioLoaderBuild.h"
#include "bolt/editor-support/layout/loader/WidgetCallBackHandlerProtocol.h"
#include "bolt/foundation/FileUtils.h"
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

std::vector<unsigned char> StudioLoader::convertProject(const std::string& filename) {
    studio::SldToSlbConverter* converter = studio::SldToSlbConverter::getInstance();
    converter->isSimulator = true;
    flatbuffers::FlatBufferBuilder* builder = converter->convertFileToBuilder(filename);
    if (builder == nullptr) return {};
    // The converter has one builder, which a nested project's conversion takes over while the
    // outer tree is still being read: the tree is built from a copy.
    std::vector<unsigned char> buffer(builder->GetBufferPointer(),
                                      builder->GetBufferPointer() + builder->GetSize());
    converter->deleteBuilder();
    return buffer;
}

Node* StudioLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename) {
    // The conversion and the build look readers up, which may run scripts that end this loader;
    // it is touched after the build too.
    BusyScope busy(*this);
    // The project's path names it while it is built, so that a project placing itself is refused.
    std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    if (fullPath.empty()) fullPath = filename;
    if (!mayStartBuild(fullPath)) return nullptr;
    const std::vector<unsigned char> buffer = convertProject(filename);
    if (buffer.empty()) return nullptr;
    Node* node = buildFromBuffer(fullPath, buffer.data(), buffer.size(), nullptr, true);
    _callbackRoot = nullptr;
    return node;
}

}  // namespace bolt
