/*
 * Covers the scroll view reader from conversion to live widget. Project elements are converted and
 * their tables inspected, cut short or applied to a view, and JSON and binary-JSON options are
 * applied to views directly. Throughout, the tests follow direction, bounce and inner container
 * size, along with some panel properties the reader must also carry. Absent values are treated
 * differently by form: a table or JSON object resets them to defaults, while a binary node leaves
 * the inner size it does not name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/ScrollViewReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/scroll/ScrollView.h"
#include "tests/editor-support/layout/readers/widgets/PanelReaderTestSupport.h"

namespace studio {
namespace scroll_view_reader_test {

using namespace panel_reader_test;
using bolt::ui::ScrollView;
using ScrollAxis = bolt::ui::ScrollView::ScrollAxis;
using reader_test::BJsonEntry;

struct ScrollXmlCase {
    std::string attributes, children;
    bool storesDirection;
    int direction;
    // Serves as both the expected value and whether the field is stored: the default is false, so
    // the table holds the field exactly when it is true.
    bool bounce;
    // Without an InnerNodeSize element the size is 200 x 300. Once the element is there, a missing
    // side counts as 0, so Width 50 alone gives 50 x 0.
    bolt::Size inner;
};

// The attribute words are matched with their case: "vertical" gives direction 0 and is not stored,
// and IsBounceEnabled="true" reads as false.
TEST(ScrollViewReaderXml, ScrollViewElementsConvertByTheEditorsRules) {
    const std::vector<ScrollXmlCase> cases = {
        {"", "", false, 0, false, bolt::Size(200, 300)},
        {R"(ScrollDirectionType="Vertical" IsBounceEnabled="True")",
         R"(<InnerNodeSize Width="320" Height="480.5"/>)", true, 1, true, bolt::Size(320, 480.5f)},
        {R"(ScrollDirectionType="Horizontal" IsBounceEnabled="true")", "", true, 2, false,
         bolt::Size(200, 300)},
        {R"(ScrollDirectionType="Vertical_Horizontal")", R"(<InnerNodeSize Width="50"/>)", true, 3, false,
         bolt::Size(50, 0)},
        {R"(ScrollDirectionType="vertical")", "", false, 0, false, bolt::Size(200, 300)},
    };
    for (const ScrollXmlCase& test : cases) {
        // ClipAble is added to each case so that a panel field with a value other than its default
        // can be checked beside the scroll view's own.
        const std::string xml =
            "<ScrollView ClipAble=\"True\" " + test.attributes + ">" + test.children + "</ScrollView>";
        SCOPED_TRACE(xml);
        const Converted c = convert(ScrollViewReader::getInstance(), xml);
        const auto* t = c.as<SlbScrollViewOptions>();
        EXPECT_EQ(c.stores(SlbScrollViewOptions::VT_DIRECTION), test.storesDirection);
        EXPECT_EQ(t->direction(), test.direction);
        EXPECT_EQ(c.stores(SlbScrollViewOptions::VT_BOUNCEENABLE), test.bounce);
        EXPECT_EQ(t->bounceEnable(), test.bounce);
        ASSERT_NE(t->innerNodeSize(), nullptr);
        EXPECT_EQ(t->innerNodeSize()->width(), test.inner.width);
        EXPECT_EQ(t->innerNodeSize()->height(), test.inner.height);
        // The panel's fields are there as the panel reader writes them.
        EXPECT_TRUE(t->clipAble());
        ASSERT_NE(t->colorVector(), nullptr);
        // No case gives a colour vector, so this value is the panel's default, filled in during
        // conversion.
        EXPECT_EQ(t->colorVector()->y(), -0.5f);
        ASSERT_NE(t->widgetOptions(), nullptr);
    }
}

TEST(ScrollViewReaderOptions, RegisteredAndRefusesCutTables) {
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("ScrollViewReader"),
              ScrollViewReader::getInstance());
    const Converted c = convert(ScrollViewReader::getInstance(), R"(<ScrollView Name="s"/>)");
    // Cuts the buffer at 0, 4, 8 and so on, stopping while more than four bytes are still missing:
    // a buffer of 100 bytes is tried up to 92. The empty part is refused for its size, before its
    // root offset would be read.
    for (size_t cut = 0; cut + 4 < c.bytes.size(); cut += 4) {
        std::vector<uint8_t> part(c.bytes.begin(), c.bytes.begin() + cut);
        EXPECT_FALSE(verifies(ScrollViewReader::getInstance(), part.data(), part.size())) << "cut at " << cut;
    }
}

TEST_F(PanelReaderTest, ScrollViewOptionsSizeTheInnerContainerBeforeTheView) {
    // The inner container is wider but lower than the view, so each side ends differently: 300
    // stays above the view's 100, while 40 is raised to the view's 80.
    const Converted c =
        convert(ScrollViewReader::getInstance(),
                R"(<ScrollView ScrollDirectionType="Horizontal" IsBounceEnabled="True" ComboBoxIndex="1">
                                     <Size X="100" Y="80"/>
                                     <InnerNodeSize Width="300" Height="40"/>
                                     <SingleColor R="1" G="2" B="3"/>
                                   </ScrollView>)");
    auto* scroll =
        dynamic_cast<ScrollView*>(ScrollViewReader::getInstance()->createNodeWithOptions(c.table()));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getDirection(), ScrollAxis::HORIZONTAL);
    EXPECT_TRUE(scroll->isBounceEnabled());
    EXPECT_EQ(scroll->getBackGroundColor(), bolt::Color3B(1, 2, 3));
    EXPECT_EQ(scroll->getContentSize(), bolt::Size(100, 80));
    // The inner container was sized first; the view's own size then made it at least as tall.
    EXPECT_EQ(scroll->getInnerContainerSize(), bolt::Size(300, 80));
}

TEST_F(PanelReaderTest, ScrollViewTableWithoutItsOwnFields) {
    flatbuffers::FlatBufferBuilder builder;
    // Started and finished with no field added, which gives a valid table where each accessor
    // returns its default or null.
    SlbScrollViewOptionsBuilder table(builder);
    const std::vector<uint8_t> bytes = finished(builder, table.Finish());
    ASSERT_TRUE(verifies(ScrollViewReader::getInstance(), bytes.data(), bytes.size()));
    ScrollView* scroll = ScrollView::create();
    // Both properties are moved off their defaults first. Otherwise the checks below could not
    // tell a reader that writes the defaults from one that skips absent fields.
    scroll->setDirection(ScrollAxis::HORIZONTAL);
    scroll->setBounceEnabled(true);
    ScrollViewReader::getInstance()->setPropsWithOptions(
        scroll, flatbuffers::GetRoot<flatbuffers::Table>(bytes.data()));
    EXPECT_EQ(scroll->getDirection(), ScrollAxis::NONE);
    EXPECT_FALSE(scroll->isBounceEnabled());
    EXPECT_EQ(scroll->getInnerContainerSize(), bolt::Size(200, 300));
}

TEST_F(PanelReaderTest, ScrollViewShowsAMissingImageInItsContent) {
    const Converted c = convert(
        ScrollViewReader::getInstance(),
        R"(<ScrollView><Size X="100" Y="80"/><FileData Type="Normal" Path="gone.png"/></ScrollView>)");
    auto* scroll =
        dynamic_cast<ScrollView*>(ScrollViewReader::getInstance()->createNodeWithOptions(c.table()));
    ASSERT_NE(scroll, nullptr);
    // missedLabels looks at direct children alone, so it is given the inner container, where the
    // view's content lives.
    EXPECT_EQ(missedLabels(scroll->getInnerContainer()), std::vector<std::string>{"gone.png missed"});
}

TEST_F(PanelReaderTest, JsonScrollViewOptionsApply) {
    // An empty object gives vertical scrolling and an inner size of 200 x 200, unlike a table
    // without fields, which gives no direction and 200 x 300. Each side has its own default, so
    // innerWidth 10 alone gives 10 x 200. Fractions are cut off: direction 2.9 becomes 2,
    // horizontal.
    struct Case {
        const char* json;
        ScrollAxis direction;
        bool bounce;
        bolt::Size inner;
    };
    const std::vector<Case> cases = {
        {"{}", ScrollAxis::VERTICAL, false, bolt::Size(200, 200)},
        {R"({"direction": 2.9, "bounceEnable": true, "innerWidth": 300, "innerHeight": 400})",
         ScrollAxis::HORIZONTAL, true, bolt::Size(300, 400)},
        {R"({"direction": 3, "innerWidth": 10})", ScrollAxis::BOTH, false, bolt::Size(10, 200)},
        // A direction past every integer is clamped, never converted blindly.
        {R"({"direction": 1e30})", static_cast<ScrollAxis>(2147483647), false, bolt::Size(200, 200)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.json);
        ScrollView* scroll = ScrollView::create();
        ScrollViewReader::getInstance()->setPropsFromJson(scroll, *jsonOptions(test.json));
        EXPECT_EQ(scroll->getDirection(), test.direction);
        EXPECT_EQ(scroll->isBounceEnabled(), test.bounce);
        EXPECT_EQ(scroll->getInnerContainerSize(), test.inner);
        // No case names a colour, so each view must get the JSON form's default background.
        EXPECT_EQ(scroll->getBackGroundColor(), bolt::Color3B(255, 150, 100));
    }
}

TEST_F(PanelReaderTest, BinaryScrollViewOptionsApply) {
    ScrollView* scroll = ScrollView::create();
    // Gives the container a size to keep. Its height of 80 is above the view's coming height of
    // 60, so resizing the view does not change it either.
    scroll->setInnerContainerSize(bolt::Size(70, 80));
    readBinary(ScrollViewReader::getInstance(), scroll,
               {BJsonEntry::text("width", "50"), BJsonEntry::text("height", "60"),
                BJsonEntry::text("direction", "2"), BJsonEntry::text("bounceEnable", "1"),
                BJsonEntry::text("innerWidth", "300"), BJsonEntry::text("bgColorG", "9")});
    EXPECT_EQ(scroll->getContentSize(), bolt::Size(50, 60));
    EXPECT_EQ(scroll->getDirection(), ScrollAxis::HORIZONTAL);
    EXPECT_TRUE(scroll->isBounceEnabled());
    // No "innerHeight": the inner container keeps its height.
    EXPECT_EQ(scroll->getInnerContainerSize(), bolt::Size(300, 80));
    // Green is the one channel named; red and blue read as 0, not as the JSON form's default
    // colour.
    EXPECT_EQ(scroll->getBackGroundColor(), bolt::Color3B(0, 9, 0));
}

}  // namespace scroll_view_reader_test
}  // namespace studio
