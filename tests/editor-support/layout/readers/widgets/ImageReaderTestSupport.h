#pragma once

// What the slider, loading-bar, atlas-text and bitmap-font reader tests share: the widget fixture
// (bundle folder on the search path, texture and sprite-frame caches, a running scene, pixel
// helpers), editor project elements converted into verified options tables, one property list
// applied in the JSON or the binary-JSON form, and the texts of the marker labels a reader adds to a
// widget.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/editor-support/layout/readers/BinaryJsonImage.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace image_reader_test {

class ImageReaderTest : public reader_test::ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        if (HasFatalFailure()) return;
        converter = SldToSlbConverter::getInstance();
        savedSimulator = converter->isSimulator;
        converter->isSimulator = false;
        converter->textures.clear();
        GUIReader::getInstance()->setFilePath("");
    }
    void TearDown() override {
        GUIReader::getInstance()->setFilePath("");
        converter->textures.clear();
        converter->isSimulator = savedSimulator;
        ReaderTest::TearDown();
    }

    // The reader's options table for an editor project element, verified as the loader verifies
    // it (null when it does not verify), with the sprite sheets the conversion listed in `sheets`.
    const flatbuffers::Table* convert(NodeReaderProtocol* reader, const std::string& xml) {
        converter->textures.clear();
        built = reader_test::optionsFromXml(reader, xml);
        // Offsets count from the buffer's end, which finishing it does not move.
        sheets.clear();
        for (const auto& sheet : converter->textures) {
            const uint8_t* at = built.bytes.data() + built.bytes.size() - sheet.o;
            sheets.push_back(reinterpret_cast<const flatbuffers::String*>(at)->str());
        }
        converter->textures.clear();
        return built.verifiesWith(reader) ? built.table() : nullptr;
    }
    // A table built by the test in place of the converter, verified by the reader.
    template <class T>
    const flatbuffers::Table* verified(NodeReaderProtocol* reader, flatbuffers::FlatBufferBuilder& builder,
                                       flatbuffers::Offset<T> root) {
        built = reader_test::finish(builder, flatbuffers::Offset<flatbuffers::Table>(root.o));
        return built.verifiesWith(reader) ? built.table() : nullptr;
    }

    // The properties as a JSON layout's "options" object, written as JSON text.
    static void applyJson(WidgetReaderProtocol* reader, bolt::ui::Widget* widget, const std::string& json) {
        rapidjson::Document options;
        ASSERT_TRUE(bolt::JsonText::parse(&options, json)) << json;
        reader->setPropsFromJson(widget, options);
    }
    // The properties as the children of a binary-JSON file's root node.
    static void applyBinary(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                            const std::vector<reader_test::BJsonEntry>& entries) {
        reader_test::BinaryJsonImage image(entries);
        std::unique_ptr<BJsonLoader> loader = image.load();
        ASSERT_NE(loader->getRootNode(), nullptr);
        reader->setPropsFromBinary(widget, loader.get(), loader->getRootNode());
    }

    // The texts of the labels the reader added to the widget, in order.
    static std::vector<std::string> markers(bolt::Node* widget) {
        std::vector<std::string> texts;
        for (bolt::Node* child : widget->getChildren()) {
            if (auto* label = dynamic_cast<bolt::Label*>(child)) texts.push_back(label->getString());
        }
        return texts;
    }

    // Puts the widget on the running scene and draws the frame.
    void show(bolt::Node* widget) {
        scene->addChild(widget);
        render(scene);
    }

    SldToSlbConverter* converter = nullptr;
    bool savedSimulator = false;
    reader_test::BuiltOptions built;
    // The sprite sheets the last conversion listed for the layout.
    std::vector<std::string> sheets;
};

// A binary-JSON image reference: an object of path, plist and type, in that order.
inline reader_test::BJsonEntry binaryImage(const std::string& key, const std::string& path, int type) {
    using reader_test::BJsonEntry;
    return BJsonEntry::objectOf(key, {BJsonEntry::text("path", path), BJsonEntry::text("plistFile", ""),
                                      BJsonEntry::text("resourceType", std::to_string(type))});
}
// The same reference cut short after its path and plist, followed in the file by another object
// whose only member would read as the type 1 (a sprite frame) if the reader went past the end.
inline std::vector<reader_test::BJsonEntry> binaryImageWithoutType(const std::string& key,
                                                                   const std::string& path) {
    using reader_test::BJsonEntry;
    return {BJsonEntry::objectOf(key, {BJsonEntry::text("path", path), BJsonEntry::text("plistFile", "")}),
            BJsonEntry::objectOf("next", {BJsonEntry::text("resourceType", "1")})};
}

// Colour tests for drawn pixels, tolerant of filtering at the edges.
inline bool isRed(const bolt::Color4B& c) {
    return c.r > 200 && c.g < 60 && c.b < 60;
}
inline bool isGreen(const bolt::Color4B& c) {
    return c.g > 200 && c.r < 60 && c.b < 60;
}
inline bool isBlue(const bolt::Color4B& c) {
    return c.b > 200 && c.r < 60 && c.g < 60;
}
inline bool isLit(const bolt::Color4B& c) {
    return c.r > 60 || c.g > 60 || c.b > 60;
}

}  // namespace image_reader_test
}  // namespace studio
