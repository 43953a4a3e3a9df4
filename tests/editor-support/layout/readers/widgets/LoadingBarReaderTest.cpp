/*
 * Reads loading bars from the three forms a layout can take: an editor project element converted
 * to an options table, a JSON object, and a binary-JSON node. The project tests run an element
 * through the converter, then inspect the table's fields or build a bar from it; the JSON and
 * binary tests apply properties to a bar the test creates. The bar image has two colours, so
 * counting red, blue and lit pixels of a shown bar tells how far it is filled and which end of the
 * image is drawn. The forms differ in their defaults: an absent percent gives 80 from a table, 100
 * from JSON, and leaves the bar's value alone from binary.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/LoadingBarReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "tests/editor-support/layout/readers/widgets/ImageReaderTestSupport.h"

namespace studio {
namespace loading_bar_reader_test {

using namespace image_reader_test;
using bolt::Rect;
using bolt::Size;
using bolt::ui::LoadingBar;
using reader_test::BJsonEntry;

// Bars at (200, 150) on a 200 x 20 image whose left half is red and right half blue.
class LoadingBarReaderTest : public ImageReaderTest {
protected:
    void SetUp() override {
        ImageReaderTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the lines below would go on with a half-prepared fixture.
        if (HasFatalFailure()) return;
        reader = LoadingBarReader::getInstance();
        ASSERT_NE(reader, nullptr);
        writeImage("bar.png", 200, 20, [](int x, int) {
            return x < 100 ? bolt::renderer_test::kRed : bolt::renderer_test::kBlue;
        });
        // Unblended sampling keeps the border between columns 99 and 100 sharp, which the exact
        // red and blue counts depend on. It is set before a test builds a bar from the image.
        textures->addImage("bar.png")->setAliasTexParameters();
    }

    // The attributes and children are pasted in without escaping, so callers must pass well-formed
    // XML. The name "bar" is what the conversion test looks for in the common widget options.
    static std::string element(const std::string& attributes, const std::string& children) {
        return "<AbstractNodeData Name=\"bar\" " + attributes + ">" + children + "</AbstractNodeData>";
    }
    // Gives null both when the conversion fails and when the reader makes a node of another class,
    // so callers assert on the result before using it.
    LoadingBar* build(const std::string& xml) {
        const flatbuffers::Table* options = convert(reader, xml);
        if (options == nullptr) return nullptr;
        return dynamic_cast<LoadingBar*>(reader->createNodeWithOptions(options));
    }

    // The bar's image in the folder "ui/", which the older layout forms name relative to it.
    void writeLayoutBar() {
        writeImage("ui/bar.png", 200, 20, [](int x, int) {
            return x < 100 ? bolt::renderer_test::kRed : bolt::renderer_test::kBlue;
        });
        // GUIReader is one shared object that holds the folder, so this must run before the
        // options are applied: "bar.png" then stands for "ui/bar.png".
        GUIReader::getInstance()->setFilePath("ui/");
    }

    // The reader's shared instance, fetched in SetUp. The fixture does not own it and must not
    // delete it.
    LoadingBarReader* reader = nullptr;
};

// Compares addresses rather than types: a second instance from createInstance or from the factory
// would fail here.
TEST_F(LoadingBarReaderTest, IsTheOneReaderTheFactoryMakesUnderItsName) {
    EXPECT_EQ(LoadingBarReader::createInstance(), reader);
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("LoadingBarReader"), reader);
}

// Checks each field twice, for its value and for whether it is stored, because the accessor
// returns the default for an absent field and cannot tell the two apart. The texts follow strict
// rules: "30 %" reads as 30, "full" as 0, and "left_to_right" misses the exact spelling and so
// gives direction 1.
TEST_F(LoadingBarReaderTest, ProjectElementsConvertByTheEditorsTextRules) {
    struct Case {
        const char* what;
        std::string attributes;
        std::string children;
        // FlatBuffers leaves out a scalar equal to its default. So "80" reads as 80 without being
        // stored, while "full" gives 0, which differs from 80 and is stored.
        bool percentStored;
        int percent;
        bool directionStored;
        int direction;
        std::string path, plist;
        int type;
        // The sheet names the conversion lists, in order. In the last case two image elements feed
        // one result: the second replaces the path "a" with "b", while the plist and type 1 of the
        // first stay.
        std::vector<std::string> sheets;
    } cases[] = {
        {"nothing given", "", "", false, 80, false, 0, "", "", 0, {}},
        {"left to right, percent with trailing text",
         "ProgressType=\"Left_To_Right\" ProgressInfo=\"30 %\"",
         "",
         true,
         30,
         false,
         0,
         "",
         "",
         0,
         {}},
        {"the direction word in lower case",
         "ProgressType=\"left_to_right\" ProgressInfo=\"80\"",
         "",
         false,
         80,
         true,
         1,
         "",
         "",
         0,
         {}},
        {"right to left, no digits",
         "ProgressType=\"Right_To_Left\" ProgressInfo=\"full\"",
         "",
         true,
         0,
         true,
         1,
         "",
         "",
         0,
         {}},
        {"a file",
         "",
         "<ImageFileData Type=\"Normal\" Path=\"bar.png\" Plist=\"\"/>",
         false,
         80,
         false,
         0,
         "bar.png",
         "",
         0,
         {}},
        {"a frame, then an element that names only its path",
         "",
         "<ImageFileData Type=\"MarkedSubImage\" Path=\"a\" Plist=\"bars.plist\"/><Other Path=\"x\"/>"
         "<ImageFileData Path=\"b\"/>",
         false,
         80,
         false,
         0,
         "b",
         "bars.plist",
         1,
         {"bars.plist", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const flatbuffers::Table* table = convert(reader, element(c.attributes, c.children));
        ASSERT_NE(table, nullptr);
        const auto* options = optionsAs<SlbLoadingBarOptions>(table);
        ASSERT_NE(options->widgetOptions(), nullptr);
        EXPECT_EQ(options->widgetOptions()->name()->str(), "bar");
        EXPECT_EQ(table->CheckField(SlbLoadingBarOptions::VT_PERCENT), c.percentStored);
        EXPECT_EQ(options->percent(), c.percent);
        EXPECT_EQ(table->CheckField(SlbLoadingBarOptions::VT_DIRECTION), c.directionStored);
        EXPECT_EQ(options->direction(), c.direction);
        // The image table and both its strings must exist even in the case where nothing is given.
        // The pointers are asserted first because calling str() on a null string would crash the
        // test.
        const SlbResourceData* image = options->textureData();
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->path(), nullptr);
        ASSERT_NE(image->plistFile(), nullptr);
        EXPECT_EQ(image->path()->str(), c.path);
        EXPECT_EQ(image->plistFile()->str(), c.plist);
        EXPECT_EQ(image->resourceType(), c.type);
        EXPECT_EQ(sheets, c.sheets);
    }
}

TEST_F(LoadingBarReaderTest, ConvertedBarFillsItsPercentFromItsDirection) {
    // Size and position put the bar on columns 200 to 399 and rows 150 to 169, both ends included.
    // One percent is therefore two columns, and 25 percent is 50.
    const std::string placed =
        "<Size X=\"200\" Y=\"20\"/><Position X=\"200\" Y=\"150\"/><ImageFileData Type=\"Normal\" "
        "Path=\"bar.png\"/>";
    LoadingBar* left = build(element("ProgressType=\"Left_To_Right\" ProgressInfo=\"25\"", placed));
    ASSERT_NE(left, nullptr);
    EXPECT_FLOAT_EQ(left->getPercent(), 25.0f);
    EXPECT_EQ(left->getDirection(), LoadingBar::FillDirection::LEFT);
    // No marker means the image was found, so the pixel counts below measure the real picture.
    EXPECT_TRUE(markers(left).empty());
    show(left);
    // The left 50 points of the image, the rest empty.
    EXPECT_EQ(countPixels(200, 150, 249, 169, isRed), 50 * 20);
    // The range runs 50 columns past the bar's right edge at 399, so a bar drawn too wide is
    // caught as well as one filled too far.
    EXPECT_EQ(countPixels(250, 150, 449, 169, isLit), 0);
    // The next bar is shown at the same place, so this one has to go before its pixels are counted
    // along with the new ones.
    left->removeFromParent();

    LoadingBar* right = build(element("ProgressType=\"Right_To_Left\" ProgressInfo=\"25\"", placed));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->getDirection(), LoadingBar::FillDirection::RIGHT);
    show(right);
    EXPECT_EQ(countPixels(200, 150, 349, 169, isLit), 0);
    // The fill now sits against the right edge, on columns 350 to 399, yet it is red: a bar
    // filling from the right still shows the left end of the image first. Were the right end drawn
    // there, these pixels would be blue.
    EXPECT_EQ(countPixels(350, 150, 399, 169, isRed), 50 * 20);
    right->removeFromParent();

    // Without the percent attribute the bar shows 80 percent.
    LoadingBar* usual = build(element("", placed));
    ASSERT_NE(usual, nullptr);
    EXPECT_FLOAT_EQ(usual->getPercent(), 80.0f);
    show(usual);
    // 80 percent of 200 is 160 columns: the 100 red ones on 200 to 299, then 60 blue ones on 300
    // to 359.
    EXPECT_EQ(countPixels(200, 150, 299, 169, isRed), 100 * 20);
    EXPECT_EQ(countPixels(300, 150, 359, 169, isBlue), 60 * 20);
    EXPECT_EQ(countPixels(360, 150, 449, 169, isLit), 0);
}

TEST_F(LoadingBarReaderTest, AMissingImageIsMarkedAndAbsentFieldsReadAsDefaults) {
    LoadingBar* missing = build(element("ProgressInfo=\"40\"", "<ImageFileData Path=\"nothere.png\"/>"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(markers(missing), std::vector<std::string>{"nothere.png missed"});
    // The missing image does not stop the reading: the percent of the same element still applies.
    EXPECT_FLOAT_EQ(missing->getPercent(), 40.0f);

    // A table from another producer: no common options and no image table.
    flatbuffers::FlatBufferBuilder other;
    // The table is made with no fields at all and must still pass verification, so the reader has
    // to cope with null sub-tables when it builds the node.
    const flatbuffers::Table* table = verified(reader, other, CreateSlbLoadingBarOptions(other));
    ASSERT_NE(table, nullptr);
    auto* bare = dynamic_cast<LoadingBar*>(reader->createNodeWithOptions(table));
    ASSERT_NE(bare, nullptr);
    // With no image table there is no path to name, so the marker's text begins with the space.
    EXPECT_EQ(markers(bare), std::vector<std::string>{" missed"});
    EXPECT_FLOAT_EQ(bare->getPercent(), 80.0f);
    EXPECT_EQ(bare->getDirection(), LoadingBar::FillDirection::LEFT);
}

// Each case names what the JSON leaves out as much as what it gives, since absent keys fall back
// to JSON's own defaults: percent 100, filling from the left, not sliced.
TEST_F(LoadingBarReaderTest, JsonOptionsFillFromTheLayoutsFolder) {
    writeLayoutBar();
    struct Case {
        const char* json;
        float percent;
        LoadingBar::FillDirection direction;
        bool scale9;
        Rect insets;
    } cases[] = {
        // No percent shows the bar full.
        {R"({"textureData": {"path": "bar.png"}})", 100, LoadingBar::FillDirection::LEFT, false, Rect::ZERO},
        {R"({"textureData": {"path": "bar.png"}, "percent": 25, "direction": 1})", 25,
         LoadingBar::FillDirection::RIGHT, false, Rect::ZERO},
        // Sliced without insets: a 1 x 1 centre.
        {R"({"textureData": {"path": "bar.png"}, "scale9Enable": true})", 100,
         LoadingBar::FillDirection::LEFT, true, Rect(0, 0, 1, 1)},
        {R"({"textureData": {"path": "bar.png"}, "scale9Enable": true, "capInsetsX": 2, "capInsetsY": 3,
             "capInsetsWidth": 4, "capInsetsHeight": 5})",
         100, LoadingBar::FillDirection::LEFT, true, Rect(2, 3, 4, 5)},
        // Insets stay out of a bar that is not sliced.
        {R"({"textureData": {"path": "bar.png"}, "capInsetsX": 2, "capInsetsWidth": 4})", 100,
         LoadingBar::FillDirection::LEFT, false, Rect::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // A new bar for each case, so that no slicing, insets or percent carry over from the case
        // before.
        LoadingBar* bar = LoadingBar::create();
        applyJson(reader, bar, c.json);
        EXPECT_FLOAT_EQ(bar->getPercent(), c.percent);
        EXPECT_EQ(bar->getDirection(), c.direction);
        EXPECT_EQ(bar->isScale9Enabled(), c.scale9);
        EXPECT_EQ(bar->getCapInsets(), c.insets);
    }

    // The width and height apply whether or not the bar is sliced.
    LoadingBar* sliced = LoadingBar::create();
    // The anchor of 0, 0 puts the bar's lower left corner at 200, 150. Half of the width of 120 is
    // 60 columns, so the fill should end at column 259.
    applyJson(reader, sliced, R"({"textureData": {"path": "bar.png"}, "scale9Enable": true, "width": 120,
        "height": 20, "percent": 50, "x": 200, "y": 150, "anchorPointX": 0, "anchorPointY": 0})");
    EXPECT_EQ(sliced->getContentSize(), Size(120, 20));
    show(sliced);
    // The check on the sliced bar leaves some slack: of 60 x 20 = 1200 pixels more than 900 must
    // be lit, and columns 260 and 261 are not looked at.
    EXPECT_GT(countPixels(200, 150, 259, 169, isLit), 50 * 18);
    EXPECT_EQ(countPixels(262, 150, 449, 169, isLit), 0);
}

TEST_F(LoadingBarReaderTest, BinaryNodeKeepsThePercentItDoesNotName) {
    writeLayoutBar();
    LoadingBar* bar = LoadingBar::create();
    // 30 is neither the 80 of a table nor the 100 of JSON, so finding it afterwards shows that no
    // default was written over it.
    bar->setPercent(30);
    applyBinary(reader, bar, {binaryImage("textureData", "bar.png", 0), BJsonEntry::text("direction", "1")});
    EXPECT_FLOAT_EQ(bar->getPercent(), 30.0f);
    EXPECT_EQ(bar->getDirection(), LoadingBar::FillDirection::RIGHT);

    // This second reading names no image, so the red pixels counted below also show that the
    // texture from the first reading is kept. Direction "0" turns the bar back to filling from the
    // left.
    applyBinary(reader, bar,
                {BJsonEntry::text("percent", "25"), BJsonEntry::text("direction", "0"),
                 BJsonEntry::text("x", "200"), BJsonEntry::text("y", "150"),
                 BJsonEntry::text("anchorPointX", "0"), BJsonEntry::text("anchorPointY", "0")});
    EXPECT_FLOAT_EQ(bar->getPercent(), 25.0f);
    show(bar);
    EXPECT_EQ(countPixels(200, 150, 249, 169, isRed), 50 * 20);
    EXPECT_EQ(countPixels(250, 150, 449, 169, isLit), 0);
}

TEST_F(LoadingBarReaderTest, BinaryInsetsApplyOnlyToASlicedBarAndStartAtZero) {
    writeLayoutBar();
    struct Case {
        const char* what;
        // The entries in the order they are written to the node. One case puts the insets ahead of
        // scale9Enable, so the result must not depend on the flag being read first.
        std::vector<BJsonEntry> keys;
        bool scale9;
        Rect insets;
    } cases[] = {
        {"sliced without insets", {BJsonEntry::text("scale9Enable", "1")}, true, Rect::ZERO},
        {"sliced, the insets before the flag",
         {BJsonEntry::text("capInsetsX", "2"), BJsonEntry::text("capInsetsY", "3"),
          BJsonEntry::text("capInsetsWidth", "4"), BJsonEntry::text("capInsetsHeight", "5"),
          BJsonEntry::text("scale9Enable", "1")},
         true,
         Rect(2, 3, 4, 5)},
        {"\"true\" is not one",
         {BJsonEntry::text("scale9Enable", "true"), BJsonEntry::text("capInsetsX", "2")},
         false,
         Rect::ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadingBar* bar = LoadingBar::create();
        std::vector<BJsonEntry> node = c.keys;
        // The image follows the slicing keys in the node, so the flag and insets must also hold
        // once the image is loaded.
        node.push_back(binaryImage("textureData", "bar.png", 0));
        applyBinary(reader, bar, node);
        EXPECT_EQ(bar->isScale9Enabled(), c.scale9);
        EXPECT_EQ(bar->getCapInsets(), c.insets);
    }
}

TEST_F(LoadingBarReaderTest, BinaryImageRecordWithoutItsTypeReadsAsAFile) {
    writeLayoutBar();
    LoadingBar* bar = LoadingBar::create();
    applyBinary(reader, bar, binaryImageWithoutType("textureData", "bar.png"));
    // No width or height is given, so 200 x 20 is the size of the picture itself and shows that
    // the file was loaded.
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
}

}  // namespace loading_bar_reader_test
}  // namespace studio
