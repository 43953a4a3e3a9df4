/*
 * Shows that page views are read by the panel's rules in each form of layout. One test converts
 * the same element with the page view and panel readers and compares the bytes; the others apply a
 * table, a JSON object and a binary-JSON node to page views and look for the panel's properties on
 * them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/widgets/LayoutReader.h"
#include "bolt/editor-support/layout/readers/widgets/PageViewReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/scroll/PageView.h"
#include "tests/editor-support/layout/readers/widgets/PanelReaderTestSupport.h"

namespace studio {
namespace page_view_reader_test {

using namespace panel_reader_test;
using bolt::ui::PageView;
using reader_test::BJsonEntry;

// Used by both the conversion and the property test, so a change here shifts the expected values
// in both. Among them, ComboBoxIndex 1 becomes a solid background and MarkedSubImage becomes
// resource type 1.
const char* const kPageXml =
    R"(<PageView ClipAble="True" ComboBoxIndex="1" BackColorAlpha="90" Scale9OriginX="2">
                                  <Size X="150" Y="100"/>
                                  <SingleColor R="40" G="50" B="60"/>
                                  <FileData Type="MarkedSubImage" Path="page.png" Plist="pages.plist"/>
                                </PageView>)";

TEST(PageViewReaderXml, PageViewTablesAreThePanelsTable) {
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("PageViewReader"),
              PageViewReader::getInstance());
    const Converted page = convert(PageViewReader::getInstance(), kPageXml);
    const Converted panel = convert(LayoutReader::getInstance(), kPageXml);
    // The same element gives the same bytes through both readers, and the same sprite sheet.
    EXPECT_EQ(page.bytes, panel.bytes);
    EXPECT_EQ(page.sheets, std::vector<std::string>{"pages.plist"});
    // Equal bytes mean that the page view's table type reads what the panel reader writes, so the
    // fields of the two must keep the same layout.
    const auto* t = page.as<SlbPageViewOptions>();
    EXPECT_TRUE(t->clipAble());
    EXPECT_EQ(t->bgColorOpacity(), 90);
    EXPECT_EQ(t->capInsets()->x(), 2.0f);
    EXPECT_EQ(t->backGroundImageData()->resourceType(), 1);
}

TEST_F(PanelReaderTest, PageViewOptionsApplyThePanelsProperties) {
    const Converted c = convert(PageViewReader::getInstance(), kPageXml);
    // The table lies inside the bytes held by c, so c has to outlive each use of it, including the
    // one at the end of this test.
    auto* pages = dynamic_cast<PageView*>(PageViewReader::getInstance()->createNodeWithOptions(c.table()));
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isClippingEnabled());
    EXPECT_EQ(pages->getBackGroundColorType(), bolt::ui::Layout::BackgroundFill::SOLID);
    EXPECT_EQ(pages->getBackGroundColor(), bolt::Color3B(40, 50, 60));
    EXPECT_EQ(pages->getBackGroundColorOpacity(), 90);
    EXPECT_EQ(pages->getContentSize(), bolt::Size(150, 100));
    // The frame is not in the cache and its sheet does not exist.
    EXPECT_EQ(missedLabels(pages), std::vector<std::string>{"pages.plist missed"});
    EXPECT_TRUE(pages->getPages().empty());

    // Given a node of another class, the page view reader changes nothing.
    bolt::ui::Layout* plain = bolt::ui::Layout::create();
    // The table asks for clipping, so a plain layout that still does not clip shows that nothing
    // was applied.
    PageViewReader::getInstance()->setPropsWithOptions(plain, c.table());
    EXPECT_FALSE(plain->isClippingEnabled());
}

TEST_F(PanelReaderTest, PageViewsReadTheOlderFormsAsPanels) {
    PageView* fromJson = PageView::create();
    // The parsed document is a temporary, freed when this statement ends, so the reader can use it
    // only during the call.
    PageViewReader::getInstance()->setPropsFromJson(fromJson,
                                                    *jsonOptions(R"({"clipAble": true, "width": 40})"));
    EXPECT_TRUE(fromJson->isClippingEnabled());
    EXPECT_EQ(fromJson->getContentSize().width, 40.0f);
    // JSON without colour keys gives this end colour, whereas the binary form below gives black.
    EXPECT_EQ(fromJson->getBackGroundEndColor(), bolt::Color3B(255, 150, 100));

    // Every binary-JSON panel without colour keys is black.
    PageView* fromBinary = PageView::create();
    readBinary(PageViewReader::getInstance(), fromBinary, {BJsonEntry::text("clipAble", "1")});
    EXPECT_TRUE(fromBinary->isClippingEnabled());
    EXPECT_EQ(fromBinary->getBackGroundColor(), bolt::Color3B(0, 0, 0));
    EXPECT_EQ(fromBinary->getBackGroundEndColor(), bolt::Color3B(0, 0, 0));
}

}  // namespace page_view_reader_test
}  // namespace studio
