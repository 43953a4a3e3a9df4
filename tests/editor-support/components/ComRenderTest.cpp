/*
 * Checks a component that reads an entry of scene data and holds the node made from it: a sprite,
 * UI layout, tile map, armature or particle system. The entry's class, its resource type and the
 * extension of the file name together decide how a file is loaded, so the tests write real files
 * to a temporary bundle and look at the type and content of the resulting node. A refused entry
 * must return false and leave the component without a node. The last tests leave the reading aside
 * and follow the node's life: it is the owner's child while the component is attached, the
 * component holds a reference to it, and an owner that dies takes it out without running its
 * handlers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/components/ComRender.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/layouts/Layout.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"
#include "tests/editor-support/components/ComponentTestSupport.h"
#include "tests/editor-support/layout/gui/OldUiTestSupport.h"
#include "tests/effects/particles/ParticleTestSupport.h"
#include "tests/effects/tilemaps/TileMapTestSupport.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace studio {
namespace com_render_test {

using component_test::binaryEntry;
using component_test::jsonEntry;
using component_test::readBinaryEntry;
using component_test::readJsonEntry;

// Adds to the sprite frame fixture a few images and one sprite sheet that several tests share.
class ComRenderTest : public bolt::sprite_frame_test::FrameFilesTest {
protected:
    void SetUp() override {
        FrameFilesTest::SetUp();
        // An ASSERT that failed in the base SetUp returned only from there; without this check the
        // files would be written into a fixture that is not ready.
        if (HasFatalFailure()) return;
        writePng("hero.png", 16, 8);
        writePng("hero.jpg", 16, 8);  // a PNG under another name: the name decides
        writePng("ui/sheet.png", 64, 64);
        bolt::ValueMap frameMap;
        // The sheet has a single frame, 24 by 12 at the corner. No file named "btn.png" is
        // written, so that name can be found only through the sheet.
        frameMap["btn.png"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{24,12}}"));
        writePlist("ui/sheet.plist", bolt::sprite_frame_test::sheet(2, frameMap, "sheet.png"));
    }
    void TearDown() override {
        // The dictionary belongs to the shared FileUtils. One test fills it with aliases, which
        // would otherwise redirect file names in the tests after it.
        bolt::FileUtils::getInstance()->setFilenameLookupDictionary(bolt::ValueMap());
        FrameFilesTest::TearDown();
    }

    // Each JSON entry is refused and leaves its component without a node.
    static void expectRefused(const std::vector<std::string>& entries) {
        for (const std::string& entry : entries) {
            SCOPED_TRACE(entry);
            // A new component for each entry, so that a node found here can only come from that
            // entry.
            ComRender* component = ComRender::create();
            EXPECT_FALSE(readJsonEntry(component, entry));
            EXPECT_EQ(component->getNode(), nullptr);
        }
    }
};

TEST_F(ComRenderTest, PlainFilesMakeANodeOnlyForTheirClassAndAnImageThatLoads) {
    // jsonEntry takes the class and the members of the file data; a third argument adds members to
    // the entry itself. Rows without a class, path or resource type are built to show that nothing
    // is assumed for them: a missing resource type is refused, not read as 0.
    const struct {
        std::string entry;
        bool accepted;
    } cases[] = {
        {jsonEntry("BTSprite", R"("path": "hero.png", "resourceType": 0)"), true},
        // Only ".png" and ".pvr.btz" names are sprites, whatever the file holds.
        {jsonEntry("BTSprite", R"("path": "hero.jpg", "resourceType": 0)"), false},
        {jsonEntry("BTSprite", R"("path": "missing.png", "resourceType": 0)"), false},
        {jsonEntry("BTSprite", R"("path": "hero.png", "resourceType": 2)"), false},
        {jsonEntry("BTSprite", R"("path": "hero.png")"), false},  // no resource type
        {jsonEntry("BTOther", R"("path": "hero.png", "resourceType": 0)"), false},
        {jsonEntry("GUIComponent", R"("path": "hero.png", "resourceType": 0)"), false},
        {jsonEntry("BTSprite", R"("resourceType": 0)"), false},  // neither path nor sheet
        {R"({"classname": "BTSprite"})", false},
        {R"({"classname": "BTSprite", "fileData": "hero.png"})", false},
        {R"({"fileData": {"path": "hero.png", "resourceType": 0}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ComRender* component = ComRender::create();
        EXPECT_EQ(readJsonEntry(component, c.entry), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(component->getNode(), nullptr);
            continue;
        }
        auto* sprite = dynamic_cast<bolt::Sprite*>(component->getNode());
        ASSERT_NE(sprite, nullptr);
        // The width of hero.png, which shows that the image was loaded and that the sprite is not
        // an empty one.
        EXPECT_EQ(sprite->getContentSize().width, 16.0f);
        EXPECT_EQ(component->getName(), "BTSprite");  // no name in the entry: the class names it
    }
}

// A frame of a sprite sheet is found by its name in the sheet; the search paths know no file of
// that name, so the name must not go through them.
TEST_F(ComRenderTest, ASheetFrameIsLoadedWithItsSheetAndFoundByItsOwnName) {
    ComRender* component = ComRender::create();
    // With resource type 1, "path" is the name of a frame and "plistFile" is the file to load. The
    // third argument gives the component a name of its own, which replaces the class name.
    ASSERT_TRUE(readJsonEntry(
        component,
        jsonEntry("BTSprite", R"("path": "btn.png", "plistFile": "ui/sheet.plist", "resourceType": 1)",
                  R"("name": "button")")));
    EXPECT_EQ(component->getName(), "button");
    auto* sprite = dynamic_cast<bolt::Sprite*>(component->getNode());
    ASSERT_NE(sprite, nullptr);
    // The test loads no sheet itself, so a frame found here shows that reading the entry put the
    // sheet into the shared frame cache.
    bolt::SpriteFrame* frame = frames->getSpriteFrameByName("btn.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    // The texture is the image beside the list: "ui/sheet.plist" leads to "ui/sheet.png".
    EXPECT_EQ(frame->getTexture(), textureOf("ui/sheet.png"));

    // By now "btn.png" is in the frame cache. The entries with a wrong list or none must fail all
    // the same, so a cached frame does not make up for a bad entry.
    const std::vector<std::string> refused = {
        // A frame the sheet does not have: no sprite, and so no success.
        jsonEntry("BTSprite", R"("path": "other.png", "plistFile": "ui/sheet.plist", "resourceType": 1)"),
        // Only sprites come from sheets.
        jsonEntry("GUIComponent", R"("path": "btn.png", "plistFile": "ui/sheet.plist", "resourceType": 1)"),
        // The texture's name comes from the list's ".plist".
        jsonEntry("BTSprite", R"("path": "btn.png", "plistFile": "ui/sheet.png", "resourceType": 1)"),
        jsonEntry("BTSprite", R"("path": "btn.png", "resourceType": 1)"),
    };
    expectRefused(refused);
}

TEST_F(ComRenderTest, BinaryEntriesAreReadByPosition) {
    ComRender* sprite = ComRender::create();
    // The arguments are the class, the name, the position of the file data in the entry, then the
    // path, the sheet list and the resource type as text. An empty name gives the component its
    // class name, as a missing one does in JSON.
    ASSERT_TRUE(readBinaryEntry(sprite, binaryEntry("BTSprite", "", 4, "hero.png", "", "0")));
    EXPECT_NE(dynamic_cast<bolt::Sprite*>(sprite->getNode()), nullptr);
    EXPECT_EQ(sprite->getName(), "BTSprite");

    ComRender* frame = ComRender::create();
    // The same sheet frame as in the JSON test, now with its own name and resource type 1 in
    // binary form.
    ASSERT_TRUE(
        readBinaryEntry(frame, binaryEntry("BTSprite", "button", 4, "btn.png", "ui/sheet.plist", "1")));
    EXPECT_NE(dynamic_cast<bolt::Sprite*>(frame->getNode()), nullptr);
    EXPECT_EQ(frame->getName(), "button");

    // The file data one position early, as the attribute component has it: none at 4.
    ComRender* misplaced = ComRender::create();
    EXPECT_FALSE(readBinaryEntry(misplaced, binaryEntry("BTSprite", "", 3, "hero.png", "", "0")));
    // No source at all is answered with false as well.
    EXPECT_FALSE(ComRender::create()->serialize(nullptr));
}

// Scene files arrive by hot update: the files they name stay below the search paths.
TEST_F(ComRenderTest, FilesOutsideTheSearchPathsAreRefused) {
    const std::string absolute = bolt::FileUtils::getInstance()->fullPathForFilename("hero.png");
    // An empty path would be refused for another reason and would make the first row below prove
    // nothing.
    ASSERT_FALSE(absolute.empty());
    writePng("ui/inner.png", 4, 4);
    bolt::ValueMap aliases;
    // Two aliases for existing images: one leads to a full path, the other to a name below the
    // search paths.
    aliases["alias.png"] = bolt::Value(absolute);
    aliases["inner-alias.png"] = bolt::Value("ui/inner.png");
    bolt::FileUtils::getInstance()->setFilenameLookupDictionary(aliases);
    // The refused rows lead to an image that exists, so it is the form of the path that is
    // refused. That includes "ui/../hero.png", which would end up inside the bundle again: a step
    // upwards is enough. An alias is judged by where it leads.
    const struct {
        std::string path;
        bool accepted;
    } cases[] = {
        {absolute, false},         {"ui/../hero.png", false}, {"../bundle/hero.png", false},
        {"alias.png", false},  // the dictionary may not lead outside either
        {"inner-alias.png", true}, {"ui/inner.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ComRender* component = ComRender::create();
        EXPECT_EQ(readJsonEntry(component,
                                jsonEntry("BTSprite", R"("path": ")" + c.path + R"(", "resourceType": 0)")),
                  c.accepted);
        // The node must agree with the result in both directions: present after success, absent
        // after refusal.
        EXPECT_EQ(component->getNode() != nullptr, c.accepted);
    }
    // The sheet list is a file too.
    EXPECT_FALSE(readJsonEntry(
        ComRender::create(),
        jsonEntry("BTSprite", R"("path": "btn.png", "plistFile": ")" +
                                  bolt::FileUtils::getInstance()->fullPathForFilename("ui/sheet.plist") +
                                  R"(", "resourceType": 1)")));
}

// A UI layout goes to the layout reader by its extension (any case), in JSON or binary form; the
// reader takes the file's folder as the prefix of the names in it.
TEST_F(ComRenderTest, UiLayoutsAreReadByTheLayoutReaderByExtension) {
    // The smallest layout the test needs: one panel whose name, "root", is looked for in the
    // finished widget tree.
    const std::string layout =
        R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel", "options": {"name": "root"}}})";
    writeText("ui/panel.json", layout);
    writeText("ui/panel.ExportJson", layout);
    const std::vector<char> binary = old_ui_test::binaryFromJson(layout);
    // Built from a pair of iterators, so zero bytes within the binary data do not cut the string
    // short.
    writeText("ui/panel.slb", std::string(binary.begin(), binary.end()));
    // The same valid layout under another extension, so only the name can be the reason for the
    // refusal.
    writeText("ui/panel.txt", layout);
    writeText("ui/broken.json", "{");
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"ui/panel.json", true}, {"ui/panel.ExportJson", true}, {"ui/panel.slb", true},
        {"ui/panel.txt", false}, {"ui/broken.json", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The reader is shared and remembers its folder. Without this reset, the "ui/" of an
        // earlier row would satisfy the check at the end of the loop.
        GUIReader::getInstance()->setFilePath("");
        ComRender* component = ComRender::create();
        EXPECT_EQ(readJsonEntry(component, jsonEntry("GUIComponent", std::string(R"("path": ")") + c.path +
                                                                         R"(", "resourceType": 0)")),
                  c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(component->getNode(), nullptr);
            continue;
        }
        // The widget itself is the component's node; it is not wrapped in another one.
        auto* root = dynamic_cast<bolt::ui::Layout*>(component->getNode());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getName(), "root");
        // The folder is a full path and ends with a slash, so a name from the layout can be
        // appended directly.
        EXPECT_EQ(GUIReader::getInstance()->getFilePath(), folders.bundle + "ui/");
    }
}

TEST_F(ComRenderTest, TileMapsComeFromTmxFiles) {
    writePng("maps/tiles.png", 16, 16);
    // A map of 2 by 1 tiles, each 8 by 8, with one layer that uses tile 1 and tile 2.
    writeText("maps/level.tmx",
              bolt::tile_map_test::mapText("orthogonal", 2, 1, 8, 8,
                                           bolt::tile_map_test::sheetTileset() +
                                               bolt::tile_map_test::csvLayer("ground", 2, 1, {1, 2})));
    writeText("maps/level.txt", "");
    // A tag cut off in the middle: the extension is right, but the text cannot be parsed.
    writeText("maps/broken.tmx", "<map");
    ComRender* component = ComRender::create();
    ASSERT_TRUE(readJsonEntry(
        component,
        jsonEntry("BTTMXTiledMap", R"("path": "maps/level.tmx", "resourceType": 0)", R"("name": "level")")));
    auto* map = dynamic_cast<bolt::TMXTiledMap*>(component->getNode());
    ASSERT_NE(map, nullptr);
    // The size is counted in tiles, not in points: 2 by 1, as written in the file.
    EXPECT_EQ(map->getMapSize(), bolt::Size(2, 1));
    EXPECT_EQ(component->getName(), "level");

    // In order: a wrong extension, a map that cannot be parsed, a file that does not exist, and a
    // good map with resource type 1.
    const std::vector<std::string> refused = {
        jsonEntry("BTTMXTiledMap", R"("path": "maps/level.txt", "resourceType": 0)"),
        jsonEntry("BTTMXTiledMap", R"("path": "maps/broken.tmx", "resourceType": 0)"),
        jsonEntry("BTTMXTiledMap", R"("path": "maps/missing.tmx", "resourceType": 0)"),
        jsonEntry("BTTMXTiledMap", R"("path": "maps/level.tmx", "resourceType": 1)"),
    };
    expectRefused(refused);
}

// An armature file in the JSON or the binary-JSON form names the armature to make; its data is
// loaded through the data manager, and the entry's action plays.
TEST_F(ComRenderTest, ArmaturesComeFromTheirDataFilesAndPlayTheEntrysAction) {
    // The manager is shared. Starting without it ensures that the data of "hero" found below was
    // loaded by this read.
    ArmatureDataManager::destroyInstance();
    writeText("anim/hero.ExportJson", armature_test::characterJson("hero"));
    // The binary form keeps an armature's version and name at fixed places.
    const std::vector<char> binary = old_ui_test::binaryFromJson(
        R"({"armature_data": [{"strVersion": "", "version": 0.2, "name": "knight", "bone_data": [{"name": "body"}]}],)"
        R"( "animation_data": [{"name": "knight", "mov_data": [{"name": "attack", "dr": 3, "lp": false,)"
        R"( "mov_bone_data": [{"name": "body", "frame_data": [{"x": 2, "dr": 3}]}]}]}]})");
    writeText("anim/knight.slb", std::string(binary.begin(), binary.end()));
    writeText("anim/broken.json", "{");
    // Valid JSON without any armature data, so there is no name from which to make an armature.
    writeText("anim/empty.json", R"({"animation_data": []})");
    writeText("anim/hero.txt", armature_test::characterJson("hero"));

    ComRender* playing = ComRender::create();
    // The file tells which armature to make; "selectedactionname" stands in the entry itself,
    // beside the file data.
    ASSERT_TRUE(readJsonEntry(playing, jsonEntry("BTArmature", R"("path": "anim/hero.ExportJson", "resourceType": 0)",
                                                 R"("selectedactionname": "walk")")));
    auto* armature = dynamic_cast<Armature*>(playing->getNode());
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->getName(), "hero");
    // Reading the entry also registers the armature's data with the manager under its name.
    EXPECT_NE(ArmatureDataManager::getInstance()->getArmatureData("hero"), nullptr);
    ASSERT_NE(armature->getAnimation(), nullptr);
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "walk");

    // The same file again, without an action: data that is already loaded is no obstacle, and the
    // armature stands still with an empty movement name.
    ComRender* still = ComRender::create();
    ASSERT_TRUE(readJsonEntry(still, jsonEntry("BTArmature", R"("path": "anim/hero.ExportJson", "resourceType": 0)")));
    auto* standing = dynamic_cast<Armature*>(still->getNode());
    ASSERT_NE(standing, nullptr);
    EXPECT_EQ(standing->getAnimation()->getCurrentMovementID(), "");

    // The binary form, its action at position 6 of the entry.
    ComRender* knight = ComRender::create();
    // The extra values follow the file data at position 4, so "" is position 5 and "attack" is
    // position 6.
    ASSERT_TRUE(readBinaryEntry(knight, binaryEntry("BTArmature", "", 4, "anim/knight.slb", "", "0", {"", "attack"})));
    auto* binaryArmature = dynamic_cast<Armature*>(knight->getNode());
    ASSERT_NE(binaryArmature, nullptr);
    EXPECT_EQ(binaryArmature->getName(), "knight");
    EXPECT_EQ(binaryArmature->getAnimation()->getCurrentMovementID(), "attack");

    const std::vector<std::string> refused = {
        jsonEntry("BTArmature", R"("path": "anim/empty.json", "resourceType": 0)"),
        jsonEntry("BTArmature", R"("path": "anim/hero.txt", "resourceType": 0)"),
        jsonEntry("BTArmature", R"("path": "anim/missing.json", "resourceType": 0)"),
    };
    expectRefused(refused);
    // The broken file is kept out of the list above because its log message is checked too. The
    // capture starts only here, so the text found comes from this read.
    bolt::LogCapture log;
    EXPECT_FALSE(readJsonEntry(ComRender::create(), jsonEntry("BTArmature", R"("path": "anim/broken.json", "resourceType": 0)")));
    EXPECT_TRUE(log.contains("read json file[")) << log.text();
    // Leaves no armature data behind in the shared manager for later tests.
    ArmatureDataManager::destroyInstance();
}

// A particle list makes a particle system at its game object's origin, whatever the list places it.
TEST_F(ComRenderTest, ParticleSystemsComeFromParticleLists) {
    writePng("fx/spark.png", 4, 4);
    bolt::ValueMap list = bolt::particle_test::gravityList();
    // The texture is named without its folder: the image lies beside the list, in "fx/".
    list["textureFileName"] = bolt::Value("spark.png");
    // The list places the system at (40, 30), yet the node must come out at (0, 0). Without these
    // two values the position check would pass even if the list's position were kept.
    list["sourcePositionx"] = bolt::Value(40);
    list["sourcePositiony"] = bolt::Value(30);
    writePlist("fx/fire.plist", list);
    writeText("fx/fire.txt", "");
    // The extension is right but the content is no property list, so this refusal comes from
    // loading and not from the name.
    writeText("fx/empty.plist", "not a property list");
    ComRender* component = ComRender::create();
    ASSERT_TRUE(readJsonEntry(component, jsonEntry("BTParticleSystemQuad", R"("path": "fx/fire.plist", "resourceType": 0)")));
    auto* particles = dynamic_cast<bolt::ParticleSystemQuad*>(component->getNode());
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->getPosition(), bolt::Vec2(0, 0));
    EXPECT_EQ(component->getName(), "BTParticleSystemQuad");

    // The last row is a valid image that the sprite class accepts; for this class its extension is
    // wrong.
    const std::vector<std::string> refused = {
        jsonEntry("BTParticleSystemQuad", R"("path": "fx/fire.txt", "resourceType": 0)"),
        jsonEntry("BTParticleSystemQuad", R"("path": "fx/empty.plist", "resourceType": 0)"),
        jsonEntry("BTParticleSystemQuad", R"("path": "hero.png", "resourceType": 0)"),
    };
    expectRefused(refused);
}

TEST_F(ComRenderTest, TheRenderNodeIsTheOwnersChildWhileTheComponentIsAttached) {
    bolt::Node* owner = bolt::Node::create();
    bolt::Node* render = bolt::Node::create();
    // This form of create() takes a finished node and a name, and no scene data is read.
    ComRender* component = ComRender::create(render, "look");
    EXPECT_EQ(component->getName(), "look");
    EXPECT_EQ(component->getNode(), render);

    ASSERT_TRUE(owner->addComponent(component));
    EXPECT_EQ(render->getParent(), owner);
    ASSERT_TRUE(owner->removeComponent(component));
    // Removal takes the node out of the owner's children as well, but the component keeps it and
    // could be added again.
    EXPECT_EQ(render->getParent(), nullptr);
    EXPECT_TRUE(owner->getChildren().empty());

    // A component without node, or one whose node was taken back, adds nothing.
    ComRender* empty = ComRender::create();
    EXPECT_EQ(empty->getName(), "BTComRender");
    ASSERT_TRUE(owner->addComponent(empty));
    EXPECT_TRUE(owner->getChildren().empty());
    // Clearing the node makes a component that had one behave like the empty one when it is added
    // again.
    component->setNode(nullptr);
    EXPECT_EQ(component->getNode(), nullptr);
    ASSERT_TRUE(owner->addComponent(component));
    EXPECT_TRUE(owner->getChildren().empty());
}

// The component keeps its node alive; the owner going away with the component attached lets both go.
TEST_F(ComRenderTest, TheComponentHoldsItsNodeUntilItGoes) {
    bolt::Node* render = bolt::Node::create();
    // The test's own references to both nodes: the drain below drops those of the pool, and the
    // counts are read after that.
    render->retain();
    bolt::Node* owner = bolt::Node::create();
    owner->retain();
    // The test keeps no pointer to the component. After the drain the owner alone holds it, so the
    // two go together.
    ASSERT_TRUE(owner->addComponent(ComRender::create(render, "look")));
    // Until the pool is drained its pending releases are still counted, and the number checked
    // next would be too high.
    bolt::scene_test::drainAutoreleasePool();
    EXPECT_EQ(render->getReferenceCount(), 3u);  // ours, the component's, the owner's child list
    EXPECT_EQ(render->getParent(), owner);

    // The last reference to the owner. Its child list and the component each give up the render
    // node, so the count falls from 3 to the test's own 1.
    owner->release();
    EXPECT_EQ(render->getParent(), nullptr);
    EXPECT_EQ(render->getReferenceCount(), 1u);
    render->release();
}

// Removed from a live node, the component takes its node out with the node's handlers, as any
// removal does. Its owner dying runs none of them, also when a script named another node as the
// component's owner and put the render node there: the component hears that its owner is gone.
TEST_F(ComRenderTest, ADyingOwnerRunsNoneOfTheRenderNodesHandlers) {
    auto* engine = new bolt::fake_engine::FakeScriptEngine();
    bolt::ScriptEngineRegistry::getInstance()->setEngine(engine);
    bolt::Node* other = bolt::Node::create();
    // Kept by the test, because the pool is drained in each pass of the loop and this node must
    // last through both.
    other->retain();
    std::vector<void*> cleaned;
    // Records the nodes that report their cleanup and leaves other events aside. Addresses are
    // enough, since the test only compares them with the render node.
    engine->onEvent = [&](const bolt::fake_engine::FakeScriptEngine::Received& event) {
        if (event.kind == bolt::kScriptEventNode && event.action == bolt::kScriptNodeCleanup)
            cleaned.push_back(event.object);
    };
    // The first pass lets the component's real owner die; the second does the same after another
    // node was named as the owner.
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "another owner named" : "its own owner");
        bolt::Node* owner = bolt::Node::create();
        bolt::Node* render = bolt::Node::create();
        // This reference lets the render node outlive its owner, so that its parent and count can
        // still be read.
        render->retain();
        ComRender* component = ComRender::create(render, "look");
        ASSERT_TRUE(owner->addComponent(component));
        ASSERT_TRUE(owner->removeComponent(component));
        // The contrast to the dying owner: removal from a live node reports the cleanup of the
        // render node exactly once.
        EXPECT_EQ(cleaned, (std::vector<void*>{render}));
        ASSERT_TRUE(owner->addComponent(component));
        if (named) {
            // Moved without cleanup, so its handlers do not run for the move. The first owner
            // still has the component in its list, although the component now names the other
            // node.
            render->removeFromParentAndCleanup(false);
            other->addChild(render);
            component->setOwner(other);
        }
        cleaned.clear();
        // Only the pool still held the owner, so it dies here and the component goes with it.
        bolt::scene_test::drainAutoreleasePool();
        EXPECT_TRUE(cleaned.empty());
        // A dying owner takes the render node from itself, but not from another node it was put
        // under.
        EXPECT_EQ(render->getParent(), named ? other : nullptr);
        // Takes the node from the other parent in the second pass. The count of 1 then shows that
        // the component has given up its reference as well.
        render->removeFromParentAndCleanup(true);
        EXPECT_EQ(render->getReferenceCount(), 1u);
        render->release();
        // The second pass compares the whole list, so an entry left from this one would make it
        // fail.
        cleaned.clear();
    }
    other->release();
    // The handler refers to the local list, so it is taken away before that list ends, and the
    // shared registry is left without an engine.
    engine->onEvent = nullptr;
    bolt::ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

// An object from the factory starts like one from create() without arguments: the default name and
// no node.
TEST_F(ComRenderTest, TheFactoryMakesItUnderItsName) {
    bolt::Ref* made = bolt::ObjectFactory::getInstance()->createObject("ComRender");
    auto* component = dynamic_cast<ComRender*>(made);
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->getName(), "BTComRender");
    EXPECT_EQ(component->getNode(), nullptr);
}

}  // namespace com_render_test
}  // namespace studio
