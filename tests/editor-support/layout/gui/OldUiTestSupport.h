#pragma once

// What the older-UI-layout tests share: the reader fixture (bundle folder, sprite-frame cache, a
// running scene) with the old UI reader made fresh around each test, layout files written into the
// bundle, and the binary-JSON form of a JSON text.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/gui/WidgetPropertiesReader.h"
#include "bolt/editor-support/layout/json/BJsonWriter.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/widgets/Widget.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace old_ui_test {

// The binary-JSON image of a JSON text, as the editor writes it; the test fails when the text is
// not JSON or the writer cannot hold it.
inline std::vector<char> binaryFromJson(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(bolt::JsonText::parse(&document, text, nullptr, WidgetPropertiesReader::kMaxJsonNesting))
        << text;
    std::vector<char> image;
    std::string error;
    EXPECT_TRUE(BJsonWriter::write(document, &image, &error)) << error;
    return image;
}

// A script-defined widget class: a panel that the factory makes under names no widget reader has.
class ProbePanel : public bolt::ui::Layout {
public:
    static bolt::Ref* createInstance() {
        auto* panel = new ProbePanel();
        if (!panel->init()) {
            delete panel;
            return nullptr;
        }
        panel->autorelease();
        return panel;
    }
};
// Makes the factory create probe panels under the class name (a name keeps its first creator).
inline void registerProbePanel(const std::string& className) {
    bolt::ObjectFactory::TypeInfo info;
    info.className = className;
    info.creationFunction = &ProbePanel::createInstance;
    bolt::ObjectFactory::getInstance()->registerType(info);
}

class OldUiTest : public reader_test::ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        if (HasFatalFailure()) return;
        GUIReader::destroyInstance();
        gui = GUIReader::getInstance();
    }
    void TearDown() override {
        GUIReader::destroyInstance();
        ReaderTest::TearDown();
    }

    // Writes a file into the bundle, where layout names are looked up.
    void writeFile(const std::string& relative, const std::string& contents) {
        bolt::file_test_folders::TempFolders::write(folders.bundle + relative, contents);
    }
    void writeBinary(const std::string& relative, const std::vector<char>& image) {
        writeFile(relative, std::string(image.begin(), image.end()));
    }

    // The child of a widget with the name, or null.
    static bolt::ui::Widget* child(bolt::Node* parent, const std::string& name) {
        return parent == nullptr ? nullptr : dynamic_cast<bolt::ui::Widget*>(parent->getChildByName(name));
    }

    GUIReader* gui = nullptr;
};

}  // namespace old_ui_test
}  // namespace studio
