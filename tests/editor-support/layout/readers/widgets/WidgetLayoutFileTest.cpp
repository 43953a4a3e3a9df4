#include <gtest/gtest.h>

#include <string>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/editor-support/layout/readers/widgets/CheckBoxReader.h"
#include "bolt/editor-support/layout/readers/widgets/ImageViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextFieldReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextReader.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/text/TextField.h"
#include "bolt/ui/widgets/Button.h"
#include "bolt/ui/widgets/CheckBox.h"
#include "bolt/ui/widgets/ImageView.h"
#include "tests/editor-support/layout/readers/widgets/WidgetReaderTestSupport.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace studio {
namespace widget_layout_file_test {

using widget_reader_test::isRed;
using widget_reader_test::Strings;
using widget_reader_test::WidgetReaderTest;

// A project converted and written as a binary layout file, then loaded as scripts load screens: the
// editor's class names reach these readers, and the sprite sheet a button's image comes from is
// loaded before the button is built.
TEST_F(WidgetReaderTest, ProjectWidgetsLoadFromALayoutFile) {
    // The readers register themselves when their files are linked: make sure they are.
    ASSERT_NE(ButtonReader::getInstance(), nullptr);
    ASSERT_NE(CheckBoxReader::getInstance(), nullptr);
    ASSERT_NE(ImageViewReader::getInstance(), nullptr);
    ASSERT_NE(TextReader::getInstance(), nullptr);
    ASSERT_NE(TextFieldReader::getInstance(), nullptr);
    writeImage("sheet.png", 64, 64, [](int, int) { return bolt::renderer_test::kRed; });
    writePlist(
        "sheet.plist",
        bolt::sprite_frame_test::sheet(
            2, {{"red.png", bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{40,20}}"))}}, "sheet.png"));
    writeText("widgets.slb", reader_test::projectLayoutBytes(R"(
            <AbstractNodeData Name="button" ctype="ButtonObjectData" ButtonText="Go">
              <Size X="40" Y="20"/><Position X="100" Y="100"/>
              <NormalFileData Type="MarkedSubImage" Path="red.png" Plist="sheet.plist"/>
            </AbstractNodeData>
            <AbstractNodeData Name="box" ctype="CheckBoxObjectData" CheckedState="True" DisplayState="False"/>
            <AbstractNodeData Name="image" ctype="ImageViewObjectData">
              <FileData Type="Normal" Path="gone.png"/>
            </AbstractNodeData>
            <AbstractNodeData Name="label" ctype="TextObjectData" LabelText="Hi" FontSize="12"/>
            <AbstractNodeData Name="area" ctype="TextAreaObjectData" LabelText="Area"/>
            <AbstractNodeData Name="field" ctype="TextFieldObjectData" PlaceHolderText="Name" MaxLengthEnable="True"/>)"));

    bolt::Node* root = bolt::StudioLoader::createNode("widgets.slb");
    ASSERT_NE(root, nullptr);

    auto* button = dynamic_cast<bolt::ui::Button*>(root->getChildByName("button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleText(), "Go");
    EXPECT_TRUE(missedLabels(button).empty());

    auto* box = dynamic_cast<bolt::ui::CheckBox*>(root->getChildByName("box"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isSelected());
    EXPECT_FALSE(box->isEnabled());

    auto* image = dynamic_cast<bolt::ui::ImageView*>(root->getChildByName("image"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(missedLabels(image), Strings{"gone.png missed"});

    auto* label = dynamic_cast<bolt::ui::Text*>(root->getChildByName("label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Hi");
    EXPECT_EQ(label->getFontSize(), 12);
    auto* area = dynamic_cast<bolt::ui::Text*>(root->getChildByName("area"));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->getString(), "Area");

    auto* field = dynamic_cast<bolt::ui::TextField*>(root->getChildByName("field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getPlaceHolder(), "Name");
    EXPECT_TRUE(field->isMaxLengthEnabled());
    EXPECT_EQ(field->getMaxLength(), 10);

    // The frame came from the sheet the loader loaded first: the button shows it (its title
    // covers a few of its pixels).
    scene->addChild(root);
    render(scene);
    EXPECT_GT(countPixels(102, 102, 137, 117, isRed), 300);
}

}  // namespace widget_layout_file_test
}  // namespace studio
