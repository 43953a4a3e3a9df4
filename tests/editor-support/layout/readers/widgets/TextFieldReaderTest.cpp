/*
 * Checks the values TextFieldReader gives a TextField, and what it falls back to when a value is
 * left out, for project XML, a hand-built table, JSON and binary JSON. Most tests list cases, each
 * with its input and a lambda that looks at the finished field, and hand the list to a run
 * function with the fixture's reader. XML cases look at the table in between as well. The
 * fallbacks differ from form to form, so a default expected in one test does not carry over to
 * another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/TextFieldReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/text/TextField.h"
#include "tests/editor-support/layout/readers/widgets/WidgetReaderTestSupport.h"

namespace studio {
namespace text_field_reader_test {

using bolt::Size;
using bolt::ui::TextField;

class TextFieldReaderTest : public widget_reader_test::WidgetReaderTestOf<TextFieldReader, TextField> {
protected:
    // Tells whether the field's label may break a line inside a word. A renderer that is not a
    // Label gives false, so the test fails on its expectation instead of following a null pointer.
    static bool breaksWithoutSpace(TextField* field) {
        auto* label = dynamic_cast<bolt::Label*>(field->getVirtualRenderer());
        return label != nullptr && label->isLineBreakWithoutSpace();
    }
};

TEST_F(TextFieldReaderTest, ProjectElementsBuildTheTableAndTheTableBuildsTheField) {
    // Each case pairs a check on the converted table with one on the widget built from it, so a
    // failure shows which step went wrong. The last list holds the marks for missing files, such
    // as "gone.ttf missed".
    const widget_reader_test::XmlCase<SlbTextFieldOptions, TextField> cases[] = {
        {"no attributes: placeholder \"Text Field\", empty text, size 20, mask \"*\", length 10, flags off",
         "<AbstractNodeData><Size X=\"150\" Y=\"30\"/></AbstractNodeData>",
         [](const SlbTextFieldOptions* o) {
             EXPECT_EQ(o->placeHolder()->str(), "Text Field");
             EXPECT_EQ(o->text()->str(), "");
             EXPECT_EQ(o->fontName()->str(), "");
             EXPECT_EQ(o->fontSize(), 20);
             EXPECT_EQ(o->passwordStyleText()->str(), "*");
             // The length is written even while the limit is off.
             EXPECT_EQ(o->maxLength(), 10);
             ASSERT_NE(o->fontResource(), nullptr);
             // These values equal the schema defaults, false and 0, and FlatBuffers leaves such
             // scalars out. Asking whether the field is stored tells that apart from a value that
             // was written and reads the same.
             for (auto field : {SlbTextFieldOptions::VT_PASSWORDENABLED,
                                SlbTextFieldOptions::VT_MAXLENGTHENABLED, SlbTextFieldOptions::VT_AREAWIDTH,
                                SlbTextFieldOptions::VT_AREAHEIGHT, SlbTextFieldOptions::VT_ISCUSTOMSIZE}) {
                 EXPECT_FALSE(stored(o, field)) << field;
             }
         },
         [](TextField* f) {
             EXPECT_EQ(f->getPlaceHolder(), "Text Field");
             EXPECT_EQ(f->getString(), "");
             EXPECT_EQ(f->getFontSize(), 20);
             EXPECT_FALSE(f->isMaxLengthEnabled());
             EXPECT_FALSE(f->isPasswordEnabled());
             // The editor's size, even without a custom size, with lines broken at the edge.
             EXPECT_FALSE(f->isIgnoreContentAdaptWithSize());
             EXPECT_EQ(f->getContentSize(), Size(150, 30));
             EXPECT_TRUE(breaksWithoutSpace(f));
         },
         {},
         {}},
        {"every attribute",
         "<AbstractNodeData PlaceHolderText=\"Name\" LabelText=\"abcdefgh\" FontName=\"Sans\" "
         "FontSize=\"16\" "
         "MaxLengthEnable=\"True\" MaxLengthText=\"5\" PasswordEnable=\"True\" PasswordStyleText=\"#\" "
         "IsCustomSize=\"True\"><Size X=\"150\" Y=\"30\"/></AbstractNodeData>",
         [](const SlbTextFieldOptions* o) {
             EXPECT_EQ(o->placeHolder()->str(), "Name");
             // All eight letters are in the table although the limit is 5: conversion does not cut
             // the text.
             EXPECT_EQ(o->text()->str(), "abcdefgh");
             EXPECT_EQ(o->fontName()->str(), "Sans");
             EXPECT_EQ(o->fontSize(), 16);
             EXPECT_TRUE(o->maxLengthEnabled());
             EXPECT_EQ(o->maxLength(), 5);
             EXPECT_TRUE(o->passwordEnabled());
             EXPECT_EQ(o->passwordStyleText()->str(), "#");
             EXPECT_TRUE(o->isCustomSize());
         },
         [](TextField* f) {
             EXPECT_EQ(f->getPlaceHolder(), "Name");
             EXPECT_EQ(f->getFontName(), "Sans");
             EXPECT_EQ(f->getFontSize(), 16);
             EXPECT_TRUE(f->isMaxLengthEnabled());
             EXPECT_EQ(f->getMaxLength(), 5);
             EXPECT_TRUE(f->isPasswordEnabled());
             EXPECT_EQ(f->getPasswordStyleText(), "#");
             EXPECT_EQ(f->getContentSize(), Size(150, 30));
         },
         {},
         {}},
        {"a missing font file is named and the font name stays",
         "<AbstractNodeData FontName=\"Sans\"><FontResource Type=\"MarkedSubImage\" Path=\"gone.ttf\"/>"
         "</AbstractNodeData>",
         [](const SlbTextFieldOptions* o) { EXPECT_EQ(o->fontResource()->resourceType(), 0); },
         [](TextField* f) { EXPECT_EQ(f->getFontName(), "Sans"); },
         {},
         {"gone.ttf missed"}},
    };
    runXmlCases(reader(), cases);
}

TEST_F(TextFieldReaderTest, ATableFromAnotherProducerReadsAbsentValuesAsTheBuilderDefaults) {
    // The length limit on without a length: the field takes 0.
    flatbuffers::FlatBufferBuilder limited;
    // The builder class writes only what is added to it, so the strings, the length and the widget
    // options stay absent and the reader has to fill in for them.
    SlbTextFieldOptionsBuilder options(limited);
    options.add_maxLengthEnabled(true);
    options.add_passwordEnabled(true);
    TextField* field = nodeFrom<TextField>(
        reader(), reader_test::finish(limited, flatbuffers::Offset<flatbuffers::Table>(options.Finish().o)));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isMaxLengthEnabled());
    // An absent length reads as the table's own default, 0. The 10 seen elsewhere is stored by the
    // XML conversion or supplied by the JSON path.
    EXPECT_EQ(field->getMaxLength(), 0);
    EXPECT_EQ(field->getPlaceHolder(), "Text Field");
    EXPECT_EQ(field->getPasswordStyleText(), "*");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getContentSize(), Size(0, 0));
}

TEST_F(TextFieldReaderTest, JsonOptionsSetTheTextLimitsAndMask) {
    const widget_reader_test::JsonCase<TextField> cases[] = {
        {"no keys: the editor's \"Text Tield\", the field's own placeholder, no limits", "{}",
         [](TextField* f) {
             // Compared letter for letter, so the spelling has to stay as it is. The table forms
             // fall back to an empty text instead.
             EXPECT_EQ(f->getString(), "Text Tield");
             // Without the key the field keeps the placeholder it was created with, where the
             // table forms would set "Text Field".
             EXPECT_EQ(f->getPlaceHolder(), "input words here");
             EXPECT_EQ(f->getFontSize(), 20);
             EXPECT_FALSE(f->isMaxLengthEnabled());
             EXPECT_FALSE(f->isPasswordEnabled());
         }},
        {"a placeholder and text", R"({"placeHolder": "Name", "text": "abc"})",
         [](TextField* f) {
             EXPECT_EQ(f->getPlaceHolder(), "Name");
             EXPECT_EQ(f->getString(), "abc");
         }},
        {"a limit without a length is 10", R"({"maxLengthEnable": true})",
         [](TextField* f) {
             EXPECT_TRUE(f->isMaxLengthEnabled());
             EXPECT_EQ(f->getMaxLength(), 10);
         }},
        {"no limit: the length is not read",
         R"({"maxLengthEnable": false, "maxLength": 3, "text": "abcdef"})",
         [](TextField* f) {
             EXPECT_FALSE(f->isMaxLengthEnabled());
             // Only 3 is ruled out; the length the field has on its own is not fixed by this test.
             EXPECT_NE(f->getMaxLength(), 3);
         }},
        {"a mask without its text is \"*\"", R"({"passwordEnable": true})",
         [](TextField* f) {
             EXPECT_TRUE(f->isPasswordEnabled());
             EXPECT_EQ(f->getPasswordStyleText(), "*");
         }},
        {"a touch size needs both keys", R"({"touchSizeWidth": 50})",
         [](TextField* f) { EXPECT_EQ(f->getTouchSize(), Size(0, 0)); }},
        {"touch size", R"({"touchSizeWidth": 50, "touchSizeHeight": 20})",
         [](TextField* f) { EXPECT_EQ(f->getTouchSize(), Size(50, 20)); }},
    };
    runJsonCases(reader(), cases);
}

TEST_F(TextFieldReaderTest, BinaryJsonNodesSetTheFieldAndNameTheFontAsWritten) {
    using widget_reader_test::value;
    // With this file in place "ui/sans.ttf" could be found, yet the field must still get the bare
    // "sans.ttf". That is what shows the name is not joined to the layout's folder.
    writeText("ui/sans.ttf", "not read");
    GUIReader::getInstance()->setFilePath("ui/");
    // Binary values are strings, so a flag is "1" and a size "16". Width and height are separate
    // entries, and each changes its own side only: a lone height of 20 gives (0, 20), whereas JSON
    // with one of the two keys leaves (0, 0).
    const widget_reader_test::BinaryCase<TextField> cases[] = {
        {"placeholder, text, font as written, limits and mask",
         {value("placeHolder", "Name"), value("text", "abc"), value("fontSize", "16"),
          value("fontName", "sans.ttf"), value("maxLengthEnable", "1"), value("maxLength", "5"),
          value("passwordEnable", "1"), value("passwordStyleText", "#")},
         [](TextField* f) {
             EXPECT_EQ(f->getPlaceHolder(), "Name");
             EXPECT_EQ(f->getFontSize(), 16);
             EXPECT_EQ(f->getFontName(), "sans.ttf");
             EXPECT_TRUE(f->isMaxLengthEnabled());
             EXPECT_EQ(f->getMaxLength(), 5);
             EXPECT_TRUE(f->isPasswordEnabled());
             EXPECT_EQ(f->getPasswordStyleText(), "#");
         }},
        {"a touch height alone keeps the width",
         {value("touchSizeHeight", "20")},
         [](TextField* f) { EXPECT_EQ(f->getTouchSize(), Size(0, 20)); }},
        {"width then height",
         {value("touchSizeWidth", "50"), value("touchSizeHeight", "20")},
         [](TextField* f) { EXPECT_EQ(f->getTouchSize(), Size(50, 20)); }},
    };
    runBinaryCases(reader(), cases);
}

TEST_F(TextFieldReaderTest, RegisteredUnderItsClassName) {
    // Compares pointers, so the factory has to hand out the shared instance and not a second
    // reader.
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("TextFieldReader"),
              TextFieldReader::getInstance());
}

}  // namespace text_field_reader_test
}  // namespace studio
