#pragma once

// What the reader tests share: the widget fixture (a running scene on the headless surface), and
// options tables built the way the project converter builds them, from an XML element in the
// test, into a finished buffer that the reader verifies before the test reads it.

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace studio {
namespace reader_test {

// A finished buffer whose root is one options table.
struct BuiltOptions {
    std::vector<uint8_t> bytes;

    const flatbuffers::Table* table() const { return flatbuffers::GetRoot<flatbuffers::Table>(bytes.data()); }
    template <class T>
    const T* as() const {
        return optionsAs<T>(table());
    }
    // Whether the reader accepts the table, over a verifier of exactly this buffer.
    bool verifiesWith(NodeReaderProtocol* reader) const {
        flatbuffers::Verifier verifier = makeLayoutVerifier(bytes.data(), bytes.size());
        return reader->verifyOptions(verifier, table());
    }
};

inline BuiltOptions finish(flatbuffers::FlatBufferBuilder& builder,
                           flatbuffers::Offset<flatbuffers::Table> root) {
    builder.Finish(root);
    return BuiltOptions{{builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize()}};
}

// The reader's table for the document's root element; the test fails when the reader's own
// verification refuses what its builder wrote.
inline BuiltOptions optionsFromXml(NodeReaderProtocol* reader, const std::string& xml) {
    tinyxml2::XMLDocument document;
    EXPECT_EQ(document.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    flatbuffers::FlatBufferBuilder builder;
    BuiltOptions built = finish(builder, reader->createOptionsFromXml(document.RootElement(), &builder));
    EXPECT_TRUE(built.verifiesWith(reader)) << xml;
    return built;
}

// The binary layout file of an editor project whose scene holds the given node elements, as the
// project converter writes it (empty when the conversion fails).
inline std::string projectLayoutBytes(const std::string& sceneChildren) {
    const std::string project =
        R"(<GameFile><PropertyGroup Version="3.10"/><Content ctype="GameProjectContent"><Content>)"
        R"(<ObjectData Name="Scene"><Children>)" +
        sceneChildren + "</Children></ObjectData></Content></Content></GameFile>";
    SldToSlbConverter* converter = SldToSlbConverter::getInstance();
    flatbuffers::FlatBufferBuilder* built = converter->convertContentToBuilder(project);
    EXPECT_NE(built, nullptr);
    if (built == nullptr) return std::string();
    std::string bytes(reinterpret_cast<const char*>(built->GetBufferPointer()), built->GetSize());
    converter->deleteBuilder();
    return bytes;
}

class ReaderTest : public bolt::widget_test::WidgetTest {};

}  // namespace reader_test
}  // namespace studio
