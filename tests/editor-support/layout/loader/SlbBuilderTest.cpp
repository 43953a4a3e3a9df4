#include <string>
#include <vector>

#include "bolt/audio/ios/manager/CDAudioManager.h"
#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/text/TextBMFont.h"
#include "bolt/ui/widgets/Button.h"
#include "sim/AudioOutput.h"
#include "sim/AudioSession.h"
#include "tests/editor-support/layout/loader/LoaderTestSupport.h"

namespace bolt {
namespace loader_test {
namespace {

using SlbBuilderTest = LoaderTest;

int countOf(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

TEST_F(SlbBuilderTest, ChildrenAreAttachedInFileOrderAndReportedAfterTheirSubtree) {
    TreeSpec root = node("ProbeNode", "R");
    root.child(node("ProbeNode", "A").child(node("ProbeNode", "A1")).child(node("ProbeNode", "A2")))
        .child(node("ProbeWidget", "B"));
    const std::string file = writeLayout("tree.slb", root);

    std::string reported;
    Node* built = StudioLoader::createNode(
        file, [&reported](Ref* made) { reported += static_cast<Node*>(made)->getName() + " "; });
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->getName(), "R");
    EXPECT_EQ(childNames(built), "A B ");
    EXPECT_EQ(childNames(built->getChildByName("A")), "A1 A2 ");
    EXPECT_EQ(reported, "A1 A2 A B ");
    // Every options table is checked before its reader reads it.
    EXPECT_EQ(probeJournal(),
              "verified create:R verified create:A verified create:A1 verified create:A2 "
              "verified create:B ");
}

// How a child reaches its parent depends on the parent's kind; the per-node callback hears every
// child that was built, attached or not.
TEST_F(SlbBuilderTest, ChildrenAreAttachedByTheParentsKind) {
    struct Case {
        const char* parent;
        std::vector<const char*> children;
        const char* attached;
    };
    const Case cases[] = {
        {"ProbePageView", {"ProbeLayout", "ProbeWidget", "ProbeLayout"}, "c0 c2 "},
        {"ProbeListView", {"ProbeSprite", "ProbeWidget", "ProbeLayout"}, "c1 c2 "},
        {"ProbeNode", {"ProbeSprite", "ProbeWidget"}, "c0 c1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parent);
        TreeSpec root = node(c.parent, "P");
        for (std::size_t i = 0; i < c.children.size(); ++i)
            root.child(node(c.children[i], "c" + std::to_string(i)));
        const std::string file = writeLayout(std::string(c.parent) + ".slb", root);
        std::string reported;
        Node* built = StudioLoader::createNode(
            file, [&reported](Ref* made) { reported += static_cast<Node*>(made)->getName() + " "; });
        ASSERT_NE(built, nullptr);
        std::string attached;
        if (auto* pages = dynamic_cast<ui::PageView*>(built)) {
            for (ui::Layout* page : pages->getPages()) attached += page->getName() + " ";
        } else if (auto* list = dynamic_cast<ui::ListView*>(built)) {
            for (ui::Widget* item : list->getItems()) attached += item->getName() + " ";
        } else {
            attached = childNames(built);
        }
        EXPECT_EQ(attached, c.attached);
        std::string all;
        for (std::size_t i = 0; i < c.children.size(); ++i) all += "c" + std::to_string(i) + " ";
        EXPECT_EQ(reported, all);
    }
}

// A node whose reader cannot be found is missing with its subtree; its siblings are still built.
TEST_F(SlbBuilderTest, ReaderIsFoundByCustomClassNameAndAnUnknownOneDropsTheSubtree) {
    TreeSpec custom = node("Button", "custom");
    custom.customClassName = "ProbeLayout";
    TreeSpec unknown = node("ProbeNode", "unknown");
    unknown.customClassName = "NoSuchClass";
    unknown.child(node("ProbeNode", "lost"));
    TreeSpec nameless = node("", "nameless");
    TreeSpec root = node("ProbeNode", "R");
    root.child(custom).child(unknown).child(nameless).child(node("ProbeWidget", "after"));

    LogCapture log;
    Node* built = StudioLoader::createNode(writeLayout("custom.slb", root));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(childNames(built), "custom after ");
    EXPECT_NE(dynamic_cast<ui::Layout*>(built->getChildByName("custom")), nullptr);
    EXPECT_EQ(probeJournal().find("lost"), std::string::npos);
    // Each node left out is one warning naming the file and the kind, in the loader's words only.
    const std::string text = log.text();
    const std::string file = FileUtils::getInstance()->fullPathForFilename("custom.slb");
    EXPECT_NE(text.find("warning: StudioLoader: " + file + ": a node of the unknown kind \"NoSuchClass\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("warning: StudioLoader: " + file + ": a node of the unknown kind \"\""),
              std::string::npos)
        << text;
    EXPECT_EQ(countOf(text, "warning: "), 2) << text;
    EXPECT_EQ(countOf(text, "\n"), 2) << text;
}

// A converted project's node of an unknown kind is warned about once, by the converter, with its
// name and line; loading it again warns again.
TEST_F(SlbBuilderTest, ProjectNodeOfAnUnknownKindIsOneWarningEachLoad) {
    const std::string project =
        writeProject("typo.csd", "root", element("Buton", "pause") + element("ProbeNode", "kept"));
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        LogCapture log;
        Node* built = loader->createNodeWithFlatBuffersForSimulator(project);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(childNames(built), "kept ");
        const std::string text = log.text();
        EXPECT_NE(text.find(":1: node \"pause\" has the unknown kind \"ButonObjectData\""), std::string::npos)
            << text;
        EXPECT_EQ(countOf(text, "\n"), 1) << text;
        EXPECT_EQ(text.rfind("warning: SldToSlbConverter: ", 0), 0u) << text;
    }
}

TEST_F(SlbBuilderTest, EditorClassNamesMapToReaderClassNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Panel", "Layout"},  {"TextArea", "Text"},        {"TextButton", "Button"},
        {"Label", "Text"},    {"LabelAtlas", "TextAtlas"}, {"LabelBMFont", "TextBMFont"},
        {"Button", "Button"}, {"panel", "panel"},          {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StudioLoader::mapEditorClassName(c.first), c.second) << c.first;
}

// Editor class names reach the readers the loader registers under the engine's class names.
TEST_F(SlbBuilderTest, EditorClassesAreBuiltByTheReadersOfTheirEngineClasses) {
    struct Case {
        const char* editorClass;
        TreeSpec::TableWriter table;
    };
    const Case cases[] = {
        {"Panel",
         [](flatbuffers::FlatBufferBuilder& b, flatbuffers::Offset<studio::SlbWidgetOptions> common) {
             return studio::CreateSlbLayoutOptions(b, common).o;
         }},
        {"Label",
         [](flatbuffers::FlatBufferBuilder& b, flatbuffers::Offset<studio::SlbWidgetOptions> common) {
             return studio::CreateSlbTextOptions(b, common).o;
         }},
        {"TextButton",
         [](flatbuffers::FlatBufferBuilder& b, flatbuffers::Offset<studio::SlbWidgetOptions> common) {
             return studio::CreateSlbButtonOptions(b, common).o;
         }},
        {"LabelBMFont",
         [](flatbuffers::FlatBufferBuilder& b, flatbuffers::Offset<studio::SlbWidgetOptions> common) {
             return studio::CreateSlbTextBMFontOptions(b, common).o;
         }},
    };
    TreeSpec root = node("ProbeNode", "R");
    for (const Case& c : cases) {
        TreeSpec child = node(c.editorClass, c.editorClass);
        child.readerTable = c.table;
        root.child(child);
    }
    Node* built = StudioLoader::createNode(writeLayout("classes.slb", root));
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->getChildrenCount(), 4);
    const auto& children = built->getChildren();
    EXPECT_NE(dynamic_cast<ui::Layout*>(children.at(0)), nullptr);
    EXPECT_NE(dynamic_cast<ui::Text*>(children.at(1)), nullptr);
    EXPECT_NE(dynamic_cast<ui::Button*>(children.at(2)), nullptr);
    EXPECT_NE(dynamic_cast<ui::TextBMFont*>(children.at(3)), nullptr);
}

// The widget step copies the custom property and the callback names of the common options onto
// widgets; plain nodes have nowhere to keep callback names.
TEST_F(SlbBuilderTest, WidgetsCarryTheirCallbackNamesAndCustomProperty) {
    TreeSpec button = node("ProbeWidget", "button");
    button.callbackName = "onBuy";
    button.callbackType = "Click";
    button.customProperty = "price=3";
    TreeSpec bare = node("ProbeWidget", "bare");
    TreeSpec root = node("ProbeNode", "R");
    root.child(button).child(bare);

    Node* built = StudioLoader::createNode(writeLayout("names.slb", root));
    ASSERT_NE(built, nullptr);
    auto* made = dynamic_cast<ui::Widget*>(built->getChildByName("button"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getCallbackName(), "onBuy");
    EXPECT_EQ(made->getCallbackType(), "Click");
    EXPECT_EQ(made->getCustomProperty(), "price=3");
    auto* plain = dynamic_cast<ui::Widget*>(built->getChildByName("bare"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getCallbackName(), "");
    EXPECT_EQ(plain->getCallbackType(), "");
}

// A "Node" entry is a plain widget made by the node reader, found through the names the loader
// registers, from the common options table itself; its callback names are not the loader's to set.
TEST_F(SlbBuilderTest, PlainNodeEntryIsBuiltByTheNodeReader) {
    TreeSpec plain = node("Node", "plain");
    plain.commonOptionsOnly = true;
    plain.callbackName = "onPlain";
    plain.callbackType = "Click";
    plain.customProperty = "kept?";
    Node* built = StudioLoader::createNode(writeLayout("plain.slb", node("ProbeNode", "R").child(plain)));
    ASSERT_NE(built, nullptr);
    auto* widget = dynamic_cast<ui::Widget*>(built->getChildByName("plain"));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getCallbackName(), "");
    EXPECT_EQ(widget->getCallbackType(), "");
}

// Readers are handed verified tables only: a node without an options table is dropped like one
// whose table is damaged, whatever its reader, and its siblings are built.
TEST_F(SlbBuilderTest, NodeWithoutOptionsIsDropped) {
    TreeSpec root = node("ProbeNode", "R");
    for (const char* className : {"ProbeWidget", "Button", "Text", "Layout", "Node"}) {
        TreeSpec bare = node(className, "");
        bare.withoutOptions = true;
        root.child(bare);
    }
    root.child(node("ProbeWidget", "kept"));
    LogCapture log;
    Node* built = StudioLoader::createNode(writeLayout("bare.slb", root));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(childNames(built), "kept ");
    EXPECT_EQ(probeJournal(), "verified create:R verified create:kept ");
    EXPECT_TRUE(log.contains("missing or damaged")) << log.text();
}

// Audio components stop the shared audio engine when their node goes: the engine runs on the null
// audio backend, and is ended with the test.
class AudioCarrierTest : public LoaderTest {
protected:
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(sim::AudioOutput::configure("", error)) << error;
    }
    void SetUp() override {
        sim::AudioSession::reset();
        SimpleSound::SimpleAudioEngine::end();
        CDAudioManager::end();
        CDAudioManager::configure(EFFECTS_AND_MUSIC);
        LoaderTest::SetUp();
    }
    void TearDown() override {
        LoaderTest::TearDown();
        SimpleSound::SimpleAudioEngine::end();
        CDAudioManager::end();
        sim::AudioSession::reset();
    }
};

// An audio carrier is a plain node with the component its options describe; a sound that is not a
// plain file is not set, and a carrier without options has no component.
TEST_F(AudioCarrierTest, AudioCarrierGetsItsComponent) {
    flatbuffers::FlatBufferBuilder builder;
    const auto carrier = [&builder](const char* name, int resourceType) {
        const auto nodeName = builder.CreateString(std::string("carrier-") + name);
        studio::SlbWidgetOptionsBuilder common(builder);
        common.add_name(nodeName);
        const auto commonOffset = common.Finish();
        const auto sound = studio::CreateSlbResourceData(builder, builder.CreateString("sounds/bell.mp3"),
                                                         builder.CreateString(""), resourceType);
        const auto audio = studio::CreateSlbComAudioOptions(builder, commonOffset, builder.CreateString(name),
                                                            false, true, 80, sound);
        const auto options =
            studio::CreateSlbOptions(builder, flatbuffers::Offset<studio::SlbOpaqueTable>(audio.o));
        return studio::CreateSlbNodeTree(builder, builder.CreateString("SimpleAudio"), 0, options);
    };
    const auto file = carrier("file", 0);
    const auto frame = carrier("frame", 1);
    const auto bare = studio::CreateSlbNodeTree(builder, builder.CreateString("SimpleAudio"));
    const auto children =
        builder.CreateVector(std::vector<flatbuffers::Offset<studio::SlbNodeTree>>{file, frame, bare});
    builder.Finish(studio::CreateSlbRoot(builder, 0, 0, 0,
                                         studio::CreateSlbNodeTree(builder, builder.CreateString("ProbeNode"),
                                                                   children, probeOptions(builder, "R"))));
    writeText("audio.slb",
              std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize()));

    Node* built = StudioLoader::createNode("audio.slb");
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->getChildrenCount(), 3u);
    Node* withFile = built->getChildByName("carrier-file");
    ASSERT_NE(withFile, nullptr);
    auto* audio = dynamic_cast<studio::ComAudio*>(withFile->getComponent("file"));
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->getFile(), "sounds/bell.mp3");
    EXPECT_TRUE(audio->isLoop());
    Node* withFrame = built->getChildByName("carrier-frame");
    ASSERT_NE(withFrame, nullptr);
    auto* frameAudio = dynamic_cast<studio::ComAudio*>(withFrame->getComponent("frame"));
    ASSERT_NE(frameAudio, nullptr);
    EXPECT_STREQ(frameAudio->getFile(), "");
    Node* plain = built->getChildren().at(2);
    EXPECT_EQ(plain->getComponent("file"), nullptr);
    EXPECT_EQ(plain->getComponent(""), nullptr);
}

// A converted project's audio carrier is written by the audio reader and built the same way.
TEST_F(AudioCarrierTest, ProjectConvertedInMemoryCarriesItsAudio) {
    const std::string bell =
        R"(<AbstractNodeData Name="bell" ctype="SimpleAudioObjectData" Loop="True" Volume="80">)"
        R"(<FileData Type="Normal" Path="sounds/bell.mp3" /></AbstractNodeData>)";
    Node* built = loader->createNodeWithFlatBuffersForSimulator(writeProject("sounds.csd", "root", bell));
    ASSERT_NE(built, nullptr);
    Node* carrier = built->getChildByName("bell");
    ASSERT_NE(carrier, nullptr);
    auto* audio = dynamic_cast<studio::ComAudio*>(carrier->getComponent("bell"));
    ASSERT_NE(audio, nullptr);
    EXPECT_STREQ(audio->getFile(), "sounds/bell.mp3");
    EXPECT_TRUE(audio->isLoop());
}

TEST_F(SlbBuilderTest, SpriteSheetsAreLoadedBeforeTheTree) {
    writePng("sheet.png", 64, 64);
    ValueMap frameMap;
    frameMap["gem.png"] = Value(sprite_frame_test::frame2("{{0,0},{16,16}}"));
    writePlist("sheet.plist", sprite_frame_test::sheet(2, frameMap, "sheet.png"));

    Node* built =
        StudioLoader::createNode(writeLayout("sheets.slb", node("ProbeNode", "R"), {"sheet.plist"}));
    ASSERT_NE(built, nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("gem.png"), nullptr);
}

// Layout files arrive by hot update: a file that is not a well-formed layout is refused whole
// before anything reads it, with one line in the log.
TEST_F(SlbBuilderTest, DamagedFilesAreRefusedBeforeAnythingIsRead) {
    const std::string good = layoutBytes(node("ProbeNode", "R").child(node("ProbeWidget", "A")));
    std::string badRoot = good;
    badRoot[0] = static_cast<char>(0xF0);
    badRoot[1] = static_cast<char>(0xFF);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"short", good.substr(0, 3)},
        {"truncated", good.substr(0, good.size() / 2)},
        {"root outside", badRoot},
        {"text", std::string("this is not a layout file at all, just text")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        probeJournal().clear();
        writeText("damaged.slb", c.second);
        FileUtils::getInstance()->purgeCachedEntries();
        LogCapture log;
        EXPECT_EQ(StudioLoader::createNode("damaged.slb"), nullptr);
        EXPECT_EQ(probeJournal(), "");
    }
    EXPECT_EQ(StudioLoader::createNode("missing.slb"), nullptr);
}

// A small file may describe a great deal: the nodes one build makes and the sprite sheets a file
// lists are bounded, with one log line.
TEST_F(SlbBuilderTest, NodesAndSpriteSheetsOfAFileAreBounded) {
    TreeSpec wide = node("ProbeNode", "R");
    wide.children.assign(StudioLoader::kMaxNodesPerBuild + 10, node("ProbeNode", "c"));
    {
        LogCapture log;
        Node* built = StudioLoader::createNode(writeLayout("wide.slb", wide));
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->getChildrenCount(), static_cast<ssize_t>(StudioLoader::kMaxNodesPerBuild) - 1);
        EXPECT_TRUE(log.contains("goes past")) << log.text();
    }
    std::vector<std::string> sheets(StudioLoader::kMaxSpriteSheets + 1, "sheet.plist");
    LogCapture log;
    EXPECT_EQ(StudioLoader::createNode(writeLayout("sheets.slb", node("ProbeNode", "R"), sheets)), nullptr);
    EXPECT_TRUE(log.contains("sprite sheets")) << log.text();
    sheets.pop_back();
    EXPECT_NE(StudioLoader::createNode(writeLayout("sheets.slb", node("ProbeNode", "R"), sheets)), nullptr);
}

// An options table that does not verify as its reader's table is never handed to the reader: that
// node and its subtree are dropped with a log line, and the rest of the tree is built.
TEST_F(SlbBuilderTest, NodeWhoseOptionsFailTheirReadersCheckIsDropped) {
    flatbuffers::FlatBufferBuilder builder;
    // Field 1 of the probe's table is a string; here it is an offset far past the end.
    const auto start = builder.StartTable();
    builder.AddElement<uint32_t>(6, 0x7FFFFFF0u, 0u);
    const flatbuffers::Offset<studio::SlbOpaqueTable> damaged(builder.EndTable(start));
    const auto badOptions = studio::CreateSlbOptions(builder, damaged);
    const auto bad = studio::CreateSlbNodeTree(builder, builder.CreateString("ProbeWidget"), 0, badOptions);
    const auto goodChild = writeTree(builder, node("ProbeWidget", "fine"));
    const auto children =
        builder.CreateVector(std::vector<flatbuffers::Offset<studio::SlbNodeTree>>{bad, goodChild});
    const auto root = studio::CreateSlbNodeTree(builder, builder.CreateString("ProbeNode"), children,
                                                probeOptions(builder, "R"));
    builder.Finish(studio::CreateSlbRoot(builder, 0, 0, 0, root));
    writeText("badoptions.slb",
              std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize()));

    LogCapture log;
    Node* built = StudioLoader::createNode("badoptions.slb");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(childNames(built), "fine ");
    EXPECT_EQ(probeJournal(), "verified create:R refused verified create:fine ");
    EXPECT_TRUE(log.contains("damaged")) << log.text();
}

}  // namespace
}  // namespace loader_test
}  // namespace bolt
