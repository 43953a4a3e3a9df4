/*
 * Checks the scene reader by writing small scene files and reading them back as node trees.
 * Builder functions put together one Tree with each key at the position the binary form needs,
 * writeScene renders it as JSON text or as a binary image, and the tests inspect the nodes,
 * components and triggers that come out. The parameterized tests run the same scene through both
 * forms, while the plain ones cover file names, lifetime and malformed input. The reader is a
 * shared instance that keeps the last scene and its callback between calls, so the fixture
 * destroys it after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/components/ComAttribute.h"
#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/editor-support/components/ComController.h"
#include "bolt/editor-support/components/ComRender.h"
#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/editor-support/scene/SceneReader.h"
#include "bolt/editor-support/scene/triggers/TriggerMng.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/layouts/Layout.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"
#include "tests/editor-support/scene/SceneTestFiles.h"
#include "tests/effects/particles/ParticleTestSupport.h"
#include "tests/effects/tilemaps/TileMapTestSupport.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace studio {
namespace scene_reader_test {

using namespace scene_test;

// Binary game objects and component entries are read by position: these put every key where the
// editor puts it, and the JSON text of the same tree carries the same keys.
Tree pad(int position) {
    // The position goes into the key so that the padding members of one object have different
    // keys, for example pad9, pad10 and pad11.
    return text("pad" + std::to_string(position), "");
}

// A component entry: class name at 1, name at 2, file data at 3 (attribute) or 4 (render, audio).
// (The controller keeps its editor name "BTComController" whatever the entry names it.)
Tree component(const std::string& className, const std::string& name, const std::string& path = "",
               int fileDataPosition = 4) {
    // An entry without a name still gets a member at position 2, otherwise the file data after it
    // would move down by one.
    std::vector<Tree> members{pad(0), text("classname", className),
                              name.empty() ? pad(2) : text("name", name)};
    // Three members exist at this point. With the default position 4 the loop adds pad3 and the
    // file data lands at 4; with position 3 it adds nothing. An entry without a path stays at
    // three members.
    if (!path.empty()) {
        while (static_cast<int>(members.size()) < fileDataPosition) members.push_back(pad(members.size()));
        // The path comes first inside the file data and all three keys are written each time, so
        // this nested object keeps a fixed layout too.
        members.push_back(object("fileData", {text("path", path), text("plistFile", ""), number("resourceType", "0")}));
    }
    return object("", members);
}

// Describes one game object before gameObject() turns it into a Tree. Components and children are
// already finished trees, so a hierarchy is built from the leaves upwards.
struct GameObject {
    // Only name and tag are required. The parameters have the same names as the members, so the
    // moves in the initializer list take from the parameters, which are empty or unspecified
    // afterwards.
    GameObject(std::string name, int tag, std::vector<Tree> components = {}, std::vector<Tree> children = {},
               std::string className = "BTNode", std::vector<Tree> properties = {})
        : name(std::move(name)), tag(tag), components(std::move(components)), children(std::move(children)),
          className(std::move(className)), properties(std::move(properties)) {}

    std::string name;
    // The value -1 means that no objecttag key is written at all.
    int tag;
    std::vector<Tree> components;
    std::vector<Tree> children;
    // The class decides whether the reader takes the object: fullScene gives one object another
    // class to have it skipped.
    std::string className;
    std::vector<Tree> properties;  // more keys, after the name and the class name
};

// Name at 0, class name at 1, the properties, padding, game objects at 12, components at 13.
Tree gameObject(const GameObject& g) {
    // The hero of fullScene shows the layout: name and class name, the tag at 2, six properties at
    // 3 to 8, then pad9 to pad11, so its children come at 12 and its components at 13. Tag and
    // properties together must fit into the ten places from 2 to 11, because the padding loop can
    // only add members.
    std::vector<Tree> members{text("name", g.name), text("classname", g.className)};
    if (g.tag != -1) members.push_back(number("objecttag", std::to_string(g.tag)));
    for (const Tree& p : g.properties) members.push_back(p);
    while (members.size() < 12) members.push_back(pad(members.size()));
    members.push_back(array("gameobjects", g.children));
    members.push_back(array("components", g.components));
    return object("", members);
}

// The root: its properties, game objects at 11, triggers at 13, canvas size at 14, components at 15.
Tree sceneRoot(std::vector<Tree> properties, std::vector<Tree> objects, std::vector<Tree> triggers,
               std::vector<Tree> components) {
    // The class name takes position 0, which leaves ten places for properties before the game
    // objects at 11. With two properties, as in fullScene, pad3 to pad10 fill the gap. The
    // finished root has 16 members, the length that MalformedFilesGiveNull cuts by one.
    std::vector<Tree> members{text("classname", "BTNode")};
    for (const Tree& p : properties) members.push_back(p);
    while (members.size() < 11) members.push_back(pad(members.size()));
    members.push_back(array("gameobjects", std::move(objects)));
    // Position 12 lies between the game objects and the triggers and must be filled to keep the
    // triggers at 13.
    members.push_back(pad(12));
    members.push_back(array("Triggers", std::move(triggers)));
    members.push_back(object("CanvasSize", {number("_width", "640"), number("_height", "480")}));
    members.push_back(array("components", std::move(components)));
    return object("", members);
}

// A trigger with empty condition and action lists and a single event. The first number identifies
// the trigger itself and is what getTriggerObj looks up; the second is the id of the event it
// listens to.
Tree trigger(int id, int eventId) {
    return object("", {number("id", std::to_string(id)), array("conditions", {}), array("actions", {}),
                       array("events", {object("", {number("id", std::to_string(eventId))})})});
}

// A scene with every kind of component, a skipped game object, two triggers, and two nodes sharing
// tag 42 (the first in depth-first order is below "hero").
Tree fullScene() {
    // Shares its tag with "box" further down. As a child of the first game object it is reached
    // earlier in a depth-first search, although "box" is nearer to the root.
    GameObject deep{"deep", 42};
    // The sprite entry has no name, so its component is later found under its class name, while
    // "stats" and "steps" are found under the names given here. The scaley key is left out on
    // purpose to show the default.
    GameObject hero{"hero", 10,
                    {component("BTSprite", "", "hero.png"), component("BTComAttribute", "stats", "stats.json", 3),
                     component("BTComController", "brain"), component("BTComAudio", "steps", "steps.wav")},
                    {gameObject(deep)},
                    "BTNode",
                    {number("x", "12.5"), number("y", "-3"), number("scalex", "2"), number("rotation", "90"),
                     number("zorder", "4"), number("visible", "0")}};
    // Its own class makes the reader pass over it, and the child with tag 8 has an acceptable
    // class, so a lookup of 8 tells whether the whole subtree was dropped.
    GameObject skipped{"skipped", 7, {}, {gameObject(GameObject("below skipped", 8))}, "BTSprite"};
    GameObject box{"box", 42};
    return sceneRoot({text("name", "scene"), number("objecttag", "1")},
                     {gameObject(hero), gameObject(skipped), gameObject(box)}, {trigger(1, 4), trigger(2, 5)},
                     {component("BTComController", "rootbrain"), component("BTSprite", "", "hero.png")});
}

// Supplies the files that the scenes refer to and a fresh reader for each test, on top of the
// widget fixture.
class SceneReaderTest : public bolt::widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the files would be written into a fixture that was not set up.
        if (HasFatalFailure()) return;
        writePng("hero.png", 8, 8);
        writeText("stats.json", R"({"hp": 7})");
        reader = SceneReader::getInstance();
    }
    void TearDown() override {
        // The reader holds on to the last scene it read, so it goes before the base fixture takes
        // down what those nodes were built on.
        SceneReader::destroyInstance();
        bolt::ScriptEngineRegistry::destroyInstance();
        WidgetTest::TearDown();
    }

    // The scene file under the name (its extension chooses the form) with the tree in that form.
    std::string writeScene(const std::string& name, const Tree& tree, bool binary) {
        if (binary) {
            const std::vector<char> image = binaryImage(tree);
            // The string is built from the iterator range rather than from a C string, because the
            // image may contain zero bytes that would cut it short.
            writeText(name, std::string(image.begin(), image.end()));
        } else {
            writeText(name, jsonText(tree));
        }
        return name;
    }

    // Tests a fixed list of names, so the result follows the order of that list and not the order
    // of attachment, and components with other names do not show up. The controller is listed by
    // its class name because it keeps that whatever the entry says.
    static std::vector<std::string> componentNames(bolt::Node* node) {
        std::vector<std::string> names;
        for (const char* name : {"BTSprite", "stats", "BTComController", "steps"})
            if (node->getComponent(name)) names.push_back(name);
        return names;
    }

    // Points to the shared instance, which TearDown destroys; the fixture does not own it.
    SceneReader* reader = nullptr;
};

// Both forms build the same tree from the same scene.
class SceneFormsTest : public SceneReaderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SceneFormsTest, GameObjectsComponentsAndTriggers) {
    const bool binary = GetParam();
    bolt::Node* root = reader->createNodeWithSceneFile(writeScene(binary ? "scene.slb" : "scene.json", fullScene(), binary));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "scene");
    EXPECT_EQ(root->getTag(), 1);
    // The root has two component entries in the file, a controller and a sprite, and only the
    // controller may appear.
    EXPECT_EQ(componentNames(root), std::vector<std::string>{"BTComController"}) << "the root's render component is not used";
    // Only the JSON form has a canvas size.
    EXPECT_EQ(root->getContentSize().width, binary ? 0.0f : 640.0f);

    ASSERT_EQ(root->getChildrenCount(), 2u) << "the game object of another class is skipped with its subtree";
    bolt::Node* hero = root->getChildren()[0];
    EXPECT_EQ(hero->getName(), "hero");
    EXPECT_EQ(hero->getTag(), 10);
    EXPECT_FLOAT_EQ(hero->getPositionX(), 12.5f);
    EXPECT_FLOAT_EQ(hero->getPositionY(), -3.0f);
    EXPECT_FLOAT_EQ(hero->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(hero->getScaleY(), 1.0f) << "no scaley: the default";
    EXPECT_FLOAT_EQ(hero->getRotation(), 90.0f);
    EXPECT_EQ(hero->getLocalZOrder(), 4);
    EXPECT_FALSE(hero->isVisible());
    EXPECT_EQ(componentNames(hero), (std::vector<std::string>{"BTSprite", "stats", "BTComController", "steps"}));
    auto* attributes = dynamic_cast<ComAttribute*>(hero->getComponent("stats"));
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(attributes->getInt("hp"), 7);
    // Attach mode 0: the render component holds the sprite, which it made the game object's child.
    auto* render = dynamic_cast<ComRender*>(hero->getComponent("BTSprite"));
    ASSERT_NE(render, nullptr);
    ASSERT_NE(dynamic_cast<bolt::Sprite*>(render->getNode()), nullptr);
    EXPECT_EQ(render->getNode()->getParent(), hero);

    bolt::Node* box = root->getChildren()[1];
    EXPECT_EQ(box->getName(), "box");
    EXPECT_TRUE(box->isVisible());
    EXPECT_FLOAT_EQ(box->getScaleX(), 1.0f);
    // Two nodes carry the tag 42, so the name of the one returned reveals the search order.
    EXPECT_EQ(reader->getNodeByTag(42)->getName(), "deep") << "depth first: below the first child before the second";
    EXPECT_EQ(reader->getNodeByTag(1), root);
    EXPECT_EQ(reader->getNodeByTag(8), nullptr);
    EXPECT_EQ(reader->getAttachComponentType(), SceneReader::NEW_EMPTY_NODE);

    TriggerMng* triggers = TriggerMng::getInstance();
    EXPECT_EQ(triggers->getTriggerCount(), 2u);
    EXPECT_NE(triggers->getTriggerObj(2), nullptr);
}

TEST_P(SceneFormsTest, AttachModeOneMakesTheRenderNodeTheGameObject) {
    const bool binary = GetParam();
    GameObject sprite{"sprite", 3, {component("BTSprite", "", "hero.png"), component("BTComController", "brain")}};
    GameObject plain{"plain", 4, {component("BTComController", "brain")}};
    // The extensions are in mixed case here, so this also shows that the form is chosen without
    // regard to case.
    const std::string name =
        writeScene(binary ? "mode.SLB" : "mode.Json", sceneRoot({}, {gameObject(sprite), gameObject(plain)}, {}, {}), binary);

    bolt::Node* root = reader->createNodeWithSceneFile(name, SceneReader::USE_RENDER_NODE);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2u);
    auto* spriteNode = dynamic_cast<bolt::Sprite*>(root->getChildren()[0]);
    ASSERT_NE(spriteNode, nullptr) << "the sprite itself is the game object";
    EXPECT_EQ(spriteNode->getTag(), 3);
    EXPECT_EQ(spriteNode->getName(), "sprite");
    EXPECT_EQ(spriteNode->getComponent("BTSprite"), nullptr) << "the render component is dropped";
    EXPECT_NE(spriteNode->getComponent("BTComController"), nullptr);
    EXPECT_EQ(dynamic_cast<bolt::Sprite*>(root->getChildren()[1]), nullptr);
    EXPECT_EQ(reader->getAttachComponentType(), SceneReader::NEW_EMPTY_NODE) << "the mode is for that call only";

    // Reads the same file again without a mode argument, so a mode left over from the call above
    // would show up as a bare sprite in place of the holder.
    bolt::Node* again = reader->createNodeWithSceneFile(name);
    ASSERT_NE(again, nullptr);
    bolt::Node* holder = again->getChildren()[0];
    EXPECT_EQ(dynamic_cast<bolt::Sprite*>(holder), nullptr);
    ASSERT_NE(holder->getComponent("BTSprite"), nullptr);
    EXPECT_EQ(holder->getChildrenCount(), 1u) << "mode 0: the render component's sprite is its child";
}

TEST_P(SceneFormsTest, TheCallbackHearsEveryEntry) {
    const bool binary = GetParam();
    GameObject holder{"o", 1,
                      {component("BTComController", "brain"), component("BTUnknown", "x"),
                       component("BTSprite", "", "hero.jpg"),  // a sprite needs a .png: its reading fails
                       component("BTScene", "s")}};
    // The tree is kept in a variable because an entry that component() cannot produce is added to
    // it below.
    Tree tree = sceneRoot({}, {gameObject(holder)}, {}, {});
    // An entry without a class name: no component. In the binary form an entry without a child
    // array reaches no callback at all.
    tree.children[11].children[0].children[13].children.push_back(object("", {}));
    std::vector<std::string> heard;
    // The callback gets the component made, or null, and a source pointer that is set only in the
    // binary form. Each call is recorded as one string, such as "BTComController source", so that
    // order and arguments are compared together.
    reader->setTarget([&](bolt::Ref* ref, void* source) {
        auto* created = dynamic_cast<bolt::Component*>(ref);
        heard.push_back((created ? created->getName() : std::string("null")) + (source ? " source" : ""));
        if (source) {
            auto* entry = static_cast<ComponentSource*>(source);
            // Entries made by component() have at least the padding, the class name and a name or
            // its padding, hence three children.
            EXPECT_GE(entry->childCount, 3);
        }
    });
    ASSERT_NE(reader->createNodeWithSceneFile(writeScene(binary ? "cb.slb" : "cb.json", tree, binary)), nullptr);
    if (binary)
        EXPECT_EQ(heard, (std::vector<std::string>{"BTComController source", "null source", "null source", "null source"}));
    else
        EXPECT_EQ(heard, (std::vector<std::string>{"BTComController", "null", "BTSprite", "null", "null"}))
            << "JSON: the component as made, also when its reading failed";
    // The callback captures the local list by reference and the reader outlives this function, so
    // it has to be removed before the list goes away.
    reader->setTarget(nullptr);
}

// One game object per kind of render component: each holds the node its file makes, as its child.
TEST_P(SceneFormsTest, EveryKindOfRenderComponentMakesItsNode) {
    const bool binary = GetParam();
    // The tile sheet sits next to the map, and the particle texture further down sits next to its
    // plist, since those files name their images by bare file name.
    writePng("maps/tiles.png", 16, 16);
    writeText("maps/level.tmx", bolt::tile_map_test::mapText("orthogonal", 2, 1, 8, 8,
                                                             bolt::tile_map_test::sheetTileset() +
                                                                 bolt::tile_map_test::csvLayer("g", 2, 1, {1, 2})));
    writeText("anim/hero.ExportJson", armature_test::characterJson("hero"));
    writePng("fx/spark.png", 4, 4);
    bolt::ValueMap particleList = bolt::particle_test::gravityList();
    // Replaces the texture in the shared particle list with the small image just written, so the
    // effect depends only on files of this test.
    particleList["textureFileName"] = bolt::Value("spark.png");
    writePlist("fx/fire.plist", particleList);
    writeText("ui/panel.json",
              R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel", "options": {"name": "root"}}})");
    // One row per render class: the class name, the file it loads and a check of the type of node
    // that comes out. The class name also serves as the game object's name, which is how its
    // holder is found again.
    struct Kind {
        const char* className;
        const char* path;
        std::function<bool(bolt::Node*)> made;
    };
    const Kind kinds[] = {
        {"BTSprite", "hero.png", [](bolt::Node* n) { return dynamic_cast<bolt::Sprite*>(n) != nullptr; }},
        {"BTTMXTiledMap", "maps/level.tmx",
         [](bolt::Node* n) { return dynamic_cast<bolt::TMXTiledMap*>(n) != nullptr; }},
        {"BTParticleSystemQuad", "fx/fire.plist",
         [](bolt::Node* n) { return dynamic_cast<bolt::ParticleSystemQuad*>(n) != nullptr; }},
        {"BTArmature", "anim/hero.ExportJson", [](bolt::Node* n) { return dynamic_cast<Armature*>(n) != nullptr; }},
        {"GUIComponent", "ui/panel.json", [](bolt::Node* n) { return dynamic_cast<bolt::ui::Layout*>(n) != nullptr; }},
    };
    std::vector<Tree> objects;
    for (const Kind& kind : kinds)
        objects.push_back(gameObject(GameObject(kind.className, 1, {component(kind.className, "look", kind.path)})));
    const std::string name = writeScene(binary ? "kinds.slb" : "kinds.json", sceneRoot({}, objects, {}, {}), binary);
    bolt::Node* root = reader->createNodeWithSceneFile(name);
    ASSERT_NE(root, nullptr);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.className);
        bolt::Node* holder = root->getChildByName(kind.className);
        ASSERT_NE(holder, nullptr);
        // These entries have a name, so the component is found under "look" and not under its
        // class name as in fullScene.
        auto* render = dynamic_cast<ComRender*>(holder->getComponent("look"));
        ASSERT_NE(render, nullptr);
        EXPECT_TRUE(kind.made(render->getNode()));
        EXPECT_EQ(render->getNode()->getParent(), holder);
    }
    // The armature data lives in a shared manager that the fixture's TearDown does not touch, so
    // it is dropped here.
    ArmatureDataManager::destroyInstance();
}

// Bool() yields false and then true, so each test of the suite runs first as Json and then as
// Binary.
INSTANTIATE_TEST_SUITE_P(JsonAndBinary, SceneFormsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Binary" : "Json"; });

TEST_F(SceneReaderTest, NamesAndExtensions) {
    // The files hold the same text, so the result is the same where the file system treats s.Json
    // and s.JSON as one file.
    writeText("s.Json", jsonText(sceneRoot({}, {}, {}, {})));
    writeText("s.JSON", jsonText(sceneRoot({}, {}, {}, {})));
    writeText("s.slb.bak", jsonText(sceneRoot({}, {}, {}, {})));
    writeText("dir/s.json", jsonText(sceneRoot({}, {}, {}, {})));
    EXPECT_NE(reader->createNodeWithSceneFile("s.Json"), nullptr);
    EXPECT_NE(reader->createNodeWithSceneFile("s.JSON"), nullptr);
    EXPECT_NE(reader->createNodeWithSceneFile("dir/s.json"), nullptr);
    // In turn: a known extension that is not the last one, no extension, a file that does not
    // exist, two paths that step up through a parent directory, and a full path to a file that
    // does exist.
    for (const std::string& name : std::vector<std::string>{"s.slb.bak", "scene", "missing.json", "../s.json", "dir/../s.json",
                                   folders.bundle + "s.JSON"}) {
        EXPECT_EQ(reader->createNodeWithSceneFile(name), nullptr) << name;
        // Three reads succeeded just before, so this also expects that a failed read does not
        // leave the earlier scene in place.
        EXPECT_EQ(reader->getNodeByTag(-1), nullptr) << "a failed read leaves no scene";
    }
}

TEST_F(SceneReaderTest, TheLastSceneOutlivesTheFrameThatReadIt) {
    writeText("kept.json", jsonText(sceneRoot({}, {gameObject(GameObject("child", 9))}, {}, {})));
    ASSERT_NE(reader->createNodeWithSceneFile("kept.json"), nullptr);
    // Clearing the pool drops the references that autoreleased objects have from it, as the end of
    // a frame does. The lookup afterwards works only if the reader holds its own reference to the
    // scene.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    bolt::Node* child = reader->getNodeByTag(9);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->getName(), "child");
}

// Scene files are outside input: anything that is not a scene of this format gives null.
TEST_F(SceneReaderTest, MalformedFilesGiveNull) {
    Tree shortRoot = sceneRoot({}, {}, {}, {});
    shortRoot.children.resize(15);  // no components: the root is shorter than the format's
    // Only the kind changes: the root still has 16 children, but they are written as array
    // elements without keys, so the length is right and the type is wrong.
    Tree rootArray = sceneRoot({}, {}, {}, {});
    rootArray.kind = Tree::Array;
    std::string deepJson = R"({"classname": "BTNode", "gameobjects": [)";
    // The brackets balance, so this is well-formed JSON whose only trouble is 300 levels of
    // nesting.
    for (int i = 0; i < 300; ++i) deepJson += "[";
    for (int i = 0; i < 300; ++i) deepJson += "]";
    deepJson += "]}";
    // Each game object is two levels of the binary tree, which allows more than the reader follows.
    Tree deepObject = gameObject(GameObject("leaf", 1));
    // The leaf plus one wrapper per step gives kMaxGameObjectDepth + 1 nested game objects, one
    // more than the limit.
    for (int i = 0; i < SceneReader::kMaxGameObjectDepth; ++i)
        deepObject = gameObject(GameObject("level", 1, {}, {deepObject}));
    const std::vector<char> deepImage = binaryImage(sceneRoot({}, {deepObject}, {}, {}));
    std::string manyObjects = R"({"classname": "BTNode", "gameobjects": [)";
    // The loop writes kMaxObjectsPerRead objects, each with a trailing comma, and the line after
    // it adds a last one without a comma, so the text stays valid and goes just over the limit.
    for (int i = 0; i < SceneReader::kMaxObjectsPerRead; ++i) manyObjects += R"({"classname": "BTNode"},)";
    manyObjects += R"({"classname": "BTNode"}]})";

    const std::vector<std::pair<std::string, std::string>> files = {
        {"empty.json", ""},
        {"broken.json", R"({"classname": "BTNode", )"},
        {"deep.json", deepJson},
        {"deepobjects.slb", std::string(deepImage.begin(), deepImage.end())},
        {"many.json", manyObjects},
        {"empty.slb", ""},
        {"garbage.slb", std::string(200, '\x7f')},
        {"short.slb", [&] { auto i = binaryImage(shortRoot); return std::string(i.begin(), i.end()); }()},
        {"array.slb", [&] { auto i = binaryImage(rootArray); return std::string(i.begin(), i.end()); }()},
        {"json.slb", jsonText(sceneRoot({}, {}, {}, {}))},
    };
    // One reader takes all the files in a row, so a bad file must also not upset the reads that
    // follow it.
    for (const auto& file : files) {
        writeText(file.first, file.second);
        EXPECT_EQ(reader->createNodeWithSceneFile(file.first), nullptr) << file.first;
    }
    EXPECT_EQ(TriggerMng::getInstance()->getTriggerCount(), 0u);
}

// A binary game object shorter than the format's is skipped; its siblings are read.
TEST_F(SceneReaderTest, ShortBinaryGameObjectsAreSkipped) {
    Tree shortObject = gameObject(GameObject("short", 5));
    // Cuts the 14 members to 13, which removes the components at 13 and leaves the children at 12
    // in place.
    shortObject.children.resize(13);
    Tree shortEntry = object("", {pad(0)});  // no class name position
    // The short object comes before the whole one and the trigger comes after both, so finding
    // "whole" and trigger 3 shows that reading went on past the skipped object and the short
    // component entry.
    Tree tree = sceneRoot({}, {shortObject, gameObject(GameObject("whole", 6, {shortEntry}))}, {trigger(3, 1)}, {});
    bolt::Node* root = reader->createNodeWithSceneFile(writeScene("short.slb", tree, true));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(root->getChildren()[0]->getName(), "whole");
    EXPECT_NE(TriggerMng::getInstance()->getTriggerObj(3), nullptr);
}

}  // namespace scene_reader_test
}  // namespace studio
