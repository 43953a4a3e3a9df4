/*
 * Reads widget properties from the two older layout forms, JSON and binary JSON, and checks the
 * widgets that result. In both forms the basic keys and the colour keys are handled separately.
 * JSON options are read by one call for each group, while binary entries arrive one key at a time
 * between a begin step and an end step. Some values wait in the reader until the end step applies
 * them, so the begin step has to clear what an earlier widget left behind.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cfloat>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/ui/layouts/LayoutParameter.h"
#include "tests/editor-support/layout/readers/BinaryJsonImage.h"
#include "tests/editor-support/layout/readers/ReaderTestSupport.h"

namespace studio {
namespace reader_test {

using bolt::Color3B;
using bolt::Size;
using bolt::Vec2;
using bolt::ui::LinearLayoutParameter;
using bolt::ui::RelativeLayoutParameter;
using bolt::ui::Widget;

// Parsed by the engine's JSON entry, which bounds the nesting.
rapidjson::Document jsonOf(const char* text) {
    rapidjson::Document document;
    // A failed expectation does not stop the test: a bad text is reported here and the document is
    // returned all the same.
    EXPECT_TRUE(bolt::JsonText::parse(&document, text)) << text;
    return document;
}

// A reader of its own for each test: the pending values of a binary-JSON pass belong to the
// instance, and the shared singleton would carry them from one test to the next.
class WidgetReaderOlderFormsTest : public ReaderTest {
protected:
    void TearDown() override {
        // The file path belongs to a singleton that outlives the test. Without this reset, the
        // "ui/" set by the resource path test would carry over to later ones.
        GUIReader::getInstance()->setFilePath("");
        ReaderTest::TearDown();
    }

    // A widget that takes the size it is given.
    static Widget* sizedWidget() {
        Widget* widget = Widget::create();
        // A widget that keeps ignoring content adaptation does not take the width and height it is
        // given, as the end of the binary basic key test shows.
        widget->ignoreContentAdaptWithSize(false);
        return widget;
    }

    Widget* fromJson(const char* text) {
        rapidjson::Document options = jsonOf(text);
        Widget* widget = sizedWidget();
        // Reads the basic keys only; colour, opacity, anchor and flips need setColorPropsFromJson.
        reader.setPropsFromJson(widget, options);
        return widget;
    }

    // The default argument is evaluated at each call, so calls that leave it out do not share a
    // widget.
    Widget* fromBinary(const std::vector<BJsonEntry>& entries, Widget* widget = sizedWidget()) {
        BinaryJsonImage image(entries);
        auto loader = image.load();
        // Runs the whole pass in one call, begin and end steps included.
        reader.setPropsFromBinary(widget, loader.get(), loader->getRootNode());
        return widget;
    }

    // The pass of a derived reader: the basic keys and the colour keys between the two steps.
    Widget* fromBinaryWithColour(const std::vector<BJsonEntry>& entries, Widget* widget) {
        BinaryJsonImage image(entries);
        auto loader = image.load();
        // The order matters: the begin step resets what the reader holds, the keys are then
        // collected, and the end step puts them on the widget. A colour key handled after the end
        // step would miss its widget.
        reader.beginBasicProperties(widget);
        WidgetReader::forEachBinaryChild(
            loader.get(), loader->getRootNode(),
            [&](stExpBJsonNode* child, const char* key, const char* value) {
                // The basic step returns false for a key it does not know, and only such keys are
                // offered to the colour step.
                if (!reader.setBasicPropFromBinary(widget, loader.get(), child, key, value))
                    reader.setColorPropFromBinary(widget, key, value);
            });
        reader.endBasicProperties(widget);
        return widget;
    }

    WidgetReader reader;
};

TEST_F(WidgetReaderOlderFormsTest, TextConvertersReadLeadingNumbers) {
    // Leading blanks and a sign are accepted and reading stops at the first character that is not
    // a digit. Text without a leading number gives 0.
    EXPECT_EQ(reader.textToInt(" -12abc"), -12);
    EXPECT_EQ(reader.textToInt("abc"), 0);
    EXPECT_EQ(reader.textToInt(""), 0);
    // The text is read as a number, which must be exactly 1: "01" and " 1x" both read as 1, while
    // "2" and the word "true" do not.
    for (const char* yes : {"1", "01", " 1x"}) EXPECT_TRUE(reader.textToBool(yes)) << yes;
    for (const char* no : {"true", "True", "2", "0", ""}) EXPECT_FALSE(reader.textToBool(no)) << no;
    EXPECT_FLOAT_EQ(reader.textToFloat("2.5px"), 2.5f);
    // Further digits are dropped, not rounded. Rounding would give 0.1234568, about 13 float steps
    // away, and EXPECT_FLOAT_EQ accepts only four.
    EXPECT_FLOAT_EQ(reader.textToFloat("0.123456789"), 0.1234567f);  // seven digits after the point
    EXPECT_EQ(reader.textToFloat("x"), 0.0f);
    // Values beyond the float range, which ends near 3.4e38, are held at its limits and do not
    // become infinite.
    EXPECT_EQ(reader.textToFloat("1e39"), FLT_MAX);
    EXPECT_EQ(reader.textToFloat("-1e300"), -FLT_MAX);
}

TEST_F(WidgetReaderOlderFormsTest, JsonBasicPropertiesWithTheirDefaults) {
    Widget* plain = fromJson(R"({"width": 0})");
    EXPECT_EQ(plain->getContentSize(), Size(0, 0));
    // Only an absent name becomes "default" in JSON: the empty name of the next widget stays
    // empty. The binary form differs, as its test shows.
    EXPECT_EQ(plain->getName(), "default");
    EXPECT_EQ(plain->getScaleX(), 1.0f);
    EXPECT_EQ(plain->getLayoutParameter(), nullptr);
    EXPECT_TRUE(plain->isVisible());

    Widget* full = fromJson(R"({"ignoreSize": false, "sizeType": 1, "positionType": 1, "sizePercentX": 0.5,
                                "sizePercentY": 0.25, "positionPercentX": 0.1, "positionPercentY": 0.2,
                                "width": 40, "height": 30, "tag": 3, "actiontag": 8, "touchAble": true,
                                "name": "", "x": 5, "y": 6, "scaleX": 2, "scaleY": 3, "rotation": 45,
                                "visible": false, "ZOrder": 4, "colorR": 1, "opacity": 9})");
    EXPECT_EQ(full->getSizeType(), Widget::SizeMode::PERCENT);
    EXPECT_EQ(full->getPositionType(), Widget::PositionMode::PERCENT);
    EXPECT_EQ(full->getSizePercent(), Vec2(0.5f, 0.25f));
    EXPECT_EQ(full->getPositionPercent(), Vec2(0.1f, 0.2f));
    // The size in points is kept as the custom size even though the widget is sized by percent.
    EXPECT_EQ(full->getCustomSize(), Size(40, 30));
    EXPECT_EQ(full->getTag(), 3);
    EXPECT_EQ(full->getActionTag(), 8);
    EXPECT_TRUE(full->isTouchEnabled());
    EXPECT_EQ(full->getName(), "");
    EXPECT_EQ(full->getScaleX(), 2.0f);
    EXPECT_EQ(full->getScaleY(), 3.0f);
    EXPECT_EQ(full->getRotation(), 45.0f);
    EXPECT_FALSE(full->isVisible());
    EXPECT_EQ(full->getLocalZOrder(), 4);
    // The basic pass leaves colour and opacity to the colour pass.
    EXPECT_EQ(full->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(full->getOpacity(), 255);

    // adaptScreen wins over the given 40 x 30, and the widget takes the window's size.
    Widget* screen = fromJson(R"({"adaptScreen": true, "width": 40, "height": 30})");
    EXPECT_EQ(screen->getContentSize(), winSize);
}

TEST_F(WidgetReaderOlderFormsTest, JsonLayoutParameterByType) {
    // Type 2 makes a relative parameter and type 1 a linear one. The key "marginDown" becomes the
    // bottom margin.
    Widget* relative =
        fromJson(R"({"layoutParameter": {"type": 2, "relativeName": "me", "relativeToName": "it",
                                    "align": 5, "marginLeft": 1, "marginTop": 2, "marginRight": 3, "marginDown": 4}})");
    auto* r = dynamic_cast<RelativeLayoutParameter*>(relative->getLayoutParameter());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getRelativeName(), "me");
    EXPECT_EQ(r->getRelativeToWidgetName(), "it");
    EXPECT_EQ(r->getAlign(), RelativeLayoutParameter::AlignKind::PARENT_CENTER);
    EXPECT_EQ(r->getMargin().left, 1.0f);
    EXPECT_EQ(r->getMargin().top, 2.0f);
    EXPECT_EQ(r->getMargin().right, 3.0f);
    EXPECT_EQ(r->getMargin().bottom, 4.0f);

    Widget* linear = fromJson(R"({"layoutParameter": {"type": 1, "gravity": 4, "marginTop": 7}})");
    auto* l = dynamic_cast<LinearLayoutParameter*>(linear->getLayoutParameter());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->getGravity(), LinearLayoutParameter::GravityKind::BOTTOM);
    EXPECT_EQ(l->getMargin().top, 7.0f);

    Widget* unnamed = fromJson(R"({"layoutParameter": {"type": 2}})");
    auto* u = dynamic_cast<RelativeLayoutParameter*>(unnamed->getLayoutParameter());
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->getRelativeName(), "");

    // An unknown type attaches no parameter, even when there are margins to carry.
    EXPECT_EQ(fromJson(R"({"layoutParameter": {"type": 3, "marginLeft": 1}})")->getLayoutParameter(),
              nullptr);
}

TEST_F(WidgetReaderOlderFormsTest, JsonColourOpacityAnchorAndFlips) {
    struct Case {
        const char* json;
        Color3B color;
        uint8_t opacity;
        Vec2 anchor;
        bool flipX;
    };
    // An opacity of 300 is cut to 8 bits: 300 - 256 = 44. Absent keys are not all treated alike: a
    // colour channel becomes 255, an anchor coordinate 0.5 and a flip false, but the opacity keeps
    // its old 77.
    const Case cases[] = {
        {R"({"colorG": 10, "opacity": 300})", Color3B(255, 10, 255), 44, Vec2(0.5f, 0.5f), false},
        {R"({"anchorPointY": 1})", Color3B(255, 255, 255), 77, Vec2(0.5f, 1.0f), false},
        {R"({"anchorPointX": 0, "anchorPointY": 0.25, "flipX": true, "colorR": 1, "colorB": 2})",
         Color3B(1, 255, 2), 77, Vec2(0.0f, 0.25f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        rapidjson::Document options = jsonOf(c.json);
        Widget* widget = Widget::create();
        // Starting values that differ from the defaults, so that a property which was reset can be
        // told from one which was left alone.
        widget->setOpacity(77);
        widget->setColor(Color3B(9, 9, 9));
        widget->setFlippedX(true);
        reader.setColorPropsFromJson(widget, options);
        EXPECT_EQ(widget->getColor(), c.color);
        EXPECT_EQ(widget->getOpacity(), c.opacity);
        EXPECT_EQ(widget->getAnchorPoint(), c.anchor);
        EXPECT_EQ(widget->isFlippedX(), c.flipX);
        EXPECT_FALSE(widget->isFlippedY());
    }
}

TEST_F(WidgetReaderOlderFormsTest, BinaryBasicKeysAndTheirTextRules) {
    Widget* widget = sizedWidget();
    widget->setPosition(Vec2(3, 4));
    widget->setColor(Color3B(1, 2, 3));
    // "opacity" and "unknown" are not basic keys. They must be passed over without ending the pass
    // or changing the widget.
    fromBinary(
        {BJsonEntry::text("visible", "true"), BJsonEntry::text("x", "10"), BJsonEntry::text("width", "50"),
         BJsonEntry::text("height", "20"), BJsonEntry::text("name", ""), BJsonEntry::text("tag", "6"),
         BJsonEntry::text("touchAble", "1"), BJsonEntry::text("scaleY", "2.5"),
         BJsonEntry::text("opacity", "9"), BJsonEntry::text("unknown", "1")},
        widget);
    EXPECT_FALSE(widget->isVisible());              // "true" is not 1
    EXPECT_EQ(widget->getPosition(), Vec2(10, 4));  // y from before the pass
    EXPECT_EQ(widget->getContentSize(), Size(50, 20));
    // In the binary form an empty name counts as no name, unlike in JSON.
    EXPECT_EQ(widget->getName(), "default");
    EXPECT_EQ(widget->getTag(), 6);
    EXPECT_TRUE(widget->isTouchEnabled());
    EXPECT_EQ(widget->getScaleY(), 2.5f);
    EXPECT_EQ(widget->getColor(), Color3B(255, 255, 255));  // the begin step whitens
    EXPECT_EQ(widget->getOpacity(), 255);                   // colour keys are not basic keys

    EXPECT_TRUE(fromBinary({BJsonEntry::text("visible", "1")})->isVisible());

    // A widget that ignores content adaptation keeps its size.
    Widget* ignoring = Widget::create();
    const Size before = ignoring->getContentSize();
    // The width is read, but a widget that ignores content adaptation does not take it.
    fromBinary({BJsonEntry::text("width", "50")}, ignoring);
    EXPECT_EQ(ignoring->getContentSize(), before);
}

TEST_F(WidgetReaderOlderFormsTest, BinaryLayoutParameterNeedsItsType) {
    // Puts the extra entries last, so "type" follows the margins, the name and the gravity. Those
    // must be held until the type is known, since it decides which kind of parameter receives
    // them.
    auto margins = [](std::vector<BJsonEntry> extra) {
        std::vector<BJsonEntry> members = {
            BJsonEntry::text("marginLeft", "1"), BJsonEntry::text("marginDown", "4"),
            BJsonEntry::text("relativeName", "me"), BJsonEntry::text("gravity", "2")};
        members.insert(members.end(), extra.begin(), extra.end());
        return std::vector<BJsonEntry>{BJsonEntry::objectOf("layoutParameter", members)};
    };
    // Without a type there is nothing to attach the margins to, and the widget gets no layout
    // parameter.
    EXPECT_EQ(fromBinary(margins({}))->getLayoutParameter(), nullptr);

    auto* linear = dynamic_cast<LinearLayoutParameter*>(
        fromBinary(margins({BJsonEntry::text("type", "1")}))->getLayoutParameter());
    ASSERT_NE(linear, nullptr);
    // Of the values both kinds of parameter might use, the linear one takes the gravity, where 2
    // means TOP, and the relative one below takes the name.
    EXPECT_EQ(linear->getGravity(), LinearLayoutParameter::GravityKind::TOP);
    EXPECT_EQ(linear->getMargin().left, 1.0f);
    EXPECT_EQ(linear->getMargin().bottom, 4.0f);

    auto* relative = dynamic_cast<RelativeLayoutParameter*>(
        fromBinary(margins({BJsonEntry::text("type", "2")}))->getLayoutParameter());
    ASSERT_NE(relative, nullptr);
    EXPECT_EQ(relative->getRelativeName(), "me");
    EXPECT_EQ(relative->getMargin().bottom, 4.0f);
}

TEST_F(WidgetReaderOlderFormsTest, ColourKeysWaitForTheEndStep) {
    Widget* widget = sizedWidget();
    // Set beforehand because only the y coordinate is in the entries; the expected x of 0.5 is the
    // one the widget has here.
    widget->setAnchorPoint(Vec2(0.5f, 0.5f));
    fromBinaryWithColour({BJsonEntry::text("colorR", "300"), BJsonEntry::text("colorB", "7"),
                          BJsonEntry::text("opacity", "128"), BJsonEntry::text("anchorPointY", "1"),
                          BJsonEntry::text("flipY", "1"), BJsonEntry::text("flipX", "true")},
                         widget);
    // Red 300 is cut to 8 bits, 300 - 256 = 44, and the absent green is 255.
    EXPECT_EQ(widget->getColor(), Color3B(44, 255, 7));
    EXPECT_EQ(widget->getOpacity(), 128);
    EXPECT_EQ(widget->getAnchorPoint(), Vec2(0.5f, 1.0f));
    EXPECT_TRUE(widget->isFlippedY());
    // Flips follow the same text rule as the other switches: "true" is not 1.
    EXPECT_FALSE(widget->isFlippedX());
}

// The pending values of one widget's pass must not reach the next widget read by the same reader.
TEST_F(WidgetReaderOlderFormsTest, ASecondWidgetInheritsNothingFromTheFirstPass) {
    // The widget made here is dropped; the call matters for the percentages and the size it leaves
    // in the reader.
    fromBinary({BJsonEntry::text("sizePercentX", "0.5"), BJsonEntry::text("positionPercentY", "0.25"),
                BJsonEntry::text("width", "80"), BJsonEntry::text("height", "60")});
    Widget* second = fromBinary({BJsonEntry::text("tag", "2")});
    EXPECT_EQ(second->getSizePercent(), Vec2::ZERO);
    EXPECT_EQ(second->getPositionPercent(), Vec2::ZERO);
    // A size still pending from the first pass would give 80 x 60 here.
    EXPECT_EQ(second->getContentSize(), Size(0, 0));
}

TEST_F(WidgetReaderOlderFormsTest, ResourcePathsByType) {
    GUIReader::getInstance()->setFilePath("ui/");
    rapidjson::Document json = jsonOf(R"({"path": "a.png"})");
    // Type 0 is a file and gets the layout's directory in front; type 1 names a frame and is
    // returned as it stands. Another type, or a missing key, gives an empty path.
    EXPECT_EQ(reader.resolveJsonResourcePath(json, "path", 0), "ui/a.png");
    EXPECT_EQ(reader.resolveJsonResourcePath(json, "path", 1), "a.png");
    EXPECT_EQ(reader.resolveJsonResourcePath(json, "path", 2), "");
    EXPECT_EQ(reader.resolveJsonResourcePath(json, "missing", 0), "");

    BinaryJsonImage image({BJsonEntry::objectOf("long", {BJsonEntry::text("path", "b.png")}),
                           BJsonEntry::objectOf("short", {BJsonEntry::text("path", "ab")})});
    auto loader = image.load();
    // The children come in the order they were written, so index 0 is "long" and index 1 is
    // "short".
    stExpBJsonNode* nodes = loader->getRootNode()->getChildren(loader.get());
    EXPECT_EQ(reader.resolveBinaryResourcePath(loader.get(), &nodes[0], 0), "ui/b.png");
    EXPECT_EQ(reader.resolveBinaryResourcePath(loader.get(), &nodes[0], 1), "b.png");
    EXPECT_EQ(reader.resolveBinaryResourcePath(loader.get(), &nodes[0], 5), "");
    // A two-character path counts as no path: "ab" gives an empty result even for type 1, which
    // returned "b.png" unchanged.
    EXPECT_EQ(reader.resolveBinaryResourcePath(loader.get(), &nodes[1], 1), "");
}

}  // namespace reader_test
}  // namespace studio
