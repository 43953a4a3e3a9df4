/*
 * Takes panels the whole way from editor project to live nodes: a project text is converted to
 * layout bytes, written to a file and loaded by name. It then finds the page view, list and scroll
 * view under the root and checks that their properties arrived and that each holds its children in
 * its own way.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/editor-support/layout/converter/SldToSlbConverter.h"
#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/readers/widgets/ListViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/PageViewReader.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "tests/editor-support/layout/readers/widgets/PanelReaderTestSupport.h"

namespace studio {
namespace panel_layout_file_test {

using namespace panel_reader_test;

// A project converted and written as a binary layout file, then loaded as scripts load screens:
// the editor's class names reach the panel readers, and the loader attaches the children by kind.
TEST_F(PanelReaderTest, ProjectPanelsLoadFromALayoutFile) {
    // The readers register themselves when their files are linked: make sure they are.
    ASSERT_NE(PageViewReader::getInstance(), nullptr);
    ASSERT_NE(ListViewReader::getInstance(), nullptr);
    // The ctype of each element decides which reader handles it, and the Name is how the checks
    // below find the node again. The file must be written before the loader is asked for it.
    writeText("panels.slb", reader_test::projectLayoutBytes(R"(
            <AbstractNodeData Name="pages" ctype="PageViewObjectData" ClipAble="True">
              <Size X="100" Y="50"/>
              <Children>
                <AbstractNodeData Name="page1" ctype="PanelObjectData" ComboBoxIndex="1"><SingleColor R="1" G="2" B="3"/></AbstractNodeData>
                <AbstractNodeData Name="page2" ctype="PanelObjectData"/>
              </Children>
            </AbstractNodeData>
            <AbstractNodeData Name="list" ctype="ListViewObjectData" DirectionType="Vertical" ItemMargin="3">
              <Size X="60" Y="90"/>
              <Children>
                <AbstractNodeData Name="item" ctype="PanelObjectData"><Size X="60" Y="20"/></AbstractNodeData>
              </Children>
            </AbstractNodeData>
            <AbstractNodeData Name="scroll" ctype="ScrollViewObjectData" ScrollDirectionType="Horizontal">
              <InnerNodeSize Width="400" Height="30"/>
              <Children><AbstractNodeData Name="content" ctype="PanelObjectData"/></Children>
            </AbstractNodeData>)"));

    bolt::Node* root = bolt::StudioLoader::createNode("panels.slb");
    ASSERT_NE(root, nullptr);

    auto* pages = dynamic_cast<bolt::ui::PageView*>(root->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isClippingEnabled());
    // The panels must be registered as pages, not merely be children of the view. The count is
    // asserted because the next lines index into the list.
    ASSERT_EQ(pages->getPages().size(), 2u);
    EXPECT_EQ(pages->getPages().at(0)->getName(), "page1");
    // The colour comes from an element nested two levels down, so a child's own options are read
    // as well as its parent's.
    EXPECT_EQ(pages->getPages().at(0)->getBackGroundColor(), bolt::Color3B(1, 2, 3));

    auto* list = dynamic_cast<bolt::ui::ListView*>(root->getChildByName("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getDirection(), bolt::ui::ScrollView::ScrollAxis::VERTICAL);
    EXPECT_EQ(list->getItemsMargin(), 3.0f);
    // As with the pages, the child has to arrive as a list item, and the count guards the access
    // below.
    ASSERT_EQ(list->getItems().size(), 1u);
    EXPECT_EQ(list->getItems().at(0)->getName(), "item");

    auto* scroll = dynamic_cast<bolt::ui::ScrollView*>(root->getChildByName("scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->getDirection(), bolt::ui::ScrollView::ScrollAxis::HORIZONTAL);
    // The height of 30 is not compared, since a scroll view taller than its inner container
    // stretches it.
    EXPECT_EQ(scroll->getInnerContainerSize().width, 400.0f);
    // The child hangs under the inner container, the part that scrolls, so it is looked up there
    // and not on the view itself.
    EXPECT_NE(scroll->getInnerContainer()->getChildByName("content"), nullptr);
}

}  // namespace panel_layout_file_test
}  // namespace studio
