#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/gui/WidgetPropertiesReader.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/foundation/RefPtr.h"
#include "tests/editor-support/layout/gui/OldUiTestSupport.h"

namespace studio {
namespace gui_reader_test {

using bolt::ui::Widget;

using old_ui_test::ProbePanel;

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
        // Only the newer generation makes widgets of classes outside the editor's fixed list, so a
        // root of this class shows which generation read the file.
        old_ui_test::registerProbePanel("OldUiChoiceProbe");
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
            ASSERT_NE(dynamic_cast<ProbePanel*>(root), nullptr);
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

// A widget tree nests two JSON levels per widget: a file as deep as the widget bound allows is read
// whole in both forms, and a JSON text nested past what the reader walks is not read at all.
TEST_F(GUIReaderTest, DeepWidgetTreesAreReadUpToTheirBound) {
    const int levels = 100;
    std::string tree = R"({"classname":"Panel","options":{"name":"level"}})";
    for (int i = 1; i < levels; ++i)
        tree = R"({"classname":"Panel","options":{"name":"level"},"children":[)" + tree + "]}";
    const std::string text = layout("1.2.0.0", R"("widgetTree":)" + tree);
    std::vector<char> image = old_ui_test::binaryFromJson(text);
    Widget* roots[] = {gui->widgetFromJsonContent(text, "deep.json"),
                       gui->widgetFromBinaryData(image.data(), image.size(), "deep.bin")};
    for (Widget* root : roots) {
        int depth = 0;
        for (bolt::Node* w = root; w != nullptr; w = w->getChildByName("level")) ++depth;
        EXPECT_EQ(depth, levels);
    }

    const int tooDeep = WidgetPropertiesReader::kMaxJsonNesting;
    const std::string nested = std::string(tooDeep, '[') + std::string(tooDeep, ']');
    EXPECT_EQ(gui->widgetFromJsonContent(layout("1.2.0.0", std::string(kProbeTree) + R"(,"extra":)" + nested),
                                         "deep.json"),
              nullptr);
}

TEST_F(GUIReaderTest, DamagedOrForeignFilesGiveNoWidget) {
    std::vector<char> valid = old_ui_test::binaryFromJson(layout("1.2.0.0", kProbeTree));
    ASSERT_NE(gui->widgetFromBinaryData(valid.data(), valid.size(), "screen.bin"), nullptr);

    std::vector<char> truncated(valid.begin(), valid.end() - 20);
    std::vector<char> garbage(200, '\x7f');
    // A root that is a plain value, not an object or array.
    std::vector<char> leafRoot = valid;
    // The root record starts the node area, whose offset in the body is the header's uint32 at 80.
    uint32_t nodeArea = 0;
    std::memcpy(&nodeArea, valid.data() + 80, sizeof(nodeArea));
    std::memcpy(leafRoot.data() + BJsonLoader::kHeaderSize + nodeArea, "\xff\xff\x00\x00\x05", 5);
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

// Past the size bound nothing is read, whatever the bytes: here a good layout padded at its end.
TEST_F(GUIReaderTest, LayoutsLargerThanTheBoundAreNotRead) {
    std::string text = layout("1.2.0.0", kProbeTree);
    std::vector<char> image = old_ui_test::binaryFromJson(text);
    // (A JSON text of the full size would take seconds to parse here.)
    image.resize(GUIReader::kMaxLayoutSize, '\0');
    EXPECT_NE(gui->widgetFromBinaryData(image.data(), image.size(), "big.bin"), nullptr);
    text.resize(GUIReader::kMaxLayoutSize + 1, ' ');
    image.push_back('\0');
    EXPECT_EQ(gui->widgetFromJsonContent(text, "big.json"), nullptr);
    EXPECT_EQ(gui->widgetFromBinaryData(image.data(), image.size(), "big.bin"), nullptr);
}

// The registry owns its readers: a registration holds its reader, a later one for the class lets
// the earlier reader go, and the readers go with the GUI reader.
TEST_F(GUIReaderTest, CustomRegistrationsHoldTheirReadersAndGoWithTheReader) {
    const auto first = static_cast<GUIReader::CustomParseCallback>(&CountingReader::first);
    const auto second = static_cast<GUIReader::CustomParseCallback>(&CountingReader::second);
    bolt::RefPtr<CountingReader> replaced(new CountingReader());
    replaced->release();
    bolt::RefPtr<CountingReader> counter(new CountingReader());
    counter->release();
    gui->registerCustomReader("OldUiChoiceProbe", replaced.get(), first);
    EXPECT_EQ(replaced->getReferenceCount(), 2u);
    gui->registerCustomReader("OldUiChoiceProbe", counter.get(), first);
    gui->registerCustomReader("OldUiChoiceProbe", counter.get(), second);
    EXPECT_EQ(replaced->getReferenceCount(), 1u);
    EXPECT_EQ(counter->getReferenceCount(), 2u);
    ASSERT_NE(gui->widgetFromJsonContent(layout("1.2.0.0", kProbeTree), "ui/screen.json"), nullptr);
    EXPECT_EQ(replaced->firstCalls + counter->firstCalls, 0);
    EXPECT_EQ(counter->secondCalls, 1);

    GUIReader::destroyInstance();
    EXPECT_EQ(counter->getReferenceCount(), 1u);
    gui = GUIReader::getInstance();
    EXPECT_TRUE(gui->getParseCallBackMap().empty());
    EXPECT_TRUE(gui->getParseObjectMap().empty());
    EXPECT_EQ(gui->getFilePath(), "");
    ASSERT_NE(gui->widgetFromJsonContent(layout("1.2.0.0", kProbeTree), "screen.json"), nullptr);
    EXPECT_EQ(counter->secondCalls, 1);
}

}  // namespace gui_reader_test
}  // namespace studio
