/*
 * Takes one small project through the whole route from editor XML to live widgets. The converter
 * turns the XML into a FlatBuffers buffer, the buffer is saved to disk, and StudioLoader reads it
 * back into a node tree whose children are looked up by name. The images, sheet and font are
 * written before loading, and the buffer is inspected and saved before the converter's builder is
 * deleted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/readers/widgets/LoadingBarReader.h"
#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextAtlasReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextBMFontReader.h"
#include "bolt/ui/text/TextAtlas.h"
#include "bolt/ui/text/TextBMFont.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "bolt/ui/widgets/Slider.h"
#include "tests/editor-support/layout/readers/widgets/ImageReaderTestSupport.h"

namespace studio {
namespace image_reader_layout_file_test {

using namespace image_reader_test;

// A project converted and written as a binary layout file, then loaded as scripts load screens: the
// sheet a slider's frame comes from is listed in the file and in the sprite-frame cache before the
// slider is built, the editor's older class names reach the text readers, and what is missing is
// marked on the widget that names it.
TEST_F(ImageReaderTest, ProjectWidgetsLoadFromALayoutFile) {
    // The readers register themselves when their files are linked: make sure they are.
    ASSERT_NE(SliderReader::getInstance(), nullptr);
    ASSERT_NE(LoadingBarReader::getInstance(), nullptr);
    ASSERT_NE(TextAtlasReader::getInstance(), nullptr);
    ASSERT_NE(TextBMFontReader::getInstance(), nullptr);

    writeImage("knobs.png", 20, 20, [](int, int) { return bolt::renderer_test::kRed; });
    bolt::ValueMap frames;
    // The frame key is the same "knob" that the slider's Ball elements give as Path; the frame
    // covers the whole 20 x 20 image.
    frames["knob"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{20,20}}"));
    writePlist("knobs.plist", bolt::sprite_frame_test::sheet(2, frames, "knobs.png"));
    writeImage("bar.png", 200, 20, [](int, int) { return bolt::renderer_test::kBlue; });
    writeDigitMap();
    writeBoxFont();

    // The file gone.png is deliberately not written, so the slider has one image that cannot load
    // while its others can.
    const std::string project = R"(<GameFile><PropertyGroup Version="3.10"/>
      <Content ctype="GameProjectContent"><Content>
        <ObjectData Name="Scene">
          <Children>
            <AbstractNodeData Name="slider" ctype="SliderObjectData" PercentInfo="40">
              <Size X="200" Y="20"/>
              <BackGroundData Type="Normal" Path="bar.png"/>
              <BallNormalData Type="MarkedSubImage" Path="knob" Plist="knobs.plist"/>
              <BallPressedData Type="MarkedSubImage" Path="knob" Plist="knobs.plist"/>
              <BallDisabledData Type="MarkedSubImage" Path="knob" Plist="knobs.plist"/>
              <ProgressBarData Type="Normal" Path="gone.png"/>
            </AbstractNodeData>
            <AbstractNodeData Name="bar" ctype="LoadingBarObjectData" ProgressInfo="30" ProgressType="Right_To_Left">
              <ImageFileData Type="Normal" Path="bar.png"/>
            </AbstractNodeData>
            <AbstractNodeData Name="score" ctype="LabelAtlasObjectData" LabelText="42" CharWidth="16" CharHeight="32" StartChar="0">
              <LabelAtlasFileImage_CNB Type="Normal" Path="digits.png"/>
            </AbstractNodeData>
            <AbstractNodeData Name="title" ctype="LabelBMFontObjectData" LabelText="abc">
              <LabelBMFontFile_CNB Type="Normal" Path="box.fnt"/>
            </AbstractNodeData>
          </Children>
        </ObjectData>
      </Content></Content></GameFile>)";
    flatbuffers::FlatBufferBuilder* built = converter->convertContentToBuilder(project);
    ASSERT_NE(built, nullptr);
    // Points into the builder's own memory, so it must not be used after deleteBuilder() below.
    const auto* root = flatbuffers::GetRoot<SlbRoot>(built->GetBufferPointer());
    ASSERT_NE(root->textures(), nullptr);
    // The normal, pressed and disabled balls each name knobs.plist, and the repeats are kept: 3
    // entries for one sheet.
    EXPECT_EQ(root->textures()->size(), 3u);  // one entry per frame reference
    // The length is passed explicitly because the binary data may contain zero bytes, where a
    // plain C string would end.
    writeText("widgets.slb",
              std::string(reinterpret_cast<const char*>(built->GetBufferPointer()), built->GetSize()));
    converter->deleteBuilder();

    bolt::Node* screen = bolt::StudioLoader::createNode("widgets.slb");
    ASSERT_NE(screen, nullptr);

    // The cast gives null both when no child has this name and when the child is of another class,
    // so the assertion covers both.
    auto* slider = dynamic_cast<bolt::ui::Slider*>(screen->getChildByName("slider"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 40);
    // The test never loads knobs.plist itself. With no marker for the knob, the sheet must have
    // been cached during loading, before the slider asked for its frames.
    EXPECT_EQ(markers(slider), std::vector<std::string>{"gone.png missed"});

    auto* bar = dynamic_cast<bolt::ui::LoadingBar*>(screen->getChildByName("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 30.0f);
    // The direction names the side the fill starts from, so Right_To_Left becomes RIGHT.
    EXPECT_EQ(bar->getDirection(), bolt::ui::LoadingBar::FillDirection::RIGHT);
    EXPECT_TRUE(markers(bar).empty());

    auto* score = dynamic_cast<bolt::ui::TextAtlas*>(screen->getChildByName("score"));
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->getString(), "42");
    // Two characters of CharWidth 16 give 2 x 16 = 32 across, and CharHeight gives 32 up.
    EXPECT_EQ(score->getContentSize(), bolt::Size(32, 32));

    auto* title = dynamic_cast<bolt::ui::TextBMFont*>(screen->getChildByName("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "abc");
    EXPECT_TRUE(markers(title).empty());
    // A width above zero is enough to show that the font was found and the letters were laid out.
    EXPECT_GT(title->getContentSize().width, 0.0f);
}

}  // namespace image_reader_layout_file_test
}  // namespace studio
