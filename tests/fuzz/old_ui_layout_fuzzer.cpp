// Older UI layout files arrive with hot updates, as JSON text or as binary-JSON: any bytes read as
// either must build a widget tree (and its action list) or be refused, without reading outside them
// and within the reader's bounds. Each input goes through both forms; the tree is walked, and a
// custom widget class with a registered parse callback takes the custom-property path.

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/editor-support/actions/ActionManagerEx.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/gui/WidgetPropertiesReader.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/layouts/Layout.h"
#include "tests/fuzz/FuzzSupport.h"

namespace studio {
namespace old_ui_layout_fuzz {

class FuzzPanel : public bolt::ui::Layout {
public:
    static bolt::Ref* createInstance() {
        auto* panel = new FuzzPanel();
        if (!panel->init()) {
            delete panel;
            return nullptr;
        }
        panel->autorelease();
        return panel;
    }
};

class FuzzCustomReader : public bolt::Ref {
public:
    void parse(const std::string& className, bolt::ui::Widget* widget, const rapidjson::Value& custom) {
        if (widget == nullptr || widget->getReferenceCount() == 0 || className.empty()) __builtin_trap();
        if (custom.IsObject()) members += custom.MemberCount();
    }
    size_t members = 0;
};

size_t walk(bolt::Node* node, int depth) {
    // The reader's depth bound, plus the containers' own inner nodes.
    if (depth > 4 * WidgetPropertiesReader::kMaxWidgetDepth) __builtin_trap();
    size_t count = 1;
    for (bolt::Node* child : node->getChildren()) count += walk(child, depth + 1);
    return count;
}

void finish(bolt::ui::Widget* root) {
    if (root == nullptr) return;
    volatile size_t nodes = walk(root, 0);
    (void)nodes;
    root->cleanup();
}

}  // namespace old_ui_layout_fuzz
}  // namespace studio

using namespace studio::old_ui_layout_fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    bolt::ObjectFactory::TypeInfo panel;
    panel.className = "FuzzPanel";
    panel.creationFunction = &FuzzPanel::createInstance;
    bolt::ObjectFactory::getInstance()->registerType(panel);
    static FuzzCustomReader* reader = new FuzzCustomReader();
    studio::GUIReader::getInstance()->registerCustomReader(
        "FuzzPanel", reader, static_cast<studio::GUIReader::CustomParseCallback>(&FuzzCustomReader::parse));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    studio::GUIReader* gui = studio::GUIReader::getInstance();
    const std::string text(reinterpret_cast<const char*>(data), size);
    finish(gui->widgetFromJsonContent(text, "fuzz/in.json"));
    // The binary reader blanks "null" texts in place, so it gets a copy; an exact-size heap copy
    // also lets the sanitizer see a read one byte past the image.
    std::vector<char> image(data, data + size);
    finish(gui->widgetFromBinaryData(image.data(), image.size(), "fuzz/in.bin"));
    // The action lists the files gave keep their widgets: each input starts without them.
    studio::ActionManagerEx::getInstance()->releaseActions();
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
