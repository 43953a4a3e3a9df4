#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <functional>
#include <string>
#include <typeinfo>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/gui/WidgetPropertiesReader0250.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ScrollView.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/text/TextAtlas.h"
#include "bolt/ui/text/TextBMFont.h"
#include "bolt/ui/text/TextField.h"
#include "bolt/ui/widgets/Button.h"
#include "bolt/ui/widgets/CheckBox.h"
#include "bolt/ui/widgets/ImageView.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "bolt/ui/widgets/Slider.h"
#include "tests/editor-support/layout/readers/widgets/WidgetReaderTestSupport.h"
#include "tests/scene/SpriteFrameTestSupport.h"

// Layout files of the editor generation before 0.2.5.0 (and files without a version), read through
// the old UI reader from files the tests write beside their images in the folder "ui".
namespace studio {
namespace properties_reader_0250_test {

using bolt::Color3B;
using bolt::Rect;
using bolt::Size;
using bolt::Vec2;
using namespace bolt::ui;

// The options of one entry and what the widget read from them must show.
template <class W>
struct EntryCase {
    // Goes into the failure trace, so a failing check can be matched to its row.
    const char* name;
    // A complete JSON object as text. It is pasted unchanged behind "options", so it must be valid
    // JSON by itself.
    const char* options;
    // Called once the widget is known to exist and to be a W, so it may use the pointer without
    // testing it. Lambdas that capture test locals by reference are fine because the table is run
    // inside the same test body.
    std::function<void(W*)> check;
};

// The widget reader fixture resets the old UI reader's directory around each test.
class PropertiesReader0250Test : public widget_reader_test::WidgetReaderTest {
protected:
    // The root widget of a layout file "ui/layout.json" holding the tree; versionMember is the
    // document's "version" member with its trailing comma, or empty for none.
    Widget* readLayout(const std::string& widgetTree, const std::string& textures = "[]",
                       const std::string& versionMember = R"("version": "0.2.4.9",)") {
        // The document is joined from text pieces, which is why versionMember must bring its own
        // comma and textures must already be a JSON array. Every call writes the same path, so a
        // test has one layout file at a time.
        writeText("ui/layout.json", "{" + versionMember + R"("textures": )" + textures +
                                        R"(, "designWidth": 480, "designHeight": 320, "widgetTree": )" +
                                        widgetTree + "}");
        // The name carries the folder "ui/", and that folder is what image names inside the layout
        // are resolved against.
        return GUIReader::getInstance()->widgetFromJsonFile("ui/layout.json");
    }

    // The widget of one entry, read as the only child of a sized panel (so that the root's design
    // size rule leaves it alone); null when the entry makes no widget.
    template <class W = Widget>
    W* readEntry(const std::string& className, const std::string& options,
                 const std::string& textures = "[]") {
        // className is put between quotes without escaping, so it must not contain a quote or a
        // backslash. The entry under test becomes the first and only element of the panel's
        // children.
        Widget* root =
            readLayout(R"({"classname": "Panel", "options": {"width": 10, "height": 10}, "children": [
            {"classname": ")" +
                           className + R"(", "options": )" + options + "}]}",
                       textures);
        // An entry whose class is unknown leaves the panel without children; testing for that here
        // keeps at(0) from being asked for an element that does not exist.
        if (root == nullptr || root->getChildren().empty()) return nullptr;
        // The cast also gives null when the entry became a widget of another kind, so callers that
        // assert a non-null result check the kind at the same time.
        return dynamic_cast<W*>(root->getChildren().at(0));
    }

    // Taking the table by reference to an array lets the compiler deduce both W and the row count
    // N, so rows can be added without touching a size.
    template <class W, size_t N>
    void runEntryCases(const char* className, const EntryCase<W> (&cases)[N]) {
        for (const EntryCase<W>& c : cases) {
            // The trace lives for one pass of the loop and names the row in failures raised here
            // as well as in those raised inside check.
            SCOPED_TRACE(c.name);
            W* widget = readEntry<W>(className, c.options);
            // A fatal assertion returns from this helper, not from the test: the remaining rows of
            // this table are skipped, while the test body goes on with whatever follows the call.
            ASSERT_NE(widget, nullptr);
            c.check(widget);
        }
    }

    // All pixels are the same colour because the tests tell images apart by their size, never by
    // their content.
    void writeSolid(const std::string& name, int width, int height) {
        writeImage(name, width, height, [](int, int) { return bolt::renderer_test::kRed; });
    }
    // "ui/sheet.plist" with one frame "btn.png" of 30 x 10 on "ui/sheet.png".
    void writeSheet() {
        // The sheet is larger than its frame, so a widget that took the whole sheet would measure
        // 64 x 64 and not 30 x 10.
        writeSolid("ui/sheet.png", 64, 64);
        writePlist("ui/sheet.plist",
                   bolt::sprite_frame_test::sheet(
                       2, {{"btn.png", bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{30,10}}"))}},
                       "sheet.png"));
    }
};

// Maps every class name of this generation to the exact type it must produce. Several names share
// a type, for example "Label" and "TextArea" both make a Text. Matching is case-sensitive, so
// "button" makes nothing although "Button" does.
TEST_F(PropertiesReader0250Test, EachEditorClassNameMakesItsWidgetAndOtherNamesMakeNone) {
    struct Case {
        const char* className;
        const std::type_info* made;  // null: no widget
    };
    const Case cases[] = {
        {"Button", &typeid(Button)},
        {"TextButton", &typeid(Button)},
        {"CheckBox", &typeid(CheckBox)},
        {"Label", &typeid(Text)},
        {"TextArea", &typeid(Text)},
        {"LabelAtlas", &typeid(TextAtlas)},
        {"LabelBMFont", &typeid(TextBMFont)},
        {"LoadingBar", &typeid(LoadingBar)},
        {"Slider", &typeid(Slider)},
        {"TextField", &typeid(TextField)},
        {"ImageView", &typeid(ImageView)},
        {"Panel", &typeid(Layout)},
        {"ScrollView", &typeid(ScrollView)},
        {"DragPanel", &typeid(ScrollView)},
        // The newer generation's names and the factory's classes are not this generation's.
        {"Layout", nullptr},
        {"ListView", nullptr},
        {"PageView", nullptr},
        {"button", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // Empty options are enough here: the class name alone decides whether a widget is made.
        Widget* widget = readEntry(c.className, "{}");
        if (c.made == nullptr) {
            EXPECT_EQ(widget, nullptr);
        } else {
            ASSERT_NE(widget, nullptr);
            // typeid on the dereferenced pointer gives the dynamic type, so a subclass made in
            // place of the expected class fails, which a dynamic_cast would let through.
            EXPECT_EQ(typeid(*widget), *c.made);
        }
    }
    // A file without a version is of this generation too; a root without a class name gives nothing.
    Widget* root =
        readLayout(R"({"classname": "DragPanel", "options": {"width": 5, "height": 5}})", "[]", "");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(typeid(*root), typeid(ScrollView));
    // Here the root itself is at fault, so the result of the whole read is null, unlike a bad
    // child entry, which is merely left out of its parent.
    EXPECT_EQ(readLayout(R"({"options": {"width": 5}})"), nullptr);
    // A class name that is not a text is treated like a missing one; the number is not converted
    // to "7".
    EXPECT_EQ(readLayout(R"({"classname": 7, "options": {"width": 5}})"), nullptr);
}

// Covers the keys shared by all kinds, with ImageView as the sample for the detailed rows and one
// short read for each of the other kinds.
TEST_F(PropertiesReader0250Test, CommonAndColourKeysApplyInEveryKind) {
    // The anchor and the ignore-size flag belong to the widget class, not to the reader. Reading
    // them from a fresh ImageView keeps the test valid if the class changes its defaults.
    const Vec2 ownAnchor = ImageView::create()->getAnchorPoint();
    const bool ownIgnoreSize = ImageView::create()->isIgnoreContentAdaptWithSize();
    const EntryCase<Widget> cases[] = {
        {"no keys: fixed defaults, and the widget's own scale, rotation, visibility and anchor", "{}",
         [&](Widget* w) {
             // Name, tags, touch, position and z-order get fixed values from the reader when their
             // keys are absent; the name becomes the text "default" and not an empty one.
             EXPECT_EQ(w->getName(), "default");
             EXPECT_EQ(w->getTag(), 0);
             EXPECT_EQ(w->getActionTag(), 0);
             EXPECT_FALSE(w->isTouchEnabled());
             EXPECT_EQ(w->getPosition(), Vec2(0, 0));
             EXPECT_EQ(w->getLocalZOrder(), 0);
             EXPECT_EQ(w->getScaleX(), 1.0f);
             EXPECT_EQ(w->getScaleY(), 1.0f);
             EXPECT_EQ(w->getRotation(), 0.0f);
             EXPECT_TRUE(w->isVisible());
             EXPECT_EQ(w->isIgnoreContentAdaptWithSize(), ownIgnoreSize);
             EXPECT_EQ(w->getOpacity(), 255);
             EXPECT_EQ(w->getColor(), Color3B(255, 255, 255));
             // Absent anchor keys must leave the anchor alone. Writing zero for them would move
             // the widget relative to its position.
             EXPECT_EQ(w->getAnchorPoint(), ownAnchor);
             EXPECT_FALSE(w->isFlippedX());
             EXPECT_FALSE(w->isFlippedY());
         }},
        {"every key",
         R"({"ignoreSize": false, "width": 60, "height": 40, "tag": 7, "actiontag": 9, "touchAble": true,
             "name": "hero", "x": 11, "y": 12, "scaleX": 2, "scaleY": 3, "rotation": 45, "visible": false,
             "ZOrder": 4, "opacity": 128, "colorR": 10, "colorG": 20, "colorB": 30, "anchorPointX": 0.25,
             "anchorPointY": 0.75, "flipX": true, "flipY": true})",
         [](Widget* w) {
             EXPECT_FALSE(w->isIgnoreContentAdaptWithSize());
             // The size comes from the file because ignoreSize is false in the same options; no
             // image is named that could supply another size.
             EXPECT_EQ(w->getContentSize(), Size(60, 40));
             EXPECT_EQ(w->getTag(), 7);
             EXPECT_EQ(w->getActionTag(), 9);
             EXPECT_TRUE(w->isTouchEnabled());
             EXPECT_EQ(w->getName(), "hero");
             EXPECT_EQ(w->getPosition(), Vec2(11, 12));
             EXPECT_EQ(w->getScaleX(), 2.0f);
             EXPECT_EQ(w->getScaleY(), 3.0f);
             EXPECT_EQ(w->getRotation(), 45.0f);
             EXPECT_FALSE(w->isVisible());
             EXPECT_EQ(w->getLocalZOrder(), 4);
             EXPECT_EQ(w->getOpacity(), 128);
             EXPECT_EQ(w->getColor(), Color3B(10, 20, 30));
             // The two components differ, so a reader that swapped x and y would be caught. The
             // same holds for position, scale and size in this row.
             EXPECT_EQ(w->getAnchorPoint(), Vec2(0.25f, 0.75f));
             EXPECT_TRUE(w->isFlippedX());
             EXPECT_TRUE(w->isFlippedY());
         }},
        {"opacity keeps its low 8 bits; an absent colour component is 255",
         R"({"opacity": 300, "colorR": 10, "colorB": 30})",
         [](Widget* w) {
             // 300 is 256 + 44, so the low 8 bits are 44. Clamping would have given 255 instead.
             EXPECT_EQ(w->getOpacity(), 44);
             // colorG is the missing component. The colour is still applied as a whole, with 255
             // filling the gap between 10 and 30.
             EXPECT_EQ(w->getColor(), Color3B(10, 255, 30));
         }},
        {"only anchorPointY: the widget keeps its own x", R"({"anchorPointY": 1})",
         [&](Widget* w) { EXPECT_EQ(w->getAnchorPoint(), Vec2(ownAnchor.x, 1.0f)); }},
        {"booleans written as numbers or texts are false; a null name is absent",
         R"({"touchAble": 1, "visible": "true", "flipX": 1, "name": null})",
         [](Widget* w) {
             EXPECT_FALSE(w->isTouchEnabled());
             // A widget is visible when the key is absent, so a false here shows that a present
             // key of the wrong type overrides the default and is not skipped.
             EXPECT_FALSE(w->isVisible());
             EXPECT_FALSE(w->isFlippedX());
             // The null name behaves differently from the wrongly typed booleans above: it counts
             // as absent and so falls back to the default name.
             EXPECT_EQ(w->getName(), "default");
         }},
    };
    runEntryCases("ImageView", cases);

    // Every kind reads them: the first common key and the last colour key.
    for (const char* className : {"Button", "CheckBox", "Label", "LabelAtlas", "LabelBMFont", "LoadingBar",
                                  "Slider", "TextField", "ImageView", "Panel", "ScrollView"}) {
        SCOPED_TRACE(className);
        // W stays at its default Widget, so this one call serves every class name in the list. One
        // key from the common group and one from the colour group stand for both groups.
        Widget* widget = readEntry(className, R"({"tag": 5, "flipY": true})");
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->getTag(), 5);
        EXPECT_TRUE(widget->isFlippedY());
    }
}

// Three images share the name "btn.png" but differ in size: the frame is 30 x 10, the file beside
// the layout 40 x 20 and the file at the search root 50 x 25. The measured size therefore tells
// which one was used.
TEST_F(PropertiesReader0250Test, ImageNamesAreFramesWithMergedTexturesAndFilesBesideTheLayoutOtherwise) {
    writeSheet();                      // frame "btn.png": 30 x 10
    writeSolid("ui/btn.png", 40, 20);  // the file beside the layout
    writeSolid("btn.png", 50, 25);     // a file of the same name elsewhere on the search path
    // The sheet is named relative to the layout as well: "sheet.plist" stands for the file written
    // as "ui/sheet.plist".
    const std::string sheets = R"(["sheet.plist"])";
    struct Case {
        const char* name;
        const char* merged;  // the "useMergedTexture" member with its comma, or empty
        Size buttonImage;
        const char* panelImage;
    };
    const Case cases[] = {
        {"merged: the sprite frame", R"("useMergedTexture": true,)", Size(30, 10), "btn.png"},
        {"not merged: the file in the layout's folder", R"("useMergedTexture": false,)", Size(40, 20),
         "ui/btn.png"},
        {"absent is not merged", "", Size(40, 20), "ui/btn.png"},
        {"a number is not true", R"("useMergedTexture": 1,)", Size(40, 20), "ui/btn.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet is listed in every row, also in those that are not merged, so the
        // useMergedTexture member is the one thing that can change the outcome.
        auto* button =
            readEntry<Button>("Button", std::string("{") + c.merged + R"("normal": "btn.png"})", sheets);
        ASSERT_NE(button, nullptr);
        // 50 x 25 is not expected in any row; it would mean that the bare name had been looked up
        // on the search path without the layout's folder.
        EXPECT_EQ(button->getNormalTextureSize(), c.buttonImage);
        auto* panel = readEntry<Layout>(
            "Panel", std::string("{") + c.merged + R"("backGroundImage": "btn.png"})", sheets);
        ASSERT_NE(panel, nullptr);
        // The stored name shows how the reader resolved it: a frame keeps its bare name, while a
        // file gets the folder in front.
        EXPECT_EQ(panel->getBackGroundImageFileName(), c.panelImage);
        EXPECT_EQ(panel->getBackGroundImageTextureSize(), c.buttonImage);
    }
    // An empty or absent name stays empty: the folder alone is no image.
    for (const char* options : {R"({"backGroundImage": ""})", "{}"}) {
        auto* panel = readEntry<Layout>("Panel", options);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getBackGroundImageFileName(), "");
    }
}

// Buttons read title, image and scale-9 keys. The rows pair scale-9 on with scale-9 off to show
// which keys depend on it.
TEST_F(PropertiesReader0250Test, ButtonKeys) {
    writeSolid("ui/btn.png", 40, 20);
    // A missing fontSize must leave the button's own size, so the expected number is taken from a
    // new button.
    const float ownFontSize = Button::create()->getTitleFontSize();
    const EntryCase<Button> cases[] = {
        {"no keys: white title of the button's own size", "{}",
         [&](Button* b) {
             EXPECT_FALSE(b->isScale9Enabled());
             EXPECT_EQ(b->getTitleText(), "");
             EXPECT_EQ(b->getTitleColor(), Color3B(255, 255, 255));
             EXPECT_EQ(b->getTitleFontSize(), ownFontSize);
             EXPECT_EQ(b->getNormalTextureSize(), Size(0, 0));
         }},
        {"title keys",
         R"({"text": "Go", "textColorR": 300, "textColorB": 7, "fontSize": 22, "fontName": "Sans"})",
         [](Button* b) {
             EXPECT_EQ(b->getTitleText(), "Go");
             // Red 300 keeps its low 8 bits, 300 - 256 = 44; green is absent and becomes 255; blue
             // is taken as 7.
             EXPECT_EQ(b->getTitleColor(), Color3B(44, 255, 7));
             EXPECT_EQ(b->getTitleFontSize(), 22.0f);
             EXPECT_EQ(b->getTitleFontName(), "Sans");
         }},
        {"scale-9 with insets and both sizes",
         R"({"scale9Enable": true, "normal": "btn.png", "capInsetsX": 2, "capInsetsY": 3, "capInsetsWidth": 4,
             "capInsetsHeight": 5, "scale9Width": 70, "scale9Height": 30})",
         [](Button* b) {
             EXPECT_TRUE(b->isScale9Enabled());
             // The texture keeps its 40 x 20 even though the button is stretched to 70 x 30: one
             // getter reports the image, the other the widget.
             EXPECT_EQ(b->getNormalTextureSize(), Size(40, 20));
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect(2, 3, 4, 5));
             EXPECT_EQ(b->getContentSize(), Size(70, 30));
         }},
        {"scale-9 off ignores insets and the scale-9 size",
         R"({"normal": "btn.png", "capInsetsX": 2, "scale9Width": 70, "scale9Height": 30})",
         [](Button* b) {
             // capInsetsX is present in the options but must have no effect, so the insets stay an
             // empty rectangle.
             EXPECT_EQ(b->getCapInsetsNormalRenderer(), Rect());
             // With scale-9 off the content size follows the image, 40 x 20, and the 70 x 30 from
             // the file is dropped.
             EXPECT_EQ(b->getContentSize(), Size(40, 20));
         }},
        {"scale-9 with only one size keeps the content size",
         R"({"scale9Enable": true, "normal": "btn.png", "scale9Width": 70, "width": 12, "height": 13})",
         [](Button* b) { EXPECT_NE(b->getContentSize().width, 70.0f); }},
    };
    // Runs under the second class name that makes a Button; the image test above reads entries
    // named "Button".
    runEntryCases("TextButton", cases);
}

// Reads the selected state together with the background image, which is what gives the box its
// size.
TEST_F(PropertiesReader0250Test, CheckBoxKeys) {
    writeSolid("ui/box.png", 24, 26);
    const EntryCase<CheckBox> cases[] = {
        {"selected, with its background from the layout's folder",
         R"({"selectedState": true, "backGroundBox": "box.png"})",
         [](CheckBox* c) {
             EXPECT_TRUE(c->isSelected());
             // The sides differ by two pixels, so the check would notice width and height being
             // exchanged.
             EXPECT_EQ(c->getContentSize(), Size(24, 26));
         }},
    };
    runEntryCases("CheckBox", cases);
}

// The same image is read plain, sliced and with slicing keys that must be ignored, so the three
// rows differ by what scale-9 changes.
TEST_F(PropertiesReader0250Test, ImageViewKeys) {
    writeSolid("ui/img.png", 40, 20);
    const EntryCase<ImageView> cases[] = {
        {"the image from the layout's folder sizes the view", R"({"fileName": "img.png"})",
         [](ImageView* v) {
             EXPECT_FALSE(v->isScale9Enabled());
             EXPECT_EQ(v->getContentSize(), Size(40, 20));
         }},
        {"scale-9 with both sizes and insets",
         R"({"fileName": "img.png", "scale9Enable": true, "scale9Width": 70, "scale9Height": 30,
             "capInsetsX": 2, "capInsetsY": 3, "capInsetsWidth": 4, "capInsetsHeight": 5})",
         [](ImageView* v) {
             EXPECT_TRUE(v->isScale9Enabled());
             // Both scale-9 sizes are given, so 70 x 30 replaces the image's 40 x 20.
             EXPECT_EQ(v->getContentSize(), Size(70, 30));
             EXPECT_EQ(v->getCapInsets(), Rect(2, 3, 4, 5));
         }},
        {"scale-9 off ignores insets and sizes",
         R"({"fileName": "img.png", "scale9Width": 70, "scale9Height": 30, "capInsetsX": 2})",
         [](ImageView* v) {
             // Without scale9Enable the view keeps the size of its image, and the lone inset key
             // is ignored too.
             EXPECT_EQ(v->getContentSize(), Size(40, 20));
             EXPECT_EQ(v->getCapInsets(), Rect());
         }},
    };
    runEntryCases("ImageView", cases);
}

// Absent text keys must leave the widget's own font size and area, and the area changes only as a
// pair.
TEST_F(PropertiesReader0250Test, TextKeys) {
    // The defaults are copied into locals at once, so the checks compare values and never need
    // this widget again.
    Text* own = Text::create();
    const int ownFontSize = own->getFontSize();
    const Size ownArea = own->getTextAreaSize();
    const EntryCase<Text> cases[] = {
        {"no keys", "{}",
         [&](Text* t) {
             EXPECT_EQ(t->getString(), "");
             EXPECT_FALSE(t->isTouchScaleChangeEnabled());
             EXPECT_EQ(t->getFontSize(), ownFontSize);
             EXPECT_EQ(t->getTextAreaSize(), ownArea);
         }},
        {"every key",
         R"({"text": "Hi", "touchScaleEnable": true, "fontSize": 31, "fontName": "Serif", "areaWidth": 90,
             "areaHeight": 40, "hAlignment": 2, "vAlignment": 1})",
         [](Text* t) {
             EXPECT_EQ(t->getString(), "Hi");
             EXPECT_TRUE(t->isTouchScaleChangeEnabled());
             EXPECT_EQ(t->getFontSize(), 31);
             EXPECT_EQ(t->getFontName(), "Serif");
             // Both area keys are present here. The last row gives areaWidth alone and expects the
             // default area, not 90 x 0.
             EXPECT_EQ(t->getTextAreaSize(), Size(90, 40));
             // The alignments are stored as numbers: hAlignment 2 is RIGHT, and vAlignment 1 is
             // CENTER.
             EXPECT_EQ(t->getTextHorizontalAlignment(), bolt::TextHAlignment::RIGHT);
             EXPECT_EQ(t->getTextVerticalAlignment(), bolt::TextVAlignment::CENTER);
         }},
        {"an area needs both keys", R"({"areaWidth": 90})",
         [&](Text* t) { EXPECT_EQ(t->getTextAreaSize(), ownArea); }},
    };
    // "Label" and "TextArea" must read the same keys in the same way, so one table runs under both
    // names.
    runEntryCases("Label", cases);
    runEntryCases("TextArea", cases);
}

// The file gives cell sizes in pixels, while the atlas wants them divided by the content scale
// factor. The test builds the expected atlas by hand at each scale and compares sizes.
TEST_F(PropertiesReader0250Test, AtlasTextTakesItsMapFromTheLayoutsFolderWithCellsInPoints) {
    writeDigitMap("ui/digits.png");  // ten 16 x 32 cells
    // Used as a printf format with a single %d for the item width. A percent sign added elsewhere
    // in this text would have to be doubled.
    const char* allKeys =
        R"("stringValue": "12", "charMapFile": "digits.png", "itemWidth": %d, "itemHeight": 32,
           "startCharMap": "0")";
    // extra is placed before the five keys and must end with its own comma; an empty text leaves
    // the object valid.
    auto options = [&](int itemWidth, const std::string& extra) {
        // The filled-in text has to fit into 256 characters. snprintf would cut a longer one, and
        // the layout would no longer be valid JSON.
        char text[256];
        std::snprintf(text, sizeof text, allKeys, itemWidth);
        return "{" + extra + text + "}";
    };
    struct Case {
        float scale;
        int itemWidth;
        int cellWidth;  // what the map gets: item width / scale, truncated
        // The item height is 32 in every row, so this is 32 divided by the scale and truncated.
        int cellHeight;
    };
    // The odd values show truncation and not rounding: 25 / 2 = 12.5 gives 12, 26 / 3 = 8.67 gives
    // 8, and the height 32 / 3 = 10.67 gives 10.
    const Case cases[] = {
        {1.0f, 16, 16, 32}, {2.0f, 24, 12, 16}, {2.0f, 25, 12, 16}, {3.0f, 24, 8, 10}, {3.0f, 26, 8, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", item width " << c.itemWidth);
        // Set before the atlases are created and the layout is read, so that all of them are
        // measured at the same scale.
        director->setContentScaleFactor(c.scale);
        TextAtlas* expected = TextAtlas::create("12", "ui/digits.png", c.cellWidth, c.cellHeight, "0");
        // A control made with the undivided cells, as a reader that forgot the scale would make
        // it.
        TextAtlas* undivided = TextAtlas::create("12", "ui/digits.png", c.itemWidth, 32, "0");
        // A zero width would mean the map gave no glyphs, and the size comparison below would then
        // compare two empty atlases.
        ASSERT_GT(expected->getContentSize().width, 0.0f);
        // Makes sure the division is visible in the size at all; otherwise the equality below
        // would hold for a wrong reader too. At scale 1 both are built from the same cells, so the
        // check is left out.
        if (c.scale != 1.0f) ASSERT_NE(expected->getContentSize(), undivided->getContentSize());
        // The map is a file beside the layout even where images are frames.
        auto* atlas =
            readEntry<TextAtlas>("LabelAtlas", options(c.itemWidth, R"("useMergedTexture": true,)"));
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getString(), "12");
        EXPECT_EQ(atlas->getContentSize(), expected->getContentSize());
    }
    // Returns to scale 1, since the last row left 3 and the reads below should not depend on it.
    director->setContentScaleFactor(1.0f);

    // Without one of the five keys, or with an empty map name, the atlas is left unset.
    for (const char* options : {R"({"stringValue": "12", "charMapFile": "digits.png", "itemWidth": 16,
                                    "itemHeight": 32})",
                                R"({"stringValue": "12", "charMapFile": "", "itemWidth": 16, "itemHeight": 32,
                                    "startCharMap": "0"})"}) {
        auto* atlas = readEntry<TextAtlas>("LabelAtlas", options);
        ASSERT_NE(atlas, nullptr);
        // The options do contain "12", so an empty string shows that the atlas keys are applied
        // together or not at all.
        EXPECT_EQ(atlas->getString(), "");
    }
}

// Compares the read label with one created directly from the full path, so no glyph sizes have to
// be written into the test.
TEST_F(PropertiesReader0250Test, BitmapFontTextTakesItsFontFromTheLayoutsFolder) {
    // The font description and its page image are two files, and both must be in "ui" before
    // either label is made.
    writeBoxFont("ui/box.fnt");
    writeImage("ui/box.png", 64, 64, [](int, int) { return bolt::renderer_test::kWhite; });
    TextBMFont* expected = TextBMFont::create("ab", "ui/box.fnt");
    // Two labels whose font failed to load could also have equal sizes; a positive width rules
    // that out.
    ASSERT_GT(expected->getContentSize().width, 0.0f);

    auto* label = readEntry<TextBMFont>("LabelBMFont", R"({"fileName": "box.fnt", "text": "ab"})");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "ab");
    EXPECT_EQ(label->getContentSize(), expected->getContentSize());
    // Without a name the folder alone is given: no font, no text.
    label = readEntry<TextBMFont>("LabelBMFont", "{}");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "");
}

// Both kinds take their size from a bar image. The slider rows also show when "length" counts: it
// needs scale-9 and a bar name together.
TEST_F(PropertiesReader0250Test, LoadingBarAndSliderKeys) {
    // The bar's 100 x 12 differs from the ball's 10 x 10 and from the sizes written in the
    // options, so the source of a size can be read from the result.
    writeSolid("ui/bar.png", 100, 12);
    writeSolid("ui/ball.png", 10, 10);
    const EntryCase<LoadingBar> bars[] = {
        {"no keys: left, empty", "{}",
         [](LoadingBar* b) {
             EXPECT_EQ(b->getDirection(), LoadingBar::FillDirection::LEFT);
             EXPECT_EQ(b->getPercent(), 0.0f);
         }},
        {"every key", R"({"texture": "bar.png", "direction": 1, "percent": 40})",
         [](LoadingBar* b) {
             EXPECT_EQ(b->getContentSize(), Size(100, 12));
             // Direction 1 is RIGHT; the row without keys showed LEFT as the default.
             EXPECT_EQ(b->getDirection(), LoadingBar::FillDirection::RIGHT);
             EXPECT_EQ(b->getPercent(), 40.0f);
         }},
    };
    runEntryCases("LoadingBar", bars);

    const EntryCase<Slider> sliders[] = {
        {"no keys", "{}",
         [](Slider* s) {
             EXPECT_FALSE(s->isScale9Enabled());
             EXPECT_EQ(s->getPercent(), 0);
         }},
        {"the bar from the layout's folder sizes the slider",
         R"({"barFileName": "bar.png", "ballNormal": "ball.png", "percent": 40, "length": 250})",
         [](Slider* s) {
             // Scale-9 is off in this row, so the length of 250 is ignored and the slider is as
             // large as its bar image.
             EXPECT_EQ(s->getContentSize(), Size(100, 12));
             EXPECT_EQ(s->getPercent(), 40);
         }},
        {"a sliced bar is as long as the file says and keeps its height",
         R"({"barTextureScale9Enable": true, "barFileName": "bar.png", "length": 250, "width": 30, "height": 14})",
         [](Slider* s) {
             EXPECT_TRUE(s->isScale9Enabled());
             // The width comes from "length", not from "width" (30), and the height is the file's
             // 14, not the image's 12.
             EXPECT_EQ(s->getContentSize(), Size(250, 14));
         }},
        {"without a bar name the length is not applied",
         R"({"barTextureScale9Enable": true, "length": 250, "width": 30, "height": 5})",
         [](Slider* s) { EXPECT_NE(s->getContentSize().width, 250.0f); }},
    };
    runEntryCases("Slider", sliders);
}

// The maximum length and the password mask each hang on an enabling key, and the last row gives
// the values without those keys.
TEST_F(PropertiesReader0250Test, TextFieldKeys) {
    // Supplies the default length and placeholder that must survive when the keys are absent or
    // not enabled.
    TextField* own = TextField::create();
    const int ownMaxLength = own->getMaxLength();
    const std::string ownPlaceHolder = own->getPlaceHolder();
    const EntryCase<TextField> cases[] = {
        {"no keys", "{}",
         [&](TextField* f) {
             EXPECT_EQ(f->getString(), "");
             EXPECT_EQ(f->getPlaceHolder(), ownPlaceHolder);
             EXPECT_FALSE(f->isMaxLengthEnabled());
             EXPECT_FALSE(f->isPasswordEnabled());
         }},
        {"every key",
         R"({"placeHolder": "name?", "text": "abc", "fontSize": 19, "fontName": "Mono", "touchSizeWidth": 80,
             "touchSizeHeight": 30, "maxLengthEnable": true, "maxLength": 6, "passwordEnable": true,
             "passwordStyleText": "#"})",
         [](TextField* f) {
             EXPECT_EQ(f->getPlaceHolder(), "name?");
             // The text is returned unmasked although the password mode is on, and its three
             // characters lie within the maximum of 6.
             EXPECT_EQ(f->getString(), "abc");
             EXPECT_EQ(f->getFontSize(), 19);
             EXPECT_EQ(f->getFontName(), "Mono");
             EXPECT_EQ(f->getTouchSize(), Size(80, 30));
             EXPECT_TRUE(f->isMaxLengthEnabled());
             EXPECT_EQ(f->getMaxLength(), 6);
             EXPECT_TRUE(f->isPasswordEnabled());
             EXPECT_EQ(f->getPasswordStyleText(), "#");
         }},
        {"a length and a mask only count when enabled", R"({"maxLength": 6, "passwordStyleText": "#"})",
         [&](TextField* f) {
             // The length 6 was in the options, yet the field must still report what a new one
             // reports.
             EXPECT_EQ(f->getMaxLength(), ownMaxLength);
             EXPECT_NE(f->getPasswordStyleText(), "#");
         }},
    };
    runEntryCases("TextField", cases);
}

// Panels and scroll views share the background keys. The scroll view differs in ignoring clipAble
// and in adding inner size, direction and bounce.
TEST_F(PropertiesReader0250Test, PanelAndScrollViewKeys) {
    writeSolid("ui/bg.png", 40, 40);
    // Decides which clipAble value the scroll rows write: always the opposite of the class
    // default, so that a reader applying the key would be noticed.
    const bool scrollClips = ScrollView::create()->isClippingEnabled();
    const EntryCase<Layout> panels[] = {
        {"no keys: no clipping, no fill, a transparent background colour", "{}",
         [](Layout* p) {
             EXPECT_FALSE(p->isClippingEnabled());
             EXPECT_EQ(p->getBackGroundColorType(), Layout::BackgroundFill::NONE);
             EXPECT_EQ(p->getBackGroundColorOpacity(), 0);
             // Absent background components are 0, in contrast to the widget colour and the button
             // title colour, where they are 255.
             EXPECT_EQ(p->getBackGroundColor(), Color3B(0, 0, 0));
             EXPECT_FALSE(p->isBackGroundImageScale9Enabled());
         }},
        {"every key",
         R"({"clipAble": true, "backGroundScale9Enable": true, "bgColorR": 1, "bgColorG": 2, "bgColorB": 3,
             "bgStartColorR": 4, "bgStartColorG": 5, "bgStartColorB": 6, "bgEndColorR": 7, "bgEndColorG": 8,
             "bgEndColorB": 9, "vectorX": 0.5, "vectorY": -1, "colorType": 2, "bgColorOpacity": 300,
             "backGroundImage": "bg.png", "capInsetsX": 2, "capInsetsY": 3, "capInsetsWidth": 4,
             "capInsetsHeight": 5})",
         [](Layout* p) {
             EXPECT_TRUE(p->isClippingEnabled());
             EXPECT_TRUE(p->isBackGroundImageScale9Enabled());
             EXPECT_EQ(p->getBackGroundColor(), Color3B(1, 2, 3));
             EXPECT_EQ(p->getBackGroundStartColor(), Color3B(4, 5, 6));
             EXPECT_EQ(p->getBackGroundEndColor(), Color3B(7, 8, 9));
             EXPECT_EQ(p->getBackGroundColorVector(), Vec2(0.5f, -1.0f));
             // colorType 2 selects the gradient, which is the fill that uses the start colour, the
             // end colour and the vector checked above.
             EXPECT_EQ(p->getBackGroundColorType(), Layout::BackgroundFill::GRADIENT);
             // The same 8-bit rule as for the widget's opacity: 300 becomes 44.
             EXPECT_EQ(p->getBackGroundColorOpacity(), 44);
             // Without useMergedTexture the name is a file, so the layout's folder is put in
             // front.
             EXPECT_EQ(p->getBackGroundImageFileName(), "ui/bg.png");
             EXPECT_EQ(p->getBackGroundImageCapInsets(), Rect(2, 3, 4, 5));
         }},
    };
    runEntryCases("Panel", panels);

    for (const char* className : {"ScrollView", "DragPanel"}) {
        SCOPED_TRACE(className);
        const EntryCase<ScrollView> scrolls[] = {
            {"the panel keys but clipping, then the scroll keys",
             scrollClips ? R"({"clipAble": false, "width": 50, "height": 60, "bgColorR": 9, "innerWidth": 300,
                               "innerHeight": 400, "direction": 1.9, "bounceEnable": true})"
                         : R"({"clipAble": true, "width": 50, "height": 60, "bgColorR": 9, "innerWidth": 300,
                               "innerHeight": 400, "direction": 1.9, "bounceEnable": true})",
             [&](ScrollView* s) {
                 // The file asked for the opposite value, so equality with the class default means
                 // the key was ignored.
                 EXPECT_EQ(s->isClippingEnabled(), scrollClips);
                 // Only bgColorR was given; green and blue fall back to 0, as in a panel.
                 EXPECT_EQ(s->getBackGroundColor(), Color3B(9, 0, 0));
                 EXPECT_EQ(s->getBackGroundColorOpacity(), 0);
                 EXPECT_EQ(s->getInnerContainerSize(), Size(300, 400));
                 // The direction 1.9 is truncated to 1, which is VERTICAL. Rounding would give 2
                 // and fail here.
                 EXPECT_EQ(s->getDirection(), ScrollView::ScrollAxis::VERTICAL);
                 EXPECT_TRUE(s->isBounceEnabled());
             }},
            {"no scroll keys: no direction, no bounce", R"({"width": 50, "height": 60})",
             [](ScrollView* s) {
                 EXPECT_EQ(s->getDirection(), ScrollView::ScrollAxis::NONE);
                 EXPECT_FALSE(s->isBounceEnabled());
             }},
            {"a direction no int holds is cut to the int range, not undefined", R"({"direction": 1e30})",
             [](ScrollView* s) { EXPECT_NE(s->getDirection(), ScrollView::ScrollAxis::VERTICAL); }},
        };
        runEntryCases(className, scrolls);
    }
}

// The tree mixes entries that make widgets with some that do not, and gives the parents anchors
// other than zero to show that child positions are not adjusted for them.
TEST_F(PropertiesReader0250Test, ChildrenArePlainChildrenWhereTheFilePutThem) {
    Widget* root = readLayout(R"({"classname": "Panel",
        "options": {"width": 100, "height": 100, "anchorPointX": 0.5, "anchorPointY": 0.5}, "children": [
            {"classname": "Button", "options": {"name": "a", "x": 10, "y": 20}},
            {"classname": "Layout", "options": {"name": "lost"},
             "children": [{"classname": "Button", "options": {"name": "orphan"}}]},
            {"classname": "Panel", "options": {"name": "b", "x": 30, "y": 40, "width": 10, "height": 10,
                                               "anchorPointX": 1, "anchorPointY": 1},
             "children": [{"classname": "Label", "options": {"name": "c", "x": 5, "y": 6}}]},
            7, null]})");
    ASSERT_NE(root, nullptr);
    // Of the five entries, "a" and "b" make widgets; the unknown class "Layout", the number 7 and
    // the null are skipped without stopping the read.
    ASSERT_EQ(root->getChildren().size(), 2u);
    Widget* a = dynamic_cast<Widget*>(root->getChildByName("a"));
    Widget* b = dynamic_cast<Widget*>(root->getChildByName("b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The root is 100 x 100 with its anchor in the middle. An anchor correction would shift the
    // child by 50 on each axis, but it stays at (10, 20).
    EXPECT_EQ(a->getPosition(), Vec2(10, 20));
    EXPECT_EQ(b->getPosition(), Vec2(30, 40));
    ASSERT_EQ(b->getChildren().size(), 1u);
    EXPECT_EQ(b->getChildren().at(0)->getName(), "c");
    // The parent "b" is 10 x 10 with its anchor at (1, 1), so a correction one level down would
    // show as a shift of 10.
    EXPECT_EQ(b->getChildren().at(0)->getPosition(), Vec2(5, 6));
    // The entry without a widget took its children with it.
    EXPECT_EQ(root->getChildByName("orphan"), nullptr);
}

// A chain of single-child panels longer than kMaxWidgetDepth must give a widget tree of exactly
// that depth, with the excess dropped and the upper part kept.
TEST_F(PropertiesReader0250Test, ATreeDeeperThanTheBoundIsCutAtTheBound) {
    // Built in memory: a file this deep is refused whole by the bounded JSON parser before any
    // widget is read, so only a document from elsewhere reaches the reader's own bound.
    const int levels = WidgetPropertiesReader::kMaxWidgetDepth + 40;
    // Each pass opens one panel inside the children array of the one before, and the second loop
    // closes them all. The innermost panel ends up with an empty children array.
    std::string tree;
    for (int i = 0; i < levels; ++i)
        tree += R"({"classname": "Panel", "options": {"width": 1}, "children": [)";
    for (int i = 0; i < levels; ++i) tree += "]}";
    rapidjson::Document document;
    // The iterative flag makes rapidjson parse without recursion, so the nesting does not use up
    // the call stack during parsing.
    document.Parse<rapidjson::kParseIterativeFlag>(tree.c_str(), tree.size());
    ASSERT_FALSE(document.HasParseError());
    WidgetPropertiesReader0250 reader;
    // The document's root is the widget entry itself; there is no surrounding "widgetTree" object
    // as in a layout file.
    Widget* root = reader.readJsonWidget(document);
    ASSERT_NE(root, nullptr);
    // Starts at 1 to count the root, then adds one for each step down to the sole child, so depth
    // is the number of widgets in the chain.
    int depth = 1;
    for (bolt::Node* node = root; !node->getChildren().empty(); node = node->getChildren().at(0)) ++depth;
    EXPECT_EQ(depth, WidgetPropertiesReader::kMaxWidgetDepth);

    // The bound is per read: the next file reads whole.
    Widget* next = readEntry("Button", "{}");
    EXPECT_NE(next, nullptr);
}

}  // namespace properties_reader_0250_test
}  // namespace studio
