/*
 * Checks how ImageViewReader sets the image, the scale-9 switch, the size and the cap insets of an
 * ImageView from project XML, JSON and binary JSON. The three forms do not agree on defaults or on
 * how a flag is written, so each has its own table of cases, run by a shared helper. Two further
 * tests build a widget from XML and render it, one with a sliced image and one with a frame from
 * the sprite-frame cache, and judge the result by counting coloured pixels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/ImageViewReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/ImageView.h"
#include "tests/editor-support/layout/readers/widgets/WidgetReaderTestSupport.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace studio {
namespace image_view_reader_test {

using bolt::Color4B;
using bolt::Rect;
using bolt::Size;
using bolt::ui::ImageView;
using Strings = std::vector<std::string>;
using widget_reader_test::isBlue;
using widget_reader_test::isGreen;
using widget_reader_test::isRed;

class ImageViewReaderTest : public widget_reader_test::WidgetReaderTestOf<ImageViewReader, ImageView> {};

TEST_F(ImageViewReaderTest, ProjectElementsBuildTheTableAndTheTableBuildsTheImageView) {
    // The last two members of a row are the sheets the conversion must list and the missing-image
    // labels expected on the widget. Rows without an image file still expect " missed", because
    // the empty image counts as one that did not load.
    const widget_reader_test::XmlCase<SlbImageViewOptions, ImageView> cases[] = {
        {"no attributes: empty image (shown as missing), zero insets and size stored, scale-9 off",
         "<AbstractNodeData/>",
         [](const SlbImageViewOptions* o) {
             ASSERT_NE(o->fileNameData(), nullptr);
             EXPECT_EQ(o->fileNameData()->path()->str(), "");
             // Insets and size must be present even when the element gives none; the later rows
             // read through these pointers without a null check.
             ASSERT_NE(o->capInsets(), nullptr);
             ASSERT_NE(o->scale9Size(), nullptr);
             // Off is the schema default, so the field is left out of the table.
             EXPECT_FALSE(stored(o, SlbImageViewOptions::VT_SCALE9ENABLED));
         },
         [](ImageView* v) { EXPECT_FALSE(v->isScale9Enabled()); },
         {},
         {" missed"}},
        {"scale-9 on: the Size element is the scale-9 size, the Scale9 attributes the insets",
         "<AbstractNodeData Scale9Enable=\"True\" Scale9OriginX=\"1\" Scale9OriginY=\"2\" Scale9Width=\"3\" "
         "Scale9Height=\"4\"><Size X=\"50\" Y=\"30\"/></AbstractNodeData>",
         [](const SlbImageViewOptions* o) {
             EXPECT_TRUE(o->scale9Enabled());
             // The attributes hold 1, 2, 3 and 4, so checking the first and the last would show a
             // shifted order.
             EXPECT_EQ(o->capInsets()->x(), 1.0f);
             EXPECT_EQ(o->capInsets()->height(), 4.0f);
             EXPECT_EQ(o->scale9Size()->width(), 50.0f);
             EXPECT_EQ(o->scale9Size()->height(), 30.0f);
         },
         [](ImageView* v) {
             EXPECT_TRUE(v->isScale9Enabled());
             // With scale-9 on, the content size is the Size element's 50 x 30.
             EXPECT_EQ(v->getContentSize(), Size(50, 30));
         },
         {},
         {" missed"}},
        {"scale-9 off: the size is the common one",
         "<AbstractNodeData Scale9Enable=\"1\"><Size X=\"50\" Y=\"30\"/></AbstractNodeData>",
         [](const SlbImageViewOptions* o) {
             // Scale9Enable is "1" here, and in project XML that does not switch scale-9 on as
             // "True" does. The Size element then stays out of scale9Size, which is zero, and
             // still reaches the widget as its ordinary size.
             EXPECT_FALSE(o->scale9Enabled());
             EXPECT_EQ(o->scale9Size()->width(), 0.0f);
         },
         [](ImageView* v) {
             EXPECT_FALSE(v->isScale9Enabled());
             EXPECT_EQ(v->getContentSize(), Size(50, 30));
         },
         {},
         {" missed"}},
        {"the type carries over to a later FileData element; its sheet name does not",
         "<AbstractNodeData><FileData Type=\"MarkedSubImage\" Path=\"a.png\" Plist=\"a.plist\"/>"
         "<FileData Path=\"b.png\"/></AbstractNodeData>",
         [](const SlbImageViewOptions* o) {
             // The second element gives only a path, so b.png replaces a.png while type 1 and the
             // table's plistFile stay as the first element set them. The list of sheets works per
             // element instead: "a.plist" for the first and an empty name for the second.
             EXPECT_EQ(o->fileNameData()->resourceType(), 1);
             EXPECT_EQ(o->fileNameData()->path()->str(), "b.png");
             EXPECT_EQ(o->fileNameData()->plistFile()->str(), "a.plist");
         },
         nullptr,
         {"a.plist", ""},
         {"a.plist missed"}},
    };
    runXmlCases(reader(), cases);
}

TEST_F(ImageViewReaderTest, ASlicedImageDrawsAtItsOwnSizeWithItsInsets) {
    // 30 x 30 in 10-pixel bands: corners red, edges green, centre blue.
    const std::string bands = writeImage("bands.png", 30, 30, [](int x, int y) {
        // Integer division gives the band number, 0 to 2. Pixel (15, 5) is in column 1, row 0, and
        // so is green.
        const int col = x / 10, row = y / 10;
        // The centre has to be tested first, since it also meets the edge condition on the next
        // line.
        if (col == 1 && row == 1) return bolt::renderer_test::kBlue;
        if (col == 1 || row == 1) return bolt::renderer_test::kGreen;
        return bolt::renderer_test::kRed;
    });
    // Without smoothing, the stretched bands keep sharp borders. Blended border pixels could fail
    // every colour test and pull the counts below their expected values.
    textures->addImage(bands)->setAliasTexParameters();
    ImageView* imageView = widgetFrom(
        "<AbstractNodeData Scale9Enable=\"True\" Scale9OriginX=\"10\" Scale9OriginY=\"10\" "
        "Scale9Width=\"10\" "
        "Scale9Height=\"10\"><Size X=\"90\" Y=\"60\"/><Position X=\"100\" Y=\"100\"/>"
        "<FileData Type=\"Normal\" Path=\"bands.png\"/></AbstractNodeData>");
    ASSERT_NE(imageView, nullptr);
    EXPECT_TRUE(missedLabels(imageView).empty());
    // The insets are the origin and size of the stretchable middle, not margins: it starts at (10,
    // 10) and is 10 x 10.
    EXPECT_EQ(imageView->getCapInsets(), Rect(10, 10, 10, 10));
    scene->addChild(imageView);
    render(scene);
    // Corners stay 10 x 10; the centre stretches to 70 x 40.
    EXPECT_NEAR(countPixels(90, 90, 200, 170, isRed), 400, 40);
    // Two 10-pixel corners come off each side: 90 - 20 = 70 and 60 - 20 = 40, so 2800 blue pixels.
    // The four corners together make the 400 red ones.
    EXPECT_NEAR(countPixels(90, 90, 200, 170, isBlue), 70 * 40, 150);
    EXPECT_GT(countPixels(90, 90, 200, 170, isGreen), 0);
}

TEST_F(ImageViewReaderTest, AnImageFromTheFrameCacheDraws) {
    writeImage("sheet.png", 64, 64, [](int, int) { return bolt::renderer_test::kRed; });
    writePlist(
        "sheet.plist",
        bolt::sprite_frame_test::sheet(
            2, {{"red.png", bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{40,20}}"))}}, "sheet.png"));
    // The frame must be in the cache before the widget is built, because the reader looks it up
    // there by name; this step stands in for what a layout load does with its listed sheets.
    frames->addSpriteFramesWithFile("sheet.plist");
    ImageView* imageView = widgetFrom(
        "<AbstractNodeData><Size X=\"40\" Y=\"20\"/><Position X=\"100\" Y=\"100\"/>"
        "<FileData Type=\"MarkedSubImage\" Path=\"red.png\" Plist=\"sheet.plist\"/></AbstractNodeData>");
    ASSERT_NE(imageView, nullptr);
    // Converting the element must also list the sheet, so that a layout file can name it for
    // loading.
    EXPECT_EQ(sheetsListed(built), Strings{"sheet.plist"});
    EXPECT_TRUE(missedLabels(imageView).empty());
    scene->addChild(imageView);
    render(scene);
    EXPECT_GT(countPixels(102, 102, 137, 117, isRed), 500);
}

TEST_F(ImageViewReaderTest, JsonOptionsLoadTheImageThenSetScale9WithItsOwnDefaults) {
    writeImage("ui/red.png", 30, 30, [](int, int) { return bolt::renderer_test::kRed; });
    GUIReader::getInstance()->setFilePath("ui/");
    const widget_reader_test::JsonCase<ImageView> cases[] = {
        {"no keys: no image, scale-9 off", "{}",
         [](ImageView* v) {
             // Unlike an empty project element, options without an image leave the view with no
             // size.
             EXPECT_EQ(v->getVirtualRendererSize(), Size(0, 0));
             EXPECT_FALSE(v->isScale9Enabled());
         }},
        {"an empty path loads nothing", R"({"fileNameData": {"path": "", "resourceType": 0}})",
         [](ImageView* v) { EXPECT_EQ(v->getVirtualRendererSize(), Size(0, 0)); }},
        {"a file beside the layout", R"({"fileNameData": {"path": "red.png"}})",
         [](ImageView* v) { EXPECT_EQ(v->getVirtualRendererSize(), Size(30, 30)); }},
        {"scale-9 on without its keys: 80 x 80 with insets (0, 0, 1, 1)",
         R"({"fileNameData": {"path": "red.png"}, "scale9Enable": true})",
         [](ImageView* v) {
             EXPECT_TRUE(v->isScale9Enabled());
             // These fallbacks belong to the JSON form; the 30 x 30 size of red.png plays no part
             // once scale-9 is on.
             EXPECT_EQ(v->getContentSize(), Size(80, 80));
             EXPECT_EQ(v->getCapInsets(), Rect(0, 0, 1, 1));
         }},
        {"scale-9 keys",
         R"({"fileNameData": {"path": "red.png"}, "scale9Enable": true, "scale9Width": 60, "scale9Height": 40,
             "capInsetsX": 5, "capInsetsY": 6, "capInsetsWidth": 7, "capInsetsHeight": 8})",
         [](ImageView* v) {
             // The four inset values all differ, so a swapped key would show.
             EXPECT_EQ(v->getContentSize(), Size(60, 40));
             EXPECT_EQ(v->getCapInsets(), Rect(5, 6, 7, 8));
         }},
    };
    runJsonCases(reader(), cases);
}

TEST_F(ImageViewReaderTest, BinaryJsonNodesSetTheImageSizeOneDimensionAtATimeAndInsetsOnlyWithScale9) {
    using widget_reader_test::image;
    using widget_reader_test::value;
    writeImage("ui/red.png", 30, 30, [](int, int) { return bolt::renderer_test::kRed; });
    GUIReader::getInstance()->setFilePath("ui/");
    // The nodes of a case are listed in the order the file stores them, and that order matters for
    // sizes. Insets are different: one case gives them before scale9Enable and they still take
    // effect. The basic width and height, 50 and 20, win over the scale-9 width of 60.
    const widget_reader_test::BinaryCase<ImageView> cases[] = {
        {"an image beside the layout",
         {image("fileNameData", "red.png", "0")},
         [](ImageView* v) { EXPECT_EQ(v->getVirtualRendererSize(), Size(30, 30)); }},
        {"each scale-9 dimension keeps the other as the content size has it then",
         {image("fileNameData", "red.png", "0"), value("ignoreSize", "1"), value("scale9Height", "40"),
          value("scale9Width", "60")},
         [](ImageView* v) {
             // The image's own size stays the content size; the size asked for last is 60 by the
             // content height of that moment, not by the 40 asked for before.
             EXPECT_EQ(v->getContentSize(), Size(30, 30));
             // Height 40 first asks for 30 x 40, but ignoreSize keeps the content at 30 x 30, so
             // width 60 then asks for 60 x 30 and the 40 is lost.
             EXPECT_EQ(v->getCustomSize(), Size(60, 30));
         }},
        {"the basic size comes after the scale-9 size",
         {image("fileNameData", "red.png", "0"), value("scale9Enable", "1"), value("scale9Width", "60"),
          value("width", "50"), value("height", "20")},
         [](ImageView* v) { EXPECT_EQ(v->getContentSize(), Size(50, 20)); }},
        {"insets with scale-9 on",
         {image("fileNameData", "red.png", "0"), value("capInsetsX", "5"), value("capInsetsY", "6"),
          value("capInsetsWidth", "7"), value("capInsetsHeight", "8"), value("scale9Enable", "1")},
         [](ImageView* v) { EXPECT_EQ(v->getCapInsets(), Rect(5, 6, 7, 8)); }},
        {"insets without scale-9 are not applied",
         {image("fileNameData", "red.png", "0"), value("capInsetsX", "5"), value("capInsetsWidth", "7"),
          value("scale9Enable", "true")},
         [](ImageView* v) {
             // In this form "1" switches scale-9 on and the word "true" does not, so the insets
             // that were read are dropped and the widget keeps its empty rectangle.
             EXPECT_FALSE(v->isScale9Enabled());
             EXPECT_EQ(v->getCapInsets(), Rect());
         }},
    };
    runBinaryCases(reader(), cases);
}

TEST_F(ImageViewReaderTest, RegisteredUnderItsClassName) {
    // The name must match the class name exactly, and the object returned must be the shared
    // instance itself.
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("ImageViewReader"),
              ImageViewReader::getInstance());
}

}  // namespace image_view_reader_test
}  // namespace studio
