/*
 * Checks that UI trees described by class name and options come out as the right widgets, whether
 * they are read from JSON or from the binary form. The cases are JSON text: read() either parses
 * it into a rapidjson document or converts it to a binary image for BJsonLoader, then hands back
 * the root widget for the case's check. The custom widget test registers a probe object with the
 * GUI reader and compares what its callback recorded, so that record is cleared before every read.
 * The depth test builds its document in memory and calls the reader directly.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/gui/WidgetPropertiesReader0300.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/widgets/Button.h"
#include "tests/editor-support/layout/gui/OldUiTestSupport.h"

namespace studio {
namespace old_ui_reader_test {

using bolt::ui::Widget;

using old_ui_test::ProbePanel;

// What a custom widget's parse callback heard.
struct Heard {
    // Stored as copies of the values, so a record stays readable after the callback's document is
    // gone. The widget is kept as a bare pointer, just to be compared with the one the read
    // returned.
    std::string className;
    Widget* widget;
    bool empty;  // the document was the empty one
    int speed;   // its "speed", -1 without one
};

// Derives from Ref because the registration holds a reference to it beside the test's own. Each
// parse call appends one record, so the size of heard is the number of callbacks.
class ProbeCustomReader : public bolt::Ref {
public:
    void parse(const std::string& className, Widget* widget, const rapidjson::Value& custom) {
        // IsObject must come first: rapidjson asserts when HasMember is called on a value that is
        // not an object, and the empty document is a null value. A speed that is not an integer
        // counts as absent, so 3 is recorded as 3, but 3.5 would be recorded as -1.
        const bool hasSpeed = custom.IsObject() && custom.HasMember("speed") && custom["speed"].IsInt();
        heard.push_back({className, widget, custom.IsNull(), hasSpeed ? custom["speed"].GetInt() : -1});
    }
    std::vector<Heard> heard;
};

// The two ways read() can feed the same entry to the reader; tests loop over both to show that the
// results agree.
enum class Form { Json, Binary };

class WidgetPropertiesReader0300Test : public old_ui_test::OldUiTest {
protected:
    // One widget entry read in the form, by a reader made for the read.
    Widget* read(Form form, const std::string& entry) {
        // The reader, and below it the document or loader, are gone when read() returns, so the
        // checks also show that the widgets stand without them.
        WidgetPropertiesReader0300 reader;
        if (form == Form::Json) {
            rapidjson::Document document;
            // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
            // so do not compile in a function that returns a pointer. A failed parse is reported
            // with the entry's text, and the read goes on.
            EXPECT_TRUE(bolt::JsonText::parse(&document, entry)) << entry;
            return reader.readJsonWidget(document);
        }
        // Kept in the fixture and not in a local, so the bytes handed to the loader outlive both
        // the loader and this call. The next binary read replaces them.
        image = old_ui_test::binaryFromJson(entry);
        BJsonLoader loader;
        EXPECT_TRUE(loader.loadBinaryData(image.data(), image.size()));
        return reader.readBinaryWidget(&loader, loader.getRootNode());
    }

    static std::vector<std::string> namesOf(const std::vector<Widget*>& widgets) {
        // Keeps the order of the widgets, so comparing the result with a list of names checks the
        // order as well as the set.
        std::vector<std::string> names;
        for (Widget* w : widgets) names.push_back(w->getName());
        return names;
    }
    // The widgets among a node's children (a widget's renderers are not among them).
    static std::vector<Widget*> widgetChildren(bolt::Node* node) {
        std::vector<Widget*> widgets;
        for (bolt::Node* c : node->getChildren())
            if (auto* w = dynamic_cast<Widget*>(c)) widgets.push_back(w);
        return widgets;
    }

    std::vector<char> image;
};

// One row of a table-driven test. The check receives the root widget, which is null when the entry
// gives none, so a check that expects a widget asserts on that first.
struct TreeCase {
    const char* name;
    const char* entry;
    // A failed ASSERT inside the check returns from the check alone, so the remaining rows still
    // run.
    std::function<void(Widget*)> check;
};

// Each tree is read in both forms: the widget readers apply the options and the container rules
// place the children.
TEST_F(WidgetPropertiesReader0300Test, TreesAreBuiltByTheWidgetReadersAndTheContainerRules) {
    const TreeCase cases[] = {
        {"a button in a panel moves by the panel's anchor point in points",
         R"({"classname":"Panel","options":{"name":"panel","width":200,"height":100,"anchorPointX":0.5,"anchorPointY":0.5},
             "children":[{"classname":"TextButton","options":{"name":"ok","x":10,"y":20,"text":"OK"}}]})",
         [](Widget* root) {
             // dynamic_cast of a null root gives null too, so this one line covers both a missing
             // widget and one of the wrong class.
             ASSERT_NE(dynamic_cast<bolt::ui::Layout*>(root), nullptr);
             EXPECT_EQ(root->getName(), "panel");
             EXPECT_EQ(root->getContentSize(), bolt::Size(200, 100));
             auto* ok = dynamic_cast<bolt::ui::Button*>(child(root, "ok"));
             ASSERT_NE(ok, nullptr);
             EXPECT_EQ(ok->getTitleText(), "OK");
             // The anchor point in points is 0.5 * 200 = 100 across and 0.5 * 100 = 50 up. Added
             // to the entry's x 10 and y 20, that gives (110, 70).
             EXPECT_EQ(ok->getPosition(), bolt::Vec2(110, 70));
         }},
        {"a percent-positioned child gets the panel's anchor point added to its percent position",
         R"({"classname":"Panel","options":{"name":"panel","width":200,"height":100,"anchorPointX":0.5,"anchorPointY":0.5},
             "children":[{"classname":"Label","options":{"name":"hint","text":"hi","positionType":1,
                                                         "positionPercentX":0.1,"positionPercentY":0.2}}]})",
         [](Widget* root) {
             auto* hint = dynamic_cast<bolt::ui::Text*>(child(root, "hint"));
             ASSERT_NE(hint, nullptr);
             EXPECT_EQ(hint->getString(), "hi");
             // Here the anchor is added as a fraction and not in points: 0.1 + 0.5 = 0.6 across
             // and 0.2 + 0.5 = 0.7 up. The tolerance allows for float rounding in the sum.
             EXPECT_NEAR(hint->getPositionPercent().x, 0.6f, 1e-5f);
             EXPECT_NEAR(hint->getPositionPercent().y, 0.7f, 1e-5f);
         }},
        {"the children of a list view are its items, in file order",
         R"({"classname":"ListView","options":{"name":"list","width":100,"height":300},"children":[
              {"classname":"Label","options":{"name":"a"}},{"classname":"Button","options":{"name":"b"}},
              {"classname":"Label","options":{"name":"c"}}]})",
         [](Widget* root) {
             auto* list = dynamic_cast<bolt::ui::ListView*>(root);
             ASSERT_NE(list, nullptr);
             // Copied into a plain vector of Widget pointers, the type namesOf takes.
             std::vector<Widget*> items(list->getItems().begin(), list->getItems().end());
             EXPECT_EQ(namesOf(items), (std::vector<std::string>{"a", "b", "c"}));
         }},
        {"the children of a page view are its pages, in file order",
         R"({"classname":"PageView","options":{"name":"pages","width":100,"height":100},"children":[
              {"classname":"Panel","options":{"name":"p1"}},{"classname":"Panel","options":{"name":"p2"}}]})",
         [](Widget* root) {
             auto* pages = dynamic_cast<bolt::ui::PageView*>(root);
             ASSERT_NE(pages, nullptr);
             std::vector<Widget*> list(pages->getPages().begin(), pages->getPages().end());
             EXPECT_EQ(namesOf(list), (std::vector<std::string>{"p1", "p2"}));
         }},
        {"a panel in a button is added as it is",
         R"({"classname":"Button","options":{"name":"b"},
             "children":[{"classname":"Panel","options":{"name":"inner","x":5,"y":6}}]})",
         [](Widget* root) {
             ASSERT_NE(dynamic_cast<bolt::ui::Button*>(root), nullptr);
             Widget* inner = child(root, "inner");
             ASSERT_NE(inner, nullptr);
             // The position is exactly the entry's x and y: a button parent adds no anchor offset,
             // unlike the panel in the first case.
             EXPECT_EQ(inner->getPosition(), bolt::Vec2(5, 6));
         }},
        {"entries of unknown or missing class give no widget, and their children go with them",
         R"({"classname":"Panel","options":{"name":"panel"},"children":[
              {"classname":"NoSuchWidget","options":{"name":"unknown"},
               "children":[{"classname":"Label","options":{"name":"orphan"}}]},
              {"options":{"name":"nameless"}},
              {"classname":"Label","options":{"name":"kept","text":"here"}}]})",
         [](Widget* root) {
             ASSERT_NE(root, nullptr);
             // Of three entries one survives. "orphan" is not moved up to the panel in place of
             // its unknown parent, and the sibling after the two skipped entries is still read.
             EXPECT_EQ(namesOf(widgetChildren(root)), std::vector<std::string>{"kept"});
         }},
        {"a root of unknown class gives no widget", R"({"classname":"NoSuchWidget","options":{"name":"x"}})",
         [](Widget* root) { EXPECT_EQ(root, nullptr); }},
    };
    for (Form form : {Form::Json, Form::Binary}) {
        for (const TreeCase& c : cases) {
            // Names the form and the case in a failure message, since the same check runs once for
            // JSON and once for binary.
            SCOPED_TRACE(std::string(form == Form::Json ? "JSON: " : "binary: ") + c.name);
            c.check(read(form, c.entry));
        }
    }
}

// A custom class gets its nearest standard class's reader, then its registered callback with the
// entry's custom properties; without a registration only the reader.
TEST_F(WidgetPropertiesReader0300Test, CustomWidgetsReachTheirParseCallback) {
    // Makes the class name one the reader can create a ProbePanel for. The parse callback is a
    // separate registration, made further down for this name alone.
    old_ui_test::registerProbePanel("OldUiReaderProbePanel");
    // Held by the registration too, which lets it go when the fixture ends the GUI reader.
    bolt::RefPtr<ProbeCustomReader> probe(new ProbeCustomReader());
    // Gives up the reference the object was created with. The RefPtr keeps its own, so the probe
    // stays alive to the end of the test.
    probe->release();
    struct Case {
        const char* name;
        const char* className;
        // The text sits inside a JSON string, so its own quotes are written escaped: {\"speed\":3}
        // in the entry is read back as {"speed":3}.
        std::string customProperty;  // the option's text, or none when empty
        // With 0 calls there is no record to compare, and the two fields after this one are not
        // looked at.
        int calls;
        bool empty;
        int speed;
    };
    const Case cases[] = {
        {"custom properties as a JSON document", "OldUiReaderProbePanel", R"({\"speed\":3})", 1, false, 3},
        {"no custom properties: an empty document", "OldUiReaderProbePanel", "", 1, true, -1},
        {"custom properties that are not JSON: an empty document", "OldUiReaderProbePanel", "{speed", 1, true,
         -1},
        // The callback may walk the document recursively (scripts get it back as text).
        {"custom properties nested past the JSON bound: an empty document", "OldUiReaderProbePanel",
         std::string(200, '[') + std::string(200, ']'), 1, true, -1},
        {"a class without registration", "OldUiReaderUnregistered", R"({\"speed\":3})", 0, false, 0},
    };
    // This class can be created but gets no callback, which sets apart the last case: the widget
    // is built and the probe hears nothing.
    old_ui_test::registerProbePanel("OldUiReaderUnregistered");
    // The cast turns a pointer to a ProbeCustomReader method into the general callback type, which
    // drops the class from the type. The object passed beside it must therefore really be a
    // ProbeCustomReader.
    gui->registerCustomReader("OldUiReaderProbePanel", probe.get(),
                              static_cast<GUIReader::CustomParseCallback>(&ProbeCustomReader::parse));

    for (Form form : {Form::Json, Form::Binary}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form == Form::Json ? "JSON: " : "binary: ") + c.name);
            // The one probe serves every case in both forms. Without this, records from earlier
            // reads would be counted and heard[0] would belong to the first of them.
            probe->heard.clear();
            // Empty text leaves the customProperty option out altogether instead of writing it as
            // an empty string. Otherwise the piece continues the options object, as in
            // ,"customProperty":"{\"speed\":3}".
            const std::string custom = c.customProperty.empty()
                                           ? ""
                                           : std::string(R"(,"customProperty":")") + c.customProperty + "\"";
            Widget* widget =
                read(form, std::string(R"({"classname":")") + c.className +
                               R"(","options":{"name":"probe","width":40,"height":30)" + custom + "}}");
            ASSERT_NE(dynamic_cast<ProbePanel*>(widget), nullptr);
            // The panel reader applied the common properties.
            EXPECT_EQ(widget->getName(), "probe");
            EXPECT_EQ(widget->getContentSize(), bolt::Size(40, 30));
            // Must be an ASSERT: the lines below index heard[0], which does not exist if the
            // callback was not called.
            ASSERT_EQ(probe->heard.size(), static_cast<size_t>(c.calls));
            if (c.calls == 0) continue;
            EXPECT_EQ(probe->heard[0].className, c.className);
            // The callback was given the very widget that the read returned, not another instance.
            EXPECT_EQ(probe->heard[0].widget, widget);
            EXPECT_EQ(probe->heard[0].empty, c.empty);
            EXPECT_EQ(probe->heard[0].speed, c.speed);
        }
    }
}

// The binary form's entries are nodes of any shape: what holds no widget tree is passed over.
TEST_F(WidgetPropertiesReader0300Test, BinaryEntriesOfOtherShapesArePassedOver) {
    // These rows run in the binary form alone, and each check says whether the odd node costs the
    // whole widget or just the part it stands in.
    const TreeCase cases[] = {
        {"children that are not an array",
         R"({"classname":"Panel","options":{"name":"p"},"children":{"x":{"classname":"Label","options":{"name":"l"}}}})",
         [](Widget* root) {
             // The panel itself is still built. Its children node is an object holding "x", and
             // the label inside is not taken for a child.
             ASSERT_NE(root, nullptr);
             EXPECT_TRUE(widgetChildren(root).empty());
         }},
        {"elements that are not objects",
         R"({"classname":"Panel","options":{"name":"p"},"children":["Label",3,[{"classname":"Label"}],
                                                                 {"classname":"Label","options":{"name":"kept"}}]})",
         [](Widget* root) {
             ASSERT_NE(root, nullptr);
             // A string, a number and an array come before the good entry. The label inside the
             // nested array is not picked up either, so "kept" is the one child.
             EXPECT_EQ(namesOf(widgetChildren(root)), std::vector<std::string>{"kept"});
         }},
        {"an entry without options: the widget without the reader's properties", R"({"classname":"Label"})",
         [](Widget* root) {
             auto* text = dynamic_cast<bolt::ui::Text*>(root);
             ASSERT_NE(text, nullptr);
             // The class name alone is enough to create the widget; with no options there is no
             // name to apply, and it stays empty.
             EXPECT_EQ(text->getName(), "");
         }},
        {"options that are not an object are no options", R"({"classname":"Label","options":"name"})",
         [](Widget* root) {
             ASSERT_NE(dynamic_cast<bolt::ui::Text*>(root), nullptr);
             EXPECT_EQ(root->getName(), "");
         }},
        {"an empty class name", R"({"classname":"","options":{"name":"x"}})",
         [](Widget* root) { EXPECT_EQ(root, nullptr); }},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(read(Form::Binary, c.entry));
    }
}

// A tree nested past the depth bound is cut there, and the reading goes on with the next sibling.
TEST_F(WidgetPropertiesReader0300Test, TreesDeeperThanTheBoundAreCut) {
    // Comfortably past the bound, so the cut has to happen well before the chain runs out.
    const int levels = WidgetPropertiesReader::kMaxWidgetDepth + 20;
    rapidjson::Document document;
    auto& alloc = document.GetAllocator();
    // Makes a panel entry with a name and no children. The name is copied with the allocator
    // because it arrives as a plain pointer, while "classname" and "Panel" are literals that
    // rapidjson may refer to without copying.
    auto entry = [&](const char* name) {
        rapidjson::Value options(rapidjson::kObjectType);
        options.AddMember("name", rapidjson::Value(name, alloc), alloc);
        rapidjson::Value value(rapidjson::kObjectType);
        value.AddMember("classname", "Panel", alloc);
        value.AddMember("options", options, alloc);
        return value;
    };
    // The chain is built from the inside out: it starts as the innermost panel, and each pass
    // wraps it in one more.
    rapidjson::Value chain = entry("deepest");
    for (int i = 0; i < levels; ++i) {
        rapidjson::Value children(rapidjson::kArrayType);
        // rapidjson moves the value in and leaves chain null, so chain can be assigned the next
        // outer panel on the following line without copying the tree.
        children.PushBack(chain, alloc);
        chain = entry("level");
        chain.AddMember("children", children, alloc);
    }
    rapidjson::Value children(rapidjson::kArrayType);
    children.PushBack(chain, alloc);
    // Comes after the chain, so it is reached only if the reader carries on once the chain has
    // been cut.
    children.PushBack(entry("after"), alloc);
    document.SetObject();
    document.AddMember("classname", "Panel", alloc);
    document.AddMember("children", children, alloc);

    WidgetPropertiesReader0300 reader;
    Widget* root = reader.readJsonWidget(document);
    ASSERT_NE(root, nullptr);
    // Counts the root as the first level, then follows the "level" panels down until there is no
    // further one.
    int depth = 1;
    for (Widget* w = child(root, "level"); w != nullptr; w = child(w, "level")) ++depth;
    // The root is included in the bound. With a bound of 10, for example, the chain would hold 30
    // "level" panels, of which 9 would be built below the root.
    EXPECT_EQ(depth, WidgetPropertiesReader::kMaxWidgetDepth);
    EXPECT_NE(child(root, "after"), nullptr);
}

}  // namespace old_ui_reader_test
}  // namespace studio
