// JSON layouts: documents written by the tests into the bundle folder and built through the loader's
// file entry, as a game builds them.

#include <rapidjson/document.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/timeline/ActionTimeline.h"
#include "bolt/editor-support/timeline/ActionTimelineCache.h"
#include "bolt/editor-support/timeline/ActionTimelineData.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/text/TextAtlas.h"
#include "bolt/ui/widgets/ImageView.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "tests/editor-support/layout/loader/LoaderTestSupport.h"
#include "tests/effects/particles/ParticleTestSupport.h"
#include "tests/effects/tilemaps/TileMapTestSupport.h"

namespace bolt {
namespace json_layout_test {

using loader_test::LoaderTest;

// A text widget class of the game's own, with the callback that receives its custom properties.
class CustomText : public ui::Text {
public:
    static Ref* createInstance() {
        auto* widget = new (std::nothrow) CustomText();
        if (widget != nullptr && widget->init()) {
            widget->autorelease();
            return widget;
        }
        delete widget;
        return nullptr;
    }
};

class CustomTextReader : public Ref {
public:
    void parse(const std::string& className, ui::Widget* widget, const rapidjson::Value& custom) {
        heard += className + ":";
        heard += widget != nullptr ? widget->getName() : "null";
        heard += custom.IsObject() && custom.HasMember("speed") && custom["speed"].IsInt()
                     ? ":" + std::to_string(custom["speed"].GetInt())
                     : ":none";
        heard += " ";
    }
    std::string heard;
};

// A node object of the given class whose options hold the given members (without braces).
std::string nodeJson(const std::string& className, const std::string& options,
                     const std::vector<std::string>& children = {}) {
    std::string json = "{\"classname\": \"" + className + "\", \"options\": {" + options + "}";
    if (!children.empty()) {
        json += ", \"children\": [";
        for (std::size_t i = 0; i < children.size(); ++i) json += (i ? ", " : "") + children[i];
        json += "]";
    }
    return json + "}";
}

// A widget node: its options name the class again, as the editor writes them.
std::string widgetJson(const std::string& className, const std::string& options,
                       const std::vector<std::string>& children = {}) {
    return nodeJson(className, "\"classname\": \"" + className + "\"" + (options.empty() ? "" : ", ") + options,
                    children);
}

std::string documentJson(const std::string& nodeTree, const std::string& version = "",
                         const std::string& extra = "") {
    return "{\"boltVersion\": \"" + version + "\", " + extra + (extra.empty() ? "" : ", ") +
           "\"nodeTree\": " + nodeTree + "}";
}

class StudioLoaderJsonTest : public LoaderTest {
protected:
    // Writes the document into the bundle and builds it through the loader's file entry.
    Node* build(const std::string& name, const std::string& text) {
        writeText(name, text);
        return StudioLoader::createNode(name);
    }
};

TEST_F(StudioLoaderJsonTest, CommonNodePropertiesFollowTheirDefaults) {
    Node* full = build("full.json",
                       documentJson(nodeJson("Node",
                                             "\"x\": 3, \"y\": -4, \"scaleX\": 2, \"scaleY\": 0.5, \"rotation\": 30, "
                                             "\"skewX\": 5, \"skewY\": 6, \"anchorPointX\": 0.25, "
                                             "\"anchorPointY\": 1, \"width\": 40, \"height\": 30, \"ZOrder\": 7, "
                                             "\"visible\": true, \"tag\": 11, \"actionTag\": 99")));
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->getPosition(), Vec2(3, -4));
    EXPECT_FLOAT_EQ(full->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(full->getScaleY(), 0.5f);
    EXPECT_FLOAT_EQ(full->getRotation(), 30.0f);
    EXPECT_FLOAT_EQ(full->getSkewX(), 5.0f);
    EXPECT_FLOAT_EQ(full->getSkewY(), 6.0f);
    EXPECT_EQ(full->getAnchorPoint(), Vec2(0.25f, 1.0f));
    EXPECT_EQ(full->getContentSize(), Size(40, 30));
    EXPECT_EQ(full->getLocalZOrder(), 7);
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(full->getTag(), 11);
    auto* data = dynamic_cast<studio::timeline::ActionTimelineData*>(full->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 99);

    // Visibility, opacity and colour: only the literal true shows a node, and opacity and colour
    // keep the low byte of the number given.
    struct Case {
        const char* options;
        bool visible;
        int opacity;
        Color3B color;
    };
    const Case cases[] = {
        {"", false, 255, Color3B::WHITE},
        {"\"visible\": 1", false, 255, Color3B::WHITE},
        {"\"visible\": \"true\"", false, 255, Color3B::WHITE},
        {"\"visible\": true, \"opacity\": 256", true, 0, Color3B::WHITE},
        {"\"visible\": true, \"opacity\": 255", true, 255, Color3B::WHITE},
        {"\"visible\": true, \"opacity\": 128", true, 128, Color3B::WHITE},
        {"\"visible\": true, \"colorR\": 255, \"colorG\": 255, \"colorB\": 254", true, 255, Color3B(255, 255, 254)},
        {"\"visible\": true, \"colorR\": 511, \"colorG\": 10", true, 255, Color3B(255, 10, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Node* node = build("case.json", documentJson(nodeJson("Node", c.options)));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->isVisible(), c.visible);
        EXPECT_EQ(node->getOpacity(), c.opacity);
        EXPECT_EQ(node->getColor(), c.color);
        EXPECT_EQ(node->getPosition(), Vec2::ZERO);
        EXPECT_EQ(node->getTag(), 0);
        studio::timeline::ActionTimelineCache::getInstance()->removeAction("case.json");
    }
}

// A widget child of a widget that is not a layout moves by the parent's anchor point in documents
// older than "3.x"; layouts, "3.x" documents and plain nodes keep the child where the file put it.
TEST_F(StudioLoaderJsonTest, LegacyDocumentsShiftWidgetChildrenOfNonLayoutWidgets) {
    const std::string parentSize = "\"visible\": true, \"ignoreSize\": false, \"width\": 100, \"height\": 50";
    const std::string absolute = widgetJson("ImageView", "\"visible\": true, \"x\": 10, \"y\": 20");
    const std::string percent = widgetJson("ImageView",
                                           "\"visible\": true, \"x\": 10, \"y\": 20, \"positionType\": 1, "
                                           "\"positionPercentX\": 0.1, \"positionPercentY\": 0.2");
    struct Case {
        const char* name;
        std::string parentClass;
        std::string version;
        std::string child;
        Vec2 position;
        Vec2 percent;
    };
    const Case cases[] = {
        {"legacy", "ImageView", "", absolute, Vec2(60, 45), Vec2::ZERO},
        {"other version", "ImageView", "2.1", absolute, Vec2(60, 45), Vec2::ZERO},
        {"3.x", "ImageView", "3.x", absolute, Vec2(10, 20), Vec2::ZERO},
        {"layout parent", "Panel", "", absolute, Vec2(10, 20), Vec2::ZERO},
        {"percent", "ImageView", "", percent, Vec2(60, 45), Vec2(0.6f, 0.7f)},
        {"percent 3.x", "ImageView", "3.x", percent, Vec2(10, 20), Vec2(0.1f, 0.2f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* root = build("shift.json", documentJson(widgetJson(c.parentClass, parentSize, {c.child}), c.version));
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->getChildrenCount(), 1u);
        auto* child = dynamic_cast<ui::ImageView*>(root->getChildren().at(0));
        ASSERT_NE(child, nullptr);
        EXPECT_NEAR(child->getPosition().x, c.position.x, 1e-4);
        EXPECT_NEAR(child->getPosition().y, c.position.y, 1e-4);
        EXPECT_NEAR(child->getPositionPercent().x, c.percent.x, 1e-4);
        EXPECT_NEAR(child->getPositionPercent().y, c.percent.y, 1e-4);
        studio::timeline::ActionTimelineCache::getInstance()->removeAction("shift.json");
    }

    // A plain node parent never shifts.
    Node* plain = build("plain.json", documentJson(nodeJson("Node", "", {absolute})));
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->getChildrenCount(), 1u);
    EXPECT_EQ(plain->getChildren().at(0)->getPosition(), Vec2(10, 20));
}

TEST_F(StudioLoaderJsonTest, PageAndListViewsTakeOnlyTheirKindOfChild) {
    const std::string page = widgetJson("Panel", "\"name\": \"page\"");
    const std::string image = widgetJson("ImageView", "\"name\": \"image\"");
    const std::string plain = nodeJson("Node", "");

    Node* pages = build("pages.json", documentJson(widgetJson("PageView", "", {image, page, plain, page})));
    auto* pageView = dynamic_cast<ui::PageView*>(pages);
    ASSERT_NE(pageView, nullptr);
    EXPECT_EQ(pageView->getPages().size(), 2);
    for (ui::Layout* p : pageView->getPages()) EXPECT_EQ(p->getName(), "page");

    Node* items = build("items.json", documentJson(widgetJson("ListView", "", {plain, image, page})));
    auto* listView = dynamic_cast<ui::ListView*>(items);
    ASSERT_NE(listView, nullptr);
    ASSERT_EQ(listView->getItems().size(), 2);
    EXPECT_EQ(listView->getItems().at(0)->getName(), "image");
    EXPECT_EQ(listView->getItems().at(1)->getName(), "page");
}

// Node classes by name: the editor's aliases of the binary form are not JSON class names, the
// widget names of the table build their widget class, and classes not built yet give null with a
// line naming them.
TEST_F(StudioLoaderJsonTest, ClassNamesChooseTheLoader) {
    struct Case {
        std::string node;
        std::function<bool(Node*)> built;
        const char* logged;
    };
    const auto isA = [](auto* probe) {
        using T = std::remove_pointer_t<decltype(probe)>;
        return [](Node* n) { return dynamic_cast<T*>(n) != nullptr; };
    };
    const auto none = [](Node* n) { return n == nullptr; };
    const Case cases[] = {
        {widgetJson("TextButton", ""), none, ""},
        {widgetJson("TextArea", ""), none, ""},
        {widgetJson("Panel", ""), isA((ui::Layout*)nullptr), ""},
        {widgetJson("Label", ""), isA((ui::Text*)nullptr), ""},
        {widgetJson("LabelAtlas", ""), isA((ui::TextAtlas*)nullptr), ""},
        {nodeJson("Button", "\"classname\": \"ImageView\""), isA((ui::ImageView*)nullptr), ""},
        {nodeJson("Button", ""), none, ""},
        {nodeJson("Sprite", ""), isA((Sprite*)nullptr), ""},
        {nodeJson("SubGraph", ""), [](Node* n) { return n != nullptr && typeid(*n) == typeid(Node); }, ""},
        {nodeJson("Nope", ""), none, ""},
        {"{\"options\": {}}", none, ""},
        {nodeJson("Particle", "\"plistFile\": \"fire.plist\""), none, ""},
        {nodeJson("TMXTiledMap", "\"tmxFile\": \"map.tmx\""), none, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        LogCapture log;
        Node* node = loader->loadNodeWithContent(documentJson(c.node));
        EXPECT_TRUE(c.built(node));
        if (*c.logged != '\0') EXPECT_TRUE(log.contains(c.logged)) << log.text();
    }
    // Unknown names leave no entries behind.
    EXPECT_EQ(loader->getJsonNodeLoaders().size(), 23u);
    EXPECT_FALSE(loader->findJsonNodeLoader("Nope"));
    EXPECT_TRUE(loader->findJsonNodeLoader("Sprite"));
}

// A particle system comes from its list, named as it is, with the particle count the layout gives
// (0 when it gives none) and the common properties.
TEST_F(StudioLoaderJsonTest, ParticleSystemsComeFromTheirList) {
    writeImage("fx/spark.png", 4, 4, [](int, int) { return renderer_test::kWhite; });
    ValueMap list = particle_test::gravityList();
    list["textureFileName"] = Value("spark.png");
    const std::string file = writePlist("fx/fire.plist", list);
    struct Case {
        std::string options;
        int total;  // -1: nothing built
    };
    const Case cases[] = {
        {"\"plistFile\": \"fx/fire.plist\", \"particleNum\": 25, \"tag\": 5", 25},
        {"\"plistFile\": \"fx/fire.plist\", \"tag\": 5", 0},
        {"\"plistFile\": \"fx/gone.plist\"", -1},
        {"\"particleNum\": 25", -1},
        // Names outside the bundle are not read.
        {"\"plistFile\": \"" + file + "\"", -1},
        {"\"plistFile\": \"fx/../fx/fire.plist\"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Node* node = loader->loadNodeWithContent(documentJson(nodeJson("Particle", c.options)));
        if (c.total < 0) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        auto* particles = dynamic_cast<ParticleSystemQuad*>(node);
        ASSERT_NE(particles, nullptr);
        EXPECT_EQ(particles->getTotalParticles(), c.total);
        EXPECT_EQ(particles->getTag(), 5);
    }
}

// A map comes from its file, or from its text with the folder of its files; the common properties
// are not applied to it.
TEST_F(StudioLoaderJsonTest, TileMapsComeFromAFileOrFromTheirText) {
    writeImage("maps/tiles.png", 16, 16, [](int, int) { return renderer_test::kRed; });
    const std::string tmx = tile_map_test::mapText(
        "orthogonal", 2, 1, 8, 8,
        tile_map_test::sheetTileset() + tile_map_test::csvLayer("ground", 2, 1, {1, 2}));
    const std::string file = writeText("maps/level.tmx", tmx);
    std::string text;
    for (char c : tmx)
        text += c == '"' ? std::string("\\\"") : c == '\n' ? std::string("\\n") : std::string(1, c);
    struct Case {
        std::string options;
        bool built;
    };
    const Case cases[] = {
        {"\"tmxFile\": \"maps/level.tmx\", \"tag\": 5", true},
        {"\"tmxString\": \"" + text + "\", \"resourcePath\": \"maps\", \"tag\": 5", true},
        // The file wins over the text.
        {"\"tmxFile\": \"maps/gone.tmx\", \"tmxString\": \"" + text + "\", \"resourcePath\": \"maps\"",
         false},
        {"\"tmxString\": \"" + text + "\"", false},
        {"\"resourcePath\": \"maps\"", false},
        // Names outside the bundle are not read.
        {"\"tmxFile\": \"" + file + "\"", false},
        {"\"tmxFile\": \"maps/../maps/level.tmx\"", false},
        {"\"tmxString\": \"" + text + "\", \"resourcePath\": \"" + folders.bundle + "maps\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        Node* node = loader->loadNodeWithContent(documentJson(nodeJson("TMXTiledMap", c.options)));
        if (!c.built) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        auto* map = dynamic_cast<TMXTiledMap*>(node);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getMapSize(), Size(2, 1));
        EXPECT_EQ(map->getTag(), Node::INVALID_TAG);
    }
}

TEST_F(StudioLoaderJsonTest, WidgetReadersApplyTheirKeys) {
    Node* root = build(
        "widgets.json",
        documentJson(widgetJson(
            "Panel", "\"name\": \"root\"",
            {widgetJson("Label", "\"name\": \"title\", \"text\": \"Hello\", \"fontSize\": 31, \"rotationSkewX\": 12, "
                                 "\"skewY\": 3, \"actionTag\": 42"),
             widgetJson("LoadingBar", "\"name\": \"bar\", \"percent\": 40")})));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "root");
    auto* title = dynamic_cast<ui::Text*>(root->getChildByName("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->getString(), "Hello");
    EXPECT_EQ(title->getFontSize(), 31);
    EXPECT_FLOAT_EQ(title->getRotationSkewX(), 12.0f);
    EXPECT_FLOAT_EQ(title->getSkewY(), 3.0f);
    auto* data = dynamic_cast<studio::timeline::ActionTimelineData*>(title->getUserObject());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActionTag(), 42);
    auto* bar = dynamic_cast<ui::LoadingBar*>(root->getChildByName("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 40.0f);
}

// A class the game registered: the reader of its nearest standard class applies the common keys,
// and the class's parse callback gets the parsed "customProperty".
TEST_F(StudioLoaderJsonTest, CustomWidgetClassGetsItsCustomProperties) {
    ObjectFactory::TypeInfo info;
    info.className = "JsonCustomText";
    info.creationFunction = &CustomText::createInstance;
    ObjectFactory::getInstance()->registerType(info);
    // The registration holds the reader too, until the GUI reader goes.
    RefPtr<CustomTextReader> reader(new CustomTextReader());
    reader->release();
    studio::GUIReader::getInstance()->registerCustomReader(
        "JsonCustomText", reader.get(),
        static_cast<studio::GUIReader::CustomParseCallback>(&CustomTextReader::parse));

    const std::string custom = nodeJson(
        "Text", "\"classname\": \"JsonCustomText\", \"name\": \"fancy\", \"text\": \"Hi\", "
                "\"customProperty\": \"{\\\"speed\\\": 7}\"");
    const std::string broken =
        nodeJson("Text", "\"classname\": \"JsonCustomText\", \"name\": \"broken\", \"customProperty\": \"{\"");
    const std::string notWidget = nodeJson("Text", "\"classname\": \"TextReader\"");
    Node* root = build("custom.json", documentJson(nodeJson("Node", "", {custom, broken, notWidget})));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 2u);
    auto* fancy = dynamic_cast<CustomText*>(root->getChildByName("fancy"));
    ASSERT_NE(fancy, nullptr);
    EXPECT_EQ(fancy->getString(), "Hi");
    EXPECT_EQ(reader->heard, "JsonCustomText:fancy:7 JsonCustomText:broken:none ");
    studio::GUIReader::destroyInstance();
}

TEST_F(StudioLoaderJsonTest, AudioComponentsAreReadFromTheOptions) {
    Node* node = build(
        "audio.json",
        documentJson(nodeJson(
            "Node", "\"components\": [{\"componentType\": \"ComAudio\"}, "
                    "{\"componentType\": \"ComAudio\", \"componentName\": \"music\", \"componentEnabled\": true, "
                    "\"comAudioFilePath\": \"a.mp3\", \"comAudioloop\": true}, "
                    "{\"componentType\": \"Unknown\", \"componentName\": \"x\"}, {\"componentName\": \"y\"}, 5]")));
    ASSERT_NE(node, nullptr);
    auto* plain = dynamic_cast<studio::ComAudio*>(node->getComponent(""));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isEnabled());
    EXPECT_STREQ(plain->getFile(), "");
    EXPECT_FALSE(plain->isLoop());
    auto* music = dynamic_cast<studio::ComAudio*>(node->getComponent("music"));
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isEnabled());
    EXPECT_STREQ(music->getFile(), "a.mp3");
    EXPECT_TRUE(music->isLoop());
    EXPECT_EQ(node->getComponent("x"), nullptr);
    EXPECT_EQ(node->getComponent("y"), nullptr);
}

// Sprite sheets and sprite images lie beside the document; a sprite's name is a frame name first.
TEST_F(StudioLoaderJsonTest, SheetsAndSpritesAreFoundBesideTheDocument) {
    ValueMap sheetFrames;
    sheetFrames["hero.png"] = Value(sprite_frame_test::frame2("{{0,0},{16,8}}", false, "{0,0}", "{16,8}"));
    writePlist("ui/sheet.plist", sprite_frame_test::sheet(2, sheetFrames));
    writePng("ui/sheet-image.png", 32, 32);
    writePng("ui/hero.png", 20, 20);
    writePng("ui/tree.png", 24, 12);
    writePng("tree.png", 40, 40);

    Node* root = build(
        "ui/sprites.json",
        documentJson(nodeJson("Node", "",
                              {nodeJson("Sprite", "\"fileName\": \"hero.png\", \"tag\": 1, \"flipX\": true"),
                               nodeJson("Sprite", "\"fileName\": \"tree.png\", \"tag\": 2, \"flipY\": true"),
                               nodeJson("Sprite", "\"fileName\": \"gone.png\", \"tag\": 3"),
                               nodeJson("Sprite", "\"tag\": 4")}),
                     "", "\"textures\": [\"sheet.plist\", 7], \"texturesPng\": [\"sheet-image.png\"]"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(loader->getJsonPath(), "ui/");
    ASSERT_NE(frames->getSpriteFrameByName("hero.png"), nullptr);

    struct Expect {
        int tag;
        Size size;
        bool flipX, flipY;
    };
    const Expect expected[] = {
        {1, Size(16, 8), true, false},
        {2, Size(24, 12), false, true},
        {3, Size::ZERO, false, false},
        {4, Size::ZERO, false, false},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.tag);
        auto* sprite = dynamic_cast<Sprite*>(root->getChildByTag(e.tag));
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getContentSize(), e.size);
        EXPECT_EQ(sprite->isFlippedX(), e.flipX);
        EXPECT_EQ(sprite->isFlippedY(), e.flipY);
    }
}

// A nested document is built from its own name, and sets the folder and version for the rest of
// the outer document; a document that places itself, directly or through another, is refused there.
TEST_F(StudioLoaderJsonTest, SubGraphsNestWithoutPlacingThemselves) {
    writeText("sub/inner.json",
              documentJson(nodeJson("Node", "\"visible\": true, \"tag\": 9", {nodeJson("Node", "\"tag\": 8")}), "3.x"));
    const std::string imageAt = widgetJson("ImageView", "\"name\": \"after\", \"x\": 10, \"y\": 20");
    Node* outer = build("outer/screen.json",
                        documentJson(widgetJson("ImageView",
                                                "\"ignoreSize\": false, \"width\": 100, \"height\": 50",
                                                {nodeJson("SubGraph", "\"fileName\": \"sub/inner.json\", \"x\": 7, \"tag\": 5"),
                                                 imageAt})));
    ASSERT_NE(outer, nullptr);
    Node* inner = outer->getChildByTag(5);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner->getChildByTag(8), nullptr) << "the nested document's tree";
    EXPECT_EQ(inner->getPosition(), Vec2(7, 0));
    EXPECT_FALSE(inner->isVisible()) << "the sub-graph entry's own options apply over the nested root";
    // After the "3.x" sub-graph the outer document no longer shifts, and its folder is the nested one.
    ASSERT_NE(outer->getChildByName("after"), nullptr);
    EXPECT_EQ(outer->getChildByName("after")->getPosition(), Vec2(10, 20));
    EXPECT_EQ(loader->getJsonPath(), "sub/");

    writeText("loop/a.json", documentJson(nodeJson("Node", "\"tag\": 1", {nodeJson("SubGraph", "\"fileName\": \"loop/b.json\"")})));
    writeText("loop/b.json", documentJson(nodeJson("Node", "\"tag\": 2", {nodeJson("SubGraph", "\"fileName\": \"loop/a.json\"")})));
    writeText("self.json", documentJson(nodeJson("Node", "\"tag\": 3", {nodeJson("SubGraph", "\"fileName\": \"self.json\""), nodeJson("Node", "\"tag\": 4")})));
    {
        LogCapture log;
        Node* a = StudioLoader::createNode("loop/a.json");
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->getChildrenCount(), 1u);
        Node* b = a->getChildren().at(0);
        EXPECT_EQ(b->getTag(), 0) << "the sub-graph entry's tag";
        ASSERT_EQ(b->getChildrenCount(), 0u);
        EXPECT_TRUE(log.contains("places itself inside itself")) << log.text();
    }
    Node* self = StudioLoader::createNode("self.json");
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(self->getChildrenCount(), 1u);
    EXPECT_EQ(self->getChildren().at(0)->getTag(), 4);
}

// How many levels a chain of only children goes down from the node.
int chainDepth(Node* node) {
    int depth = 1;
    while (node->getChildrenCount() == 1u) {
        node = node->getChildren().at(0);
        ++depth;
    }
    return depth;
}

// A document whose root is a chain of that many plain nodes, the last one placing the named file.
std::string chainDocument(int nodes, const std::string& next) {
    std::string chain = nodeJson("SubGraph", "\"fileName\": \"" + next + "\"");
    for (int i = 0; i < nodes; ++i) chain = nodeJson("Node", "", {chain});
    return documentJson(chain);
}

// The tree is bounded over all the documents it nests: in depth, in nodes, and in how deep files
// nest (a text nested deeper than any layout is not parsed at all: see the damaged documents).
TEST_F(StudioLoaderJsonTest, TreesAreBoundedInDepthAndSize) {
    constexpr int kPerFile = 20;
    const int files = static_cast<int>(StudioLoader::kMaxNestedFiles);
    for (int i = 0; i < files; ++i)
        writeText("deep/" + std::to_string(i) + ".json", chainDocument(kPerFile, "deep/" + std::to_string(i + 1) + ".json"));
    ASSERT_GT(files * kPerFile, StudioLoader::kMaxTreeDepth);
    LogCapture log;
    Node* deep = StudioLoader::createNode("deep/0.json");
    ASSERT_NE(deep, nullptr);
    EXPECT_LE(chainDepth(deep), StudioLoader::kMaxTreeDepth);
    EXPECT_GT(chainDepth(deep), StudioLoader::kMaxTreeDepth - kPerFile);
    EXPECT_TRUE(log.contains("levels or")) << log.text();

    std::string wide = "{\"nodeTree\": {\"classname\": \"Node\", \"children\": [";
    for (int i = 0; i < StudioLoader::kMaxNodesPerBuild; ++i) wide += i ? ", {\"classname\": \"Node\"}" : "{\"classname\": \"Node\"}";
    wide += "]}}";
    Node* root = build("wide.json", wide);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), static_cast<std::size_t>(StudioLoader::kMaxNodesPerBuild - 1));

    // A chain of short documents, each placing the next: files nest only so deep.
    for (int i = 0; i < files + 4; ++i)
        writeText("chain/" + std::to_string(i) + ".json", chainDocument(1, "chain/" + std::to_string(i + 1) + ".json"));
    Node* chain = StudioLoader::createNode("chain/0.json");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chainDepth(chain), files);
}

TEST_F(StudioLoaderJsonTest, DamagedDocumentsGiveNullOrDefaults) {
    struct Case {
        std::string text;
        bool built;
    };
    const Case cases[] = {
        {"", false},
        {"{", false},
        {"[]", false},
        {"null", false},
        {"{\"nodeTree\": 5}", false},
        {"{\"nodeTree\": {\"classname\": 7}}", false},
        {"{\"nodeTree\": {\"classname\": \"Node\"}} trailing", false},
        {"{\"textures\": 3, \"texturesPng\": {}, \"nodeTree\": {\"classname\": \"Node\", \"options\": [1], "
         "\"children\": {\"classname\": \"Node\"}}}",
         true},
        {"{\"boltVersion\": 3, \"nodeTree\": {\"classname\": \"Node\", \"options\": {\"x\": \"far\", "
         "\"opacity\": 1e300, \"components\": 4}, \"children\": [null, 1, {}]}}",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(build("damaged.json", c.text) != nullptr, c.built);
        studio::timeline::ActionTimelineCache::getInstance()->removeAction("damaged.json");
    }
    // A text nested deeper than any layout is refused before it is parsed, by the node builder and
    // the timeline cache alike.
    const std::string deep = std::string(1 << 18, '[') + std::string(1 << 18, ']');
    EXPECT_EQ(build("nested.json", "{\"action\": " + deep + ", \"nodeTree\": " + deep + "}"), nullptr);

    // A file larger than a layout may be is not read.
    const std::string huge = writeText("huge.json", "");
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(studio::GUIReader::kMaxLayoutSize) + 1), 0);
    LogCapture log;
    EXPECT_EQ(StudioLoader::createNode("huge.json"), nullptr);
    EXPECT_TRUE(log.contains("larger than a layout file may be")) << log.text();
}

// A document holds its tree two nesting levels a node: a tree a hundred nodes deep is read whole.
TEST_F(StudioLoaderJsonTest, ADeepTreeInOneDocumentIsBuilt) {
    const int levels = 100;
    std::string tree;
    for (int i = 0; i < levels; ++i) tree += R"({"classname": "Node", "options": {"visible": true}, "children": [)";
    for (int i = 0; i < levels; ++i) tree += "]}";
    Node* root = build("deep-tree.json", "{\"nodeTree\": " + tree + "}");
    ASSERT_NE(root, nullptr);
    int depth = 1;
    for (Node* node = root; !node->getChildren().empty(); node = node->getChildren().at(0)) ++depth;
    EXPECT_EQ(depth, levels);
}

TEST_F(StudioLoaderJsonTest, TheTimelineOfTheDocumentIsCached) {
    Node* node = build("anim.json", documentJson(nodeJson("Node", "\"visible\": true"), "", "\"action\": {\"duration\": 30, \"speed\": 0.5}"));
    ASSERT_NE(node, nullptr);
    // The file is gone: the timeline comes from the cache filled when the layout was built.
    writeText("anim.json", "");
    studio::timeline::ActionTimeline* timeline = StudioLoader::createTimeline("anim.json");
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline->getDuration(), 30);
    EXPECT_FLOAT_EQ(timeline->getTimeSpeed(), 0.5f);
}

}  // namespace json_layout_test
}  // namespace bolt
