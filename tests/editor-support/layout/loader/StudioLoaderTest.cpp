/*
 * Checks which file names StudioLoader turns into nodes, what it logs when it refuses one, and
 * which folder setting and class tables it holds between calls. Small layout files are written
 * first and then loaded by name, through the static calls or through the fixture's loader pointer.
 * That pointer refers to a shared instance, so a test that depends on its state sets the state
 * first, and the test that destroys the instance fetches the pointer again.
 */
#include <string>

#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/foundation/Log.h"
#include "tests/editor-support/layout/loader/LoaderTestSupport.h"

namespace bolt {
namespace loader_test {
namespace {

using StudioLoaderTest = LoaderTest;

// The extension is the text after the last '.' (the whole name without one), compared exactly.
TEST_F(StudioLoaderTest, ExtensionChoosesTheBuilder) {
    const std::string layout = layoutBytes(node("ProbeNode", "R"));
    // Each name gets the same layout bytes, so a different result can only come from the name.
    for (const char* name : {"screen.slb", "slb", "screen.SLB", "dir.v2/screen", "screen.png", "screen"})
        writeText(name, layout);

    struct Case {
        const char* name;
        bool built;
    };
    // "dir.v2/screen" has its last '.' in the folder, so its extension is "v2/screen" and matches
    // nothing.
    const Case cases[] = {
        {"screen.slb", true},     {"slb", true},         {"screen.SLB", false},
        {"dir.v2/screen", false}, {"screen.png", false}, {"screen", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StudioLoader::createNode(c.name) != nullptr, c.built) << c.name;
        // An empty callback still selects the callback form, which must accept and refuse the same
        // names.
        EXPECT_EQ(StudioLoader::createNode(c.name, StudioLoader::NodeCreatedCallback()) != nullptr, c.built)
            << c.name;
    }
    EXPECT_NE(loader->createNodeWithFlatBuffersFile("screen.slb"), nullptr);
    for (const char* name : {"screen.png", "screen.SLB", "dir.v2/screen"})
        EXPECT_EQ(StudioLoader::createTimeline(name), nullptr) << name;
    // Folder separators get no special treatment, and a trailing dot gives empty text, not the
    // whole name.
    EXPECT_EQ(StudioLoader::fileExtension("a.b/c"), "b/c");
    EXPECT_EQ(StudioLoader::fileExtension("name."), "");

    // A file the loader does not read is said, one line a call; the editor's project file, given
    // instead of the layout made from it, with what to do.
    writeText("screen.sld", "<GameFile/>");
    const struct {
        const char* name;
        const char* warning;
    } refused[] = {
        {"screen.sld",
         "warning: StudioLoader: \"screen.sld\" is the editor's project file, which the client does not "
         "read; "
         "convert it with bolt-slb-convert and load the .slb it writes\n"},
        {"screen.png",
         "warning: StudioLoader: \"screen.png\" is not a layout file this loader reads (a .slb, .json or "
         ".ExportJson "
         "file is expected)\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps earlier warnings out of the exact comparison below.
        LogCapture log;
        EXPECT_EQ(StudioLoader::createNode(c.name), nullptr);
        EXPECT_EQ(log.text(), c.warning);
    }
}

// JSON layouts are built by the form without a per-node callback only.
TEST_F(StudioLoaderTest, JsonLayoutsAreBuiltOnlyWithoutAPerNodeCallback) {
    const std::string layout = "{\"nodeTree\": {\"classname\": \"Node\"}}";
    writeText("ui/menu.json", layout);
    writeText("ui/menu.ExportJson", layout);
    EXPECT_NE(StudioLoader::createNode("ui/menu.json"), nullptr);
    EXPECT_NE(StudioLoader::createNode("ui/menu.ExportJson"), nullptr);
    EXPECT_EQ(StudioLoader::createNode("ui/menu.json", [](Ref*) {}), nullptr);
}

TEST_F(StudioLoaderTest, JsonFolderIsRecordedOnlyWhenAskedFor) {
    struct Case {
        bool record;
        const char* name;
        const char* folder;
    };
    // The folder runs through the last '/', so a bare "main.json" records an empty one.
    const Case cases[] = {
        {true, "ui/menus/main.json", "ui/menus/"},
        {true, "main.json", ""},
        {false, "ui/menus/main.json", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders start with a wrong value, so the third case proves that the old folder is
        // cleared even when recording is off.
        loader->setJsonPath("stale/");
        studio::GUIReader::getInstance()->setFilePath("stale/");
        loader->setRecordJsonPath(c.record);
        EXPECT_EQ(loader->isRecordJsonPath(), c.record);
        loader->createNodeFromJson(c.name);
        EXPECT_EQ(loader->getJsonPath(), c.folder);
        EXPECT_EQ(studio::GUIReader::getInstance()->getFilePath(), c.folder);
    }
}

TEST_F(StudioLoaderTest, LoaderTablesAreFilledByInitOnly) {
    const auto& names = StudioLoader::jsonClassNames();
    ASSERT_EQ(names.size(), 24u);
    EXPECT_EQ(loader->getJsonNodeLoaders().size(), 23u);
    EXPECT_EQ(loader->getJsonComponentLoaders().size(), 1u);
    EXPECT_EQ(loader->getJsonComponentLoaders().count("ComAudio"), 1u);
    // The loop stops before the last name: 24 names are listed, but the node table holds 23.
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        EXPECT_EQ(loader->getJsonNodeLoaders().count(names[i]), 1u) << names[i];
    EXPECT_TRUE(StudioLoader::isWidgetClassName("Label"));
    EXPECT_TRUE(StudioLoader::isWidgetClassName("LabelAtlas"));
    EXPECT_FALSE(StudioLoader::isWidgetClassName("TMXTiledMap"));
    EXPECT_FALSE(StudioLoader::isWidgetClassName("ComAudio"));

    // Running init over filled tables must neither add nor drop entries.
    loader->init();
    EXPECT_EQ(loader->getJsonNodeLoaders().size(), 23u);
    EXPECT_EQ(loader->getJsonComponentLoaders().size(), 1u);

    // A loader constructed directly has not been through init, so its tables are empty while
    // recording is already on.
    StudioLoader other;
    EXPECT_TRUE(other.getJsonNodeLoaders().empty());
    EXPECT_TRUE(other.getJsonComponentLoaders().empty());
    EXPECT_TRUE(other.isRecordJsonPath());
    EXPECT_EQ(other.getCallbackRoot(), nullptr);
}

TEST_F(StudioLoaderTest, DestroyedLoaderIsMadeAfreshOnNextUse) {
    loader->setJsonPath("kept/");
    StudioLoader::destroyInstance();
    StudioLoader::destroyInstance();  // with no instance: nothing to delete
    // The old pointer is invalid once the instance is destroyed, so it is replaced before its next
    // use.
    loader = StudioLoader::getInstance();
    EXPECT_EQ(loader->getJsonPath(), "");
    // The filled table shows that getInstance also initialises the new loader, which plain
    // construction does not.
    EXPECT_EQ(loader->getJsonNodeLoaders().size(), 23u);
}

}  // namespace
}  // namespace loader_test
}  // namespace bolt
