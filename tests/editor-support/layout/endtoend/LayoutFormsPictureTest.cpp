// One small screen written in every file form the engine reads a layout from: a binary layout file
// converted from an editor project, a JSON layout, and an older UI layout as JSON and as binary-JSON.
// Each form is loaded as a game loads it, drawn on the headless surface and read back; every form
// must show the same picture: each colour where the screen's geometry puts it, nothing of what must
// not show, and the button's pressed look under a finger.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/json/BJsonWriter.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/editor-support/layout/readers/widgets/ImageViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/LayoutReader.h"
#include "bolt/foundation/JsonText.h"
#include "tests/editor-support/layout/readers/widgets/WidgetReaderTestSupport.h"

namespace studio {
namespace layout_forms_picture_test {

using bolt::Color4B;
using bolt::label_test::PixelBox;

// The screen, in points (one point one pixel), origin at the bottom left of the window:
//   "backdrop"   a panel at (100, 80), 400 x 300, solid blue, anchored at its bottom left;
//     "inner"    a panel at (20, 20) of the backdrop, 150 x 100, solid magenta, clipping;
//       "picture"  an image view of a 20 x 20 green file, anchored at its centre at (75, 50), scaled 2;
//       "overflow" an image view of a 20 x 20 yellow file at (140, 10): half of it lies outside;
//     "ok"       a nine-slice button 100 x 40 whose normal and pressed images are the 60 x 30 red and
//                white frames of a sprite sheet (the rest of the sheet's image is cyan), anchored at its
//                centre at (300, 250);
//     "tinted"   an image view of a 40 x 20 white file tinted orange, turned by 90 degrees about its
//                centre at (350, 100);
//     "hidden"   an image view of the yellow file at (250, 50), not visible.
using bolt::renderer_test::kBlue;
using bolt::renderer_test::kGreen;
using bolt::renderer_test::kRed;
using bolt::renderer_test::kWhite;
const Color4B kMagenta(255, 0, 255, 255);
const Color4B kCyan(0, 255, 255, 255);
const Color4B kYellow(255, 255, 0, 255);
const Color4B kOrange(255, 128, 0, 255);

// The box a colour covers on the window: left, bottom, right, top (from the bottom left, inclusive).
const PixelBox kBackdropBox{100, 80, 499, 379};
const PixelBox kInnerBox{120, 100, 269, 199};
const PixelBox kPictureBox{175, 130, 214, 169};   // 120 + 75 - 20, 100 + 50 - 20, 40 x 40
const PixelBox kOverflowBox{260, 110, 269, 129};  // 120 + 140, 100 + 10, cut at the panel's edge
const PixelBox kButtonBox{350, 310, 449, 349};    // 100 + 300 - 50, 80 + 250 - 20, 100 x 40
const PixelBox kTintedBox{440, 160, 459, 199};    // 100 + 350 - 10, 80 + 100 - 20, 20 x 40

// ---- the screen in each form ----

const char* const kProject = R"(<GameFile>
  <PropertyGroup Name="screen" Type="Layer" Version="3.10"/>
  <Content ctype="GameProjectContent"><Content>
    <ObjectData Name="screen" ctype="GameLayerObjectData">
      <Size X="960" Y="640"/>
      <Children>
        <AbstractNodeData Name="backdrop" ctype="PanelObjectData" ComboBoxIndex="1" BackColorAlpha="255">
          <Size X="400" Y="300"/>
          <AnchorPoint ScaleX="0" ScaleY="0"/>
          <Position X="100" Y="80"/>
          <SingleColor A="255" R="0" G="0" B="255"/>
          <Children>
            <AbstractNodeData Name="inner" ctype="PanelObjectData" ComboBoxIndex="1" BackColorAlpha="255" ClipAble="True">
              <Size X="150" Y="100"/>
              <Position X="20" Y="20"/>
              <SingleColor A="255" R="255" G="0" B="255"/>
              <Children>
                <AbstractNodeData Name="picture" ctype="ImageViewObjectData">
                  <Size X="20" Y="20"/>
                  <AnchorPoint ScaleX="0.5" ScaleY="0.5"/>
                  <Position X="75" Y="50"/>
                  <Scale ScaleX="2" ScaleY="2"/>
                  <FileData Type="Normal" Path="green.png" Plist=""/>
                </AbstractNodeData>
                <AbstractNodeData Name="overflow" ctype="ImageViewObjectData">
                  <Size X="20" Y="20"/>
                  <Position X="140" Y="10"/>
                  <FileData Type="Normal" Path="yellow.png" Plist=""/>
                </AbstractNodeData>
              </Children>
            </AbstractNodeData>
            <AbstractNodeData Name="ok" ctype="ButtonObjectData" TouchEnable="True" Scale9Enable="True" Scale9OriginX="10" Scale9OriginY="10" Scale9Width="40" Scale9Height="10">
              <Size X="100" Y="40"/>
              <AnchorPoint ScaleX="0.5" ScaleY="0.5"/>
              <Position X="300" Y="250"/>
              <NormalFileData Type="MarkedSubImage" Path="ok.png" Plist="buttons.plist"/>
              <PressedFileData Type="MarkedSubImage" Path="down.png" Plist="buttons.plist"/>
            </AbstractNodeData>
            <AbstractNodeData Name="tinted" ctype="ImageViewObjectData" RotationSkewX="90" RotationSkewY="90">
              <Size X="40" Y="20"/>
              <AnchorPoint ScaleX="0.5" ScaleY="0.5"/>
              <Position X="350" Y="100"/>
              <CColor A="255" R="255" G="128" B="0"/>
              <FileData Type="Normal" Path="white.png" Plist=""/>
            </AbstractNodeData>
            <AbstractNodeData Name="hidden" ctype="ImageViewObjectData" VisibleForFrame="False">
              <Size X="20" Y="20"/>
              <Position X="250" Y="50"/>
              <FileData Type="Normal" Path="yellow.png" Plist=""/>
            </AbstractNodeData>
          </Children>
        </AbstractNodeData>
      </Children>
    </ObjectData>
  </Content></Content>
</GameFile>)";

// The backdrop and what it holds as a widget entry, in the keys the widget readers read. An image
// reference lists its path, plist and resource type in that order: the binary form reads them by
// position.
const char* const kBackdropEntry = R"({"classname": "Panel",
  "options": {"name": "backdrop", "x": 100, "y": 80, "width": 400, "height": 300,
              "anchorPointX": 0, "anchorPointY": 0,
              "colorType": 1, "bgColorR": 0, "bgColorG": 0, "bgColorB": 255, "bgColorOpacity": 255},
  "children": [
    {"classname": "Panel",
     "options": {"name": "inner", "x": 20, "y": 20, "width": 150, "height": 100,
                 "anchorPointX": 0, "anchorPointY": 0, "clipAble": true,
                 "colorType": 1, "bgColorR": 255, "bgColorG": 0, "bgColorB": 255, "bgColorOpacity": 255},
     "children": [
       {"classname": "ImageView",
        "options": {"name": "picture", "x": 75, "y": 50, "width": 20, "height": 20,
                    "anchorPointX": 0.5, "anchorPointY": 0.5, "scaleX": 2, "scaleY": 2,
                    "fileNameData": {"path": "green.png", "plist": "", "resourceType": 0}},
        "children": []},
       {"classname": "ImageView",
        "options": {"name": "overflow", "x": 140, "y": 10, "width": 20, "height": 20,
                    "anchorPointX": 0, "anchorPointY": 0,
                    "fileNameData": {"path": "yellow.png", "plist": "", "resourceType": 0}},
        "children": []}]},
    {"classname": "Button",
     "options": {"name": "ok", "x": 300, "y": 250, "width": 100, "height": 40,
                 "anchorPointX": 0.5, "anchorPointY": 0.5, "touchAble": true,
                 "scale9Enable": true, "capInsetsX": 10, "capInsetsY": 10, "capInsetsWidth": 40,
                 "capInsetsHeight": 10, "scale9Width": 100, "scale9Height": 40,
                 "normalData": {"path": "ok.png", "plist": "buttons.plist", "resourceType": 1},
                 "pressedData": {"path": "down.png", "plist": "buttons.plist", "resourceType": 1}},
     "children": []},
    {"classname": "ImageView",
     "options": {"name": "tinted", "x": 350, "y": 100, "width": 40, "height": 20,
                 "anchorPointX": 0.5, "anchorPointY": 0.5, "rotation": 90,
                 "colorR": 255, "colorG": 128, "colorB": 0,
                 "fileNameData": {"path": "white.png", "plist": "", "resourceType": 0}},
     "children": []},
    {"classname": "ImageView",
     "options": {"name": "hidden", "x": 250, "y": 50, "width": 20, "height": 20,
                 "anchorPointX": 0, "anchorPointY": 0, "visible": false,
                 "fileNameData": {"path": "yellow.png", "plist": "", "resourceType": 0}},
     "children": []}]})";

// The older UI layout: a root panel the size of the window that draws nothing, holding the backdrop;
// the file lists the sprite sheet its frames come from.
std::string olderUiLayoutText() {
    return std::string(R"({"version": "1.6.0.0", "designWidth": 960, "designHeight": 640,
      "textures": ["buttons.plist"],
      "widgetTree": {"classname": "Panel",
        "options": {"name": "screen", "width": 960, "height": 640, "anchorPointX": 0, "anchorPointY": 0,
                    "colorType": 0},
        "children": [)") +
           kBackdropEntry + "]}}";
}

// The loader's JSON layout: a plain node the size of the window (visible only when it says so)
// holding the backdrop, whose widgets name their class again in their options, as the editor
// writes them in this form.
void nameClassesInOptions(rapidjson::Value& entry, rapidjson::Document::AllocatorType& allocator) {
    const auto className = entry.FindMember("classname");
    const auto options = entry.FindMember("options");
    if (className != entry.MemberEnd() && options != entry.MemberEnd() && options->value.IsObject())
        options->value.AddMember("classname", rapidjson::Value(className->value, allocator), allocator);
    const auto children = entry.FindMember("children");
    if (children == entry.MemberEnd() || !children->value.IsArray()) return;
    for (rapidjson::Value& child : children->value.GetArray()) nameClassesInOptions(child, allocator);
}
std::string jsonLayoutText() {
    rapidjson::Document document;
    EXPECT_TRUE(bolt::JsonText::parse(&document, std::string(R"({"boltVersion": "3.x",
      "textures": ["buttons.plist"],
      "nodeTree": {"classname": "Node",
        "options": {"name": "screen", "width": 960, "height": 640, "anchorPointX": 0, "anchorPointY": 0,
                    "visible": true},
        "children": [)") + kBackdropEntry + "]}}"));
    nameClassesInOptions(document["nodeTree"]["children"][0], document.GetAllocator());
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    document.Accept(writer);
    return std::string(text.GetString(), text.GetSize());
}

// ---- what a drawn form shows ----

bool looksLike(const Color4B& c, const Color4B& expected) {
    return std::abs(c.r - expected.r) <= 8 && std::abs(c.g - expected.g) <= 8 &&
           std::abs(c.b - expected.b) <= 8;
}

::testing::AssertionResult sameBox(const PixelBox& actual, const PixelBox& expected) {
    // One pixel of slack on each edge: the forms may round a half point differently.
    const bool same =
        actual.empty() == expected.empty() &&
        (actual.empty() ||
         (std::abs(actual.left - expected.left) <= 1 && std::abs(actual.bottom - expected.bottom) <= 1 &&
          std::abs(actual.right - expected.right) <= 1 && std::abs(actual.top - expected.top) <= 1));
    if (same) return ::testing::AssertionSuccess();
    const auto text = [](const PixelBox& b) {
        return b.empty() ? std::string("(none)")
                         : "(" + std::to_string(b.left) + ", " + std::to_string(b.bottom) + ") - (" +
                               std::to_string(b.right) + ", " + std::to_string(b.top) + ")";
    };
    return ::testing::AssertionFailure() << "drawn " << text(actual) << ", expected " << text(expected);
}

struct Form {
    const char* name;
    std::function<bolt::Node*()> load;
};

class LayoutFormsPictureTest : public widget_reader_test::WidgetReaderTest {
protected:
    void SetUp() override {
        WidgetReaderTest::SetUp();
        if (HasFatalFailure()) return;
        // The readers register themselves when their files are linked: make sure they are.
        ASSERT_NE(LayoutReader::getInstance(), nullptr);
        ASSERT_NE(ButtonReader::getInstance(), nullptr);
        ASSERT_NE(ImageViewReader::getInstance(), nullptr);

        writeImage("green.png", 20, 20, [](int, int) { return kGreen; });
        writeImage("yellow.png", 20, 20, [](int, int) { return kYellow; });
        writeImage("white.png", 40, 20, [](int, int) { return kWhite; });
        // The sheet: the normal frame red at the top left, the pressed frame white below it, cyan around.
        writeImage("buttons.png", 64, 64, [](int x, int y) {
            return x >= 60 ? kCyan : y < 30 ? kRed : y < 60 ? kWhite : kCyan;
        });
        bolt::ValueMap sheetFrames;
        sheetFrames["ok.png"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{60,30}}"));
        sheetFrames["down.png"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,30},{60,30}}"));
        writePlist("buttons.plist", bolt::sprite_frame_test::sheet(2, sheetFrames, "buttons.png"));
    }

    // The box of the pixels drawn in about that colour.
    static PixelBox boxOf(const Color4B& colour) {
        return findBox([&colour](const Color4B& c) { return looksLike(c, colour); });
    }

    std::string layoutFile() {
        flatbuffers::FlatBufferBuilder* built = converter()->convertContentToBuilder(kProject);
        EXPECT_NE(built, nullptr);
        if (built == nullptr) return "";
        writeText("screen.slb",
                  std::string(reinterpret_cast<const char*>(built->GetBufferPointer()), built->GetSize()));
        converter()->deleteBuilder();
        return "screen.slb";
    }
    std::string jsonLayoutFile() {
        writeText("screen.json", jsonLayoutText());
        return "screen.json";
    }
    std::string olderUiJsonFile() {
        writeText("screen-ui.json", olderUiLayoutText());
        return "screen-ui.json";
    }
    std::string olderUiBinaryFile() {
        rapidjson::Document document;
        EXPECT_TRUE(bolt::JsonText::parse(&document, olderUiLayoutText()));
        std::vector<char> image;
        std::string error;
        EXPECT_TRUE(BJsonWriter::write(document, &image, &error)) << error;
        writeText("screen-ui.bjson", std::string(image.begin(), image.end()));
        return "screen-ui.bjson";
    }

    std::vector<Form> forms() {
        return {
            {"binary layout file", [this] { return bolt::StudioLoader::createNode(layoutFile()); }},
            {"JSON layout", [this] { return bolt::StudioLoader::createNode(jsonLayoutFile()); }},
            {"older UI layout as JSON",
             [this] { return GUIReader::getInstance()->widgetFromJsonFile(olderUiJsonFile()); }},
            {"older UI layout as binary-JSON",
             [this] { return GUIReader::getInstance()->widgetFromBinaryFile(olderUiBinaryFile()); }},
        };
    }
};

TEST_F(LayoutFormsPictureTest, EveryFormDrawsTheSamePicture) {
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.name);
        // Each form loads the sprite sheet it names: none is left from the form before.
        frames->removeSpriteFrames();
        GUIReader::getInstance()->setFilePath("");

        bolt::Node* screen = form.load();
        ASSERT_NE(screen, nullptr);
        scene->addChild(screen);
        render(scene);

        // Each colour covers the box the geometry gives it...
        EXPECT_TRUE(sameBox(boxOf(kBlue), kBackdropBox)) << "backdrop panel";
        EXPECT_TRUE(sameBox(boxOf(kMagenta), kInnerBox)) << "nested panel";
        EXPECT_TRUE(sameBox(boxOf(kGreen), kPictureBox)) << "image view";
        EXPECT_TRUE(sameBox(boxOf(kRed), kButtonBox)) << "button";
        EXPECT_TRUE(sameBox(boxOf(kOrange), kTintedBox)) << "tinted, turned image view";
        // ...yellow only where the clipping panel lets the overflowing view show (the hidden view
        // shows none), and nothing of the sheet beyond the button's frame.
        EXPECT_TRUE(sameBox(boxOf(kYellow), kOverflowBox)) << "image view cut by its panel; hidden view";
        EXPECT_TRUE(boxOf(kCyan).empty()) << "sprite sheet outside the button's frame";

        // And inside those boxes, the colour on top is the one drawn last.
        const struct {
            int x, y;
            Color4B colour;
        } points[] = {
            {110, 90, kBlue},      // the backdrop below the nested panel
            {480, 360, kBlue},     // the backdrop above the button
            {125, 105, kMagenta},  // the nested panel left of its image
            {260, 190, kMagenta},  // the nested panel above the overflowing view
            {195, 150, kGreen},    // the image, over the nested panel
            {400, 330, kRed},      // the button, over the backdrop
            {360, 140, kBlue},     // where the hidden image view would be
            {450, 180, kOrange},   // the turned view, over the backdrop
        };
        for (const auto& p : points) {
            EXPECT_TRUE(looksLike(bolt::renderer_test::pixel(p.x, p.y), p.colour))
                << "at " << p.x << ", " << p.y;
        }

        // A finger on the button shows its pressed frame in the same place; lifting it, the normal one.
        began(1, 400, 330);
        render(scene);
        EXPECT_TRUE(sameBox(boxOf(kWhite), kButtonBox)) << "pressed button";
        EXPECT_TRUE(boxOf(kRed).empty()) << "pressed button";
        ended(1, 400, 330);
        render(scene);
        EXPECT_TRUE(sameBox(boxOf(kRed), kButtonBox)) << "released button";
        scene->removeChild(screen);
    }
}

}  // namespace layout_forms_picture_test
}  // namespace studio
