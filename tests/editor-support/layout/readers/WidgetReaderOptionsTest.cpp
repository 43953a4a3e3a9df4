/*
 * Checks what the reader makes of a widget's project XML, first in the serialized options table
 * and then on the widget built from it. fromXml converts an element into a table that keeps its
 * own bytes, widgetFrom verifies that table and has the reader create a node from it, and layoutOf
 * fetches the layout component bound to a node. The earlier tests stop at the table, so a failure
 * there points at the conversion, while later ones go on to the widget or start from a hand-built
 * table or from cut bytes. The tests share one reader instance, and a table is verified before a
 * widget is filled from it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/readers/ObjectExtensionData.h"
#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/layouts/LayoutComponent.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace reader_test {

using bolt::Color3B;
using bolt::Size;
using bolt::Vec2;
using bolt::ui::LayoutComponent;
using bolt::ui::Widget;
using HDock = LayoutComponent::HorizontalDock;
using VDock = LayoutComponent::VerticalDock;

class WidgetReaderOptionsTest : public ReaderTest {
protected:
    // This is the shared instance, fetched again for each test and not owned here, so state set on
    // it would carry over into later tests.
    WidgetReader* reader = WidgetReader::getInstance();

    // The result holds the serialized bytes, and the pointers that as<>() gives point into them,
    // so keep it in a local for as long as those pointers are read.
    BuiltOptions fromXml(const std::string& xml) { return optionsFromXml(reader, xml); }

    // Uses EXPECT because ASSERT returns void and does not compile in a function with a result. A
    // failed check therefore does not stop the call, and the caller has to test the returned
    // pointer for null before using it.
    Widget* widgetFrom(const BuiltOptions& built) {
        EXPECT_TRUE(built.verifiesWith(reader));
        auto* widget = dynamic_cast<Widget*>(reader->createNodeWithOptions(built.table()));
        EXPECT_NE(widget, nullptr);
        return widget;
    }

    // Gives null both when no component is bound and when the bound one is of another type, which
    // lets a test check that nothing was bound.
    static LayoutComponent* layoutOf(bolt::Node* node) {
        return dynamic_cast<LayoutComponent*>(node->getComponent(LayoutComponent::COMPONENT_NAME));
    }
};

// FlatBuffers returns a null pointer for a string that was not stored. Mapping that to a marker
// keeps it apart from a stored empty string, so a comparison with "" fails when the field is
// absent.
std::string str(const flatbuffers::String* s) {
    return s ? s->str() : "<absent>";
}

// Strings, structs and nested tables read back as null when absent, so their checks show that they
// were really stored. A scalar reads back its schema default in either case, so the number and
// flag checks show the value but not whether it was written.
TEST_F(WidgetReaderOptionsTest, AnEmptyElementStoresEveryFieldWithTheDefaults) {
    BuiltOptions built = fromXml("<ObjectData/>");
    const SlbWidgetOptions* o = built.as<SlbWidgetOptions>();
    EXPECT_EQ(str(o->name()), "");
    EXPECT_EQ(str(o->frameEvent()), "");
    EXPECT_EQ(str(o->customProperty()), "");
    EXPECT_EQ(str(o->callBackType()), "");
    EXPECT_EQ(str(o->callBackName()), "");
    EXPECT_EQ(o->actionTag(), 0);
    EXPECT_EQ(o->zOrder(), 0);
    EXPECT_EQ(o->tag(), 0);
    EXPECT_TRUE(o->visible());
    EXPECT_EQ(o->alpha(), 255);
    EXPECT_FALSE(o->flipX() || o->flipY() || o->ignoreSize() || o->touchEnabled());
    // A fatal check, because the lines below dereference each of these pointers and an absent
    // struct would crash the test program instead of failing one test.
    ASSERT_TRUE(o->rotationSkew() && o->position() && o->scale() && o->anchorPoint() && o->color() &&
                o->size());
    EXPECT_EQ(o->rotationSkew()->rotationSkewX(), 0.0f);
    EXPECT_EQ(o->position()->x(), 0.0f);
    EXPECT_EQ(o->scale()->scaleX(), 1.0f);
    EXPECT_EQ(o->scale()->scaleY(), 1.0f);
    EXPECT_EQ(o->anchorPoint()->x(), 0.0f);
    EXPECT_EQ(o->color()->a(), 255);
    EXPECT_EQ(o->color()->r(), 255);
    EXPECT_EQ(o->color()->g(), 255);
    EXPECT_EQ(o->color()->b(), 255);
    EXPECT_EQ(o->size()->width(), 0.0f);
    // The nested layout table is present although the element has no layout attribute. Code that
    // applies it can therefore meet a table full of defaults, with empty edge names and all flags
    // off.
    const SlbLayoutComponent* layout = o->layoutComponent();
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(str(layout->horizontalEdge()), "");
    EXPECT_EQ(str(layout->verticalEdge()), "");
    EXPECT_FALSE(layout->percentWidthEnabled());
    EXPECT_EQ(layout->leftMargin(), 0.0f);
}

// One element per row and the fields it must give: the text rules of project values and the
// placement rules of the property elements.
TEST_F(WidgetReaderOptionsTest, ProjectValuesFollowTheTextRules) {
    // The check gets the table rather than a widget, so a row tests the conversion alone. The XML
    // text doubles as the row's label in failure messages.
    struct Case {
        const char* xml;
        std::function<void(const SlbWidgetOptions&)> check;
    };
    const std::vector<Case> cases = {
        {R"(<ObjectData FlipX="true" FlipY="1"/>)",
         [](const SlbWidgetOptions& o) { EXPECT_FALSE(o.flipX() || o.flipY()); }},
        {R"(<ObjectData FlipX="True" FlipY="True" TouchEnable="True"/>)",
         [](const SlbWidgetOptions& o) { EXPECT_TRUE(o.flipX() && o.flipY() && o.touchEnabled()); }},
        {R"(<ObjectData Alpha="300" Tag="12ab" ZOrder="" ActionTag="4294967303"/>)",
         [](const SlbWidgetOptions& o) {
             // 300 is 256 + 44, and the field holds 8 bits, so 44 is left; the value is not
             // clamped to 255.
             EXPECT_EQ(o.alpha(), 44);
             // The number is read up to the first character that is not a digit, so "12ab" gives
             // 12, and the empty ZOrder gives 0.
             EXPECT_EQ(o.tag(), 12);
             EXPECT_EQ(o.zOrder(), 0);
             // 4294967303 is 4294967296 + 7, so dropping everything above bit 31 leaves 7.
             EXPECT_EQ(o.actionTag(), 7);  // low 32 bits
         }},
        {R"(<ObjectData><AnchorPoint X="0.5" Y="0.5"/></ObjectData>)",
         [](const SlbWidgetOptions& o) {
             // The anchor is read from ScaleX and ScaleY, as the next row shows. X and Y are not
             // its attributes, so it keeps its default of 0.
             EXPECT_EQ(o.anchorPoint()->x(), 0.0f);
             EXPECT_EQ(o.anchorPoint()->y(), 0.0f);
         }},
        {R"(<ObjectData><AnchorPoint ScaleX="0.25" ScaleY="0.75"/></ObjectData>)",
         [](const SlbWidgetOptions& o) {
             EXPECT_EQ(o.anchorPoint()->x(), 0.25f);
             EXPECT_EQ(o.anchorPoint()->y(), 0.75f);
         }},
        {R"(<ObjectData><Size X="10" Y="20"/><Children/><Position X="5" Y="6"/><Size X="1" Y="1"/></ObjectData>)",
         [](const SlbWidgetOptions& o) {
             // Elements after Children are not read: Position keeps its default, and the second
             // Size does not replace the 10 by 20 of the first.
             EXPECT_EQ(o.position()->x(), 0.0f);
             EXPECT_EQ(o.position()->y(), 0.0f);
             EXPECT_EQ(o.size()->width(), 10.0f);
             EXPECT_EQ(o.size()->height(), 20.0f);
         }},
        {R"(<ObjectData Visible="False"/>)", [](const SlbWidgetOptions& o) { EXPECT_TRUE(o.visible()); }},
        {R"(<ObjectData Visible="True" VisibleForFrame="true"/>)",
         [](const SlbWidgetOptions& o) { EXPECT_FALSE(o.visible()); }},
        {R"(<ObjectData Rotation="45" RotationSkewX="10.5" RotationSkewY="-3"/>)",
         [](const SlbWidgetOptions& o) {
             // The skew pair comes from its own two attributes; Rotation="45" in the same element
             // has no influence on it.
             EXPECT_EQ(o.rotationSkew()->rotationSkewX(), 10.5f);
             EXPECT_EQ(o.rotationSkew()->rotationSkewY(), -3.0f);
         }},
        {R"(<ObjectData><CColor R="10"/></ObjectData>)",
         [](const SlbWidgetOptions& o) {
             // Each channel falls back on its own, so an element that gives just R leaves the
             // other three at 255.
             EXPECT_EQ(o.color()->a(), 255);
             EXPECT_EQ(o.color()->r(), 10);
             EXPECT_EQ(o.color()->g(), 255);
             EXPECT_EQ(o.color()->b(), 255);
         }},
        {R"(<ObjectData><Scale ScaleX="2" Other="9"/><Unknown X="3"/><Position X="4.5px" Y="abc"/></ObjectData>)",
         [](const SlbWidgetOptions& o) {
             // An unknown attribute or element is passed over without ending the read, so Position
             // after Unknown still counts. "4.5px" gives its leading number and "abc" gives 0.
             EXPECT_EQ(o.scale()->scaleX(), 2.0f);
             EXPECT_EQ(o.scale()->scaleY(), 1.0f);
             EXPECT_EQ(o.position()->x(), 4.5f);
             EXPECT_EQ(o.position()->y(), 0.0f);
         }},
        {R"(<ObjectData Name="panel" UserData="hp=3" FrameEvent="boom" CallBackType="Click" CallBackName="onOk"/>)",
         [](const SlbWidgetOptions& o) {
             EXPECT_EQ(str(o.name()), "panel");
             EXPECT_EQ(str(o.customProperty()), "hp=3");
             EXPECT_EQ(str(o.frameEvent()), "boom");
             EXPECT_EQ(str(o.callBackType()), "Click");
             EXPECT_EQ(str(o.callBackName()), "onOk");
         }},
        {R"(<ObjectData PositionPercentXEnabled="True" PercentHeightEnabled="True" StretchWidthEnable="True"
                        HorizontalEdge="RightEdge" VerticalEdge="weird" LeftMargin="1" RightMargin="2"
                        TopMargin="3" BottomMargin="4">
              <PrePosition X="0.5" Y="0.25"/><PreSize X="0.1" Y="0.2"/></ObjectData>)",
         [](const SlbWidgetOptions& o) {
             const SlbLayoutComponent* l = o.layoutComponent();
             EXPECT_TRUE(l->positionPercentXEnabled());
             EXPECT_FALSE(l->positionPercentYEnabled());
             EXPECT_FALSE(l->percentWidthEnabled());
             EXPECT_TRUE(l->percentHeightEnabled());
             EXPECT_TRUE(l->stretchWidthEnabled());
             EXPECT_FALSE(l->stretchHeightEnabled());
             // The fractions are stored whatever their flags say: Y is 0.25 here although
             // positionPercentYEnabled is false, and the width below is 0.1 with its flag off.
             EXPECT_EQ(l->positionPercentX(), 0.5f);
             EXPECT_EQ(l->positionPercentY(), 0.25f);
             EXPECT_EQ(l->percentWidth(), 0.1f);
             EXPECT_EQ(l->percentHeight(), 0.2f);
             // Edge names are stored as plain text, even one like "weird" that stands for no edge.
             // Turning a name into a dock value happens later, when the component is applied.
             EXPECT_EQ(str(l->horizontalEdge()), "RightEdge");
             EXPECT_EQ(str(l->verticalEdge()), "weird");
             EXPECT_EQ(l->leftMargin(), 1.0f);
             EXPECT_EQ(l->rightMargin(), 2.0f);
             EXPECT_EQ(l->topMargin(), 3.0f);
             EXPECT_EQ(l->bottomMargin(), 4.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        BuiltOptions built = fromXml(c.xml);
        c.check(*built.as<SlbWidgetOptions>());
    }
}

// The X and Y of skew, scale, position, anchor and size differ from each other, so a mix-up of the
// two axes fails here.
TEST_F(WidgetReaderOptionsTest, AConvertedElementGivesAWidgetWithEveryProperty) {
    BuiltOptions built = fromXml(R"(
        <ObjectData Name="ok" ActionTag="41" Tag="7" ZOrder="3" Alpha="128" TouchEnable="True"
                    RotationSkewX="15" RotationSkewY="25" FlipX="True" UserData="gold" FrameEvent="f"
                    CallBackType="Click" CallBackName="onOk" VisibleForFrame="False"
                    PercentWidthEnabled="True" HorizontalEdge="LeftEdge" VerticalEdge="BothEdge" TopMargin="9">
          <Size X="120" Y="40"/><Position X="30" Y="50"/><Scale ScaleX="2" ScaleY="0.5"/>
          <AnchorPoint ScaleX="0.5" ScaleY="1"/><CColor A="10" R="1" G="2" B="3"/><PreSize X="0.25" Y="0"/>
        </ObjectData>)");
    Widget* widget = widgetFrom(built);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getName(), "ok");
    EXPECT_EQ(widget->getTag(), 7);
    EXPECT_EQ(widget->getActionTag(), 41);
    EXPECT_EQ(widget->getLocalZOrder(), 3);
    EXPECT_EQ(widget->getOpacity(), 128);  // from "Alpha", not from the colour's alpha byte
    EXPECT_EQ(widget->getColor(), Color3B(1, 2, 3));
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_FALSE(widget->isVisible());
    EXPECT_TRUE(widget->isFlippedX());
    EXPECT_FALSE(widget->isFlippedY());
    EXPECT_EQ(widget->getRotationSkewX(), 15.0f);
    EXPECT_EQ(widget->getRotationSkewY(), 25.0f);
    EXPECT_EQ(widget->getScaleX(), 2.0f);
    EXPECT_EQ(widget->getScaleY(), 0.5f);
    EXPECT_EQ(widget->getPosition(), Vec2(30, 50));
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.5f, 1.0f));
    EXPECT_EQ(widget->getContentSize(), Size(120, 40));
    // The element has no attribute for this or the next four checks. They are the state the reader
    // leaves on a widget whose options do not mention them.
    EXPECT_FALSE(widget->isIgnoreContentAdaptWithSize());
    EXPECT_FALSE(widget->isUnifySizeEnabled());
    EXPECT_TRUE(widget->isLayoutComponentEnabled());
    EXPECT_TRUE(widget->isCascadeColorEnabled());
    EXPECT_TRUE(widget->isCascadeOpacityEnabled());
    EXPECT_EQ(widget->getCallbackType(), "Click");
    EXPECT_EQ(widget->getCallbackName(), "onOk");
    // The reader attaches the widget to nothing; adding it to a scene is left to the caller.
    EXPECT_EQ(widget->getParent(), nullptr);

    // UserData travels in the widget's user object, so code that replaces that object loses the
    // custom property. The action tag is held there as well as on the widget itself.
    auto* extension = dynamic_cast<ObjectExtensionData*>(widget->getUserObject());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getCustomProperty(), "gold");
    EXPECT_EQ(extension->getActionTag(), 41);

    LayoutComponent* layout = layoutOf(widget);
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->isPercentWidthEnabled());
    EXPECT_EQ(layout->getPercentWidth(), 0.25f);
    EXPECT_EQ(layout->getHorizontalEdge(), HDock::DOCK_LEFT);
    // The same name means a different thing per axis: "BothEdge" docks to the centre, here
    // vertically.
    EXPECT_EQ(layout->getVerticalEdge(), VDock::DOCK_CENTER);
    EXPECT_EQ(layout->getTopMargin(), 9.0f);
}

// Names are compared with their case, and each axis has its own set: "TopEdge" is no horizontal
// edge and "LeftEdge" no vertical one, so both end as DOCK_NONE.
TEST_F(WidgetReaderOptionsTest, EdgeNamesMapExactlyAndAnythingElseIsNoEdge) {
    struct Case {
        const char* horizontal;
        const char* vertical;
        HDock h;
        VDock v;
    };
    const std::vector<Case> cases = {
        {"RightEdge", "TopEdge", HDock::DOCK_RIGHT, VDock::DOCK_TOP},
        {"LeftEdge", "BottomEdge", HDock::DOCK_LEFT, VDock::DOCK_BOTTOM},
        {"BothEdge", "BothEdge", HDock::DOCK_CENTER, VDock::DOCK_CENTER},
        {"rightedge", "topedge", HDock::DOCK_NONE, VDock::DOCK_NONE},
        {"TopEdge", "LeftEdge", HDock::DOCK_NONE, VDock::DOCK_NONE},
        {"", "", HDock::DOCK_NONE, VDock::DOCK_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.horizontal) + "/" + c.vertical);
        BuiltOptions built = fromXml(std::string("<ObjectData HorizontalEdge=\"") + c.horizontal +
                                     "\" VerticalEdge=\"" + c.vertical + "\"/>");
        // A plain node is enough, since applyLayoutComponent is static and takes any node. That
        // keeps the edges apart from the other widget properties.
        bolt::Node* node = bolt::Node::create();
        // A docked edge left from an earlier layout is replaced, not kept.
        LayoutComponent::bindLayoutComponent(node)->setHorizontalEdge(HDock::DOCK_RIGHT);
        WidgetReader::applyLayoutComponent(node, built.as<SlbWidgetOptions>());
        LayoutComponent* layout = layoutOf(node);
        ASSERT_NE(layout, nullptr);
        // In the last three rows this has to be DOCK_NONE although DOCK_RIGHT was set above, so an
        // unknown or empty name must be written as no edge and not skipped.
        EXPECT_EQ(layout->getHorizontalEdge(), c.h);
        EXPECT_EQ(layout->getVerticalEdge(), c.v);
    }
}

// A table from another producer that holds only scalars: the widget gets what the converter
// would have stored for the missing values, and no layout component is bound.
TEST_F(WidgetReaderOptionsTest, ATableWithoutStructsOrStringsGivesTheConverterDefaults) {
    flatbuffers::FlatBufferBuilder builder;
    SlbWidgetOptionsBuilder options(builder);
    options.add_tag(5);
    // Finish gives an offset typed for these options. Its raw position is wrapped again as a plain
    // table offset, the type that the shared finish helper is given for other option types too.
    BuiltOptions built = finish(builder, flatbuffers::Offset<flatbuffers::Table>(options.Finish().o));

    // The widget's own values before the options, so that each default is seen to be written.
    Widget* widget = Widget::create();
    widget->setPosition(Vec2(3, 4));
    widget->setScale(3.0f);
    widget->setColor(Color3B(1, 1, 1));
    widget->setOpacity(9);
    widget->setName("before");
    widget->setCallbackName("old");
    ASSERT_TRUE(built.verifiesWith(reader));
    // Fills an existing widget instead of creating one, because a new widget could already hold
    // the defaults and hide a property that was not written.
    reader->setPropsWithOptions(widget, built.table());

    EXPECT_EQ(widget->getTag(), 5);
    EXPECT_EQ(widget->getName(), "");
    EXPECT_EQ(widget->getPosition(), Vec2::ZERO);
    EXPECT_EQ(widget->getScaleX(), 1.0f);
    EXPECT_EQ(widget->getScaleY(), 1.0f);
    EXPECT_EQ(widget->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(widget->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(widget->getOpacity(), 255);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->getContentSize(), Size(0, 0));
    EXPECT_EQ(widget->getCallbackName(), "");
    EXPECT_EQ(layoutOf(widget), nullptr);
    // The extension is attached even when the table has no custom property, which then reads as an
    // empty string.
    auto* extension = dynamic_cast<ObjectExtensionData*>(widget->getUserObject());
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getCustomProperty(), "");
}

// The widget already holds the table's colour and opacity, so writing them again changes nothing
// on the widget itself. The child must show them all the same, whether cascading was off or on
// before.
TEST_F(WidgetReaderOptionsTest, ChildrenShowTheWidgetsColourAndOpacityAlsoWhenTheyWereItsValuesBefore) {
    BuiltOptions built = fromXml(R"(<ObjectData Alpha="40"><CColor R="10" G="20" B="30"/></ObjectData>)");
    ASSERT_TRUE(built.verifiesWith(reader));
    for (const bool cascadingBefore : {false, true}) {
        SCOPED_TRACE(cascadingBefore ? "cascading before" : "not cascading before");
        Widget* widget = Widget::create();
        bolt::Node* child = bolt::Node::create();
        widget->addChild(child);
        // These are the values of the XML above, and they have to stay equal to it; with different
        // ones the test would no longer cover an unchanged value.
        widget->setColor(Color3B(10, 20, 30));
        widget->setOpacity(40);
        widget->setCascadeColorEnabled(cascadingBefore);
        widget->setCascadeOpacityEnabled(cascadingBefore);
        reader->setPropsWithOptions(widget, built.table());
        EXPECT_EQ(child->getDisplayedColor(), Color3B(10, 20, 30));
        EXPECT_EQ(child->getDisplayedOpacity(), 40);
    }
}

// The whole table is verified first, so that each refusal below comes from the cut and not from
// the input.
TEST_F(WidgetReaderOptionsTest, ADamagedTableIsRefusedBeforeAnythingReadsIt) {
    BuiltOptions built = fromXml(R"(<ObjectData Name="n" UserData="u"><Position X="1" Y="2"/></ObjectData>)");
    ASSERT_TRUE(built.verifiesWith(reader));
    // Tries each shorter length in steps of 4 bytes: a 40-byte buffer would be cut at 4, 8 and so
    // on up to 36. The full length is left out because it must pass.
    for (size_t cut = 4; cut < built.bytes.size(); cut += 4) {
        BuiltOptions part{std::vector<uint8_t>(built.bytes.begin(), built.bytes.begin() + cut)};
        EXPECT_FALSE(part.verifiesWith(reader)) << "cut at " << cut;
    }
    // The bytes are good here, so the refusal is due to the null options pointer alone.
    flatbuffers::Verifier verifier = makeLayoutVerifier(built.bytes.data(), built.bytes.size());
    EXPECT_FALSE(reader->verifyOptions(verifier, nullptr));
}

TEST_F(WidgetReaderOptionsTest, TheFactoryGivesTheOneInstanceUnderItsName) {
    bolt::Ref* first = bolt::ObjectFactory::getInstance()->createObject("WidgetReader");
    bolt::Ref* second = bolt::ObjectFactory::getInstance()->createObject("WidgetReader");
    // The factory returns a Ref pointer, so the reader is converted to that base before the two
    // addresses are compared.
    EXPECT_EQ(first, static_cast<bolt::Ref*>(reader));
    EXPECT_EQ(second, first);
    EXPECT_EQ(WidgetReader::createInstance(), first);
}

}  // namespace reader_test
}  // namespace studio
