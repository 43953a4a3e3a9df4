/*
 * Feeds check box descriptions to CheckBoxReader as project XML, as a hand-built options table, as
 * JSON and as binary JSON, and compares the widget with what is expected. On the XML route an
 * element first becomes an options table and the widget is then built from that table, so both
 * halves can be checked. The JSON and binary JSON routes instead change a widget the test made
 * itself. Where drawing matters, the widget goes on the scene, a frame is rendered and coloured
 * pixels are counted, which needs the image files written before the reader runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/CheckBoxReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/CheckBox.h"
#include "tests/editor-support/layout/readers/widgets/WidgetReaderTestSupport.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace studio {
namespace check_box_reader_test {

using bolt::Color4B;
using bolt::ui::CheckBox;
using Strings = std::vector<std::string>;
using widget_reader_test::isGreen;
using widget_reader_test::isRed;

// The empty subclass gives the suite its own name; reader() and widgetFrom() come from the base,
// already typed for this reader and widget.
class CheckBoxReaderTest : public widget_reader_test::WidgetReaderTestOf<CheckBoxReader, CheckBox> {};

TEST_F(CheckBoxReaderTest, ProjectElementsBuildTheTableAndTheTableBuildsTheCheckBox) {
    // Every image that does not load is shown, even without a name: an empty project has five.
    const Strings fiveUnnamed(5, " missed");
    // A row holds its name, the project XML, a check on the options table, a check on the built
    // widget, the sprite sheets the conversion must list and the expected texts of the
    // missing-image labels. The last row passes nullptr because it has no widget check.
    const widget_reader_test::XmlCase<SlbCheckBoxOptions, CheckBox> cases[] = {
        {"no attributes: not selected (stored), display state on (not stored), five empty images",
         "<AbstractNodeData/>",
         [](const SlbCheckBoxOptions* o) {
             // FlatBuffers leaves out a field that equals its schema default. The default here is
             // true, so an unselected box has to be written out, while a display state of on is
             // not.
             EXPECT_TRUE(stored(o, SlbCheckBoxOptions::VT_SELECTEDSTATE));
             EXPECT_FALSE(o->selectedState());
             EXPECT_FALSE(stored(o, SlbCheckBoxOptions::VT_DISPLAYSTATE));
             for (const SlbResourceData* r :
                  {o->backGroundBoxData(), o->backGroundBoxSelectedData(), o->frontCrossData(),
                   o->backGroundBoxDisabledData(), o->frontCrossDisabledData()}) {
                 // A failed ASSERT leaves this lambda at once, so path() is not called on a null
                 // image.
                 ASSERT_NE(r, nullptr);
                 EXPECT_EQ(r->path()->str(), "");
                 EXPECT_EQ(r->resourceType(), 0);
             }
         },
         [](CheckBox* b) {
             EXPECT_FALSE(b->isSelected());
             EXPECT_TRUE(b->isBright());
             EXPECT_TRUE(b->isEnabled());
         },
         {},
         fiveUnnamed},
        {"checked (the default: not stored) and display state off",
         "<AbstractNodeData CheckedState=\"True\" DisplayState=\"False\"/>",
         [](const SlbCheckBoxOptions* o) {
             // The field is absent, yet the accessor must still answer true from the schema
             // default.
             EXPECT_FALSE(stored(o, SlbCheckBoxOptions::VT_SELECTEDSTATE));
             EXPECT_TRUE(o->selectedState());
             EXPECT_TRUE(stored(o, SlbCheckBoxOptions::VT_DISPLAYSTATE));
             EXPECT_FALSE(o->displayState());
         },
         [](CheckBox* b) {
             EXPECT_TRUE(b->isSelected());
             // One attribute drives two widget states: with DisplayState off the box is neither
             // bright nor enabled.
             EXPECT_FALSE(b->isBright());
             EXPECT_FALSE(b->isEnabled());
         },
         {},
         fiveUnnamed},
        {"the five image elements go to their fields in order; frames list their sheets",
         "<AbstractNodeData>"
         "<NodeDisableFileData Type=\"Normal\" Path=\"e.png\"/>"
         "<NormalBackFileData Type=\"Normal\" Path=\"a.png\"/>"
         "<PressedBackFileData Type=\"MarkedSubImage\" Path=\"b.png\" Plist=\"b.plist\"/>"
         "<NodeNormalFileData Type=\"Normal\" Path=\"c.png\"/>"
         "<DisableBackFileData Type=\"Default\" Path=\"d.png\"/>"
         "</AbstractNodeData>",
         [](const SlbCheckBoxOptions* o) {
             // Fields are matched by element name, not position: NodeDisableFileData comes first
             // in the XML but its e.png lands in frontCrossDisabledData. The labels expected below
             // follow the a to e order of the fields, and the frame's label names its sheet,
             // b.plist, not b.png.
             EXPECT_EQ(o->backGroundBoxData()->path()->str(), "a.png");
             EXPECT_EQ(o->backGroundBoxSelectedData()->path()->str(), "b.png");
             EXPECT_EQ(o->backGroundBoxSelectedData()->plistFile()->str(), "b.plist");
             EXPECT_EQ(o->backGroundBoxSelectedData()->resourceType(), 1);
             EXPECT_EQ(o->frontCrossData()->path()->str(), "c.png");
             EXPECT_EQ(o->backGroundBoxDisabledData()->path()->str(), "d.png");
             EXPECT_EQ(o->frontCrossDisabledData()->path()->str(), "e.png");
         },
         nullptr,
         {"b.plist"},
         {"a.png missed", "b.plist missed", "c.png missed", "d.png missed", "e.png missed"}},
    };
    runXmlCases(reader(), cases);
}

TEST_F(CheckBoxReaderTest, TheBoxDrawsAndImagesThatDoNotLoadAreShownEvenWithoutAName) {
    writeImage("box.png", 40, 20, [](int, int) { return bolt::renderer_test::kRed; });
    writeImage("sheet.png", 64, 64, [](int, int) { return bolt::renderer_test::kRed; });
    writePlist("sheet.plist",
               bolt::sprite_frame_test::sheet(
                   2, {{"cross.png", bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{20,20}}"))}},
                   "sheet.png"));
    // The sheet and its texture exist but the frame is not cached: the label has no name to show
    // (the button reader shows none in this case).
    CheckBox* checkBox = widgetFrom(
        "<AbstractNodeData CheckedState=\"False\"><Size X=\"40\" Y=\"20\"/><Position X=\"100\" Y=\"100\"/>"
        "<NormalBackFileData Type=\"Normal\" Path=\"box.png\"/>"
        "<PressedBackFileData Type=\"Normal\" Path=\"box.png\"/>"
        "<NodeNormalFileData Type=\"MarkedSubImage\" Path=\"cross.png\" Plist=\"sheet.plist\"/>"
        "<DisableBackFileData Type=\"Normal\" Path=\"box.png\"/>"
        "<NodeDisableFileData Type=\"Normal\" Path=\"box.png\"/>"
        "</AbstractNodeData>");
    ASSERT_NE(checkBox, nullptr);
    // Four of the images use box.png and load, so the cross alone leaves a label.
    EXPECT_EQ(missedLabels(checkBox), Strings{" missed"});
    scene->addChild(checkBox);
    render(scene);
    // The region lies two pixels inside the 40 x 20 box at (100, 100). That is at most 36 x 16 =
    // 576 pixels, so a threshold of 500 leaves room for some of another colour.
    EXPECT_GT(countPixels(102, 102, 137, 117, isRed), 500);
}

TEST_F(CheckBoxReaderTest, ATableFromAnotherProducerReadsAbsentStatesAsOnAndOtherResourceTypesAsMissing) {
    flatbuffers::FlatBufferBuilder bare;
    // The image has to be finished before the options builder below is created: FlatBuffers does
    // not allow a string or table to be built while another table is open in the same buffer.
    const auto odd = CreateSlbResourceDataDirect(bare, "box.png", "", 2);
    SlbCheckBoxOptionsBuilder options(bare);
    options.add_backGroundBoxData(odd);
    writeImage("box.png", 40, 20, [](int, int) { return bolt::renderer_test::kRed; });
    CheckBox* checkBox = nodeFrom<CheckBox>(
        reader(), reader_test::finish(bare, flatbuffers::Offset<flatbuffers::Table>(options.Finish().o)));
    ASSERT_NE(checkBox, nullptr);
    // Neither state was added to the table, so both come from the schema defaults, which are true.
    EXPECT_TRUE(checkBox->isSelected());
    EXPECT_TRUE(checkBox->isBright());
    // Type 2 loads nothing, even though the file exists; the absent images read as empty files.
    EXPECT_EQ(missedLabels(checkBox), Strings(5, " missed"));
}

TEST_F(CheckBoxReaderTest, JsonOptionsLoadTheFiveImagesButNoState) {
    writeImage("ui/box.png", 40, 40, [](int, int) { return bolt::renderer_test::kRed; });
    writeImage("ui/cross.png", 20, 20, [](int, int) { return bolt::renderer_test::kGreen; });
    // Relative image paths in the options start from this folder, so "box.png" finds ui/box.png.
    GUIReader::getInstance()->setFilePath("ui/");
    CheckBox* checkBox = CheckBox::create();
    // Starts from the opposite of the "selectedState": true given below; otherwise an applied
    // state could not be told from an ignored one.
    checkBox->setSelected(false);
    const rapidjson::Document options = json(R"({
        "backGroundBoxData": {"path": "box.png", "resourceType": 0},
        "backGroundBoxSelectedData": {"path": "box.png"},
        "frontCrossData": {"path": "cross.png", "resourceType": 0},
        "selectedState": true, "displayState": false})");
    reader()->setPropsFromJson(checkBox, options);
    // The size comes from box.png, which shows that the background was loaded; the two state keys
    // must leave the widget as it was.
    EXPECT_EQ(checkBox->getVirtualRendererSize(), bolt::Size(40, 40));
    EXPECT_FALSE(checkBox->isSelected());
    EXPECT_TRUE(checkBox->isBright());
    // Selected by hand, since the cross is drawn on a selected box and the options did not select
    // it.
    checkBox->setSelected(true);
    checkBox->setAnchorPoint(bolt::Vec2::ZERO);
    checkBox->setPosition(bolt::Vec2(100, 100));
    scene->addChild(checkBox);
    render(scene);
    // The box covers 40 x 40 = 1600 pixels. A cross at its own 20 x 20 size hides 400 of them and
    // leaves about 1200 red, so both thresholds are loose lower bounds.
    EXPECT_GT(countPixels(100, 100, 139, 139, isRed), 500);
    EXPECT_GT(countPixels(100, 100, 139, 139, isGreen), 200);
}

TEST_F(CheckBoxReaderTest, BinaryJsonNodesLoadTheFiveImagesWithTheBasicAndColourKeys) {
    using widget_reader_test::image;
    using widget_reader_test::value;
    writeImage("ui/box.png", 40, 40, [](int, int) { return bolt::renderer_test::kRed; });
    writeImage("ui/cross.png", 20, 20, [](int, int) { return bolt::renderer_test::kGreen; });
    GUIReader::getInstance()->setFilePath("ui/");
    // Numbers and flags are stored as text in this form. Position and a zero anchor come from the
    // file here, so the box fills the region counted at the end without being placed by hand.
    reader_test::BinaryJsonImage file(
        {image("backGroundBoxData", "box.png", "0"), image("frontCrossData", "cross.png", "0"),
         value("x", "100"), value("y", "100"), value("anchorPointX", "0"), value("anchorPointY", "0"),
         value("opacity", "255"), value("flipX", "1")});
    const auto loader = file.load();
    CheckBox* checkBox = CheckBox::create();
    reader()->setPropsFromBinary(checkBox, loader.get(), loader->getRootNode());
    EXPECT_EQ(checkBox->getVirtualRendererSize(), bolt::Size(40, 40));
    EXPECT_EQ(checkBox->getPosition(), bolt::Vec2(100, 100));
    EXPECT_TRUE(checkBox->isFlippedX());
    // The flip has been checked; it is taken off so that the pixels are counted on an unmirrored
    // box.
    checkBox->setFlippedX(false);
    checkBox->setSelected(true);
    scene->addChild(checkBox);
    render(scene);
    EXPECT_GT(countPixels(100, 100, 139, 139, isRed), 500);
    EXPECT_GT(countPixels(100, 100, 139, 139, isGreen), 200);
}

TEST_F(CheckBoxReaderTest, RegisteredUnderItsClassName) {
    // Compares pointers: the factory must hand out the reader's single instance, not a new object.
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("CheckBoxReader"),
              CheckBoxReader::getInstance());
}

}  // namespace check_box_reader_test
}  // namespace studio
