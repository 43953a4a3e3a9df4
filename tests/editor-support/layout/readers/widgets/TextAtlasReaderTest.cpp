/*
 * Checks how TextAtlasReader fills a TextAtlas from project XML, JSON and binary JSON. The XML
 * path goes through an options table that build() converts and then turns into a node, and some
 * tests build such a table by hand to reach values the conversion does not write. JSON and binary
 * tests apply keys to an atlas they create, after placing the digit map under "ui/" and setting
 * that folder on GUIReader. Results are judged by the atlas string, its size, the font kind of its
 * inner label, the missing-image markers and, in some tests, by coloured pixels.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/TextAtlasReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/text/TextAtlas.h"
#include "tests/editor-support/layout/readers/widgets/ImageReaderTestSupport.h"

namespace studio {
namespace text_atlas_reader_test {

using namespace image_reader_test;
using bolt::Size;
using bolt::ui::TextAtlas;
using reader_test::BJsonEntry;

class TextAtlasReaderTest : public ImageReaderTest {
protected:
    void SetUp() override {
        ImageReaderTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so the setup must stop here
        // as well.
        if (HasFatalFailure()) return;
        reader = TextAtlasReader::getInstance();
        ASSERT_NE(reader, nullptr);
        writeDigitMap();  // "digits.png": cells "0" to "9" of 16 x 32, alternately green and blue
    }

    // Both arguments are inserted unchanged, so they must already be well-formed XML.
    static std::string element(const std::string& attributes, const std::string& children) {
        return "<AbstractNodeData Name=\"score\" " + attributes + ">" + children + "</AbstractNodeData>";
    }
    // Gives null when the conversion yields no table or the node is of another type. Callers
    // assert on the result first.
    TextAtlas* build(const std::string& xml) {
        const flatbuffers::Table* options = convert(reader, xml);
        if (options == nullptr) return nullptr;
        return dynamic_cast<TextAtlas*>(reader->createNodeWithOptions(options));
    }

    // The shared instance, borrowed from getInstance() and not deleted by the fixture.
    TextAtlasReader* reader = nullptr;
};

// Reaches the label inside the atlas, whose font kind tells whether a character map was really
// applied; the string alone does not show that. The check is EXPECT_NE because GoogleTest's ASSERT
// macros can be used only in functions that return void.
bolt::Label* labelOf(TextAtlas* atlas) {
    auto* label = dynamic_cast<bolt::Label*>(atlas->getVirtualRenderer());
    EXPECT_NE(label, nullptr);
    return label;
}

// Keeps a string that was not stored apart from one stored as "", which the cases below depend on.
std::string textOf(const flatbuffers::String* value) {
    return value != nullptr ? value->str() : "<absent>";
}

// Compares addresses, so the factory and createInstance() must both hand out the same shared
// object.
TEST_F(TextAtlasReaderTest, IsTheOneReaderTheFactoryMakesUnderItsName) {
    EXPECT_EQ(TextAtlasReader::createInstance(), reader);
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("TextAtlasReader"), reader);
}

TEST_F(TextAtlasReaderTest, ProjectElementsConvertByTheEditorsTextRules) {
    struct Case {
        const char* what;
        std::string attributes;
        std::string children;
        std::string stringValue, startChar;
        bool widthStored;
        int width;
        bool heightStored;
        int height;
        std::string path, plist;
    } cases[] = {
        {"nothing given", "", "", "0123456789", "", false, 0, false, 0, "", ""},
        {"every attribute", "LabelText=\"12:30\" CharWidth=\"16px\" CharHeight=\"32\" StartChar=\"0\"", "",
         "12:30", "0", true, 16, true, 32, "", ""},
        {"sizes without digits, empty text", "LabelText=\"\" CharWidth=\"wide\" CharHeight=\"-4\"", "", "",
         "", false, 0, true, -4, "", ""},
        {"the map is always a file and lists no sheet", "",
         "<LabelAtlasFileImage_CNB Type=\"MarkedSubImage\" Path=\"digits.png\" Plist=\"d.plist\"/>",
         "0123456789", "", false, 0, false, 0, "digits.png", "d.plist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const flatbuffers::Table* table = convert(reader, element(c.attributes, c.children));
        ASSERT_NE(table, nullptr);
        const auto* options = optionsAs<SlbTextAtlasOptions>(table);
        ASSERT_NE(options->widgetOptions(), nullptr);
        EXPECT_EQ(options->widgetOptions()->name()->str(), "score");
        // Missing text becomes "0123456789", but an explicitly empty LabelText stays empty. The
        // start character has no such replacement and is stored as "".
        EXPECT_EQ(textOf(options->stringValue()), c.stringValue);
        EXPECT_EQ(textOf(options->startCharMap()), c.startChar);
        // A size of 0 equals the schema default and is left out, so "wide" looks just like a
        // missing attribute. "16px" is read up to its last digit as 16, and "-4" is stored as it
        // is, without a range check at this stage.
        EXPECT_EQ(table->CheckField(SlbTextAtlasOptions::VT_ITEMWIDTH), c.widthStored);
        EXPECT_EQ(options->itemWidth(), c.width);
        EXPECT_EQ(table->CheckField(SlbTextAtlasOptions::VT_ITEMHEIGHT), c.heightStored);
        EXPECT_EQ(options->itemHeight(), c.height);
        const SlbResourceData* map = options->charMapFileData();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(textOf(map->path()), c.path);
        EXPECT_EQ(textOf(map->plistFile()), c.plist);
        // The cast is needed because generated FlatBuffers types inherit Table privately, which
        // hides CheckField. An absent type reads as the default, a file, even though the last case
        // asks for "MarkedSubImage"; for the same reason no sheet is listed, although its name is
        // kept in the record.
        EXPECT_FALSE(
            reinterpret_cast<const flatbuffers::Table*>(map)->CheckField(SlbResourceData::VT_RESOURCETYPE));
        EXPECT_TRUE(sheets.empty());
    }
}

TEST_F(TextAtlasReaderTest, ConvertedAtlasDrawsItsTextAtItsOwnSize) {
    // The common options ask for 500 x 500: the atlas keeps the size of its text.
    TextAtlas* atlas = build(element("LabelText=\"123\" CharWidth=\"16\" CharHeight=\"32\" StartChar=\"0\"",
                                     "<Size X=\"500\" Y=\"500\"/><Position X=\"100\" Y=\"100\"/>"
                                     "<LabelAtlasFileImage_CNB Path=\"digits.png\"/>"));
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(markers(atlas).empty());
    EXPECT_EQ(atlas->getString(), "123");
    // The atlas ignores the requested size and follows its content: three characters of 16 x 32
    // give 48 x 32.
    EXPECT_TRUE(atlas->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(atlas->getContentSize(), Size(48, 32));
    show(atlas);
    // "1" a blue cell, "2" green, "3" blue, from (100, 100).
    EXPECT_GT(countPixels(102, 102, 113, 129, isBlue), 10 * 26);
    EXPECT_GT(countPixels(118, 102, 129, 129, isGreen), 10 * 26);
    EXPECT_GT(countPixels(134, 102, 145, 129, isBlue), 10 * 26);
    // The text ends at x 148, so nothing may be lit beyond 150. An atlas stretched to 500 x 500
    // would fail here.
    EXPECT_EQ(countPixels(150, 90, 600, 600, isLit), 0);
}

TEST_F(TextAtlasReaderTest, OnlyALocalMapThatExistsIsApplied) {
    TextAtlas* missing = build(element("LabelText=\"12\" CharWidth=\"16\" CharHeight=\"32\"",
                                       "<LabelAtlasFileImage_CNB Path=\"nomap.png\"/>"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(markers(missing), std::vector<std::string>{"nomap.png missed"});
    // The text was given as "12" but is not set, because text and map are applied together and the
    // map was not found.
    EXPECT_EQ(missing->getString(), "");

    // A sprite-frame map is carried in the table but never applied, and not marked either.
    flatbuffers::FlatBufferBuilder other;
    // The last argument is the resource type, 1 for a sprite frame. The XML conversion does not
    // write this value for an atlas map, so the table has to be built by hand.
    auto map =
        CreateSlbResourceData(other, other.CreateString("digits.png"), other.CreateString("d.plist"), 1);
    const flatbuffers::Table* table = verified(
        reader, other,
        CreateSlbTextAtlasOptions(other, 0, map, other.CreateString("12"), other.CreateString("0"), 16, 32));
    ASSERT_NE(table, nullptr);
    auto* frame = dynamic_cast<TextAtlas*>(reader->createNodeWithOptions(table));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(markers(frame).empty());
    EXPECT_EQ(frame->getString(), "");
    show(frame);
    // Confirms on screen what the empty string suggests: the skipped map leaves nothing drawn.
    EXPECT_EQ(countPixels(0, 0, 959, 639, isLit), 0);

    // Nothing but the table itself: the absent map is a missing file with an empty name.
    flatbuffers::FlatBufferBuilder bare;
    table = verified(reader, bare, CreateSlbTextAtlasOptions(bare));
    ASSERT_NE(table, nullptr);
    auto* empty = dynamic_cast<TextAtlas*>(reader->createNodeWithOptions(table));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(markers(empty), std::vector<std::string>{" missed"});
}

TEST_F(TextAtlasReaderTest, JsonOptionsTakeTheMapFromTheLayoutsFolder) {
    writeDigitMap("ui/digits.png");
    // Has to come before applyJson, because the map is named only as "digits.png" and is looked up
    // in this folder.
    GUIReader::getInstance()->setFilePath("ui/");
    TextAtlas* atlas = TextAtlas::create();
    applyJson(reader, atlas, R"({"charMapFileData": {"path": "digits.png", "resourceType": 0},
        "stringValue": "123", "itemWidth": 16, "itemHeight": 32, "startCharMap": "0",
        "x": 100, "y": 100, "anchorPointX": 0, "anchorPointY": 0})");
    EXPECT_EQ(atlas->getString(), "123");
    // Three digits of 16 x 32 again, so this form must give the same 48 x 32 as the project XML.
    EXPECT_EQ(atlas->getContentSize(), Size(48, 32));
    show(atlas);
    EXPECT_GT(countPixels(102, 102, 113, 129, isBlue), 10 * 26);
    EXPECT_GT(countPixels(118, 102, 129, 129, isGreen), 10 * 26);

    // Without any atlas key the atlas is still set, from the JSON form's defaults.
    TextAtlas* bare = TextAtlas::create();
    applyJson(reader, bare, "{}");
    // The default text differs between forms: "12345678" here, "0123456789" from a project
    // element. It is set although no map was named.
    EXPECT_EQ(bare->getString(), "12345678");

    // A sprite-frame map leaves the atlas as it was.
    TextAtlas* frame = TextAtlas::create();
    applyJson(reader, frame,
              R"({"charMapFileData": {"path": "digits.png", "resourceType": 1}, "stringValue": "9"})");
    // The text "9" is dropped along with the map, since both are applied in one step.
    EXPECT_EQ(frame->getString(), "");
}

TEST_F(TextAtlasReaderTest, BinaryNodeCutsCellSizesToWholePointsAndStartsFromKnownValues) {
    writeDigitMap("ui/digits.png");
    GUIReader::getInstance()->setFilePath("ui/");
    const BJsonEntry start = BJsonEntry::text("startCharMap", "0");
    struct Case {
        const char* what;
        std::vector<BJsonEntry> keys;
        std::string string;
        bool mapped;  // drawn from the character map, then as wide as its cells
        Size size;
    } cases[] = {
        {"sizes cut toward zero",
         {BJsonEntry::text("itemWidth", "24.9"), BJsonEntry::text("itemHeight", "32.5"),
          BJsonEntry::text("stringValue", "12"), binaryImage("charMapFileData", "digits.png", 0), start},
         "12",
         true,
         Size(48, 32)},
        {"no sizes: the JSON form's 24 x 32",
         {BJsonEntry::text("stringValue", "345"), binaryImage("charMapFileData", "digits.png", 0), start},
         "345",
         true,
         Size(72, 32)},
        {"a sprite-frame map is never applied",
         {BJsonEntry::text("stringValue", "12"), binaryImage("charMapFileData", "digits.png", 1), start},
         "",
         false,
         Size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextAtlas* atlas = TextAtlas::create();
        applyBinary(reader, atlas, c.keys);
        EXPECT_EQ(atlas->getString(), c.string);
        // A map that was refused or skipped leaves the label with another font kind. The size is
        // compared only for mapped text, where it follows from the cells: "345" at the default
        // width of 24 gives 72.
        EXPECT_EQ(labelOf(atlas)->getFontKind() == bolt::LabelFontKind::CHAR_MAP, c.mapped);
        if (c.mapped) EXPECT_EQ(atlas->getContentSize(), c.size);
    }
}

TEST_F(TextAtlasReaderTest, BinaryMapRecordWithoutItsTypeReadsAsAFile) {
    writeDigitMap("ui/digits.png");
    GUIReader::getInstance()->setFilePath("ui/");
    TextAtlas* atlas = TextAtlas::create();
    // The record holds a path but no type, which must read as a file and not as a sprite frame.
    std::vector<BJsonEntry> node = binaryImageWithoutType("charMapFileData", "digits.png");
    node.push_back(BJsonEntry::text("stringValue", "12"));
    node.push_back(BJsonEntry::text("startCharMap", "0"));
    applyBinary(reader, atlas, node);
    EXPECT_EQ(atlas->getString(), "12");
    EXPECT_EQ(labelOf(atlas)->getFontKind(), bolt::LabelFontKind::CHAR_MAP);
    // Without size keys the cells are 24 x 32, so "12" is 48 wide.
    EXPECT_EQ(atlas->getContentSize(), Size(48, 32));
}

TEST_F(TextAtlasReaderTest, CellSizesBeyondAnyIntAreRefusedWithoutHarm) {
    // From an options table and from a binary-JSON node whose sizes are beyond any int: refused by
    // the map, never undefined.
    flatbuffers::FlatBufferBuilder other;
    auto map = CreateSlbResourceData(other, other.CreateString("digits.png"));
    const flatbuffers::Table* table =
        verified(reader, other,
                 CreateSlbTextAtlasOptions(other, 0, map, other.CreateString("12"), other.CreateString("0"),
                                           std::numeric_limits<int32_t>::max(), -32));
    ASSERT_NE(table, nullptr);
    auto* fromTable = dynamic_cast<TextAtlas*>(reader->createNodeWithOptions(table));
    ASSERT_NE(fromTable, nullptr);
    // The map file exists, so it is not marked as missing. The refusal shows only in the font
    // kind, which must not be CHAR_MAP.
    EXPECT_TRUE(markers(fromTable).empty());
    EXPECT_NE(labelOf(fromTable)->getFontKind(), bolt::LabelFontKind::CHAR_MAP);

    writeDigitMap("ui/digits.png");
    GUIReader::getInstance()->setFilePath("ui/");
    // Converting a floating-point value outside the range of int, or NaN, to int is undefined
    // behaviour in C++, so these texts must be dealt with before any such cast. The height is left
    // out, which makes the width the only unusable value.
    for (const char* size : {"1e30", "-1e30", "nan"}) {
        SCOPED_TRACE(size);
        TextAtlas* atlas = TextAtlas::create();
        applyBinary(reader, atlas,
                    {BJsonEntry::text("itemWidth", size), BJsonEntry::text("stringValue", "12"),
                     binaryImage("charMapFileData", "digits.png", 0), BJsonEntry::text("startCharMap", "0")});
        // The text is kept even when the width is unusable, unlike with a sprite-frame map, where
        // it stays empty.
        EXPECT_EQ(atlas->getString(), "12");
    }
}

}  // namespace text_atlas_reader_test
}  // namespace studio
