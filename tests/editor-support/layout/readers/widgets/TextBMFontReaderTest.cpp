/*
 * Checks how TextBMFontReader turns stored options into a TextBMFont, from project XML converted
 * to a FlatBuffers table, from tables built by hand, and from the older JSON and binary-JSON
 * options. The fixture fetches the reader and writes box.fnt before a test body runs. Tables go
 * through createNodeWithOptions, which makes the widget, while the older forms fill a widget the
 * test has created. The tests then look at the string, the label's font path, the markers for
 * fonts that could not be used and, in one case, the drawn pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/TextBMFontReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/text/TextBMFont.h"
#include "tests/editor-support/layout/readers/widgets/ImageReaderTestSupport.h"

namespace studio {
namespace text_bmfont_reader_test {

using namespace image_reader_test;
using bolt::Size;
using bolt::ui::TextBMFont;
using reader_test::BJsonEntry;

// All three channels have to be above 200, so a pure red pixel does not count; alpha is not looked
// at.
bool isWhite(const bolt::Color4B& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

class TextBMFontReaderTest : public ImageReaderTest {
protected:
    void SetUp() override {
        ImageReaderTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so this check keeps
        // the rest from running on a half-made fixture.
        if (HasFatalFailure()) return;
        reader = TextBMFontReader::getInstance();
        ASSERT_NE(reader, nullptr);
        writeBoxFont();  // "box.fnt": every letter a white 6 x 12 box, 8 apart
    }

    static std::string element(const std::string& attributes, const std::string& children) {
        return "<AbstractNodeData Name=\"title\" " + attributes + ">" + children + "</AbstractNodeData>";
    }
    // Takes the XML through conversion to a table and on to a widget. ASSERT macros need a void
    // function, so a failure comes back as nullptr and the caller has to assert on it.
    TextBMFont* build(const std::string& xml) {
        const flatbuffers::Table* options = convert(reader, xml);
        if (options == nullptr) return nullptr;
        return dynamic_cast<TextBMFont*>(reader->createNodeWithOptions(options));
    }
    // Goes around the XML converter, so a test can store a non-zero resource type, which converted
    // fonts do not carry. The local builder owns the table's bytes, so the widget has to be made
    // before this returns.
    TextBMFont* buildFromTable(const std::string& path, int type, const std::string& text) {
        flatbuffers::FlatBufferBuilder other;
        auto font = CreateSlbResourceData(other, other.CreateString(path), other.CreateString(""), type);
        const flatbuffers::Table* table =
            verified(reader, other, CreateSlbTextBMFontOptions(other, 0, font, other.CreateString(text)));
        if (table == nullptr) return nullptr;
        return dynamic_cast<TextBMFont*>(reader->createNodeWithOptions(table));
    }

    TextBMFontReader* reader = nullptr;
};

// Keeps an absent string apart from an empty one: "<absent>" fails against an expected "" instead
// of passing for it.
std::string textOf(const flatbuffers::String* value) {
    return value != nullptr ? value->str() : "<absent>";
}

TEST_F(TextBMFontReaderTest, IsTheOneReaderTheFactoryMakesUnderItsName) {
    EXPECT_EQ(TextBMFontReader::createInstance(), reader);
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("TextBMFontReader"), reader);
}

TEST_F(TextBMFontReaderTest, ProjectElementsConvertByTheEditorsTextRules) {
    struct Case {
        const char* what;
        std::string attributes;
        std::string children;
        std::string text, path, plist;
    } cases[] = {
        {"nothing given", "", "", "Fnt Text Label", "", ""},
        {"an empty text stays empty", "LabelText=\"\"", "", "", "", ""},
        {"the font is always a file and lists no sheet", "LabelText=\"Score\"",
         "<LabelBMFontFile_CNB Type=\"MarkedSubImage\" Path=\"box.fnt\" Plist=\"f.plist\"/>", "Score",
         "box.fnt", "f.plist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const flatbuffers::Table* table = convert(reader, element(c.attributes, c.children));
        ASSERT_NE(table, nullptr);
        const auto* options = optionsAs<SlbTextBMFontOptions>(table);
        ASSERT_NE(options->widgetOptions(), nullptr);
        EXPECT_EQ(options->widgetOptions()->name()->str(), "title");
        EXPECT_EQ(textOf(options->text()), c.text);
        const SlbResourceData* font = options->fileNameData();
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(textOf(font->path()), c.path);
        EXPECT_EQ(textOf(font->plistFile()), c.plist);
        // FlatBuffers leaves out a scalar equal to its default, and reading it gives that default
        // anyway, so only CheckField shows that nothing was stored. The cast is needed because
        // generated tables inherit from flatbuffers::Table privately.
        EXPECT_FALSE(
            reinterpret_cast<const flatbuffers::Table*>(font)->CheckField(SlbResourceData::VT_RESOURCETYPE));
        EXPECT_TRUE(sheets.empty());
    }
}

TEST_F(TextBMFontReaderTest, ConvertedTextDrawsInItsFontAtItsOwnSize) {
    TextBMFont* text = build(element("LabelText=\"abc\"",
                                     "<Size X=\"500\" Y=\"500\"/><Position X=\"100\" Y=\"100\"/>"
                                     "<LabelBMFontFile_CNB Path=\"box.fnt\"/>"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(markers(text).empty());
    EXPECT_EQ(text->getString(), "abc");
    EXPECT_TRUE(text->isIgnoreContentAdaptWithSize());
    EXPECT_LT(text->getContentSize().width, 100.0f);
    EXPECT_GT(text->getContentSize().width, 0.0f);
    show(text);
    // Three white boxes side by side from (100, 100), nothing at the size the options asked for.
    const bolt::label_test::PixelBox box = findBox(isWhite);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, 100);
    // From the left edge of the first box to the right edge of the third there are two advances
    // and one box: 2 * 8 + 6 = 22 pixels.
    EXPECT_EQ(box.width(), 2 * bolt::label_test::kAdvance + bolt::label_test::kBoxWidth);
    EXPECT_EQ(box.height(), bolt::label_test::kBoxHeight);
}

TEST_F(TextBMFontReaderTest, AFontThatCannotBeBuiltIsMarkedAndTheTextStillSet) {
    writeText("bad.fnt", "this is not a font description\n");
    // The labels are the markers expected on the widget, made of the path, a space and a reason.
    // An empty path therefore leaves " missed" with its leading space, and type 1 leaves "box.fnt
    // " with no reason after it.
    struct Case {
        const char* what;
        std::string path;
        int type;
        std::vector<std::string> labels;
        bool fontSet;
    } cases[] = {
        {"a font", "box.fnt", 0, {}, true},
        {"no such file", "nofont.fnt", 0, {"nofont.fnt missed"}, false},
        {"not a font", "bad.fnt", 0, {"bad.fnt has problem"}, false},
        {"a sprite-frame font is never tried", "box.fnt", 1, {"box.fnt "}, false},
        {"an empty name", "", 0, {" missed"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextBMFont* text = buildFromTable(c.path, c.type, "ab");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(markers(text), c.labels);
        EXPECT_EQ(text->getString(), "ab");
        auto* label = dynamic_cast<bolt::Label*>(text->getVirtualRenderer());
        ASSERT_NE(label, nullptr);
        // The label's path stays empty unless the font was taken, so emptiness has to be the
        // opposite of fontSet.
        EXPECT_EQ(label->getBMFontFilePath().empty(), !c.fontSet);
    }

    // Nothing but the table itself: no font, no text.
    flatbuffers::FlatBufferBuilder bare;
    // Called with the builder alone, this stores neither a font record nor a text, so the reader
    // meets null for both. The font must then be marked just like an empty name.
    const flatbuffers::Table* table = verified(reader, bare, CreateSlbTextBMFontOptions(bare));
    ASSERT_NE(table, nullptr);
    auto* empty = dynamic_cast<TextBMFont*>(reader->createNodeWithOptions(table));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(markers(empty), std::vector<std::string>{" missed"});
    EXPECT_EQ(empty->getString(), "");
}

// Gives the path of the font in use, or "" for none. "<no label>" keeps a renderer of another
// class from passing as a text without a font.
std::string fontOf(TextBMFont* text) {
    auto* label = dynamic_cast<bolt::Label*>(text->getVirtualRenderer());
    return label != nullptr ? label->getBMFontFilePath() : "<no label>";
}

TEST_F(TextBMFontReaderTest, OlderFormsTakeTheFontFromTheLayoutsFolder) {
    writeBoxFont("ui/box.fnt");
    // A .fnt file only describes the glyphs and takes their pixels from a page image, so one is
    // written beside it.
    writeImage("ui/box.png", 64, 64, [](int, int) { return bolt::renderer_test::kWhite; });
    // The folder goes directly before the font's name, so it needs its trailing slash: "ui/" and
    // "box.fnt" give "ui/box.fnt".
    GUIReader::getInstance()->setFilePath("ui/");
    // A null json selects the binary entries. Those come in both orders, because neither the font
    // nor the text may depend on the other being read first.
    struct Case {
        const char* what;
        const char* json;                // the JSON form, or
        std::vector<BJsonEntry> binary;  // the binary-JSON form
        std::string string;
        bool fontSet;
    } cases[] = {
        {"JSON font and text", R"({"fileNameData": {"path": "box.fnt"}, "text": "ab"})", {}, "ab", true},
        {"JSON without text",
         R"({"fileNameData": {"path": "box.fnt", "resourceType": 0}})",
         {},
         "Text Label",
         true},
        {"JSON sprite-frame font",
         R"({"fileNameData": {"path": "box.fnt", "resourceType": 1}, "text": "ab"})",
         {},
         "ab",
         false},
        {"binary text first",
         nullptr,
         {BJsonEntry::text("text", "ab"), binaryImage("fileNameData", "box.fnt", 0)},
         "ab",
         true},
        {"binary font first",
         nullptr,
         {binaryImage("fileNameData", "box.fnt", 0), BJsonEntry::text("text", "ab")},
         "ab",
         true},
        {"binary sprite-frame font",
         nullptr,
         {binaryImage("fileNameData", "box.fnt", 1), BJsonEntry::text("text", "ab")},
         "ab",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextBMFont* text = TextBMFont::create();
        if (c.json != nullptr) {
            applyJson(reader, text, c.json);
        } else {
            applyBinary(reader, text, c.binary);
        }
        EXPECT_EQ(text->getString(), c.string);
        EXPECT_EQ(fontOf(text), c.fontSet ? "ui/box.fnt" : "");
        // With its font the text is as wide as its letters.
        if (c.fontSet && c.string == "ab")
            EXPECT_EQ(text->getContentSize().width, 2.0f * bolt::label_test::kAdvance);
    }
}

TEST_F(TextBMFontReaderTest, BinaryFontRecordWithoutItsTypeReadsAsAFile) {
    writeBoxFont("ui/box.fnt");
    writeImage("ui/box.png", 64, 64, [](int, int) { return bolt::renderer_test::kWhite; });
    GUIReader::getInstance()->setFilePath("ui/");
    TextBMFont* text = TextBMFont::create();
    // The record has no resource type, so the reader has to fall back to 0, a file; read as type
    // 1, it would leave the font path empty.
    std::vector<BJsonEntry> node = binaryImageWithoutType("fileNameData", "box.fnt");
    node.push_back(BJsonEntry::text("text", "ab"));
    applyBinary(reader, text, node);
    EXPECT_EQ(text->getString(), "ab");
    EXPECT_EQ(fontOf(text), "ui/box.fnt");
}

}  // namespace text_bmfont_reader_test
}  // namespace studio
