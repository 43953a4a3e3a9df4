#pragma once

// What the widget reader tests share beyond the reader fixture: the converter's sprite-sheet list
// and simulator flag and the old UI reader's directory, reset around each test; the sheets a build
// listed; the labels a reader added for missing resources; JSON options objects and the values
// of binary-JSON widget nodes.

#include <flatbuffers/flatbuffers.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/editor-support/layout/readers/BinaryJsonImage.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"
#include "tests/editor-support/layout/readers/widgets/ImageReaderTestSupport.h"

namespace studio {
namespace widget_reader_test {

using reader_test::BuiltOptions;

// A value of a widget's binary-JSON node, and an image reference: an object whose three values
// are, by position, the path, the plist and the resource type.
inline reader_test::BJsonEntry value(const std::string& key, const std::string& text) {
    return reader_test::BJsonEntry::text(key, text);
}
inline reader_test::BJsonEntry image(const std::string& key, const std::string& path,
                                     const std::string& type) {
    return reader_test::BJsonEntry::objectOf(
        key, {reader_test::BJsonEntry::text("path", path), reader_test::BJsonEntry::text("plistFile", ""),
              reader_test::BJsonEntry::text("resourceType", type)});
}

using Strings = std::vector<std::string>;

// Pixels of the plain colours the tests' images are drawn in.
using image_reader_test::isBlue;
using image_reader_test::isGreen;
using image_reader_test::isRed;
inline bool isWhite(const bolt::Color4B& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

// A project element, what the reader's table must hold, and what the widget built from that table
// must show: the labels for missing resources and the sprite sheets the build listed for the loader.
template <class Options, class W>
struct XmlCase {
    const char* name;
    const char* xml;
    std::function<void(const Options*)> table;
    std::function<void(W*)> widget;  // none: only the labels and sheets are checked
    Strings sheets;
    Strings missed;
    bool simulator = false;  // the converter's in-memory mode
};

// A JSON options object or the values of a binary-JSON node, read into a new widget.
template <class W>
struct JsonCase {
    const char* name;
    const char* json;
    std::function<void(W*)> check;
};
template <class W>
struct BinaryCase {
    const char* name;
    std::vector<reader_test::BJsonEntry> keys;
    std::function<void(W*)> check;
};

class WidgetReaderTest : public reader_test::ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        if (HasFatalFailure()) return;
        reset();
    }
    void TearDown() override {
        reset();
        ReaderTest::TearDown();
    }

    static SldToSlbConverter* converter() { return SldToSlbConverter::getInstance(); }

    // The reader's table for the root element of the XML text, with the converter's sheet list
    // emptied first so that sheetsListed() tells what this build listed.
    static BuiltOptions optionsFromXml(NodeReaderProtocol* reader, const std::string& xml) {
        converter()->textures.clear();
        return reader_test::optionsFromXml(reader, xml);
    }

    // The sprite-sheet names a build listed for the loader to load first. The offsets count from
    // the end of the builder's buffer, which is the end of the finished bytes.
    static std::vector<std::string> sheetsListed(const BuiltOptions& built) {
        std::vector<std::string> names;
        for (const auto& offset : converter()->textures) {
            const uint8_t* at = built.bytes.data() + built.bytes.size() - offset.o;
            names.push_back(reinterpret_cast<const flatbuffers::String*>(at)->str());
        }
        return names;
    }

    // A node of the reader's class from a table, once the reader has verified it; null when the
    // table does not verify.
    template <class W>
    static W* nodeFrom(NodeReaderProtocol* reader, const BuiltOptions& options) {
        if (!options.verifiesWith(reader)) return nullptr;
        return static_cast<W*>(reader->createNodeWithOptions(options.table()));
    }

    // Whether a table stores a field: a scalar equal to its default is not stored.
    static bool stored(const void* table, flatbuffers::voffset_t field) {
        return static_cast<const flatbuffers::Table*>(table)->CheckField(field);
    }

    // The texts of the labels a reader added to show missing resources (the widgets' own
    // renderers are protected children and do not show here).
    static std::vector<std::string> missedLabels(bolt::Node* node) {
        std::vector<std::string> texts;
        for (bolt::Node* child : node->getChildren()) {
            if (auto* label = dynamic_cast<bolt::Label*>(child)) texts.push_back(label->getString());
        }
        return texts;
    }

    template <class Options, class W, size_t N>
    void runXmlCases(NodeReaderProtocol* reader, const XmlCase<Options, W> (&cases)[N]) {
        for (const XmlCase<Options, W>& c : cases) {
            SCOPED_TRACE(c.name);
            converter()->isSimulator = c.simulator;
            built = optionsFromXml(reader, c.xml);
            W* widget = nodeFrom<W>(reader, built);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(sheetsListed(built), c.sheets);
            c.table(built.template as<Options>());
            if (c.widget) c.widget(widget);
            EXPECT_EQ(missedLabels(widget), c.missed);
        }
    }
    template <class W, size_t N>
    void runJsonCases(WidgetReaderProtocol* reader, const JsonCase<W> (&cases)[N]) {
        for (const JsonCase<W>& c : cases) {
            SCOPED_TRACE(c.name);
            W* widget = W::create();
            const rapidjson::Document options = json(c.json);
            reader->setPropsFromJson(widget, options);
            c.check(widget);
        }
    }
    template <class W, size_t N>
    void runBinaryCases(WidgetReaderProtocol* reader, const BinaryCase<W> (&cases)[N]) {
        for (const BinaryCase<W>& c : cases) {
            SCOPED_TRACE(c.name);
            reader_test::BinaryJsonImage file(c.keys);
            const auto loader = file.load();
            W* widget = W::create();
            reader->setPropsFromBinary(widget, loader.get(), loader->getRootNode());
            c.check(widget);
        }
    }

    // A JSON layout's "options" object.
    static rapidjson::Document json(const char* text) {
        rapidjson::Document document;
        EXPECT_TRUE(bolt::JsonText::parse(&document, text)) << text;
        return document;
    }

    // The table of the last project element built.
    BuiltOptions built;

private:
    static void reset() {
        converter()->textures.clear();
        converter()->isSimulator = false;
        GUIReader::getInstance()->setFilePath("");
    }
};

// The fixture of one reader and its widget class.
template <class Reader, class W>
class WidgetReaderTestOf : public WidgetReaderTest {
protected:
    Reader* reader() { return Reader::getInstance(); }

    // A widget built from its project element through the options table, as a layout file's would be.
    W* widgetFrom(const std::string& xml) {
        built = optionsFromXml(reader(), xml);
        return nodeFrom<W>(reader(), built);
    }
};

}  // namespace widget_reader_test
}  // namespace studio
