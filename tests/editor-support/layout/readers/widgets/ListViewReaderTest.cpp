/*
 * Checks what a list view adds to the scroll view's options: the margin between items, the scroll
 * direction and the alignment of items across it, called gravity. In a table, direction and
 * gravity are derived from three texts, while JSON and binary JSON give them as numbers. The XML
 * tests cover the conversion alone, and the fixture tests apply a converted table, one built by
 * listTable, or JSON and binary entries to a list view and query it. The margin is a whole number
 * in a table but keeps its fraction in the other two forms.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/ListViewReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/scroll/ListView.h"
#include "tests/editor-support/layout/readers/widgets/PanelReaderTestSupport.h"

namespace studio {
namespace list_view_reader_test {

using namespace panel_reader_test;
using bolt::ui::ListView;
using ItemAlign = bolt::ui::ListView::ItemAlign;
using ScrollAxis = bolt::ui::ScrollView::ScrollAxis;
using reader_test::BJsonEntry;

TEST(ListViewReaderXml, ListViewElementsConvertByTheEditorsRules) {
    // The attributes are pasted into a ListView element, and the other members are what its table
    // must then hold. The margin is an int because the table stores it as one.
    struct Case {
        std::string attributes;
        int margin;
        const char *direction, *horizontal, *vertical;
        bool bounce;
    };
    // The margin loses its fraction, 2.5 becoming 2, and a text that is no number gives 0.
    // Negative margins are kept. Bounce needs the exact text True, so "1" leaves it off.
    const std::vector<Case> cases = {
        {"", 0, "", "", "", false},
        {R"(ItemMargin="2.5" DirectionType="Vertical" HorizontalType="Align_Right" IsBounceEnabled="True")",
         2, "Vertical", "Align_Right", "", true},
        {R"(ItemMargin="-4" VerticalType="Align_Bottom" IsBounceEnabled="1")", -4, "", "", "Align_Bottom",
         false},
        // The scroll view's direction attribute is not the list's: field 13 is never written.
        {R"(ScrollDirectionType="Vertical" ItemMargin="x")", 0, "", "", "", false},
    };
    for (const Case& test : cases) {
        const std::string xml = "<ListView " + test.attributes + "/>";
        SCOPED_TRACE(xml);
        const Converted c = convert(ListViewReader::getInstance(), xml);
        const auto* t = c.as<SlbListViewOptions>();
        EXPECT_FALSE(c.stores(SlbListViewOptions::VT_DIRECTION));
        // A margin of 0 equals the schema default and is therefore not stored, while -4 and 2 are.
        EXPECT_EQ(c.stores(SlbListViewOptions::VT_ITEMMARGIN), test.margin != 0);
        EXPECT_EQ(t->itemMargin(), test.margin);
        EXPECT_EQ(t->bounceEnable(), test.bounce);
        // The three texts are always written.
        ASSERT_NE(t->directionType(), nullptr);
        ASSERT_NE(t->horizontalType(), nullptr);
        ASSERT_NE(t->verticalType(), nullptr);
        EXPECT_EQ(t->directionType()->str(), test.direction);
        EXPECT_EQ(t->horizontalType()->str(), test.horizontal);
        EXPECT_EQ(t->verticalType()->str(), test.vertical);
        ASSERT_NE(t->innerNodeSize(), nullptr);
        // None of the cases has an InnerNodeSize element, so this is the default inner size of 200
        // by 300.
        EXPECT_EQ(t->innerNodeSize()->width(), 200.0f);
        EXPECT_EQ(t->innerNodeSize()->height(), 300.0f);
        ASSERT_NE(t->backGroundImageData(), nullptr);
    }
}

// The factory must return the shared reader, and the verifier must refuse a table cut short.
// DirectionType is given so that the buffer holds a text with content.
TEST(ListViewReaderOptions, RegisteredAndRefusesCutTables) {
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("ListViewReader"),
              ListViewReader::getInstance());
    const Converted c = convert(ListViewReader::getInstance(), R"(<ListView DirectionType="Vertical"/>)");
    // Tries prefixes in steps of four bytes, starting with an empty one. The last bytes are never
    // the only ones cut, since they may be padding that a valid table can do without.
    for (size_t cut = 0; cut + 4 < c.bytes.size(); cut += 4) {
        std::vector<uint8_t> part(c.bytes.begin(), c.bytes.begin() + cut);
        EXPECT_FALSE(verifies(ListViewReader::getInstance(), part.data(), part.size())) << "cut at " << cut;
    }
}

// A list view's table with the given texts (null: the text is absent) and the scroll view's
// direction field, which the list view never reads.
std::vector<uint8_t> listTable(const char* direction, const char* horizontal, const char* vertical,
                               int scrollDirection = 0, int margin = 0) {
    flatbuffers::FlatBufferBuilder builder;
    // A null text becomes a null offset, which the table builder skips, so the field is truly
    // absent and not an empty string. The strings are created before the table is started because
    // FlatBuffers cannot nest the two.
    const auto d = direction ? builder.CreateString(direction) : flatbuffers::Offset<flatbuffers::String>();
    const auto h = horizontal ? builder.CreateString(horizontal) : flatbuffers::Offset<flatbuffers::String>();
    const auto v = vertical ? builder.CreateString(vertical) : flatbuffers::Offset<flatbuffers::String>();
    SlbListViewOptionsBuilder table(builder);
    table.add_directionType(d);
    table.add_horizontalType(h);
    table.add_verticalType(v);
    table.add_direction(scrollDirection);
    table.add_itemMargin(margin);
    return finished(builder, table.Finish());
}

TEST_F(PanelReaderTest, ListViewDirectionAndGravityComeFromTheTexts) {
    // An untouched list supplies the direction and gravity it was created with. They are expected
    // wherever the texts make the reader leave a setting alone, so the test does not depend on
    // what those initial values are.
    ListView* fresh = ListView::create();
    const ScrollAxis createdDirection = fresh->getDirection();
    const ItemAlign createdGravity = fresh->getGravity();
    // The inputs are the three texts and the scroll view's number, and the last two members are
    // the direction and gravity expected on the list.
    struct Case {
        const char *direction, *horizontal, *vertical;
        int scrollDirection;
        ScrollAxis expectedDirection;
        ItemAlign expectedGravity;
    };
    // The direction decides which alignment text counts: a vertical list uses the horizontal one
    // and a horizontal list the vertical one. In the fourth case the list is horizontal, so
    // Align_Right is ignored, and Align_Left is no vertical alignment, so the gravity stays as
    // created. The word "Horizontal" is not recognised as a direction and changes neither setting.
    const std::vector<Case> cases = {
        {"", "", "", 0, ScrollAxis::HORIZONTAL, ItemAlign::ALIGN_TOP},
        {"", "", "Align_Bottom", 0, ScrollAxis::HORIZONTAL, ItemAlign::ALIGN_BOTTOM},
        {"", "", "Align_VerticalCenter", 0, ScrollAxis::HORIZONTAL, ItemAlign::ALIGN_VCENTER},
        {"", "Align_Right", "Align_Left", 0, ScrollAxis::HORIZONTAL, createdGravity},
        {"Vertical", "", "", 0, ScrollAxis::VERTICAL, ItemAlign::ALIGN_LEFT},
        {"Vertical", "Align_Right", "", 0, ScrollAxis::VERTICAL, ItemAlign::ALIGN_RIGHT},
        {"Vertical", "Align_HorizontalCenter", "", 0, ScrollAxis::VERTICAL, ItemAlign::ALIGN_HCENTER},
        {"Vertical", "Align_Bottom", "", 0, ScrollAxis::VERTICAL, createdGravity},
        {"Horizontal", "", "Align_Bottom", 1, createdDirection, createdGravity},
        // Field 13 says "both"; the texts decide.
        {"Vertical", "", "", 3, ScrollAxis::VERTICAL, ItemAlign::ALIGN_LEFT},
        // Texts absent from a table read as empty.
        {nullptr, nullptr, nullptr, 0, ScrollAxis::HORIZONTAL, ItemAlign::ALIGN_TOP},
    };
    for (const Case& test : cases) {
        // The null checks are needed because a std::string must not be built from a null pointer.
        SCOPED_TRACE(std::string(test.direction ? test.direction : "(absent)") + " / " +
                     (test.horizontal ? test.horizontal : "") + " / " + (test.vertical ? test.vertical : ""));
        const std::vector<uint8_t> bytes =
            listTable(test.direction, test.horizontal, test.vertical, test.scrollDirection);
        // Absent texts must pass the verifier as well, since they are optional fields.
        ASSERT_TRUE(verifies(ListViewReader::getInstance(), bytes.data(), bytes.size()));
        auto* list = dynamic_cast<ListView*>(ListViewReader::getInstance()->createNodeWithOptions(
            flatbuffers::GetRoot<flatbuffers::Table>(bytes.data())));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getDirection(), test.expectedDirection);
        EXPECT_EQ(list->getGravity(), test.expectedGravity);
    }
}

TEST_F(PanelReaderTest, ListViewOptionsApplyMarginBounceAndSize) {
    const Converted c =
        convert(ListViewReader::getInstance(),
                R"(<ListView ItemMargin="2.5" IsBounceEnabled="True" DirectionType="Vertical" ClipAble="True">
                                     <Size X="120" Y="200"/>
                                     <InnerNodeSize Width="120" Height="500"/>
                                   </ListView>)");
    auto* list = dynamic_cast<ListView*>(ListViewReader::getInstance()->createNodeWithOptions(c.table()));
    ASSERT_NE(list, nullptr);
    // The margin was cut from 2.5 to 2 during conversion, so the fraction is already gone when the
    // reader applies the table.
    EXPECT_EQ(list->getItemsMargin(), 2.0f);
    EXPECT_TRUE(list->isBounceEnabled());
    EXPECT_TRUE(list->isClippingEnabled());
    EXPECT_EQ(list->getDirection(), ScrollAxis::VERTICAL);
    EXPECT_EQ(list->getContentSize(), bolt::Size(120, 200));
    // InnerNodeSize sets the scrollable area, which is separate from the visible size of 120 by
    // 200 checked above.
    EXPECT_EQ(list->getInnerContainerSize(), bolt::Size(120, 500));
}

TEST_F(PanelReaderTest, JsonListViewOptionsApply) {
    // The margin is a float here because JSON values are applied without being cut to whole
    // numbers.
    struct Case {
        const char* json;
        ScrollAxis direction;
        ItemAlign gravity;
        float margin;
    };
    const std::vector<Case> cases = {
        // The scroll view's step sets it vertical first; the list's own default is horizontal.
        {"{}", ScrollAxis::HORIZONTAL, ItemAlign::ALIGN_TOP, 0.0f},
        {R"({"direction": 1.7, "gravity": 2, "itemMargin": 2.5})", ScrollAxis::VERTICAL,
         ItemAlign::ALIGN_HCENTER, 2.5f},
    };
    // In the second case the direction of 1.7 is cut to 1, which is vertical, and gravity 2 is
    // horizontal centring, yet the margin stays at 2.5.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.json);
        ListView* list = ListView::create();
        ListViewReader::getInstance()->setPropsFromJson(list, *jsonOptions(test.json));
        EXPECT_EQ(list->getDirection(), test.direction);
        EXPECT_EQ(list->getGravity(), test.gravity);
        EXPECT_EQ(list->getItemsMargin(), test.margin);
        // This is the list view's own default colour. The scroll view's is (255, 150, 100), so its
        // value must not be the one left in place.
        EXPECT_EQ(list->getBackGroundColor(), bolt::Color3B(150, 150, 255));
    }
}

TEST_F(PanelReaderTest, BinaryListViewOptionsApply) {
    ListView* list = ListView::create();
    readBinary(ListViewReader::getInstance(), list,
               {BJsonEntry::text("direction", "1"), BJsonEntry::text("gravity", "1"),
                BJsonEntry::text("itemMargin", "4.5"), BJsonEntry::text("bounceEnable", "1"),
                BJsonEntry::text("clipAble", "1")});
    // Direction and gravity are numbers in text form here, 1 for vertical and 1 for right, with
    // none of the alignment words used in tables. The margin of 4.5 keeps its fraction, as in
    // JSON.
    EXPECT_EQ(list->getDirection(), ScrollAxis::VERTICAL);
    EXPECT_EQ(list->getGravity(), ItemAlign::ALIGN_RIGHT);
    EXPECT_EQ(list->getItemsMargin(), 4.5f);
    EXPECT_TRUE(list->isBounceEnabled());
    EXPECT_TRUE(list->isClippingEnabled());
}

}  // namespace list_view_reader_test
}  // namespace studio
