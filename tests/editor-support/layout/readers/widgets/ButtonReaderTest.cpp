/*
 * Feeds button options to the reader by three routes, a binary table converted from project XML, a
 * JSON layout and binary JSON nodes, and checks the button that comes out. Most tests hold a list
 * of rows that pair an input with its checks, and a shared runner takes each row through the
 * reader. The XML rows also state which sprite sheets are listed and which resources are reported
 * as missing. Tests that draw write their image files first, then build the button, add it to the
 * scene and count coloured pixels. On the JSON routes the layout's directory has to be set before
 * reading, because image paths are resolved against it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/Button.h"
#include "tests/editor-support/layout/readers/widgets/WidgetReaderTestSupport.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace studio {
namespace button_reader_test {

using bolt::Color3B;
using bolt::Color4B;
using bolt::Size;
using bolt::ui::Button;
using Strings = std::vector<std::string>;
using widget_reader_test::isRed;
using widget_reader_test::isWhite;

// Fixes the reader and widget type of the shared fixture, so widgetFrom gives a Button without a
// cast. The scene, the frame cache and the file helpers come from the base as well.
class ButtonReaderTest : public widget_reader_test::WidgetReaderTestOf<ButtonReader, Button> {};

TEST_F(ButtonReaderTest, ProjectElementsBuildTheTableAndTheTableBuildsTheButton) {
    // A row holds a name, the XML, a check of the table, a check of the button, the sheets to be
    // listed and the labels of missing resources. The last row passes nullptr as its button check
    // and adds a flag to run as in the simulator.
    const widget_reader_test::XmlCase<SlbButtonOptions, Button> cases[] = {
        {"no attributes: every string and struct stored, defaults read back",
         "<AbstractNodeData/>",
         [](const SlbButtonOptions* o) {
             for (const SlbResourceData* r :
                  {o->normalData(), o->pressedData(), o->disabledData(), o->fontResource()}) {
                 // A fatal check inside a lambda leaves just that lambda. It still protects the
                 // lines below, which dereference the pointer.
                 ASSERT_NE(r, nullptr);
                 EXPECT_EQ(r->path()->str(), "");
                 EXPECT_EQ(r->plistFile()->str(), "");
                 EXPECT_EQ(r->resourceType(), 0);
             }
             ASSERT_NE(o->text(), nullptr);
             EXPECT_EQ(o->text()->str(), "");
             ASSERT_NE(o->fontName(), nullptr);
             EXPECT_EQ(o->fontSize(), 14);
             ASSERT_NE(o->textColor(), nullptr);
             EXPECT_EQ(o->textColor()->a(), 255);
             EXPECT_EQ(o->textColor()->r(), 255);
             EXPECT_EQ(o->textColor()->b(), 255);
             ASSERT_NE(o->capInsets(), nullptr);
             EXPECT_EQ(o->capInsets()->width(), 0.0f);
             ASSERT_NE(o->scale9Size(), nullptr);
             // An accessor cannot tell an absent scalar from one equal to its default, so stored()
             // is used to ask for the field itself. Both flags are left out here, and displayState
             // still reads true because that is its default.
             EXPECT_FALSE(stored(o, SlbButtonOptions::VT_SCALE9ENABLED));
             EXPECT_FALSE(stored(o, SlbButtonOptions::VT_DISPLAYSTATE));
             EXPECT_TRUE(o->displayState());
             ASSERT_NE(o->widgetOptions(), nullptr);
         },
         [](Button* b) {
             EXPECT_EQ(b->getTitleText(), "");
             // The title size of 14 and the white colour come from the stored options, so they
             // reach the button even though the element names neither.
             EXPECT_EQ(b->getTitleFontSize(), 14.0f);
             EXPECT_EQ(b->getTitleColor(), Color3B(255, 255, 255));
             EXPECT_TRUE(b->isBright());
             EXPECT_TRUE(b->isEnabled());
             EXPECT_FALSE(b->isScale9Enabled());
         },
         {},
         {}},
        {"scale-9 with insets and a size",
         "<AbstractNodeData Scale9Enable=\"True\" Scale9OriginX=\"1\" Scale9OriginY=\"2\" Scale9Width=\"3\" "
         "Scale9Height=\"4\"><Size X=\"50\" Y=\"30\"/></AbstractNodeData>",
         [](const SlbButtonOptions* o) {
             EXPECT_TRUE(stored(o, SlbButtonOptions::VT_SCALE9ENABLED));
             EXPECT_TRUE(o->scale9Enabled());
             // The Scale9Width/Height attributes are the insets' size; the scale-9 size is the Size element.
             EXPECT_EQ(o->capInsets()->x(), 1.0f);
             EXPECT_EQ(o->capInsets()->y(), 2.0f);
             EXPECT_EQ(o->capInsets()->width(), 3.0f);
             EXPECT_EQ(o->capInsets()->height(), 4.0f);
             EXPECT_EQ(o->scale9Size()->width(), 50.0f);
             EXPECT_EQ(o->scale9Size()->height(), 30.0f);
         },
         [](Button* b) {
             EXPECT_TRUE(b->isScale9Enabled());
             // Taking the size from the options requires that the button does not adapt to its
             // image; otherwise 50 by 30 would not hold.
             EXPECT_FALSE(b->isIgnoreContentAdaptWithSize());
             EXPECT_EQ(b->getContentSize(), Size(50, 30));
         },
         {},
         {}},
        {"scale-9 off: the Size element is the common size only",
         "<AbstractNodeData Scale9Enable=\"true\"><Size X=\"50\" Y=\"30\"/></AbstractNodeData>",
         [](const SlbButtonOptions* o) {
             // "true" in lower case is not "True", so scale-9 stays off, and the Size element is
             // then not copied into the scale-9 size.
             EXPECT_FALSE(o->scale9Enabled());
             EXPECT_EQ(o->scale9Size()->width(), 0.0f);
             EXPECT_EQ(o->scale9Size()->height(), 0.0f);
         },
         [](Button* b) {
             EXPECT_FALSE(b->isScale9Enabled());
             // The size still arrives through the common widget options, which read the same Size
             // element.
             EXPECT_EQ(b->getContentSize(), Size(50, 30));
         },
         {},
         {}},
        {"title: text, font, size and colour (alpha not read, low 8 bits kept)",
         "<AbstractNodeData ButtonText=\"Go\" FontSize=\"22px\" FontName=\"Sans\">"
         "<TextColor A=\"7\" R=\"300\" G=\"20\" B=\"30\"/></AbstractNodeData>",
         [](const SlbButtonOptions* o) {
             EXPECT_EQ(o->text()->str(), "Go");
             EXPECT_EQ(o->fontName()->str(), "Sans");
             // The size is read up to the first character that is not a digit, so "22px" gives 22.
             EXPECT_EQ(o->fontSize(), 22);
             EXPECT_EQ(o->textColor()->a(), 255);
             // 300 - 256 = 44, as the channel keeps 8 bits. The A="7" of the same element is
             // ignored, so alpha stays 255.
             EXPECT_EQ(o->textColor()->r(), 44);
             EXPECT_EQ(o->textColor()->g(), 20);
             EXPECT_EQ(o->textColor()->b(), 30);
         },
         [](Button* b) {
             EXPECT_EQ(b->getTitleText(), "Go");
             EXPECT_EQ(b->getTitleFontName(), "Sans");
             EXPECT_EQ(b->getTitleFontSize(), 22.0f);
             EXPECT_EQ(b->getTitleColor(), Color3B(44, 20, 30));
         },
         {},
         {}},
        {"display state: only \"True\" keeps it on",
         "<AbstractNodeData DisplayState=\"true\"/>",
         [](const SlbButtonOptions* o) {
             // False differs from the field's default of true, so it has to be stored. Leaving it
             // out would read back as true.
             EXPECT_TRUE(stored(o, SlbButtonOptions::VT_DISPLAYSTATE));
             EXPECT_FALSE(o->displayState());
         },
         [](Button* b) {
             // One option drives two states of the button: without it the button is neither bright
             // nor enabled.
             EXPECT_FALSE(b->isBright());
             EXPECT_FALSE(b->isEnabled());
         },
         {},
         {}},
        {"sprite-frame images list their sheet, a font never does; what is missing is named",
         "<AbstractNodeData><NormalFileData Type=\"MarkedSubImage\" Path=\"red.png\" Plist=\"sheet.plist\"/>"
         "<PressedFileData Type=\"Normal\" Path=\"gone.png\" Plist=\"\"/>"
         "<DisabledFileData Type=\"Default\" Path=\"\"/>"
         "<FontResource Type=\"MarkedSubImage\" Path=\"gone.ttf\" Plist=\"fonts.plist\"/></AbstractNodeData>",
         [](const SlbButtonOptions* o) {
             // For a sprite frame the missing thing is reported by its sheet, so the label
             // expected below is sheet.plist and not red.png. The disabled image has an empty path
             // and gives no label.
             EXPECT_EQ(o->normalData()->resourceType(), 1);
             EXPECT_EQ(o->normalData()->path()->str(), "red.png");
             EXPECT_EQ(o->normalData()->plistFile()->str(), "sheet.plist");
             EXPECT_EQ(o->pressedData()->resourceType(), 0);
             // The font keeps resource type 1, yet fonts.plist is not among the sheets expected
             // below, and the label names the font file itself.
             EXPECT_EQ(o->fontResource()->resourceType(), 1);
             EXPECT_EQ(o->fontResource()->path()->str(), "gone.ttf");
         },
         [](Button* b) { EXPECT_EQ(b->getTitleFontName(), ""); },
         {"sheet.plist"},
         {"sheet.plist missed", "gone.png missed", "gone.ttf missed"}},
        {"in the simulator a marked sub-image is a file",
         "<AbstractNodeData><NormalFileData Type=\"MarkedSubImage\" Path=\"red.png\" Plist=\"sheet.plist\"/>"
         "<PressedFileData Type=\"PlistSubImage\" Path=\"p.png\" Plist=\"p.plist\"/></AbstractNodeData>",
         [](const SlbButtonOptions* o) {
             // In the simulator the marked image counts as a file: its sheet is not listed, and
             // red.png itself is reported missing. "PlistSubImage" stays a sprite frame in both
             // modes.
             EXPECT_EQ(o->normalData()->resourceType(), 0);
             EXPECT_EQ(o->pressedData()->resourceType(), 1);
         },
         nullptr,
         {"p.plist"},
         {"red.png missed", "p.plist missed"},
         true},
    };
    runXmlCases(reader(), cases);
}

// The disabled image is the one file not written here, so it must be the sole label while the
// other two images load.
TEST_F(ButtonReaderTest, TheStateImagesDrawAndAMissingOneIsNamedWhileTheOthersLoad) {
    writeImage("red.png", 40, 20, [](int, int) { return bolt::renderer_test::kRed; });
    writeImage("green.png", 40, 20, [](int, int) { return bolt::renderer_test::kGreen; });
    Button* button = widgetFrom(
        "<AbstractNodeData><Size X=\"40\" Y=\"20\"/><Position X=\"100\" Y=\"100\"/>"
        "<NormalFileData Type=\"Normal\" Path=\"red.png\"/><PressedFileData Type=\"Normal\" "
        "Path=\"green.png\"/>"
        "<DisabledFileData Type=\"Normal\" Path=\"missing/disabled.png\"/></AbstractNodeData>");
    ASSERT_NE(button, nullptr);
    // Compares the whole list, so an extra label for one of the images that do exist fails as
    // well.
    EXPECT_EQ(missedLabels(button), Strings{"missing/disabled.png missed"});
    scene->addChild(button);
    render(scene);
    // The button covers 100 to 140 by 100 to 120, and the window stays a few pixels inside that so
    // blended edges do not matter. It holds at least 35 * 15 = 525 pixels, so more than 500 means
    // nearly all are red.
    EXPECT_GT(countPixels(102, 102, 137, 117, isRed), 500);
    // Nothing red may appear near the origin, which shows that the image is drawn at the button's
    // position.
    EXPECT_EQ(countPixels(0, 0, 95, 95, isRed), 0);

    // The title draws over the image in its colour.
    button->setTitleText("WWW");
    render(scene);
    // The image is solid red, so white pixels here come from the title. Their number depends on
    // the font, so the test asks for more than none.
    EXPECT_GT(countPixels(100, 100, 139, 119, isWhite), 0);
}

// Both images name the same sheet, but just one of the two frames is in it. A missing frame is not
// reported as long as its sheet and texture exist.
TEST_F(ButtonReaderTest, ASpriteFrameImageComesFromTheFrameCacheAndAnUncachedFrameOfAPresentSheetIsNotNamed) {
    writeImage("sheet.png", 64, 64, [](int, int) { return bolt::renderer_test::kRed; });
    writePlist(
        "sheet.plist",
        bolt::sprite_frame_test::sheet(
            2, {{"red.png", bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{40,20}}"))}}, "sheet.png"));
    // The cache has to be filled before the button is built. The frame is found there by the name
    // red.png, and this test writes no image file of that name.
    frames->addSpriteFramesWithFile("sheet.plist");
    Button* button = widgetFrom(
        "<AbstractNodeData><Size X=\"40\" Y=\"20\"/><Position X=\"100\" Y=\"100\"/>"
        "<NormalFileData Type=\"MarkedSubImage\" Path=\"red.png\" Plist=\"sheet.plist\"/>"
        "<PressedFileData Type=\"MarkedSubImage\" Path=\"notcached.png\" Plist=\"sheet.plist\"/>"
        "</AbstractNodeData>");
    ASSERT_NE(button, nullptr);
    // The pressed frame's sheet and texture are both there: nothing is loaded and nothing named.
    EXPECT_EQ(missedLabels(button), Strings{});
    scene->addChild(button);
    render(scene);
    // The frame is cut from the top left 40 by 20 of a fully red 64 by 64 sheet, so the same
    // window and threshold as for a plain file apply.
    EXPECT_GT(countPixels(102, 102, 137, 117, isRed), 500);
}

TEST_F(ButtonReaderTest, ATableWithoutItsStringsStructsAndCommonOptionsReadsAsTheBuilderDefaults) {
    // A table from another producer: only the scale-9 flag, everything else absent.
    flatbuffers::FlatBufferBuilder bare;
    // The builder writes just the fields that are added, which leaves the nested tables, structs
    // and strings null for the reader.
    SlbButtonOptionsBuilder options(bare);
    options.add_scale9Enabled(true);
    Button* button = nodeFrom<Button>(
        reader(), reader_test::finish(bare, flatbuffers::Offset<flatbuffers::Table>(options.Finish().o)));
    ASSERT_NE(button, nullptr);
    // Scale-9 has to be switched on even though neither the insets nor the scale-9 size is there
    // to go with it.
    EXPECT_TRUE(button->isScale9Enabled());
    EXPECT_EQ(button->getTitleText(), "");
    EXPECT_EQ(button->getTitleColor(), Color3B(255, 255, 255));
    // Without the common options there is no size to apply, so the button ends at zero by zero.
    EXPECT_EQ(button->getContentSize(), Size(0, 0));
    // Absent image and font data must not be reported as missing files; a label needs a path.
    EXPECT_TRUE(missedLabels(button).empty());
}

TEST_F(ButtonReaderTest, ADamagedTableIsRefusedBeforeAnythingReadsIt) {
    reader_test::BuiltOptions options = optionsFromXml(
        reader(), "<AbstractNodeData ButtonText=\"Go\"><NormalFileData Path=\"a.png\"/></AbstractNodeData>");
    // The uncut table has to pass first, or the refusal below would prove nothing about the
    // damage.
    ASSERT_TRUE(options.verifiesWith(reader()));
    // Cut the buffer short: the title and images now lie outside it.
    options.bytes.resize(options.bytes.size() / 2);
    EXPECT_FALSE(options.verifiesWith(reader()));
    // A refused table must give no node at all, not a button filled with defaults.
    EXPECT_EQ(nodeFrom<Button>(reader(), options), nullptr);
}

// All rows run against the same files, the same cached sheet and the same layout directory, which
// are prepared once before the list.
TEST_F(ButtonReaderTest, JsonOptionsSetTheImagesTitleAndScale9) {
    // Written under ui/ but named "red.png" in the JSON, so the rows that use it pass only if the
    // layout's directory is put in front of the path.
    writeImage("ui/red.png", 40, 20, [](int, int) { return bolt::renderer_test::kRed; });
    writeImage("sheet.png", 64, 64, [](int, int) { return bolt::renderer_test::kRed; });
    writePlist("sheet.plist",
               bolt::sprite_frame_test::sheet(
                   2, {{"frame.png", bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{30,10}}"))}},
                   "sheet.png"));
    // The JSON names a frame but no sheet, so frame.png can be found just because its sheet is
    // cached beforehand.
    frames->addSpriteFramesWithFile("sheet.plist");
    // Files of a JSON layout are found beside it.
    GUIReader::getInstance()->setFilePath("ui/");
    const widget_reader_test::JsonCase<Button> cases[] = {
        {"no keys: title size 14, white, no font, scale-9 off", "{}",
         [](Button* b) {
             EXPECT_EQ(b->getTitleText(), "");
             EXPECT_EQ(b->getTitleFontSize(), 14.0f);
             EXPECT_EQ(b->getTitleColor(), Color3B(255, 255, 255));
             EXPECT_EQ(b->getTitleFontName(), "");
             EXPECT_FALSE(b->isScale9Enabled());
             // With no image given, the normal texture has no size.
             EXPECT_EQ(b->getNormalTextureSize(), Size(0, 0));
         }},
        {"title keys (colour bytes keep their low 8 bits)",
         R"({"text": "Go", "textColorR": 300, "fontSize": 22, "fontName": "Sans"})",
         [](Button* b) {
             EXPECT_EQ(b->getTitleText(), "Go");
             // Green and blue have no key, and each falls back to 255 on its own; red is 300 - 256
             // = 44.
             EXPECT_EQ(b->getTitleColor(), Color3B(44, 255, 255));
             EXPECT_EQ(b->getTitleFontSize(), 22.0f);
             EXPECT_EQ(b->getTitleFontName(), "Sans");
         }},
        {"a file beside the layout and a sprite frame",
         R"({"normalData": {"path": "red.png", "resourceType": 0},
             "pressedData": {"path": "frame.png", "resourceType": 1}})",
         [](Button* b) { EXPECT_EQ(b->getNormalTextureSize(), Size(40, 20)); }},
        {"scale-9 off ignores the insets and the scale-9 size",
         R"({"scale9Enable": false, "capInsetsX": 5, "scale9Width": 70, "scale9Height": 30, "width": 10, "height": 10})",
         [](Button* b) {
             EXPECT_FALSE(b->isScale9Enabled());
             // The row gives capInsetsX as 5, so an empty rectangle shows that the insets were not
             // applied while scale-9 is off.
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), bolt::Rect());
         }},
        {"scale-9 on with both sizes",
         R"({"scale9Enable": true, "normalData": {"path": "red.png"}, "capInsetsX": 2, "capInsetsY": 3,
             "capInsetsWidth": 4, "capInsetsHeight": 5, "scale9Width": 70, "scale9Height": 30})",
         [](Button* b) {
             EXPECT_TRUE(b->isScale9Enabled());
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), bolt::Rect(2, 3, 4, 5));
             // The scale-9 size is applied when both its width and its height are given. The next
             // row gives just a width of 70, and the content size must then not take it.
             EXPECT_EQ(b->getContentSize(), Size(70, 30));
         }},
        {"scale-9 on with only a width keeps the content size",
         R"({"scale9Enable": true, "scale9Width": 70})",
         [](Button* b) { EXPECT_NE(b->getContentSize().width, 70.0f); }},
    };
    runJsonCases(reader(), cases);
}

// In this format each value is text, and the keys of a node are read in the order they come.
// Settings made up of several keys must therefore wait until the node is complete.
TEST_F(ButtonReaderTest, BinaryJsonNodesSetTheImagesTitleAndScale9AfterTheBasicProperties) {
    using widget_reader_test::image;
    using widget_reader_test::value;
    writeImage("ui/red.png", 40, 20, [](int, int) { return bolt::renderer_test::kRed; });
    // The directory is kept on a shared reader object, so it has to be set before the rows run and
    // is not passed in with each one.
    GUIReader::getInstance()->setFilePath("ui/");
    // The first row shows that flags differ by format: here "1" is the text that turns scale-9 on
    // and "true" does not, whereas project XML wants "True".
    const widget_reader_test::BinaryCase<Button> cases[] = {
        {"scale-9 is on for \"1\" only",
         {value("scale9Enable", "true")},
         [](Button* b) { EXPECT_FALSE(b->isScale9Enabled()); }},
        {"an image beside the layout, title, font and the basic and colour keys",
         {value("textColorR", "10"), image("normalData", "red.png", "0"), value("text", "Go"),
          value("fontSize", "22"), value("fontName", "Sans"), value("tag", "7"), value("colorG", "20"),
          value("textColorB", "300")},
         [](Button* b) {
             // The keys are mixed on purpose: textColorR comes first and textColorB last, with the
             // image, the title and the widget's own colour key between them. None of these may
             // depend on its neighbours.
             EXPECT_EQ(b->getNormalTextureSize(), Size(40, 20));
             EXPECT_EQ(b->getTitleText(), "Go");
             EXPECT_EQ(b->getTitleFontSize(), 22.0f);
             EXPECT_EQ(b->getTitleFontName(), "Sans");
             // The title colour is applied once the whole node is read.
             EXPECT_EQ(b->getTitleColor(), Color3B(10, 255, 44));
             EXPECT_EQ(b->getTag(), 7);
             // The colorG key belongs to the button and textColorG would belong to the title, so
             // 20 shows up here and not in the title colour above.
             EXPECT_EQ(b->getColor(), Color3B(255, 20, 255));
         }},
        {"scale-9 insets and size are applied after the node",
         {value("capInsetsX", "2"), value("capInsetsY", "3"), value("capInsetsWidth", "4"),
          value("capInsetsHeight", "5"), value("scale9Width", "70"), value("scale9Height", "30"),
          image("normalData", "red.png", "0"), value("scale9Enable", "1")},
         [](Button* b) {
             // The insets and the size come first in this row and scale9Enable comes last. Applied
             // as they are read, they would reach a button that is not yet in scale-9 mode.
             EXPECT_TRUE(b->isScale9Enabled());
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), bolt::Rect(2, 3, 4, 5));
             EXPECT_EQ(b->getContentSize(), Size(70, 30));
         }},
    };
    runBinaryCases(reader(), cases);
}

TEST_F(ButtonReaderTest, RegisteredUnderItsClassName) {
    // The two pointers must be equal, so the factory hands out the shared instance and not a new
    // reader for each call.
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("ButtonReader"), ButtonReader::getInstance());
}

}  // namespace button_reader_test
}  // namespace studio
