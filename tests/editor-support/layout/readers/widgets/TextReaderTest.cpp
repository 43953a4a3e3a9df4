/*
 * Checks that TextReader carries the text, font, size, area, alignments and touch scale from
 * stored options to a Text widget, for project XML, a hand-built table, JSON and binary JSON. Most
 * tests hand a list of cases to a run function, and lambdas look at the result. Much turns on the
 * font: a font file that exists becomes the font under its path, while a missing one leaves the
 * plain font name in place. Tests that need such a file write it first and, for the JSON forms,
 * point GUIReader at its folder before the cases run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/TextReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/text/Text.h"
#include "tests/editor-support/layout/readers/widgets/WidgetReaderTestSupport.h"

namespace studio {
namespace text_reader_test {

using bolt::Color4B;
using bolt::Size;
using bolt::TextHAlignment;
using bolt::TextVAlignment;
using bolt::ui::Text;
using Strings = std::vector<std::string>;

// One channel above 100 is enough, so the dimmer, smoothed edges of glyphs count along with their
// bright middles.
bool isLit(const Color4B& c) {
    return c.r > 100 || c.g > 100 || c.b > 100;
}

class TextReaderTest : public widget_reader_test::WidgetReaderTestOf<TextReader, Text> {
protected:
    // A real font file in the bundle, copied from the system's fonts.
    void writeFontFile(const std::string& relative) {
        // Binary mode and istreambuf_iterator copy the bytes unchanged; istream_iterator would
        // skip the bytes that look like white space and ruin the font.
        std::ifstream in(bolt::label_test::kLabelSans, std::ios::binary);
        // A missing system font fails the test here, but the assertion returns only from this
        // helper and the calling test runs on.
        ASSERT_TRUE(in.good());
        writeText(relative,
                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
};

TEST_F(TextReaderTest, ProjectElementsBuildTheTableAndTheTableBuildsTheText) {
    // The first lambda looks at the converted table, the second at the widget. A null second
    // lambda, as in the case on alignment names, leaves the widget without checks of its own.
    const widget_reader_test::XmlCase<SlbTextOptions, Text> cases[] = {
        {"no attributes: \"Text Label\" in size 20, no area, left and top, natural size",
         "<AbstractNodeData><Size X=\"300\" Y=\"200\"/></AbstractNodeData>",
         [](const SlbTextOptions* o) {
             EXPECT_EQ(o->text()->str(), "Text Label");
             EXPECT_EQ(o->fontName()->str(), "");
             EXPECT_EQ(o->fontSize(), 20);
             ASSERT_NE(o->fontResource(), nullptr);
             EXPECT_EQ(o->fontResource()->path()->str(), "");
             // With no attributes given, these have to be absent from the table, not merely 0 or
             // false when read.
             for (auto field : {SlbTextOptions::VT_AREAWIDTH, SlbTextOptions::VT_AREAHEIGHT,
                                SlbTextOptions::VT_HALIGNMENT, SlbTextOptions::VT_VALIGNMENT,
                                SlbTextOptions::VT_TOUCHSCALEENABLE, SlbTextOptions::VT_ISCUSTOMSIZE}) {
                 EXPECT_FALSE(stored(o, field)) << field;
             }
         },
         [](Text* t) {
             EXPECT_EQ(t->getString(), "Text Label");
             EXPECT_EQ(t->getFontSize(), 20);
             EXPECT_EQ(t->getFontName(), "");
             EXPECT_EQ(t->getTextAreaSize(), Size(0, 0));
             EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::LEFT);
             EXPECT_FALSE(t->isTouchScaleChangeEnabled());
             // Without a custom size the text follows its label, not the editor's size.
             EXPECT_TRUE(t->isIgnoreContentAdaptWithSize());
             EXPECT_NE(t->getContentSize(), Size(300, 200));
         },
         {},
         {}},
        {"every attribute, with a custom size",
         "<AbstractNodeData LabelText=\"Hi\" FontName=\"Sans\" FontSize=\"12.5\" AreaWidth=\"100\" "
         "AreaHeight=\"40\" HorizontalAlignmentType=\"HT_Right\" VerticalAlignmentType=\"VT_Center\" "
         "TouchScaleChangeAble=\"True\" IsCustomSize=\"True\"><Size X=\"120\" Y=\"50\"/></AbstractNodeData>",
         [](const SlbTextOptions* o) {
             EXPECT_EQ(o->text()->str(), "Hi");
             EXPECT_EQ(o->fontName()->str(), "Sans");
             // The table holds a whole number, so 12.5 loses its fraction and arrives as 12, in
             // the widget too.
             EXPECT_EQ(o->fontSize(), 12);
             EXPECT_EQ(o->areaWidth(), 100);
             EXPECT_EQ(o->areaHeight(), 40);
             // HT_Right is stored as 2 and VT_Center as 1, which the widget check below meets
             // again as RIGHT and CENTER.
             EXPECT_EQ(o->hAlignment(), 2);
             EXPECT_EQ(o->vAlignment(), 1);
             EXPECT_TRUE(o->touchScaleEnable());
             EXPECT_TRUE(o->isCustomSize());
         },
         [](Text* t) {
             EXPECT_EQ(t->getString(), "Hi");
             EXPECT_EQ(t->getFontName(), "Sans");
             EXPECT_EQ(t->getFontSize(), 12);
             EXPECT_EQ(t->getTextAreaSize(), Size(100, 40));
             EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
             EXPECT_EQ(t->getTextVerticalAlignment(), TextVAlignment::CENTER);
             EXPECT_TRUE(t->isTouchScaleChangeEnabled());
             EXPECT_FALSE(t->isIgnoreContentAdaptWithSize());
             EXPECT_EQ(t->getContentSize(), Size(120, 50));
         },
         {},
         {}},
        {"alignment names are exact: others keep 0",
         "<AbstractNodeData HorizontalAlignmentType=\"ht_right\" VerticalAlignmentType=\"VT_Middle\"/>",
         [](const SlbTextOptions* o) {
             // Neither "ht_right", in small letters, nor "VT_Middle" is a known name, so nothing
             // is stored and both alignments read as 0.
             EXPECT_FALSE(stored(o, SlbTextOptions::VT_HALIGNMENT));
             EXPECT_FALSE(stored(o, SlbTextOptions::VT_VALIGNMENT));
         },
         nullptr,
         {},
         {}},
        {"a font resource ignores its type and lists nothing; a missing file is named, the font name stays",
         "<AbstractNodeData FontName=\"Sans\"><FontResource Type=\"MarkedSubImage\" Path=\"fonts/gone.ttf\" "
         "Plist=\"fonts.plist\"/></AbstractNodeData>",
         [](const SlbTextOptions* o) {
             EXPECT_EQ(o->fontResource()->path()->str(), "fonts/gone.ttf");
             EXPECT_EQ(o->fontResource()->plistFile()->str(), "fonts.plist");
             EXPECT_EQ(o->fontResource()->resourceType(), 0);
         },
         [](Text* t) { EXPECT_EQ(t->getFontName(), "Sans"); },
         {},
         {"fonts/gone.ttf missed"}},
    };
    runXmlCases(reader(), cases);
}

TEST_F(TextReaderTest, AnExistingFontFileBecomesTheFontAndTheTextDraws) {
    writeFontFile("fonts/sans.ttf");
    // The element gives no FontName, so the name checked below can only come from the font
    // resource's path.
    Text* text = widgetFrom(
        "<AbstractNodeData LabelText=\"WWW\" FontSize=\"24\"><Position X=\"100\" Y=\"100\"/>"
        "<FontResource Path=\"fonts/sans.ttf\"/></AbstractNodeData>");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(missedLabels(text).empty());
    EXPECT_EQ(text->getFontName(), "fonts/sans.ttf");
    // The name alone would not show that the file is in use as a font; the type does.
    EXPECT_EQ(text->getType(), static_cast<int>(Text::Type::TTF));
    scene->addChild(text);
    render(scene);
    const Size size = text->getContentSize();
    // The region counted below is built from this size, and a width near 0 would leave no room for
    // glyphs, so the test stops here.
    ASSERT_GT(size.width, 10.0f);
    // The anchor is the common options' (0, 0): the glyphs lie above and right of (100, 100).
    EXPECT_GT(
        countPixels(100, 100, 100 + static_cast<int>(size.width), 100 + static_cast<int>(size.height), isLit),
        20);
    // The region ends 5 pixels short of the text's corner, so a glyph edge smoothed slightly past
    // (100, 100) does not fail the check.
    EXPECT_EQ(countPixels(0, 0, 95, 95, isLit), 0);
}

TEST_F(TextReaderTest, ATableFromAnotherProducerWithoutItsStringsShowsTheBuilderDefaults) {
    flatbuffers::FlatBufferBuilder bare;
    SlbTextOptionsBuilder options(bare);
    // Only the size is stored, so the text and the font record are absent. The text falls back to
    // "Text Label" while 18 is kept.
    options.add_fontSize(18);
    Text* text = nodeFrom<Text>(
        reader(), reader_test::finish(bare, flatbuffers::Offset<flatbuffers::Table>(options.Finish().o)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "Text Label");
    EXPECT_EQ(text->getFontName(), "");
    EXPECT_EQ(text->getFontSize(), 18);
    // A font resource that is absent is not a missing file, so no mark may appear.
    EXPECT_TRUE(missedLabels(text).empty());
}

// The layout's folder by itself is no font file, even where the folder exists.
TEST_F(TextReaderTest, JsonWithoutFontNameKeepsTheDefaultFontInAnExistingFolder) {
    // Joined with an empty font name this is just "/tmp/", a path that exists. A reader that took
    // an existing path for a font file would set "/tmp/" as the font name.
    GUIReader::getInstance()->setFilePath("/tmp/");
    const widget_reader_test::JsonCase<Text> cases[] = {
        {"no font name", "{}", [](Text* t) { EXPECT_EQ(t->getFontName(), ""); }},
        {"an empty font name", R"({"fontName": ""})", [](Text* t) { EXPECT_EQ(t->getFontName(), ""); }},
    };
    runJsonCases(reader(), cases);
}

TEST_F(TextReaderTest, JsonOptionsSetTheTextFontAndArea) {
    writeFontFile("ui/sans.ttf");
    GUIReader::getInstance()->setFilePath("ui/");
    // The font is looked for beside the layout: "ui/" and "sans.ttf" name a file, so the joined
    // path becomes the font name, while "ui/Sans" does not, so "Sans" stays. The area is set only
    // when both keys are there, so areaWidth 100 alone leaves (0, 0).
    const widget_reader_test::JsonCase<Text> cases[] = {
        {"no keys: \"Text Label\" in size 20", "{}",
         [](Text* t) {
             EXPECT_EQ(t->getString(), "Text Label");
             EXPECT_EQ(t->getFontSize(), 20);
             EXPECT_EQ(t->getFontName(), "");
             EXPECT_FALSE(t->isTouchScaleChangeEnabled());
         }},
        {"a font file beside the layout", R"({"fontName": "sans.ttf", "text": "Hi", "fontSize": 12})",
         [](Text* t) {
             EXPECT_EQ(t->getFontName(), "ui/sans.ttf");
             EXPECT_EQ(t->getString(), "Hi");
             EXPECT_EQ(t->getFontSize(), 12);
         }},
        {"a font name that is no file beside the layout is kept as written", R"({"fontName": "Sans"})",
         [](Text* t) { EXPECT_EQ(t->getFontName(), "Sans"); }},
        {"an area needs both keys", R"({"areaWidth": 100})",
         [](Text* t) { EXPECT_EQ(t->getTextAreaSize(), Size(0, 0)); }},
        {"area, alignments and touch scale",
         R"({"areaWidth": 100, "areaHeight": 40, "hAlignment": 2, "vAlignment": 1, "touchScaleEnable": true})",
         [](Text* t) {
             EXPECT_EQ(t->getTextAreaSize(), Size(100, 40));
             EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
             EXPECT_EQ(t->getTextVerticalAlignment(), TextVAlignment::CENTER);
             EXPECT_TRUE(t->isTouchScaleChangeEnabled());
         }},
    };
    runJsonCases(reader(), cases);
}

TEST_F(TextReaderTest, BinaryJsonNodesSetTheTextAndTheAreaOneDimensionAtATime) {
    using widget_reader_test::value;
    writeFontFile("ui/sans.ttf");
    GUIReader::getInstance()->setFilePath("ui/");
    // Values are strings, and each area entry changes its own dimension and keeps the other: a
    // width of 100, then a height of 50 with a text in between, gives (100, 50). A lone height
    // gives (0, 50), where JSON would leave the area alone.
    const widget_reader_test::BinaryCase<Text> cases[] = {
        {"text, size, a font beside the layout, alignments, touch scale",
         {value("text", "Hi"), value("fontSize", "12"), value("fontName", "sans.ttf"),
          value("hAlignment", "2"), value("vAlignment", "1"), value("touchScaleEnable", "1")},
         [](Text* t) {
             EXPECT_EQ(t->getString(), "Hi");
             EXPECT_EQ(t->getFontSize(), 12);
             EXPECT_EQ(t->getFontName(), "ui/sans.ttf");
             EXPECT_EQ(t->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
             EXPECT_EQ(t->getTextVerticalAlignment(), TextVAlignment::CENTER);
             EXPECT_TRUE(t->isTouchScaleChangeEnabled());
         }},
        {"width then height",
         {value("areaWidth", "100"), value("text", "x"), value("areaHeight", "50")},
         [](Text* t) { EXPECT_EQ(t->getTextAreaSize(), Size(100, 50)); }},
        {"a height alone keeps the width",
         {value("areaHeight", "50")},
         [](Text* t) { EXPECT_EQ(t->getTextAreaSize(), Size(0, 50)); }},
        {"touch scale is on for \"1\" only",
         {value("touchScaleEnable", "true")},
         [](Text* t) { EXPECT_FALSE(t->isTouchScaleChangeEnabled()); }},
    };
    runBinaryCases(reader(), cases);
}

TEST_F(TextReaderTest, RegisteredUnderItsClassName) {
    // The string has to match the registered class name, and the factory has to return the same
    // instance as getInstance.
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("TextReader"), TextReader::getInstance());
}

}  // namespace text_reader_test
}  // namespace studio
