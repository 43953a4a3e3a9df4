#pragma once

// What the panel, scroll-view, list-view and page-view reader tests share: the layout widget
// fixture (a running scene on the headless surface, a bundle folder for images and sprite sheets,
// pixel checks), the conversion of an editor project element into a verified options buffer, the
// missing-resource label a panel shows for an image it cannot find, and the reading of JSON options
// and binary-JSON images into a widget.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/editor-support/layout/readers/BinaryJsonImage.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"
#include "tests/ui/layouts/LayoutTestSupport.h"

namespace studio {
namespace panel_reader_test {

// An options table converted from an editor project element, in a buffer of its own.
struct Converted : reader_test::BuiltOptions {
    // The sprite-sheet plists the conversion listed for the layout file.
    std::vector<std::string> sheets;

    // Whether the table stores the field (a scalar equal to its default is not stored).
    bool stores(flatbuffers::voffset_t field) const { return table()->CheckField(field); }
};

// Whether the reader accepts a buffer whose root is its options table (a cut or bent one too).
inline bool verifies(NodeReaderProtocol* reader, const uint8_t* data, size_t size) {
    if (size < sizeof(flatbuffers::uoffset_t)) return false;
    // The root offset itself must lie inside the buffer before the table is looked at.
    const auto root = flatbuffers::ReadScalar<flatbuffers::uoffset_t>(data);
    if (root > size - sizeof(flatbuffers::uoffset_t)) return false;
    flatbuffers::Verifier verifier = makeLayoutVerifier(data, size);
    return reader->verifyOptions(verifier, flatbuffers::GetRoot<flatbuffers::Table>(data));
}

// Converts the element with the reader, as the project converter does (in its simulator mode when
// asked), and collects the sprite sheets the reader listed.
inline Converted convert(NodeReaderProtocol* reader, const std::string& xml, bool simulator = false) {
    SldToSlbConverter* converter = SldToSlbConverter::getInstance();
    const bool wasSimulator = converter->isSimulator;
    converter->isSimulator = simulator;
    converter->textures.clear();
    Converted out;
    static_cast<reader_test::BuiltOptions&>(out) = reader_test::optionsFromXml(reader, xml);
    converter->isSimulator = wasSimulator;
    // The listed names are builder offsets, counted from the end of the finished buffer.
    for (const auto& sheet : converter->textures) {
        const uint8_t* at = out.bytes.data() + out.bytes.size() - sheet.o;
        out.sheets.push_back(reinterpret_cast<const flatbuffers::String*>(at)->str());
    }
    converter->textures.clear();
    return out;
}

// The bytes of a finished buffer whose root is a table the test built by hand.
template <class T>
std::vector<uint8_t> finished(flatbuffers::FlatBufferBuilder& builder, flatbuffers::Offset<T> table) {
    return reader_test::finish(builder, flatbuffers::Offset<flatbuffers::Table>(table.o)).bytes;
}

// The texts of the missing-resource labels among the node's children.
inline std::vector<std::string> missedLabels(bolt::Node* node) {
    std::vector<std::string> texts;
    for (bolt::Node* child : node->getChildren()) {
        if (auto* label = dynamic_cast<bolt::Label*>(child)) texts.push_back(label->getString());
    }
    return texts;
}

// A JSON options object parsed from the test's text.
inline std::unique_ptr<rapidjson::Document> jsonOptions(const std::string& text) {
    auto document = std::make_unique<rapidjson::Document>();
    EXPECT_TRUE(bolt::JsonText::parse(document.get(), text)) << text;
    return document;
}

// Reads a binary-JSON file image of the given entries into the widget with the reader.
inline void readBinary(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                       const std::vector<reader_test::BJsonEntry>& entries) {
    reader_test::BinaryJsonImage image(entries);
    std::unique_ptr<BJsonLoader> loader = image.load();
    reader->setPropsFromBinary(widget, loader.get(), loader->getRootNode());
}

inline bool near(const bolt::Vec2& a, const bolt::Vec2& b) {
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f;
}

using PanelReaderTest = bolt::layout_test::LayoutTest;

}  // namespace panel_reader_test
}  // namespace studio
