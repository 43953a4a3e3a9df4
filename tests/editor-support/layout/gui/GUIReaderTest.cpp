#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/widgets/Button.h"
#include "tests/editor-support/layout/gui/OldUiTestSupport.h"

namespace studio {
namespace gui_reader_test {

using bolt::ui::Widget;

// A script-defined widget class. Only the newer generation makes widgets of classes outside the
// editor's fixed list, so a root of this class shows which generation read the file.
class ChoiceProbe : public bolt::ui::Layout {
public:
    static bolt::Ref* createInstance() {
        auto* panel = new ChoiceProbe();
        if (!panel->init()) {
            delete panel;
            return nullptr;
        }
        panel->autorelease();
        return panel;
    }
};
const bool kChoiceProbeRegistered = [] {
    bolt::ObjectFactory::TypeInfo info;
    info.className = "OldUiChoiceProbe";
    info.creationFunction = &ChoiceProbe::createInstance;
    bolt::ObjectFactory::getInstance()->registerType(info);
    return true;
}();

class CountingReader : public bolt::Ref {
public:
    void first(const std::string&, Widget*, const rapidjson::Value&) { ++firstCalls; }
    void second(const std::string&, Widget*, const rapidjson::Value&) { ++secondCalls; }
    int firstCalls = 0;
    int secondCalls = 0;
};

// A layout document: a version member (none when null), then the rest of the members.
std::string layout(const char* version, const std::string& members) {
    std::string text = "{";
    if (version != nullptr) text += std::string(R"("version":")") + version + "\",";
    return text + members + "}";
}
const char* const kProbeTree = R"("widgetTree":{"classname":"OldUiChoiceProbe","options":{"name":"root"}})";

class GUIReaderTest : public old_ui_test::OldUiTest {
protected:
    void SetUp() override {
        OldUiTest::SetUp();
        ASSERT_TRUE(kChoiceProbeRegistered);
    }
    Widget* readBinary(const std::string& json, const std::string& fileName = "screen.bin") {
        writeBinary(fileName, old_ui_test::binaryFromJson(json));
        return gui->widgetFromBinaryFile(fileName);
    }
};

TEST_F(GUIReaderTest, VersionTextsBecomeIntegers) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"0.2.5.0", 250},
        {"0.2.4.9", 249},
        {"1.6.0.0", 1600},
        {"2.1.2.13", 2133},
        {"1.2.0.0", 1200},
        {"0.2.5", 0},
        {"", 0},
        {"abcdefg", 0},
        // Parts past the int range are held at its ends, and so is the sum.
        {"3000000.0.0.0", INT_MAX},
        {"99999999999.0.0.0", INT_MAX},
        {"-3000000.0.0.0", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(gui->getVersionInteger(c.text), c.value) << c.text;
}

// From 0.2.5.0 on the newer generation reads the file; older, absent or short versions go to the
// older one, and binary files of those have no reader at all.
TEST_F(GUIReaderTest, TheVersionChoosesTheReader) {
    const struct {
        const char* version;
        bool newer;
    } cases[] = {{"1.2.0.0", true}, {"0.2.5.0", true}, {"0.2.4.9", false},
                 {nullptr, false},  {"0.2.5", false},  {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "no version");
        const std::string text = layout(c.version, kProbeTree);
        writeFile("screen.json", text);
        Widget* json = gui->widgetFromJsonFile("screen.json");
        Widget* binary = readBinary(text);
        for (Widget* root : {json, binary}) {
            if (!c.newer) {
                EXPECT_EQ(root, nullptr);
                continue;
            }
            ASSERT_NE(dynamic_cast<ChoiceProbe*>(root), nullptr);
            EXPECT_EQ(root->getName(), "root");
        }
    }
    // The first "version" of a binary file counts.
    EXPECT_EQ(readBinary(layout("0.2.4.0", std::string(R"("version":"1.2.0.0",)") + kProbeTree)), nullptr);
    EXPECT_NE(readBinary(layout("1.2.0.0", std::string(R"("version":"0.2.4.0",)") + kProbeTree)), nullptr);
}

// Every read keeps the directory of its file; the JSON form puts it in front of the sprite sheets'
// names, the binary form loads them as stored.
TEST_F(GUIReaderTest, TheFileDirectoryPrefixesJsonSheetsOnly) {
    writeImage("sheet.png", 8, 8, [](int, int) { return bolt::renderer_test::kRed; });
    writeImage("ui/sheet.png", 8, 8, [](int, int) { return bolt::renderer_test::kBlue; });
    bolt::ValueMap stored, prefixed;
    stored["asStored"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{8,8}}"));
    prefixed["prefixed"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{8,8}}"));
    writePlist("sheet.plist", bolt::sprite_frame_test::sheet(2, stored, "sheet.png"));
    writePlist("ui/sheet.plist", bolt::sprite_frame_test::sheet(2, prefixed, "sheet.png"));
    const std::string text = layout("1.2.0.0", std::string(R"("textures":["sheet.plist"],)") + kProbeTree);

    writeFile("ui/screen.json", text);
    EXPECT_NE(gui->widgetFromJsonFile("ui/screen.json"), nullptr);
    EXPECT_EQ(gui->getFilePath(), "ui/");
    EXPECT_NE(frames->getSpriteFrameByName("prefixed"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("asStored"), nullptr);

    bolt::SpriteFrameCache::getInstance()->removeSpriteFrames();
    EXPECT_NE(readBinary(text, "ui/screen.bin"), nullptr);
    EXPECT_EQ(gui->getFilePath(), "ui/");
    EXPECT_NE(frames->getSpriteFrameByName("asStored"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("prefixed"), nullptr);

    // A name without '/' has no directory; a missing file still sets it.
    writeFile("screen.json", text);
    EXPECT_NE(gui->widgetFromJsonFile("screen.json"), nullptr);
    EXPECT_EQ(gui->getFilePath(), "");
    EXPECT_EQ(gui->widgetFromBinaryFile("gone/screen.bin"), nullptr);
    EXPECT_EQ(gui->getFilePath(), "gone/");
}

// A layout root the file left unsized gets the design size; in the binary form only the design
// keys before the widget tree count.
TEST_F(GUIReaderTest, AnUnsizedLayoutRootGetsTheDesignSize) {
    const char* const panel = R"("widgetTree":{"classname":"Panel","options":{"name":"root"}})";
    const char* const sized = R"("widgetTree":{"classname":"Panel","options":{"width":50,"height":40}})";
    const char* const button =
        R"("widgetTree":{"classname":"Button","options":{"name":"b","ignoreSize":false}})";
    const struct {
        const char* name;
        std::string members;
        bolt::Size json, binary;
    } cases[] = {
        {"design keys first",
         std::string(R"("designWidth":480,"designHeight":320,)") + panel,
         {480, 320},
         {480, 320}},
        {"design keys after the tree",
         std::string(panel) + R"(,"designWidth":480,"designHeight":320)",
         {480, 320},
         {0, 0}},
        {"the tree between the design keys",
         std::string(R"("designWidth":480,)") + panel + R"(,"designHeight":320)",
         {480, 320},
         {480, 0}},
        {"a root with a size of its own",
         std::string(R"("designWidth":480,"designHeight":320,)") + sized,
         {50, 40},
         {50, 40}},
        {"a root that is no layout",
         std::string(R"("designWidth":480,"designHeight":320,)") + button,
         {0, 0},
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = layout("1.2.0.0", c.members);
        writeFile("screen.json", text);
        Widget* json = gui->widgetFromJsonFile("screen.json");
        Widget* binary = readBinary(text);
        ASSERT_NE(json, nullptr);
        ASSERT_NE(binary, nullptr);
        EXPECT_EQ(json->getContentSize(), c.json);
        EXPECT_EQ(binary->getContentSize(), c.binary);
    }
}

TEST_F(GUIReaderTest, DamagedOrForeignFilesGiveNoWidget) {
    std::vector<char> valid = old_ui_test::binaryFromJson(layout("1.2.0.0", kProbeTree));
    ASSERT_NE(gui->widgetFromBinaryData(valid.data(), valid.size(), "screen.bin"), nullptr);

    std::vector<char> truncated(valid.begin(), valid.end() - 20);
    std::vector<char> garbage(200, '\x7f');
    // A root that is a plain value, not an object or array.
    std::vector<char> leafRoot = valid;
    // The root record starts the node area, after the one class entry.
    std::memcpy(leafRoot.data() + BJsonLoader::kHeaderSize + 12, "\xff\xff\x00\x00\x05", 5);
    std::vector<char> empty;
    for (std::vector<char>* bytes : {&truncated, &garbage, &leafRoot, &empty}) {
        EXPECT_EQ(gui->widgetFromBinaryData(bytes->data(), bytes->size(), "screen.bin"), nullptr);
        writeBinary("damaged.bin", *bytes);
        EXPECT_EQ(gui->widgetFromBinaryFile("damaged.bin"), nullptr);
    }
    // JSON that is not JSON has no version and no tree.
    EXPECT_EQ(gui->widgetFromJsonContent(layout("1.2.0.0", kProbeTree) + "}", "screen.json"), nullptr);
    EXPECT_EQ(gui->widgetFromJsonContent("", "screen.json"), nullptr);
    EXPECT_EQ(gui->widgetFromJsonFile("missing.json"), nullptr);
}

TEST_F(GUIReaderTest, CustomRegistrationsAndPathLiveAsLongAsTheReader) {
    CountingReader counter;
    gui->registerCustomReader("OldUiChoiceProbe", &counter,
                              static_cast<GUIReader::CustomParseCallback>(&CountingReader::first));
    gui->registerCustomReader("OldUiChoiceProbe", &counter,
                              static_cast<GUIReader::CustomParseCallback>(&CountingReader::second));
    ASSERT_NE(gui->widgetFromJsonContent(layout("1.2.0.0", kProbeTree), "ui/screen.json"), nullptr);
    EXPECT_EQ(counter.firstCalls, 0);
    EXPECT_EQ(counter.secondCalls, 1);

    GUIReader::destroyInstance();
    gui = GUIReader::getInstance();
    EXPECT_TRUE(gui->getParseCallBackMap().empty());
    EXPECT_TRUE(gui->getParseObjectMap().empty());
    EXPECT_EQ(gui->getFilePath(), "");
    ASSERT_NE(gui->widgetFromJsonContent(layout("1.2.0.0", kProbeTree), "screen.json"), nullptr);
    EXPECT_EQ(counter.secondCalls, 1);
}

}  // namespace gui_reader_test
}  // namespace studio
