/*
 * Checks how an editor element's options travel from XML into a flatbuffers table and from there
 * onto a node. Most tests build the table with optionsFromXml, which also runs the reader's own
 * verification, and then read it or apply it to a node. Applying it over a node that already holds
 * values shows which options are skipped at their usual default and which are written regardless.
 * The later tests cover the single node reader, which nests the same options in its own table,
 * then truncated buffers and the lookup of both readers through the object factory.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/editor-support/layout/readers/NodeReader.h"
#include "bolt/editor-support/layout/readers/ObjectExtensionData.h"
#include "bolt/editor-support/layout/readers/SingleNodeReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/layouts/LayoutComponent.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace reader_test {

using bolt::Color3B;
using bolt::Node;
using bolt::Size;
using bolt::Vec2;
using bolt::ui::LayoutComponent;
using bolt::ui::Widget;

class NodeReaderTest : public ReaderTest {
protected:
    NodeReader* reader = NodeReader::getInstance();

    // A bare node with values of its own, as a sprite's class would set them, and then the options
    // of the element applied over them.
    Node* appliedOver(const std::string& xml) {
        // Each value differs from what an empty element gives (scale 2 against 1, opacity 100
        // against 255), so a test can tell a value that was left alone from one that was written.
        Node* node = Node::create();
        node->setScale(2.0f);
        node->setRotationSkewX(30.0f);
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setLocalZOrder(5);
        node->setOpacity(100);
        node->setPosition(Vec2(7, 8));
        // The table points into the bytes that built owns, so built has to live until the options
        // are applied.
        BuiltOptions built = optionsFromXml(reader, xml);
        reader->setPropsWithOptions(node, built.table());
        return node;
    }
};

TEST_F(NodeReaderTest, AnEmptyElementGivesACompleteTableWithoutCallbacks) {
    BuiltOptions built = optionsFromXml(reader, R"(<ObjectData CallBackType="Click" CallBackName="onOk"/>)");
    const SlbWidgetOptions* o = built.as<SlbWidgetOptions>();
    // The nested tables are asserted first because the checks below go through their pointers; a
    // null one would crash the test instead of failing it.
    ASSERT_TRUE(o->name() && o->frameEvent() && o->customProperty() && o->layoutComponent());
    ASSERT_TRUE(o->rotationSkew() && o->position() && o->scale() && o->anchorPoint() && o->color() &&
                o->size());
    EXPECT_EQ(o->name()->str(), "");
    EXPECT_TRUE(o->visible());
    EXPECT_EQ(o->alpha(), 255);
    // Scale falls back to 1 and the colour to 255, while anchor and size fall back to 0, so a
    // missing element does not simply read as zeroes.
    EXPECT_EQ(o->scale()->scaleX(), 1.0f);
    EXPECT_EQ(o->anchorPoint()->x(), 0.0f);
    EXPECT_EQ(o->color()->r(), 255);
    EXPECT_EQ(o->size()->width(), 0.0f);
    // Null, not an empty string: the two callback attributes given above are not stored in the
    // table at all.
    EXPECT_EQ(o->callBackType(), nullptr);
    EXPECT_EQ(o->callBackName(), nullptr);

    // So a plain node carries no callback.
    auto* widget = dynamic_cast<Widget*>(reader->createNodeWithOptions(built.table()));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getCallbackType(), "");
    EXPECT_EQ(widget->getCallbackName(), "");
}

TEST_F(NodeReaderTest, UsualDefaultsLeaveTheClassValuesAndOtherValuesAreApplied) {
    // The anchor is spelled out because a missing one reads as 0 in the table, and 0 is a value
    // that gets applied, as the empty AnchorPoint element in the next test shows.
    Node* kept = appliedOver(R"(<ObjectData><AnchorPoint ScaleX="0.5" ScaleY="0.5"/></ObjectData>)");
    // The table holds scale 1 here, and 1 is not applied, so the node's own 2 stays. Rotation 0,
    // z-order 0 and alpha 255 are skipped in the same way.
    EXPECT_EQ(kept->getScaleX(), 2.0f);
    EXPECT_EQ(kept->getScaleY(), 2.0f);
    EXPECT_EQ(kept->getRotationSkewX(), 30.0f);
    EXPECT_EQ(kept->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(kept->getLocalZOrder(), 5);
    EXPECT_EQ(kept->getOpacity(), 100);
    EXPECT_TRUE(kept->isVisible());
    // Position, size, colour and tag are always written.
    EXPECT_EQ(kept->getPosition(), Vec2::ZERO);
    // White is written even though the element names no colour, so a colour set on the node
    // beforehand does not outlive the options.
    EXPECT_EQ(kept->getColor(), Color3B(255, 255, 255));

    // This element mixes defaults with other values on purpose: ScaleX 1 and RotationSkewX 0 must
    // be skipped while their Y partners are applied.
    Node* changed = appliedOver(R"(
        <ObjectData Name="hero" Tag="4" ZOrder="-2" Alpha="80" RotationSkewX="0" RotationSkewY="12"
                    Visible="True" VisibleForFrame="true" UserData="boss" ActionTag="77" FlipX="True">
          <Scale ScaleX="1" ScaleY="3"/><AnchorPoint ScaleX="0.5" ScaleY="0"/><Size X="64" Y="32"/>
          <CColor A="10" R="20" G="30" B="40"/><Position X="11" Y="12"/>
        </ObjectData>)");
    EXPECT_EQ(changed->getName(), "hero");
    EXPECT_EQ(changed->getTag(), 4);
    EXPECT_EQ(changed->getLocalZOrder(), -2);
    EXPECT_EQ(changed->getOpacity(), 80);  // "Alpha", never the colour's alpha byte
    // Each axis is judged alone: ScaleX 1 is the default and leaves 2, while ScaleY 3 replaces the
    // other 2.
    EXPECT_EQ(changed->getScaleX(), 2.0f);
    EXPECT_EQ(changed->getScaleY(), 3.0f);
    // The same split for rotation: 0 leaves the node's 30, and 12 is written.
    EXPECT_EQ(changed->getRotationSkewX(), 30.0f);
    EXPECT_EQ(changed->getRotationSkewY(), 12.0f);
    EXPECT_EQ(changed->getAnchorPoint(), Vec2(0.5f, 0.0f));
    EXPECT_EQ(changed->getContentSize(), Size(64, 32));
    EXPECT_EQ(changed->getColor(), Color3B(20, 30, 40));
    EXPECT_EQ(changed->getPosition(), Vec2(11, 12));
    // Hidden in spite of both attributes: the lower-case "true" of VisibleForFrame does not count
    // as true, and Visible="True" does not make up for it.
    EXPECT_FALSE(changed->isVisible());
    // Nothing in the XML asks for cascading; applying the options turns it on, so the node's
    // colour and opacity reach its children.
    EXPECT_TRUE(changed->isCascadeColorEnabled());
    EXPECT_TRUE(changed->isCascadeOpacityEnabled());
    // UserData and ActionTag have no field on the node itself; they arrive together in an
    // extension object held as its user object.
    auto* extension = dynamic_cast<ObjectExtensionData*>(changed->getUserObject());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getCustomProperty(), "boss");
    EXPECT_EQ(extension->getActionTag(), 77);
}

TEST_F(NodeReaderTest, TheColourAlphaByteLeavesTheOpacityAndAPositionAfterChildrenIsNotRead) {
    // A is 0, yet the opacity stays at the node's 100. Position comes after Children, so it is not
    // read, and the zero default is written over the node's (7, 8).
    Node* node = appliedOver(R"(<ObjectData><CColor A="0"/><Children/><Position X="5" Y="5"/></ObjectData>)");
    EXPECT_EQ(node->getOpacity(), 100);
    EXPECT_EQ(node->getPosition(), Vec2::ZERO);

    // An AnchorPoint without attributes means (0, 0), which replaces the node's (0.5, 0.5).
    Node* anchored = appliedOver(R"(<ObjectData><AnchorPoint/></ObjectData>)");
    EXPECT_EQ(anchored->getAnchorPoint(), Vec2::ZERO);
}

TEST_F(NodeReaderTest, TheLayoutComponentFollowsTheSameEdgeRules) {
    // Edge names are matched exactly: "rightedge" gives no dock, while "TopEdge" docks to the top.
    // PrePosition supplies the Y percentage that PositionPercentYEnabled turns on.
    Node* node = appliedOver(R"(<ObjectData HorizontalEdge="rightedge" VerticalEdge="TopEdge" LeftMargin="3"
                                            PositionPercentYEnabled="True"><PrePosition X="0" Y="0.5"/></ObjectData>)");
    auto* layout = dynamic_cast<LayoutComponent*>(node->getComponent(LayoutComponent::COMPONENT_NAME));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getHorizontalEdge(), LayoutComponent::HorizontalDock::DOCK_NONE);
    EXPECT_EQ(layout->getVerticalEdge(), LayoutComponent::VerticalDock::DOCK_TOP);
    EXPECT_EQ(layout->getLeftMargin(), 3.0f);
    EXPECT_EQ(layout->getPositionPercentY(), 0.5f);
}

TEST_F(NodeReaderTest, ASingleNodeIsABareNodeWithTheCommonOptions) {
    SingleNodeReader* single = SingleNodeReader::getInstance();
    BuiltOptions built =
        optionsFromXml(single, R"(<ObjectData Name="pivot" Tag="9"><Position X="1" Y="2"/></ObjectData>)");
    const SlbSingleNodeOptions* o = built.as<SlbSingleNodeOptions>();
    // The common options sit in a table nested one level down, not in the root as they do for
    // NodeReader.
    ASSERT_NE(o->nodeOptions(), nullptr);
    EXPECT_EQ(o->nodeOptions()->callBackType(), nullptr);

    Node* node = single->createNodeWithOptions(built.table());
    ASSERT_NE(node, nullptr);
    // This is what separates the two readers: the node is not a Widget, whereas NodeReader makes
    // one even from an empty element.
    EXPECT_EQ(dynamic_cast<Widget*>(node), nullptr);
    EXPECT_EQ(node->getName(), "pivot");
    EXPECT_EQ(node->getTag(), 9);
    EXPECT_EQ(node->getPosition(), Vec2(1, 2));

    // The plain node of a layout file is a widget.
    BuiltOptions plain = optionsFromXml(reader, "<ObjectData/>");
    EXPECT_NE(dynamic_cast<Widget*>(reader->createNodeWithOptions(plain.table())), nullptr);

    // Without its common options, a single node keeps its own values.
    flatbuffers::FlatBufferBuilder builder;
    // Creating the table without arguments leaves the nested options out. The offset is rewrapped
    // because finish takes an untyped table as its root.
    BuiltOptions bare =
        finish(builder, flatbuffers::Offset<flatbuffers::Table>(CreateSlbSingleNodeOptions(builder).o));
    ASSERT_TRUE(bare.verifiesWith(single));
    Node* own = single->createNodeWithOptions(bare.table());
    ASSERT_NE(own, nullptr);
    // No extension data was attached, as there were no common options to take it from.
    EXPECT_EQ(own->getUserObject(), nullptr);
}

TEST_F(NodeReaderTest, ADamagedNestedTableIsRefused) {
    SingleNodeReader* single = SingleNodeReader::getInstance();
    BuiltOptions built = optionsFromXml(single, R"(<ObjectData Name="pivot" UserData="abc"/>)");
    // The cuts start at 4 because table() reads the 4-byte root offset before the verifier runs.
    // They stop short of the full size, so a 100-byte buffer would be tried at 4, 8 and so on up
    // to 96, and each cut must be refused.
    for (size_t cut = 4; cut < built.bytes.size(); cut += 4) {
        BuiltOptions part{std::vector<uint8_t>(built.bytes.begin(), built.bytes.begin() + cut)};
        EXPECT_FALSE(part.verifiesWith(single)) << "cut at " << cut;
    }
}

TEST_F(NodeReaderTest, BothReadersAreFoundByName) {
    bolt::ObjectFactory* factory = bolt::ObjectFactory::getInstance();
    // The factory hands out the singleton itself and not a fresh object, so comparing pointers is
    // enough.
    EXPECT_EQ(factory->createObject("NodeReader"), static_cast<bolt::Ref*>(reader));
    EXPECT_EQ(factory->createObject("SingleNodeReader"),
              static_cast<bolt::Ref*>(SingleNodeReader::getInstance()));
}

}  // namespace reader_test
}  // namespace studio
