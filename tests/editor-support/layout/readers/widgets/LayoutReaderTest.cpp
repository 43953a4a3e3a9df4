/*
 * Follows a panel's background, clipping, size and colours from three source forms into a Layout:
 * XML converted to a FlatBuffers table, JSON, and binary JSON. The XML tests look only at the
 * converted table. The fixture tests hand a table, JSON or binary entries to the reader and then
 * query the layout, and a few add the layout to the scene, render it and sample pixels. The same
 * absent option can have a different default in each form, so an expectation from one section
 * doesn't carry over to another. The readers are single shared objects, which is why one test
 * reads two panels in a row to show that no state leaks between them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/editor-support/layout/readers/widgets/LayoutReader.h"
#include "bolt/editor-support/layout/readers/widgets/ListViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/PageViewReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "tests/editor-support/layout/readers/widgets/PanelReaderTestSupport.h"

namespace studio {
namespace layout_reader_test {

using namespace panel_reader_test;
using bolt::Color3B;
using bolt::ui::Layout;
using reader_test::BJsonEntry;

// Pairs an XML text with the assertions for its table. The assertions are a function, not a set of
// expected values, because each case looks at different fields. A fatal ASSERT inside check
// returns from that function only, so the loop still runs the remaining cases.
struct PanelXmlCase {
    const char* name;
    std::string xml;
    std::function<void(const Converted&)> check;
};

// The ASSERT returns from this helper on null, before the pointer is used, and the calling check
// carries on. Alpha is fixed at 255 here because a stored panel colour is opaque whatever the
// element's A attribute says.
void expectPanelColor(const SlbColor* color, int r, int g, int b) {
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->a(), 255);
    EXPECT_EQ(color->r(), r);
    EXPECT_EQ(color->g(), g);
    EXPECT_EQ(color->b(), b);
}

// Each case converts one Panel element and inspects the resulting table without creating a node,
// so a failure here lies in the conversion and not in applying the options.
TEST(LayoutReaderXml, PanelElementsConvertByTheEditorsRules) {
    const std::vector<PanelXmlCase> cases = {
        {"an empty element stores only the structs, strings and sub-tables", "<Panel/>",
         [](const Converted& c) {
             const auto* t = c.as<SlbLayoutOptions>();
             // FlatBuffers leaves out a scalar that equals its schema default, and the getter
             // supplies that default on reading. So absence is checked here, and the values read
             // just below, such as 255 for the opacity, come from the schema and not from the
             // bytes.
             for (auto field :
                  {SlbLayoutOptions::VT_CLIPABLE, SlbLayoutOptions::VT_COLORTYPE,
                   SlbLayoutOptions::VT_BGCOLOROPACITY, SlbLayoutOptions::VT_BACKGROUNDSCALE9ENABLE})
                 EXPECT_FALSE(c.stores(field)) << field;
             EXPECT_FALSE(t->clipAble());
             EXPECT_EQ(t->colorType(), 0);
             EXPECT_EQ(t->bgColorOpacity(), 255);
             expectPanelColor(t->bgColor(), 0, 0, 0);
             expectPanelColor(t->bgStartColor(), 0, 0, 0);
             expectPanelColor(t->bgEndColor(), 0, 0, 0);
             ASSERT_NE(t->colorVector(), nullptr);
             // Unlike the scalars, the structs are written in full even for an empty element, so
             // this default direction of (0, -0.5) is really in the table.
             EXPECT_EQ(t->colorVector()->x(), 0.0f);
             EXPECT_EQ(t->colorVector()->y(), -0.5f);
             ASSERT_NE(t->capInsets(), nullptr);
             EXPECT_EQ(t->capInsets()->width(), 0.0f);
             ASSERT_NE(t->scale9Size(), nullptr);
             EXPECT_EQ(t->scale9Size()->width(), 0.0f);
             ASSERT_NE(t->widgetOptions(), nullptr);
             ASSERT_NE(t->backGroundImageData(), nullptr);
             EXPECT_EQ(t->backGroundImageData()->path()->str(), "");
             EXPECT_EQ(t->backGroundImageData()->plistFile()->str(), "");
             // Generated table classes inherit from flatbuffers::Table privately, so the cast is
             // needed to reach CheckField. The kind is 0 here, which is the default, and is
             // therefore not stored in the nested table either.
             EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(t->backGroundImageData())
                              ->CheckField(SlbResourceData::VT_RESOURCETYPE));
             EXPECT_TRUE(c.sheets.empty());
         }},
        {"every option given",
         R"(<Panel ClipAble="True" ComboBoxIndex="2" BackColorAlpha="300" Scale9Enable="True"
                   Scale9OriginX="1.5" Scale9OriginY="2" Scale9Width="3" Scale9Height="4">
              <Size X="60" Y="40"/>
              <SingleColor A="9" R="10" G="20" B="300"/>
              <FirstColor R="1" G="2" B="3"/>
              <EndColor R="4" G="5" B="6"/>
              <ColorVector ScaleX="1" ScaleY="0.25"/>
            </Panel>)",
         [](const Converted& c) {
             const auto* t = c.as<SlbLayoutOptions>();
             EXPECT_TRUE(t->clipAble());
             EXPECT_EQ(t->colorType(), 2);
             EXPECT_EQ(t->bgColorOpacity(), 44);  // 300, low byte
             EXPECT_TRUE(t->backGroundScale9Enable());
             // Blue is given as 300 and wraps to 300 - 256 = 44 instead of being clamped to 255,
             // while A="9" has no effect.
             expectPanelColor(t->bgColor(), 10, 20, 44);  // alpha is always 255
             expectPanelColor(t->bgStartColor(), 1, 2, 3);
             expectPanelColor(t->bgEndColor(), 4, 5, 6);
             EXPECT_EQ(t->colorVector()->x(), 1.0f);
             EXPECT_EQ(t->colorVector()->y(), 0.25f);
             // The Scale9 origin, width and height attributes form the cap insets, that is, the
             // stretchable middle of the image.
             EXPECT_EQ(t->capInsets()->x(), 1.5f);
             EXPECT_EQ(t->capInsets()->y(), 2.0f);
             EXPECT_EQ(t->capInsets()->width(), 3.0f);
             EXPECT_EQ(t->capInsets()->height(), 4.0f);
             // With nine-slice on, this comes from the Size element, 60 by 40, and not from
             // Scale9Width and Scale9Height, which went into the insets above.
             EXPECT_EQ(t->scale9Size()->width(), 60.0f);
             EXPECT_EQ(t->scale9Size()->height(), 40.0f);
         }},
        {"texts other than exactly True are false; without nine-slice the Size is only the common size",
         R"(<Panel ClipAble="true" Scale9Enable="1" ComboBoxIndex="x1" BackColorAlpha="255"><Size X="60" Y="40"/></Panel>)",
         [](const Converted& c) {
             const auto* t = c.as<SlbLayoutOptions>();
             // The comparison is case-sensitive, so "true" fails as surely as "1" does.
             EXPECT_FALSE(t->clipAble());
             EXPECT_FALSE(t->backGroundScale9Enable());
             // "x1" doesn't start with a digit and ends up as 0, the default, so the field is left
             // out of the table.
             EXPECT_FALSE(c.stores(SlbLayoutOptions::VT_COLORTYPE));
             EXPECT_FALSE(c.stores(SlbLayoutOptions::VT_BGCOLOROPACITY));  // 255 is the default
             EXPECT_EQ(t->scale9Size()->width(), 0.0f);
             EXPECT_EQ(t->widgetOptions()->size()->width(), 60.0f);
         }},
        {"a colour element with parts missing", R"(<Panel><SingleColor R="7"/></Panel>)",
         [](const Converted& c) { expectPanelColor(c.as<SlbLayoutOptions>()->bgColor(), 7, 0, 0); }},
        {"a local image", R"(<Panel><FileData Type="Normal" Path="bg.png" Plist=""/></Panel>)",
         [](const Converted& c) {
             const auto* image = c.as<SlbLayoutOptions>()->backGroundImageData();
             EXPECT_EQ(image->path()->str(), "bg.png");
             // Kind 0 is a file and kind 1 is a sprite frame. A file adds nothing to the list of
             // sheets.
             EXPECT_EQ(image->resourceType(), 0);
             EXPECT_TRUE(c.sheets.empty());
         }},
        {"a sprite-frame image lists its sheet",
         R"(<Panel><FileData Type="MarkedSubImage" Path="bg.png" Plist="ui.plist"/></Panel>)",
         [](const Converted& c) {
             const auto* image = c.as<SlbLayoutOptions>()->backGroundImageData();
             EXPECT_EQ(image->resourceType(), 1);
             EXPECT_EQ(image->plistFile()->str(), "ui.plist");
             EXPECT_EQ(c.sheets, std::vector<std::string>{"ui.plist"});
         }},
        {"an image of an unknown kind counts as a sprite frame",
         R"(<Panel><FileData Type="Something" Path="bg.png" Plist="x.plist"/></Panel>)",
         [](const Converted& c) {
             // Handled like MarkedSubImage in both respects: the kind becomes 1 and the Plist
             // joins the list of sheets.
             EXPECT_EQ(c.as<SlbLayoutOptions>()->backGroundImageData()->resourceType(), 1);
             EXPECT_EQ(c.sheets.size(), 1u);
         }},
        {"an image reference without a Type is a file", R"(<Panel><FileData Path="bg.png"/></Panel>)",
         [](const Converted& c) {
             EXPECT_EQ(c.as<SlbLayoutOptions>()->backGroundImageData()->resourceType(), 0);
             EXPECT_TRUE(c.sheets.empty());
         }},
    };
    // The trace adds the case's name to any failure reported from inside its check function.
    for (const PanelXmlCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The converted result is a temporary that lives until the end of this statement, so the
        // table pointers taken inside check stay valid for as long as check runs.
        test.check(convert(LayoutReader::getInstance(), test.xml));
    }
}

// The same element gives kind 1 and lists ui.plist in an ordinary conversion, as a case above
// shows. With the simulator flag it must give kind 0 and leave the list empty.
TEST(LayoutReaderXml, SimulatorConversionReadsMarkedImagesAsFiles) {
    const Converted c =
        convert(LayoutReader::getInstance(),
                R"(<Panel><FileData Type="MarkedSubImage" Path="bg.png" Plist="ui.plist"/></Panel>)",
                /*simulator=*/true);
    EXPECT_EQ(c.as<SlbLayoutOptions>()->backGroundImageData()->resourceType(), 0);
    EXPECT_TRUE(c.sheets.empty());
}

// Creating a reader by its registered name returns the shared instance, not a new object. The
// second call guards against a factory that makes a fresh reader each time.
TEST(LayoutReaderOptions, TheFactoryYieldsTheOneReader) {
    bolt::Ref* reader = bolt::ObjectFactory::getInstance()->createObject("LayoutReader");
    EXPECT_EQ(reader, LayoutReader::getInstance());
    EXPECT_EQ(bolt::ObjectFactory::getInstance()->createObject("LayoutReader"), reader);
}

// The verifier has to reject a table before anything reads through its offsets. The first part
// cuts the buffer short at many places, and the second keeps the full length but bends one offset.
// The input has a name and an image so that the buffer holds strings and nested tables as well as
// scalars.
TEST(LayoutReaderOptions, DamagedTablesAreRefused) {
    const Converted c =
        convert(LayoutReader::getInstance(), R"(<Panel Name="p"><FileData Path="bg.png"/></Panel>)");
    // Cuts at 0, 4, 8 and so on, always dropping more than four bytes. For a buffer of 100 bytes
    // the last cut is 92. The final bytes are left alone because they may be mere padding after a
    // string, and losing those need not make the table invalid.
    for (size_t cut = 0; cut + 4 < c.bytes.size(); cut += 4) {
        // The prefix is copied into a vector of its own, so the rest of the table does not lie
        // behind the cut. For a cut of 0 the data pointer may even be null, and that must be
        // refused too.
        std::vector<uint8_t> part(c.bytes.begin(), c.bytes.begin() + cut);
        EXPECT_FALSE(verifies(LayoutReader::getInstance(), part.data(), part.size())) << "cut at " << cut;
    }
    // The common options' offset pointing far outside the buffer.
    std::vector<uint8_t> bent = c.bytes;
    // This table lies in the untouched bytes of c and serves only to show that the field is
    // present. The positions below are worked out in the copy.
    const auto* table = c.as<SlbLayoutOptions>();
    const uint8_t* field = reinterpret_cast<const uint8_t*>(table->widgetOptions());
    // If the field were absent, its slot in the vtable would be 0, and the write below would land
    // on the table's own link to its vtable instead of on an offset field.
    ASSERT_NE(field, nullptr);
    // A buffer starts with the position of its root table. The table starts with a signed distance
    // that is subtracted to find its vtable: a table at 40 with a stored distance of 24 has its
    // vtable at 16. A negative distance also works, since the unsigned subtraction wraps round to
    // the right place.
    const size_t tableAt = flatbuffers::ReadScalar<flatbuffers::uoffset_t>(bent.data());
    const auto vtableAt = tableAt - flatbuffers::ReadScalar<flatbuffers::soffset_t>(bent.data() + tableAt);
    // The vtable entry is a 16-bit position of the field counted from the start of the table, so
    // table start plus slot is where the offset itself is stored.
    const auto slot = flatbuffers::ReadScalar<flatbuffers::voffset_t>(bent.data() + vtableAt +
                                                                      SlbLayoutOptions::VT_WIDGETOPTIONS);
    // A stored offset counts from its own position, so this one points roughly 2 GB past the
    // field. The buffer's length is unchanged, so only following the offset can reveal the damage.
    flatbuffers::WriteScalar<flatbuffers::uoffset_t>(bent.data() + tableAt + slot, 0x7FFFFF00u);
    EXPECT_FALSE(verifies(LayoutReader::getInstance(), bent.data(), bent.size()));
}

// Takes one panel the whole way, from XML through the table to a new node. The values differ from
// one another, so that two swapped options would show up.
TEST_F(PanelReaderTest, OptionsApplyToTheLayout) {
    const Converted c =
        convert(LayoutReader::getInstance(),
                R"(<Panel Name="panel" Tag="7" ClipAble="True" ComboBoxIndex="2" BackColorAlpha="128">
                                     <Size X="120" Y="90"/>
                                     <Position X="10" Y="20"/>
                                     <CColor R="200" G="100" B="50"/>
                                     <SingleColor R="10" G="20" B="30"/>
                                     <FirstColor R="1" G="2" B="3"/>
                                     <EndColor R="4" G="5" B="6"/>
                                     <ColorVector ScaleX="1" ScaleY="0"/>
                                   </Panel>)");
    // The reader returns a general node pointer. The cast yields null if the node is not a Layout,
    // and the ASSERT then stops the test before the pointer is used.
    auto* layout = dynamic_cast<Layout*>(LayoutReader::getInstance()->createNodeWithOptions(c.table()));
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    // ComboBoxIndex is the fill kind: 0 is NONE, 1 is SOLID and 2 is GRADIENT.
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackgroundFill::GRADIENT);
    EXPECT_EQ(layout->getBackGroundColor(), Color3B(10, 20, 30));
    EXPECT_EQ(layout->getBackGroundStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(layout->getBackGroundEndColor(), Color3B(4, 5, 6));
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 128);
    EXPECT_TRUE(near(layout->getBackGroundColorVector(), bolt::Vec2(1, 0)));
    // CColor is the widget's own colour and stays apart from the three background colours checked
    // above.
    EXPECT_EQ(layout->getColor(), Color3B(200, 100, 50));
    EXPECT_EQ(layout->getContentSize(), bolt::Size(120, 90));
    EXPECT_EQ(layout->getPosition(), bolt::Vec2(10, 20));
    EXPECT_EQ(layout->getName(), "panel");
    EXPECT_EQ(layout->getTag(), 7);
    // The reader hands back a node without a parent, and attaching it is the caller's job.
    EXPECT_EQ(layout->getParent(), nullptr);
    EXPECT_TRUE(missedLabels(layout).empty());
}

TEST_F(PanelReaderTest, TableWithoutItsStructsAppliesTheConvertersDefaults) {
    // A table from another producer: nothing but the clip flag.
    flatbuffers::FlatBufferBuilder builder;
    // FlatBuffers lets any field that is not marked as required be absent, so this table passes
    // the verifier although its common options, colours, size and image are all missing. The
    // reader has to cope with null for each of them.
    SlbLayoutOptionsBuilder table(builder);
    table.add_clipAble(true);
    const std::vector<uint8_t> bytes = finished(builder, table.Finish());
    ASSERT_TRUE(verifies(LayoutReader::getInstance(), bytes.data(), bytes.size()));

    Layout* layout = Layout::create();
    // Colour and size are first set to values other than the expected defaults. Otherwise the test
    // would also pass with a reader that simply skipped absent fields.
    layout->setColor(Color3B(1, 2, 3));
    layout->setContentSize(bolt::Size(50, 50));
    LayoutReader::getInstance()->setPropsWithOptions(layout,
                                                     flatbuffers::GetRoot<flatbuffers::Table>(bytes.data()));
    EXPECT_TRUE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackgroundFill::NONE);
    EXPECT_EQ(layout->getBackGroundColor(), Color3B(0, 0, 0));
    EXPECT_TRUE(near(layout->getBackGroundColorVector(), bolt::Vec2(0, -0.5f)));
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 255);
    // White replaces the (1, 2, 3) set above, and the size below drops from 50 by 50 to zero: an
    // absent field is applied as a default and does not mean "leave as it is".
    EXPECT_EQ(layout->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(layout->getOpacity(), 255);
    EXPECT_EQ(layout->getContentSize(), bolt::Size(0, 0));
    EXPECT_EQ(layout->getBackGroundImageFileName(), "");
}

// On screen the panel covers x 50 to 150 and y 40 to 120. The child's position counts from the
// panel's lower left corner, so the child would cover x 110 to 210 and y 90 to 170, and only its
// part inside the panel may show.
TEST_F(PanelReaderTest, SolidBackgroundAndClippingShowOnScreen) {
    const Converted c = convert(LayoutReader::getInstance(),
                                R"(<Panel ClipAble="True" ComboBoxIndex="1">
                                     <Size X="100" Y="80"/><Position X="50" Y="40"/>
                                     <SingleColor R="255" G="0" B="0"/>
                                   </Panel>)");
    auto* layout = dynamic_cast<Layout*>(LayoutReader::getInstance()->createNodeWithOptions(c.table()));
    ASSERT_NE(layout, nullptr);
    // A child that overhangs the panel on its right and top is cut at the panel's edge.
    auto* child = sized(bolt::Size(100, 80));
    child->setPosition(bolt::Vec2(60, 50));
    layout->addChild(child);
    scene->addChild(layout);
    render(scene);
    // The first two points lie inside the panel, one on the bare background and one on the child.
    // The next two lie on the child but beyond the panel's edges at x 150 and y 120, and the last
    // is clear of both.
    expectPixels({{70, 60, bolt::renderer_test::kRed},          // background
                  {140, 110, bolt::widget_test::kNormalColor},  // the child, inside the panel
                  {170, 110, bolt::renderer_test::kBlack},      // the child, right of the panel
                  {140, 130, bolt::renderer_test::kBlack},      // the child, above the panel
                  {30, 30, bolt::renderer_test::kBlack}});

    // The same panel without clipping shows the whole child.
    layout->setClippingEnabled(false);
    // The pixels come from the last rendered frame, so a changed setting shows only after
    // rendering again.
    render(scene);
    expectPixels({{170, 110, bolt::widget_test::kNormalColor}, {140, 130, bolt::widget_test::kNormalColor}});
}

// The insets (1, 1, 2, 2) leave a border one pixel wide around the middle of the 4 by 4 image.
// Stretching the middle from 2 by 2 to 58 by 38 fills the panel of 60 by 40.
TEST_F(PanelReaderTest, NineSliceImageTakesTheNineSliceSize) {
    writeImage("red.png", 4, 4, [](int, int) { return bolt::renderer_test::kRed; });
    const Converted c = convert(
        LayoutReader::getInstance(),
        R"(<Panel Scale9Enable="True" Scale9OriginX="1" Scale9OriginY="1" Scale9Width="2" Scale9Height="2">
                                     <Size X="60" Y="40"/><Position X="100" Y="100"/>
                                     <FileData Type="Normal" Path="red.png"/>
                                   </Panel>)");
    auto* layout = dynamic_cast<Layout*>(LayoutReader::getInstance()->createNodeWithOptions(c.table()));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getBackGroundImageFileName(), "red.png");
    EXPECT_TRUE(layout->isBackGroundImageScale9Enabled());
    EXPECT_EQ(layout->getBackGroundImageCapInsets(), bolt::Rect(1, 1, 2, 2));
    EXPECT_EQ(layout->getContentSize(), bolt::Size(60, 40));
    scene->addChild(layout);
    render(scene);
    // The panel spans (100, 100) to (160, 140). The two red points sit near opposite corners, 53
    // pixels apart in x, which the image could not cover at its own size of 4 by 4. The third
    // point is 5 pixels past the right edge.
    expectPixels({{103, 103, bolt::renderer_test::kRed},
                  {156, 136, bolt::renderer_test::kRed},
                  {165, 120, bolt::renderer_test::kBlack}});
}

// One image reference with the outcome expected of it. The type is the stored kind, 0 for a file
// and 1 for a sprite frame, and other numbers are tried as well.
struct ImageCase {
    const char* name;
    std::string path, plist;
    int type;
    std::vector<std::string> labels;  // the missing-resource labels shown
    std::string image;                // the background image set
};

// The tables are built by hand because the conversions above yield kinds 0 and 1, while one case
// here needs a kind the reader does not know.
TEST_F(PanelReaderTest, ImagesThatCannotBeFoundShowWhatIsMissing) {
    writeImage("red.png", 4, 4, [](int, int) { return bolt::renderer_test::kRed; });
    writeImage("sheet.png", 8, 8, [](int, int) { return bolt::renderer_test::kRed; });
    using bolt::sprite_frame_test::frame2;
    using bolt::sprite_frame_test::sheet;
    // Two sheets are written: one is whole, and the other names nowhere.png, an image that is not
    // created here. Neither contains x.png, so each case asking for that frame has to fall back on
    // finding out what is missing.
    writePlist("sheet.plist",
               sheet(2, {{"in-sheet.png", bolt::Value(frame2("{{0,0},{4,4}}"))}}, "sheet.png"));
    writePlist("lost.plist",
               sheet(2, {{"lost-frame.png", bolt::Value(frame2("{{0,0},{4,4}}"))}}, "nowhere.png"));
    // Only the whole sheet is put into the cache. lost.plist stays on disk, so the reader must
    // open it to learn which image it names.
    frames->addSpriteFramesWithFile("sheet.plist");
    ASSERT_NE(frames->getSpriteFrameByName("in-sheet.png"), nullptr);

    // The label names the first thing missing on the way to the picture: the file, or for a frame
    // its sheet and then the sheet's image. If those are all present and only the frame is not, no
    // name is left to show and the label is just " missed". Kind 5 gets the same bare label,
    // although red.png exists.
    const std::vector<ImageCase> cases = {
        {"no path", "", "", 0, {}, ""},
        {"a file that exists", "red.png", "", 0, {}, "red.png"},
        {"a file that does not", "gone.png", "", 0, {"gone.png missed"}, ""},
        {"a frame in the cache", "in-sheet.png", "sheet.plist", 1, {}, "in-sheet.png"},
        {"a frame whose sheet is missing", "x.png", "absent.plist", 1, {"absent.plist missed"}, ""},
        {"a frame whose sheet's image is missing", "x.png", "lost.plist", 1, {"nowhere.png missed"}, ""},
        {"a frame missing from a sheet that is whole", "x.png", "sheet.plist", 1, {" missed"}, ""},
        {"an image of another kind", "red.png", "", 5, {" missed"}, ""},
    };
    for (const ImageCase& test : cases) {
        SCOPED_TRACE(test.name);
        flatbuffers::FlatBufferBuilder builder;
        // Strings and nested tables must be finished before the outer table is started, because a
        // FlatBufferBuilder cannot build one object inside another.
        const auto path = builder.CreateString(test.path);
        const auto plist = builder.CreateString(test.plist);
        const auto image = CreateSlbResourceData(builder, path, plist, test.type);
        SlbLayoutOptionsBuilder table(builder);
        table.add_backGroundImageData(image);
        const std::vector<uint8_t> bytes = finished(builder, table.Finish());
        ASSERT_TRUE(verifies(LayoutReader::getInstance(), bytes.data(), bytes.size()));

        auto* layout = dynamic_cast<Layout*>(LayoutReader::getInstance()->createNodeWithOptions(
            flatbuffers::GetRoot<flatbuffers::Table>(bytes.data())));
        // An image that cannot be found does not stop the node from being created. The layout
        // comes back with the label and without a background image.
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(missedLabels(layout), test.labels);
        EXPECT_EQ(layout->getBackGroundImageFileName(), test.image);
    }
}

// ---- JSON ----

TEST_F(PanelReaderTest, JsonPanelsWithoutColoursTakeTheirClassesColours) {
    // A widget of each panel class, the reader for it and the three colours expected when the JSON
    // gives none. Widget and reader are held by their base types, so one loop serves all four
    // classes.
    struct Case {
        const char* name;
        Layout* widget;
        WidgetReaderProtocol* reader;
        Color3B solid, start, end;
    };
    const std::vector<Case> cases = {
        {"panel", Layout::create(), LayoutReader::getInstance(), Color3B(150, 200, 255),
         Color3B(255, 255, 255), Color3B(150, 200, 255)},
        {"scroll view", bolt::ui::ScrollView::create(), ScrollViewReader::getInstance(),
         Color3B(255, 150, 100), Color3B(255, 255, 255), Color3B(255, 150, 100)},
        {"list view", bolt::ui::ListView::create(), ListViewReader::getInstance(), Color3B(150, 150, 255),
         Color3B(255, 255, 255), Color3B(150, 150, 255)},
        {"page view", bolt::ui::PageView::create(), PageViewReader::getInstance(), Color3B(150, 150, 100),
         Color3B(255, 255, 255), Color3B(255, 150, 100)},
    };
    // With an empty object, every value checked in the loop comes from a default.
    const auto options = jsonOptions("{}");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.reader->setPropsFromJson(test.widget, *options);
        EXPECT_EQ(test.widget->getBackGroundColor(), test.solid);
        EXPECT_EQ(test.widget->getBackGroundStartColor(), test.start);
        // The page view is the one class here whose end colour differs from its solid colour: it
        // ends in the scroll view's (255, 150, 100), not in its own (150, 150, 100).
        EXPECT_EQ(test.widget->getBackGroundEndColor(), test.end);
        // JSON defaults to a solid fill at opacity 100, whereas a table without these options
        // means no fill at opacity 255.
        EXPECT_EQ(test.widget->getBackGroundColorType(), Layout::BackgroundFill::SOLID);
        EXPECT_EQ(test.widget->getBackGroundColorOpacity(), 100);
        EXPECT_TRUE(near(test.widget->getBackGroundColorVector(), bolt::Vec2(0, -0.5f)));
        EXPECT_FALSE(test.widget->isClippingEnabled());
        EXPECT_FALSE(test.widget->isBackGroundImageScale9Enabled());
        EXPECT_EQ(test.widget->getBackGroundImageFileName(), "");
        EXPECT_EQ(test.widget->getBackGroundImageColor(), Color3B(255, 255, 255));
    }
}

TEST_F(PanelReaderTest, JsonPanelOptionsApply) {
    writeImage("red.png", 4, 4, [](int, int) { return bolt::renderer_test::kRed; });
    // vectorY and the width and height of the insets are left out on purpose, to show defaults
    // filling in beside given values. Two numbers exceed 255 to show how they are narrowed.
    const auto options = jsonOptions(R"({
        "width": 120, "height": 90, "clipAble": true, "backGroundScale9Enable": true,
        "bgColorR": 266, "bgColorG": 20, "bgColorB": 30,
        "bgStartColorR": 1, "bgStartColorG": 2, "bgStartColorB": 3,
        "bgEndColorR": 4, "bgEndColorG": 5, "bgEndColorB": 6,
        "vectorX": 1, "bgColorOpacity": 300, "colorType": 2,
        "backGroundImageData": {"path": "red.png", "resourceType": 0},
        "capInsetsX": 1, "capInsetsY": 2,
        "layoutType": 1, "colorR": 7, "colorG": 8, "colorB": 9, "opacity": 77})");
    Layout* layout = Layout::create();
    LayoutReader::getInstance()->setPropsFromJson(layout, *options);
    EXPECT_EQ(layout->getContentSize(), bolt::Size(120, 90));
    EXPECT_TRUE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getBackGroundColor(), Color3B(10, 20, 30));  // 266, low byte
    EXPECT_EQ(layout->getBackGroundStartColor(), Color3B(1, 2, 3));
    EXPECT_EQ(layout->getBackGroundEndColor(), Color3B(4, 5, 6));
    // Each part of the vector has its own default: x is given as 1 and y falls back to -0.5.
    EXPECT_TRUE(near(layout->getBackGroundColorVector(), bolt::Vec2(1, -0.5f)));
    // The opacity of 300 is narrowed in the same way as the colours, 300 - 256 = 44.
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 44);
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackgroundFill::GRADIENT);
    EXPECT_EQ(layout->getBackGroundImageFileName(), "red.png");
    // Width and height of the insets default to 1.
    EXPECT_EQ(layout->getBackGroundImageCapInsets(), bolt::Rect(1, 2, 1, 1));
    EXPECT_EQ(layout->getLayoutType(), Layout::ArrangeKind::VERTICAL);
    // The keys colorR, colorG, colorB and opacity serve twice, first for the background image and
    // then for the widget itself.
    EXPECT_EQ(layout->getBackGroundImageColor(), Color3B(7, 8, 9));
    EXPECT_EQ(layout->getBackGroundImageOpacity(), 77);
    // The widget's own colour and opacity come last, from the same keys.
    EXPECT_EQ(layout->getColor(), Color3B(7, 8, 9));
    EXPECT_EQ(layout->getOpacity(), 77);
}

TEST_F(PanelReaderTest, JsonPanelWithoutNineSliceKeepsItsInsetsAndMayFillTheWindow) {
    const auto options = jsonOptions(R"({"adaptScreen": true, "width": 5, "height": 5,
                                         "capInsetsX": 3, "capInsetsWidth": 9})");
    Layout* layout = Layout::create();
    // Presets insets that differ from those in the JSON. Nine-slice is off there, so capInsetsX
    // and capInsetsWidth must not replace them.
    layout->setBackGroundImageCapInsets(bolt::Rect(0, 0, 2, 2));
    LayoutReader::getInstance()->setPropsFromJson(layout, *options);
    EXPECT_EQ(layout->getBackGroundImageCapInsets(), bolt::Rect(0, 0, 2, 2));
    // adaptScreen outweighs the given width and height of 5.
    EXPECT_EQ(layout->getContentSize(), bolt::Director::getInstance()->getWinSize());
}

TEST_F(PanelReaderTest, JsonGradientShowsOnScreen) {
    // vectorX falls back to 0, so the gradient runs straight down from red at the top to blue at
    // the bottom. The opacity must be given as 255: at the JSON default of 100, full red over
    // black would come out near 100 and miss the limit of 200 below.
    const auto options = jsonOptions(R"({"width": 200, "height": 200, "colorType": 2, "vectorY": -1,
        "bgColorOpacity": 255,
        "bgStartColorR": 255, "bgStartColorG": 0, "bgStartColorB": 0,
        "bgEndColorR": 0, "bgEndColorG": 0, "bgEndColorB": 255})");
    Layout* layout = Layout::create();
    LayoutReader::getInstance()->setPropsFromJson(layout, *options);
    // With anchor and position at zero the panel covers 0 to 200 both ways, which puts the sampled
    // points 5 pixels inside its top and bottom edges.
    layout->setAnchorPoint(bolt::Vec2::ZERO);
    layout->setPosition(bolt::Vec2::ZERO);
    scene->addChild(layout);
    render(scene);
    const bolt::Color4B top = bolt::renderer_test::pixel(100, 195);
    const bolt::Color4B bottom = bolt::renderer_test::pixel(100, 5);
    // The limits are loose because the samples are not at the very ends. In a linear blend, 5 of
    // 200 pixels mix in about 2.5 percent of the other colour, some 6 out of 255.
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 50);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 50);
}

// ---- binary JSON ----

TEST_F(PanelReaderTest, BinaryPanelKeysApplyAfterTheLastChild) {
    writeImage("red.png", 4, 4, [](int, int) { return bolt::renderer_test::kRed; });
    Layout* layout = Layout::create();
    // These presets tell two rules apart: the opacity has no key below and must survive, while the
    // colours must be overwritten even where their keys are absent.
    layout->setBackGroundColorOpacity(66);
    layout->setBackGroundColor(Color3B(9, 9, 9), Color3B(9, 9, 9));
    // Binary values arrive as text, with "1" for true, and the image is a nested object. The keys
    // are incomplete on purpose: there is no bgColorG, no start colour at all and no vectorX.
    readBinary(LayoutReader::getInstance(), layout,
               {BJsonEntry::text("width", "120"), BJsonEntry::text("height", "90"),
                BJsonEntry::text("clipAble", "1"), BJsonEntry::text("colorType", "2"),
                BJsonEntry::text("bgColorR", "266"), BJsonEntry::text("bgColorB", "30"),
                BJsonEntry::text("bgEndColorG", "5"), BJsonEntry::text("vectorY", "0.25"),
                BJsonEntry::text("colorR", "7"), BJsonEntry::text("opacity", "77"),
                BJsonEntry::text("layoutType", "2"), BJsonEntry::text("backGroundScale9Enable", "1"),
                BJsonEntry::text("capInsetsX", "1"), BJsonEntry::text("capInsetsHeight", "3"),
                BJsonEntry::objectOf("backGroundImageData",
                                     {BJsonEntry::text("path", "red.png"), BJsonEntry::text("plistFile", ""),
                                      BJsonEntry::text("resourceType", "0")})});
    EXPECT_EQ(layout->getContentSize(), bolt::Size(120, 90));
    EXPECT_TRUE(layout->isClippingEnabled());
    EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackgroundFill::GRADIENT);
    // Colours the file does not give are black, not the editor's JSON defaults.
    EXPECT_EQ(layout->getBackGroundColor(), Color3B(10, 0, 30));
    // None of the three start colour keys is given, yet the preset (9, 9, 9) is replaced by black.
    EXPECT_EQ(layout->getBackGroundStartColor(), Color3B(0, 0, 0));
    EXPECT_EQ(layout->getBackGroundEndColor(), Color3B(0, 5, 0));
    EXPECT_TRUE(near(layout->getBackGroundColorVector(), bolt::Vec2(0, 0.25f)));
    // No "bgColorOpacity": the layout keeps its own.
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 66);
    EXPECT_EQ(layout->getLayoutType(), Layout::ArrangeKind::HORIZONTAL);
    EXPECT_EQ(layout->getBackGroundImageFileName(), "red.png");
    // Inset parts that are not given are 0 here, whereas in JSON the width and height default to
    // 1.
    EXPECT_EQ(layout->getBackGroundImageCapInsets(), bolt::Rect(1, 0, 0, 3));
    // The widget's colour parts default to 255, unlike the background's, which default to 0.
    EXPECT_EQ(layout->getBackGroundImageColor(), Color3B(7, 255, 255));
    EXPECT_EQ(layout->getBackGroundImageOpacity(), 77);
}

// The four inset keys are all present, but with the nine-slice flag at "0" none of them may reach
// the layout.
TEST_F(PanelReaderTest, BinaryInsetsNeedNineSlice) {
    Layout* layout = Layout::create();
    readBinary(LayoutReader::getInstance(), layout,
               {BJsonEntry::text("backGroundScale9Enable", "0"), BJsonEntry::text("capInsetsX", "1"),
                BJsonEntry::text("capInsetsY", "1"), BJsonEntry::text("capInsetsWidth", "2"),
                BJsonEntry::text("capInsetsHeight", "2")});
    EXPECT_EQ(layout->getBackGroundImageCapInsets(), bolt::Rect::ZERO);
}

TEST_F(PanelReaderTest, BinaryImageRecordsCutShortAreReadAsFar) {
    writeImage("red.png", 4, 4, [](int, int) { return bolt::renderer_test::kRed; });
    // The parts are the entries of the image object in file order: path, plist, kind. Each case
    // stops after a different number of them or gives an unknown kind.
    struct Case {
        const char* name;
        std::vector<BJsonEntry> parts;
        std::string image;
    };
    // When the record ends before resourceType, the image counts as a file, so the path alone is
    // enough. Kind 4 sets no image, although red.png exists.
    const std::vector<Case> cases = {
        {"no parts", {}, ""},
        {"only the path: a file", {BJsonEntry::text("path", "red.png")}, "red.png"},
        {"path and plist: a file",
         {BJsonEntry::text("path", "red.png"), BJsonEntry::text("plistFile", "")},
         "red.png"},
        {"a type other than file or frame",
         {BJsonEntry::text("path", "red.png"), BJsonEntry::text("plistFile", ""),
          BJsonEntry::text("resourceType", "4")},
         ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new layout for each case, so that an image set by the previous case cannot pass for
        // this one's.
        Layout* layout = Layout::create();
        readBinary(LayoutReader::getInstance(), layout,
                   {BJsonEntry::objectOf("backGroundImageData", test.parts)});
        EXPECT_EQ(layout->getBackGroundImageFileName(), test.image);
    }
}

// Both panels go through the same shared reader, so any value it kept from the first would turn up
// in the second.
TEST_F(PanelReaderTest, BinaryPanelsReadOneAfterAnotherShareNothing) {
    // The first panel fills the window and has a percent size; the second says neither.
    Layout* first = Layout::create();
    readBinary(LayoutReader::getInstance(), first,
               {BJsonEntry::text("adaptScreen", "1"), BJsonEntry::text("sizePercentX", "0.5"),
                BJsonEntry::text("colorR", "10"), BJsonEntry::text("opacity", "20")});
    // Filling the window wins over the percent size when both are given.
    EXPECT_EQ(first->getContentSize(), bolt::Director::getInstance()->getWinSize());
    EXPECT_EQ(first->getBackGroundImageColor(), Color3B(10, 255, 255));

    Layout* second = Layout::create();
    readBinary(LayoutReader::getInstance(), second,
               {BJsonEntry::text("width", "30"), BJsonEntry::text("height", "40")});
    EXPECT_EQ(second->getContentSize(), bolt::Size(30, 40));
    // A percent size carried over would show here as 0.5, and a carried-over adaptScreen would
    // have made the size above that of the window.
    EXPECT_EQ(second->getSizePercent(), bolt::Vec2::ZERO);
    // The first panel's red of 10 and opacity of 20 must not reappear, and both are back at 255.
    EXPECT_EQ(second->getBackGroundImageColor(), Color3B(255, 255, 255));
    EXPECT_EQ(second->getBackGroundImageOpacity(), 255);
}

}  // namespace layout_reader_test
}  // namespace studio
