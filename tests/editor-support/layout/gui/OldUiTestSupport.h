#pragma once

// What the older-UI-layout tests share: the reader fixture (bundle folder, sprite-frame cache, a
// running scene) with the old UI reader made fresh around each test, layout files written into the
// bundle, and the binary-JSON rendering of a JSON text as the editor writes it: objects are class
// nodes and arrays are nodes without class, both carrying their key as value text, and every other
// value is a typed leaf whose value is a text.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/ui/widgets/Widget.h"
#include "tests/editor-support/layout/json/BJsonTestWriter.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace old_ui_test {

// The binary-JSON image of a JSON value.
inline std::vector<char> binaryFromJson(const rapidjson::Value& document) {
    bjson_test::BJsonWriter writer;
    const int16_t objectClass = writer.addClass("Object", {});
    struct Pending {
        size_t index;
        std::string key;
        const rapidjson::Value* value;
    };
    // Breadth first: the children of each node are consecutive records.
    std::deque<Pending> queue{{0, "", &document}};
    size_t next = 1;
    while (!queue.empty()) {
        const Pending p = queue.front();
        queue.pop_front();
        const rapidjson::Value& v = *p.value;
        if (v.IsObject()) {
            writer.object(p.index, objectClass, p.key, next, static_cast<uint8_t>(v.MemberCount()));
            for (const auto& m : v.GetObject()) queue.push_back({next++, m.name.GetString(), &m.value});
        } else if (v.IsArray()) {
            writer.array(p.index, p.key, next, static_cast<uint8_t>(v.Size()));
            for (const auto& e : v.GetArray()) queue.push_back({next++, "", &e});
        } else if (v.IsString()) {
            writer.leaf(p.index, p.key, 5, v.GetString());
        } else if (v.IsBool()) {
            writer.leaf(p.index, p.key, v.GetBool() ? 2 : 1, v.GetBool() ? "1" : "0");
        } else if (v.IsNull()) {
            writer.leaf(p.index, p.key, 0, "null");
        } else if (v.IsInt64()) {
            writer.leaf(p.index, p.key, 6, std::to_string(v.GetInt64()));
        } else {
            char number[32];
            std::snprintf(number, sizeof(number), "%.9g", v.GetDouble());
            writer.leaf(p.index, p.key, 6, number);
        }
    }
    return writer.image();
}
// The same of a JSON text; the test fails when the text is not JSON.
inline std::vector<char> binaryFromJson(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(bolt::JsonText::parse(&document, text)) << text;
    return binaryFromJson(static_cast<const rapidjson::Value&>(document));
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
