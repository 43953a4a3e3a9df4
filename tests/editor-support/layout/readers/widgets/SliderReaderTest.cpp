/*
 * Checks how SliderReader turns a slider description into a Slider, from its three input forms.
 * For project XML, build() converts an element to a FlatBuffers options table and then creates the
 * node from it; the JSON and binary-JSON tests apply their keys to a slider the test has made
 * itself. The fixture writes plain-coloured images in SetUp, so a test can render the scene and
 * count pixels of a colour to learn which image is drawn and where. JSON and binary tests first
 * write copies under "ui/" and point GUIReader at that folder, because those forms name images
 * relative to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/Slider.h"
#include "tests/editor-support/layout/readers/widgets/ImageReaderTestSupport.h"

namespace studio {
namespace slider_reader_test {

using namespace image_reader_test;
using bolt::Color4B;
using bolt::Size;
using bolt::ui::Slider;
using reader_test::BJsonEntry;

const Color4B kGray(128, 128, 128, 255);

// Allows 17 levels either side of 128 in each channel, so 111 to 145 passes. Pure red, green and
// blue fail, because their channels lie at 0 or 255.
bool isGray(const Color4B& c) {
    return c.r > 110 && c.r < 146 && c.g > 110 && c.g < 146 && c.b > 110 && c.b < 146;
}

// A plain copy of one image record, so that a whole list can be compared and printed in a single
// expectation.
struct Image {
    std::string path, plist;
    int type;
};

// Keeps three states apart that would otherwise look alike: no record at all gives type -1, a
// record without a string gives "<absent>", and a stored empty string stays "". A case that
// expects {"", "", 0} therefore also proves that the record and both strings were written.
Image imageOf(const SlbResourceData* data) {
    if (data == nullptr) return {"<absent>", "<absent>", -1};
    return {data->path() ? data->path()->str() : "<absent>",
            data->plistFile() ? data->plistFile()->str() : "<absent>", data->resourceType()};
}

// The order is bar, normal, pressed, disabled, progress, the same as in the case tables below. It
// has to stay in step with them, since the comparison goes by position.
std::vector<Image> imagesOf(const SlbSliderOptions* options) {
    return {imageOf(options->barFileNameData()), imageOf(options->ballNormalData()),
            imageOf(options->ballPressedData()), imageOf(options->ballDisabledData()),
            imageOf(options->progressBarData())};
}

// Found by argument-dependent lookup when std::vector compares its elements, so it must stay in
// the namespace of Image.
bool operator==(const Image& a, const Image& b) {
    return a.path == b.path && a.plist == b.plist && a.type == b.type;
}
// Lets GoogleTest print the differing images in readable form when a comparison fails, instead of
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Image& image) {
    return out << "{" << image.path << ", " << image.plist << ", " << image.type << "}";
}

// A 300 x 20 slider at (200, 150): a gray bar, a green progress image, a red normal and pressed
// ball, a blue disabled ball, each 20 pixels tall.
class SliderReaderTest : public ImageReaderTest {
protected:
    void SetUp() override {
        ImageReaderTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // tested here before the rest of the setup relies on it.
        if (HasFatalFailure()) return;
        reader = SliderReader::getInstance();
        ASSERT_NE(reader, nullptr);
        // Each role gets its own colour, except that the normal and pressed balls share the red
        // file. A count of red, blue, green or gray pixels then tells which image was drawn.
        writeImage("bar.png", 300, 20, [](int, int) { return kGray; });
        writeImage("progress.png", 300, 20, [](int, int) { return bolt::renderer_test::kGreen; });
        writeImage("ball.png", 20, 20, [](int, int) { return bolt::renderer_test::kRed; });
        writeImage("off.png", 20, 20, [](int, int) { return bolt::renderer_test::kBlue; });
    }

    // Attributes and children are pasted in as they are, so callers must pass valid XML with the
    // attribute values already quoted.
    static std::string element(const std::string& attributes, const std::string& children) {
        return "<AbstractNodeData Name=\"slider\" " + attributes + ">" + children + "</AbstractNodeData>";
    }
    // The size equals that of the bar image, so the images are not stretched and the pixel areas
    // can be worked out directly: x from 200 to 500, y from 150 to 170.
    static std::string placedImages() {
        return "<Size X=\"300\" Y=\"20\"/><Position X=\"200\" Y=\"150\"/>"
               "<BackGroundData Type=\"Normal\" Path=\"bar.png\" Plist=\"\"/>"
               "<ProgressBarData Type=\"Default\" Path=\"progress.png\"/>"
               "<BallNormalData Type=\"Normal\" Path=\"ball.png\"/>"
               "<BallPressedData Type=\"Normal\" Path=\"ball.png\"/>"
               "<BallDisabledData Type=\"Normal\" Path=\"off.png\"/>";
    }
    // Runs both halves of the project path, XML to table and table to node. It returns null when
    // the conversion gives no table or the node is not a Slider, so callers assert on the result
    // before using it.
    Slider* build(const std::string& xml) {
        const flatbuffers::Table* options = convert(reader, xml);
        if (options == nullptr) return nullptr;
        return dynamic_cast<Slider*>(reader->createNodeWithOptions(options));
    }

    // The slider's images in the folder "ui/", which the older layout forms name relative to it.
    void writeLayoutImages() {
        writeImage("ui/bar.png", 300, 20, [](int, int) { return kGray; });
        writeImage("ui/progress.png", 300, 20, [](int, int) { return bolt::renderer_test::kGreen; });
        writeImage("ui/ball.png", 20, 20, [](int, int) { return bolt::renderer_test::kRed; });
        // Must be set before any options are applied, because the keys hold bare names such as
        // "bar.png" that are looked up in this folder.
        GUIReader::getInstance()->setFilePath("ui/");
    }
    // Left half green, right half gray, the red ball at the middle: a 300 x 20 slider at 50 percent
    // with its bottom-left corner at (200, 150).
    void expectHalfFilled() {
        // Draws the scene as it stands, so the slider must already be a child of it. Half of 300
        // is 150, which puts the ball's centre at x 350 and its edges at 340 and 360. The green
        // and gray areas stop short of the ball, at 330 and 370, so it cannot disturb their
        // counts. The limit of 1200 is well under the roughly 1875 pixels of each area, which
        // leaves room for blended edges.
        render(scene);
        EXPECT_GT(countPixels(205, 152, 330, 167, isGreen), 100 * 12);
        EXPECT_GT(countPixels(370, 152, 495, 167, isGray), 100 * 12);
        EXPECT_GT(countPixels(342, 152, 358, 167, isRed), 12 * 12);
    }
    // Points to the shared instance from getInstance(). The fixture only borrows it and does not
    // delete it.
    SliderReader* reader = nullptr;
};

// Compares pointers, so a second instance from either route would fail even if it behaved the
// same.
TEST_F(SliderReaderTest, IsTheOneReaderTheFactoryMakesUnderItsName) {
    EXPECT_EQ(SliderReader::createInstance(), reader);
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("SliderReader"), reader);
}

TEST_F(SliderReaderTest, ProjectElementsConvertByTheEditorsTextRules) {
    // What an image slot holds when the element has no child for it: a record with two empty
    // strings and type 0, not a missing record.
    const Image empty{"", "", 0};
    struct Case {
        const char* what;
        std::string attributes;
        std::string children;
        bool simulator;
        bool percentStored;
        int percent;
        bool displayState;
        std::vector<Image> images;  // bar, normal, pressed, disabled, progress
        std::vector<std::string> sheets;
    } cases[] = {
        {"nothing given: percent 0 is stored, every image is written empty",
         "",
         "",
         false,
         true,
         0,
         true,
         {empty, empty, empty, empty, empty},
         {}},
        {"percent 50 is the default and not stored",
         "PercentInfo=\"50\" DisplayState=\"True\"",
         "",
         false,
         false,
         50,
         true,
         {empty, empty, empty, empty, empty},
         {}},
        {"leading digits",
         "PercentInfo=\"75%\" DisplayState=\"False\"",
         "",
         false,
         true,
         75,
         false,
         {empty, empty, empty, empty, empty},
         {}},
        {"no digits, display state in lower case",
         "PercentInfo=\"high\" DisplayState=\"true\"",
         "",
         false,
         true,
         0,
         false,
         {empty, empty, empty, empty, empty},
         {}},
        {"resource types",
         "",
         "<BackGroundData Type=\"Normal\" Path=\"bar.png\" Plist=\"\"/>"
         "<BallNormalData Type=\"Default\" Path=\"ball.png\"/>"
         "<BallPressedData Type=\"MarkedSubImage\" Path=\"down\" Plist=\"balls.plist\"/>"
         "<BallDisabledData Type=\"Anything\" Path=\"off\" Plist=\"more.plist\"/>"
         "<ProgressBarData Path=\"progress.png\"/><Unknown Path=\"x\"/>",
         false,
         true,
         0,
         true,
         {{"bar.png", "", 0},
          {"ball.png", "", 0},
          {"down", "balls.plist", 1},
          {"off", "more.plist", 1},
          {"progress.png", "", 0}},
         {"balls.plist", "more.plist"}},
        {"in simulator mode a marked sub-image is a file",
         "",
         "<BallPressedData Type=\"MarkedSubImage\" Path=\"down.png\" Plist=\"balls.plist\"/>",
         true,
         true,
         0,
         true,
         {empty, empty, {"down.png", "balls.plist", 0}, empty, empty},
         {}},
        // Path and type carry over to the second element; the sheet it lists is its own "Plist".
        {"a second element overwrites only what it names",
         "",
         "<BackGroundData Type=\"MarkedSubImage\" Path=\"a\" Plist=\"s.plist\"/><BackGroundData Path=\"b\"/>",
         false,
         true,
         0,
         true,
         {{"b", "s.plist", 1}, empty, empty, empty, empty},
         {"s.plist", ""}},
    };
    // The mode is set anew for each case, so the one simulator case does not affect the case after
    // it. The sheet list is compared exactly too, so names gathered by an earlier conversion must
    // not remain in it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        converter->isSimulator = c.simulator;
        const flatbuffers::Table* table = convert(reader, element(c.attributes, c.children));
        ASSERT_NE(table, nullptr);
        const auto* options = optionsAs<SlbSliderOptions>(table);
        ASSERT_NE(options->widgetOptions(), nullptr);
        EXPECT_EQ(options->widgetOptions()->name()->str(), "slider");
        // FlatBuffers leaves out a scalar equal to its schema default. Percent 50 is therefore
        // absent yet still reads as 50, while 0 has to be stored. A missing PercentInfo and the
        // text "high" both end as a stored 0.
        EXPECT_EQ(table->CheckField(SlbSliderOptions::VT_PERCENT), c.percentStored);
        EXPECT_EQ(options->percent(), c.percent);
        // True is the default, so the field is present only when the state is false. Only the
        // exact text "True" or a missing attribute gives true; "true" in lower case reads as
        // false.
        EXPECT_EQ(table->CheckField(SlbSliderOptions::VT_DISPLAYSTATE), !c.displayState);
        EXPECT_EQ(options->displayState(), c.displayState);
        EXPECT_EQ(imagesOf(options), c.images);
        // Sheets are listed in element order, and only for images written with type 1. In
        // simulator mode the marked sub-image becomes type 0, so its sheet is not listed, though
        // its name stays in the record.
        EXPECT_EQ(sheets, c.sheets);
    }
}

TEST_F(SliderReaderTest, ConvertedSliderDrawsItsImagesAtItsPercent) {
    Slider* slider = build(element("PercentInfo=\"50\"", placedImages()));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_TRUE(slider->isBright());
    EXPECT_TRUE(slider->isEnabled());
    // No marker labels means that all five images were found.
    EXPECT_TRUE(markers(slider).empty());
    EXPECT_EQ(slider->getContentSize(), Size(300, 20));
    show(slider);
    // Left half filled green, right half the gray bar, the red ball at the middle (x 350).
    EXPECT_GT(countPixels(205, 152, 330, 167, isGreen), 100 * 12);
    EXPECT_GT(countPixels(370, 152, 495, 167, isGray), 100 * 12);
    EXPECT_GT(countPixels(342, 152, 358, 167, isRed), 12 * 12);
    // The disabled ball is the only blue image, so no blue pixel anywhere shows that it stays
    // hidden while the slider is enabled.
    EXPECT_EQ(countPixels(0, 0, 959, 639, isBlue), 0);
}

TEST_F(SliderReaderTest, DisplayStateOtherThanTrueDimsAndDisablesTheSlider) {
    // The lower-case "true" is deliberate: it reads as false. At percent 0 the ball's centre is on
    // the left end, x 200, so it covers about 190 to 210, half of it outside the bar.
    Slider* slider = build(element("PercentInfo=\"0\" DisplayState=\"true\"", placedImages()));
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->isBright());
    EXPECT_FALSE(slider->isEnabled());
    show(slider);
    // The disabled ball in place of the normal one, at the left end.
    EXPECT_GT(countPixels(190, 152, 209, 167, isBlue), 12 * 12);
    // Red belongs to the normal and pressed balls, so none may show while the disabled one is
    // drawn.
    EXPECT_EQ(countPixels(0, 0, 959, 639, isRed), 0);
}

TEST_F(SliderReaderTest, AnImageThatCannotBeFoundIsMarkedAndLeftUnloaded) {
    // A sheet in the cache with one frame, a sheet on disk never added, one naming a missing image.
    writeImage("sheet.png", 20, 20, [](int, int) { return bolt::renderer_test::kRed; });
    bolt::ValueMap frames;
    frames["knob"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{20,20}}"));
    writePlist("sheet.plist", bolt::sprite_frame_test::sheet(2, frames, "sheet.png"));
    writePlist("unloaded.plist", bolt::sprite_frame_test::sheet(2, frames, "sheet.png"));
    writePlist("broken.plist", bolt::sprite_frame_test::sheet(2, frames, "gone.png"));
    // The local map named frames hides the fixture member of the same name, so this-> is needed to
    // reach the sprite frame cache. Only this sheet is added; the other two exist on disk alone.
    this->frames->addSpriteFramesWithFile("sheet.plist");

    struct Case {
        const char* what;
        std::string normalBall;
        std::vector<std::string> labels;
    } cases[] = {
        {"file found", "<BallNormalData Type=\"Normal\" Path=\"ball.png\"/>", {}},
        {"empty path", "<BallNormalData Type=\"Normal\" Path=\"\"/>", {" missed"}},
        {"no such file", "<BallNormalData Path=\"nothere.png\"/>", {"nothere.png missed"}},
        {"frame in the cache",
         "<BallNormalData Type=\"MarkedSubImage\" Path=\"knob\" Plist=\"sheet.plist\"/>",
         {}},
        {"frame not in the cache, its sheet and image on disk",
         "<BallNormalData Type=\"MarkedSubImage\" Path=\"other\" Plist=\"unloaded.plist\"/>",
         {" missed"}},
        {"the sheet's image is missing",
         "<BallNormalData Type=\"MarkedSubImage\" Path=\"other\" Plist=\"broken.plist\"/>",
         {"gone.png missed"}},
        {"the sheet is missing",
         "<BallNormalData Type=\"MarkedSubImage\" Path=\"knob2\" Plist=\"nosheet.plist\"/>",
         {"nosheet.plist missed"}},
    };
    // Every other image is a file that exists, so a marker in the loop can come only from the
    // normal ball under test. Its element is put last, after these.
    const std::string others =
        "<Size X=\"300\" Y=\"20\"/><BackGroundData Path=\"bar.png\"/>"
        "<BallPressedData Path=\"ball.png\"/><BallDisabledData Path=\"off.png\"/>"
        "<ProgressBarData Path=\"progress.png\"/>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slider* slider = build(element("", others + c.normalBall));
        ASSERT_NE(slider, nullptr);
        // The label names the thing to look for: the image file, the sheet, or the image that the
        // sheet refers to. When the path is empty, or when sheet and image both exist but the
        // frame is not cached, the name is empty and only " missed" remains.
        EXPECT_EQ(markers(slider), c.labels);
    }

    // Every image missing: one label each, in the order bar, normal, pressed, disabled, progress;
    // the slider still takes its percent and common options.
    Slider* bare = build(element("PercentInfo=\"30\" Tag=\"7\"", ""));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(markers(bare), std::vector<std::string>(5, " missed"));
    EXPECT_EQ(bare->getPercent(), 30);
    EXPECT_EQ(bare->getTag(), 7);
}

TEST_F(SliderReaderTest, AbsentFieldsReadAsTheEditorsDefaults) {
    // A table from another producer: no common options, no image tables, no strings.
    flatbuffers::FlatBufferBuilder other;
    // An image record without any field. The zero offsets passed beside it are not written at all,
    // so the test covers both a record without strings and slots without a record. Each of the
    // five slots ends with the same marker.
    flatbuffers::Offset<SlbResourceData> bare = CreateSlbResourceData(other);
    const flatbuffers::Table* table = verified(reader, other, CreateSlbSliderOptions(other, 0, 0, bare));
    ASSERT_NE(table, nullptr);
    auto* slider = dynamic_cast<Slider*>(reader->createNodeWithOptions(table));
    ASSERT_NE(slider, nullptr);
    // The percent is 50 here because an absent field reads as the schema default. An XML element
    // without PercentInfo gives 0 instead, since the conversion stores that value.
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_TRUE(slider->isBright());
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_EQ(markers(slider), std::vector<std::string>(5, " missed"));
}

TEST_F(SliderReaderTest, ADamagedTableIsRefusedBeforeItIsRead) {
    const flatbuffers::Table* table = convert(reader, element("", placedImages()));
    ASSERT_NE(table, nullptr);
    // A copy of the finished table, so the cuts below work on a buffer the test owns.
    const std::vector<uint8_t> bytes = built.bytes;
    // Every cut takes off more than the padding a buffer may end with.
    for (size_t cut = 4; cut + 8 <= bytes.size(); cut += 8) {
        flatbuffers::Verifier verifier = makeLayoutVerifier(bytes.data(), cut);
        // The root is located in the full copy, so finding it stays within bounds. Only the
        // verifier is told the shorter length, and it must refuse whatever lies past the cut.
        EXPECT_FALSE(reader->verifyOptions(verifier, flatbuffers::GetRoot<flatbuffers::Table>(bytes.data())))
            << "cut at " << cut;
    }
    flatbuffers::Verifier verifier = makeLayoutVerifier(bytes.data(), bytes.size());
    // With the whole buffer available, only the null table can be the reason for the refusal.
    EXPECT_FALSE(reader->verifyOptions(verifier, nullptr));
}

TEST_F(SliderReaderTest, JsonOptionsLoadTheImagesFromTheLayoutsFolder) {
    writeLayoutImages();
    Slider* slider = Slider::create();
    // The zero anchor makes (200, 150) the bottom-left corner, as expectHalfFilled() needs. The
    // ball record has no "resourceType" and is still loaded as a file.
    applyJson(reader, slider, R"({"percent": 50, "x": 200, "y": 150, "anchorPointX": 0, "anchorPointY": 0,
        "barFileNameData": {"path": "bar.png", "resourceType": 0},
        "progressBarData": {"path": "progress.png", "resourceType": 0},
        "ballNormalData": {"path": "ball.png"}})");
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_FALSE(slider->isScale9Enabled());
    EXPECT_EQ(slider->getContentSize(), Size(300, 20));
    EXPECT_TRUE(markers(slider).empty());
    scene->addChild(slider);
    expectHalfFilled();
}

TEST_F(SliderReaderTest, JsonScaleNineSliderTakesItsLengthAfterTheBarImage) {
    writeLayoutImages();
    struct Case {
        const char* json;
        bool scale9;
        float width;
    } cases[] = {
        {R"({"scale9Enable": true, "height": 20, "barFileNameData": {"path": "bar.png"}})", true, 290},
        {R"({"scale9Enable": true, "length": 120, "height": 20, "barFileNameData": {"path": "bar.png"}})",
         true, 120},
        // Not sliced: the bar's own width.
        {R"({"length": 120, "height": 20, "barFileNameData": {"path": "bar.png"}})", false, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Slider* slider = Slider::create();
        applyJson(reader, slider, c.json);
        EXPECT_EQ(slider->isScale9Enabled(), c.scale9);
        // A sliced slider is as wide as "length", or 290 when the key is missing, which differs
        // from the image's 300 and so shows that the length was applied after the bar was loaded.
        // Without slicing the length has no effect on the width.
        EXPECT_EQ(slider->getContentSize(), Size(c.width, 20));
        // The JSON form sets percent 0 when the key is missing, unlike a binary node, which leaves
        // the percent alone.
        EXPECT_EQ(slider->getPercent(), 0);
    }
}

TEST_F(SliderReaderTest, BinaryNodeAppliesItsPercentAfterAllImages) {
    writeLayoutImages();
    Slider* slider = Slider::create();
    scene->addChild(slider);
    // The percent is placed before the image keys on purpose. The fill and the ball position
    // depend on the loaded images, so the value has to be kept until the last key has been read.
    applyBinary(
        reader, slider,
        {BJsonEntry::text("percent", "50"), BJsonEntry::text("x", "200"), BJsonEntry::text("y", "150"),
         BJsonEntry::text("anchorPointX", "0"), BJsonEntry::text("anchorPointY", "0"),
         binaryImage("barFileNameData", "bar.png", 0), binaryImage("progressBarData", "progress.png", 0),
         binaryImage("ballNormalData", "ball.png", 0)});
    EXPECT_EQ(slider->getPercent(), 50);
    EXPECT_EQ(slider->getContentSize(), Size(300, 20));
    expectHalfFilled();

    // A node without "percent" keeps the slider's percent.
    applyBinary(reader, slider, {BJsonEntry::text("name", "again")});
    EXPECT_EQ(slider->getPercent(), 50);
}

TEST_F(SliderReaderTest, BinaryScaleNineIsOnOnlyForTheValueOne) {
    writeLayoutImages();
    struct Case {
        const char* value;
        bool scale9;
    } cases[] = {{"1", true}, {"true", false}, {"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Slider* slider = Slider::create();
        // The length comes first and still applies, once, after the last key.
        applyBinary(reader, slider,
                    {BJsonEntry::text("length", "120"), BJsonEntry::text("scale9Enable", c.value),
                     binaryImage("barFileNameData", "bar.png", 0)});
        EXPECT_EQ(slider->isScale9Enabled(), c.scale9);
    }
}

TEST_F(SliderReaderTest, BinaryImageRecordWithoutItsTypeReadsAsAFile) {
    writeLayoutImages();
    Slider* slider = Slider::create();
    std::vector<BJsonEntry> node = binaryImageWithoutType("barFileNameData", "bar.png");
    // An image given as a plain value is no image.
    node.push_back(BJsonEntry::text("progressBarData", "progress.png"));
    applyBinary(reader, slider, node);
    EXPECT_EQ(slider->getContentSize(), Size(300, 20));
    // The node carries no position or anchor, so they are set here to put the bar's bottom-left
    // corner at (200, 150), where the pixel area expects it.
    slider->setAnchorPoint(bolt::Vec2::ZERO);
    slider->setPosition(bolt::Vec2(200, 150));
    scene->addChild(slider);
    render(scene);
    // Gray must fill nearly the whole length, at least 3000 of roughly 4350 pixels, so neither a
    // ball nor a progress image may cover much of it. The check after it confirms that no green
    // was drawn.
    EXPECT_GT(countPixels(205, 152, 495, 167, isGray), 250 * 12);
    EXPECT_EQ(countPixels(0, 0, 959, 639, isGreen), 0);
}

}  // namespace slider_reader_test
}  // namespace studio
