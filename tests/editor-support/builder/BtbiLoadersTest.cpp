// Node loaders: what each property type does to a plain node, the position, size and scale types,
// the standard loaders, outlets, callbacks and custom properties.

#include <gtest/gtest.h>

#include <map>
#include <new>

#include "bolt/controls/ControlButton.h"
#include "bolt/controls/ControlSlider.h"
#include "bolt/controls/views/ScrollView.h"
#include "bolt/editor-support/builder/StandardLoaders.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/menus/Menu.h"
#include "bolt/text-and-drawing/menus/MenuItem.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "tests/editor-support/builder/BuilderTestSupport.h"

namespace builder {
namespace btbi_loaders_test {

using namespace btbi_writer;

// A node that takes its custom properties and outlets, and resolves callbacks to its own methods.
class RecordingNode : public bolt::Node, public BTBMemberVariableAssigner, public BTBSelectorResolver {
public:
    static RecordingNode* create() {
        auto* node = new (std::nothrow) RecordingNode();
        if (node && node->init()) {
            node->autorelease();
            return node;
        }
        delete node;
        return nullptr;
    }
    // Returning true claims the outlet. The map keeps a plain pointer without a retain, so
    // recording an outlet does not keep the node alive, and a name given twice keeps the later
    // node.
    bool assignMemberVariable(bolt::Ref*, const std::string& name, bolt::Node* node) override {
        outlets[name] = node;
        return true;
    }
    bool assignCustomProperty(bolt::Ref*, const std::string& name, const bolt::Value& value) override {
        custom[name] = value;
        return true;
    }
    // Knows one name and answers null for others. The cast turns a method of this class into the
    // resolver's common action type, so the action may be called only on a RecordingNode.
    MenuAction resolveMenuAction(bolt::Ref*, const std::string& name) override {
        return name == "onTap" ? static_cast<MenuAction>(&RecordingNode::onTap) : nullptr;
    }
    ControlAction resolveControlAction(bolt::Ref*, const std::string& name) override {
        return name == "onSlide" ? static_cast<ControlAction>(&RecordingNode::onSlide) : nullptr;
    }
    ~RecordingNode() override { ++destroyed; }
    void onTap(bolt::Ref* sender) { taps.push_back(sender); }
    // Counts over the whole program run, so a test has to compare it with the value it read
    // before.
    static int destroyed;
    void onSlide(bolt::Ref* sender, int events) { slides.push_back(events); }

    std::map<std::string, bolt::Node*> outlets;
    std::map<std::string, bolt::Value> custom;
    std::vector<bolt::Ref*> taps;
    std::vector<int> slides;
};

int RecordingNode::destroyed = 0;

// Differs from NodeLoader only in the node it makes. The handling of properties stays that of the
// base class, which the tests below observe through RecordingNode.
class RecordingLoader : public NodeLoader {
public:
    static RecordingLoader* create() {
        auto* loader = new (std::nothrow) RecordingLoader();
        if (loader) loader->autorelease();
        return loader;
    }

protected:
    bolt::Node* createNode(bolt::Node*, BTBReader*) override { return RecordingNode::create(); }
};

// Gives each test a library of its own, with the standard loaders and the "Recording" one. Loaders
// that a test adds therefore do not reach the shared library or the next test.
class BtbiLoaderTest : public builder_test::BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        ownLibrary = NodeLoaderLibrary::create();
        // create() hands out an autoreleased object, so the fixture retains it for the length of
        // the test and releases it in TearDown().
        ownLibrary->retain();
        ownLibrary->registerStandardLoaders();
        ownLibrary->registerLoader("Recording", RecordingLoader::create());
    }
    void TearDown() override {
        // The base cleans up first, while the library and its loaders still exist.
        BuilderTest::TearDown();
        ownLibrary->release();
    }
    // A recording root with the given properties (and children).
    RecordingNode* loadRecording(std::vector<Property> properties, std::vector<Node> children = {},
                                 const bolt::Size& parentSize = bolt::Size(480, 320)) {
        File file;
        file.root = Node("Recording");
        file.root.properties = std::move(properties);
        file.root.children = std::move(children);
        // The base fixture's load() takes the library from this member. It is set for this one
        // load and then put back to null, with which load() still finds the standard classes.
        library = ownLibrary;
        // Null stands for a failed load as well as for a root of another class.
        auto* root = dynamic_cast<RecordingNode*>(load(file, nullptr, parentSize));
        library = nullptr;
        return root;
    }
    NodeLoaderLibrary* ownLibrary = nullptr;
};

TEST_F(BtbiLoaderTest, EachPropertyTypeOnAPlainNode) {
    BTBReader::setResolutionScale(2.0f);
    // The two rotation angles share their storage with "rotation": they go on a child.
    Node skewed("BTNode");
    skewed.properties = {prop::degrees("rotationX", 10), prop::degrees("rotationY", 20)};
    RecordingNode* node = loadRecording(
        {
            prop::position("position", 30, 40, 1),  // top left: y from the parent's top
            prop::size("contentSize", 50, 25, 1),   // percent of the parent
            prop::point("anchorPoint", 0.25f, 0.75f),
            prop::scale("scale", 0.5f, 3, 1),  // resolution scaled
            prop::degrees("rotation", 30),
            prop::integer("tag", -7),
            prop::integer("score", 12),
            prop::floatValue("speed", 2.5f),
            prop::flag("visible", false),
            prop::flag("sticky", true),
            prop::string("title", "hello"),
            prop::floatPair("skew", 4, 5),
        },
        {skewed});
    ASSERT_NE(node, nullptr);
    // The stored y is 40 down from the top of a parent 320 high: 320 - 40 = 280. The size is 50%
    // of 480 and 25% of 320, so 240 by 80. The scale pair is multiplied by the resolution scale 2,
    // from 0.5 and 3 to 1 and 6.
    EXPECT_EQ(node->getPosition(), bolt::Vec2(30, 280));
    EXPECT_EQ(node->getContentSize(), bolt::Size(240, 80));
    EXPECT_EQ(node->getAnchorPoint(), bolt::Vec2(0.25f, 0.75f));
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 6.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 30.0f);
    EXPECT_FLOAT_EQ(node->getChildren()[0]->getRotationSkewX(), 10.0f);
    EXPECT_FLOAT_EQ(node->getChildren()[0]->getRotationSkewY(), 20.0f);
    EXPECT_EQ(node->getTag(), -7);
    EXPECT_FALSE(node->isVisible());
    EXPECT_FLOAT_EQ(node->getSkewX(), 4.0f);
    EXPECT_FLOAT_EQ(node->getSkewY(), 5.0f);
    // Integer, float, flag and string properties with a name the loader does not know are handed
    // to the node as custom properties, each with its own value type. Comparing the whole map also
    // shows that known names such as "tag" and "visible" are not handed on as well.
    const std::map<std::string, bolt::Value> custom = {{"score", bolt::Value(12)},
                                                       {"speed", bolt::Value(2.5f)},
                                                       {"sticky", bolt::Value(true)},
                                                       {"title", bolt::Value("hello")}};
    EXPECT_EQ(node->custom, custom);
    EXPECT_EQ(log.text(), "");
}

TEST_F(BtbiLoaderTest, PropertiesTheBaseDoesNotKnowLogAndChangeNothing) {
    // The handler depends on the type as well as the name: "anchorPoint" is known as a point but
    // not as a locked point, so the value (1, 1) is dropped. These four types are not turned into
    // custom properties; the loader reports the name and goes on with the load.
    RecordingNode* node = loadRecording({
        prop::lockedPoint("anchorPoint", 1, 1),
        prop::spriteFrame("displayFrame", "", ""),
        prop::byteValue("opacity", 3),
        prop::position("where", 1, 1),
    });
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getAnchorPoint(), bolt::Vec2(0, 0));
    EXPECT_EQ(node->getOpacity(), 255);
    for (const char* name : {"anchorPoint", "displayFrame", "opacity", "where"}) {
        EXPECT_TRUE(log.contains(std::string("Unexpected property: '") + name + "'!\n")) << name;
    }
}

TEST_F(BtbiLoaderTest, APlatformByteOtherThan0Or1IsReadButNotApplied) {
    // The last argument of prop::make is the platform byte: 2 for the position and the tag, 1 for
    // the scale. A skipped record must still be read to its end, or the records after it would be
    // read from the wrong place.
    RecordingNode* node = loadRecording({
        prop::make(kPosition, "position", {F(5), F(6), U(0)}, 2),
        prop::make(kInteger, "tag", {S(9)}, 2),
        prop::make(kLockedScale, "scale", {F(2), F(2), U(0)}, 1),
    });
    ASSERT_NE(node, nullptr);
    // The position reader places the node itself; only the handler is skipped.
    EXPECT_EQ(node->getPosition(), bolt::Vec2(5, 6));
    EXPECT_NE(node->getTag(), 9);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
}

struct PositionCase {
    int type;
    bolt::Vec2 stored;
    bolt::Size container;
    bolt::Vec2 expected;
};

TEST(BtbiValueTypesTest, PositionsBySizeOfTheParent) {
    BTBReader::setResolutionScale(2.0f);
    // Types 1 to 3 measure from another corner: for type 2, 320 - 10 = 310 and 640 - 40 = 600.
    // Type 4 is a percentage cut to a whole number towards zero: 50% of 101 is 50.5 and gives 50,
    // and -1% is -1.01 and gives -1, where rounding down would give -2. Type 5 multiplies by the
    // resolution scale. The unknown type 7 gives the origin.
    const PositionCase cases[] = {
        {0, {10, 20}, {640, 480}, {10, 20}},   {1, {10, 40}, {320, 640}, {10, 600}},
        {2, {10, 40}, {320, 640}, {310, 600}}, {3, {10, 40}, {320, 640}, {310, 40}},
        {4, {50, 50}, {101, 101}, {50, 50}},   {4, {-1, -1}, {101, 101}, {-1, -1}},
        {5, {3, 4}, {1, 1}, {6, 8}},           {7, {3, 4}, {100, 100}, {0, 0}},
    };
    for (const PositionCase& c : cases) {
        EXPECT_EQ(toAbsolutePosition(c.stored, c.type, c.container, "position"), c.expected)
            << "type " << c.type;
    }
    // The resolution scale is static and outlives the test, so it is set back, or later tests
    // could compute with 2.
    BTBReader::setResolutionScale(1.0f);
}

struct SizeCase {
    int type;
    bolt::Size stored;
    bolt::Size expected;
};

TEST(BtbiValueTypesTest, SizesByTheirTypeAndUnknownTypesKeepTheStoredSize) {
    BTBReader::setResolutionScale(2.0f);
    const bolt::Size container(101, 200);
    // Type 1 takes percentages of both sides, type 3 of the width alone and type 4 of the height
    // alone, so {7, 10} becomes 7 by 20. Type 2 is the container minus the stored size and is not
    // held at zero: 101 - 150 = -49. The unknown type 9 keeps the stored size and is logged,
    // whereas an unknown position type gives the origin.
    const SizeCase cases[] = {
        {0, {30, 40}, {30, 40}}, {1, {50, 25}, {50, 50}}, {2, {150, 40}, {-49, 160}}, {3, {50, 7}, {50, 7}},
        {4, {7, 10}, {7, 20}},   {5, {3, 4}, {6, 8}},     {9, {3, 4}, {3, 4}},
    };
    bolt::LogCapture log;
    for (const SizeCase& c : cases) {
        EXPECT_EQ(toAbsoluteSize(c.stored, c.type, container), c.expected) << "type " << c.type;
    }
    EXPECT_TRUE(log.contains("Unknown BTB type."));
    BTBReader::setResolutionScale(1.0f);
}

TEST(BtbiValueTypesTest, ScalesMultiplyByTheResolutionScaleForType1Only) {
    // This test has no fixture, so it calls for the director itself before making nodes and drains
    // the pool at its end, which frees the autoreleased nodes.
    bolt::scene_test::director();
    BTBReader::setResolutionScale(2.0f);
    for (int type : {0, 1, 4}) {
        bolt::Node* node = bolt::Node::create();
        applyRelativeScale(node, 0.5f, 3, type, "scale");
        const float factor = type == 1 ? 2.0f : 1.0f;
        EXPECT_FLOAT_EQ(node->getScaleX(), 0.5f * factor) << "type " << type;
        EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f * factor) << "type " << type;
    }
    BTBReader::setResolutionScale(1.0f);
    bolt::scene_test::drainAutoreleasePool();
}

TEST(BtbiLibraryTest, TheFirstLoaderUnderANameStays) {
    NodeLoaderLibrary* shared = NodeLoaderLibrary::getInstance();
    NodeLoader* plain = shared->findLoader("BTNode");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(typeid(*plain), typeid(NodeLoader));
    EXPECT_NE(dynamic_cast<SpriteLoader*>(shared->findLoader("BTSprite")), nullptr);
    EXPECT_EQ(shared->findLoader("BTNothing"), nullptr);

    NodeLoaderLibrary* own = NodeLoaderLibrary::create();
    own->retain();
    NodeLoader* first = LayerLoader::create();
    NodeLoader* second = SpriteLoader::create();
    // The counts below add up from here: 1 from create() for the pool, 2 with this retain, 3 once
    // the library has taken the loader. The second loader stays at 2 because the library refused
    // it and kept no reference.
    first->retain();
    second->retain();
    own->registerLoader("BTSprite", first);
    own->registerLoader("BTSprite", second);
    EXPECT_EQ(own->findLoader("BTSprite"), first);
    EXPECT_EQ(first->getReferenceCount(), 3u);  // ours, the pool's and the library's
    EXPECT_EQ(second->getReferenceCount(), 2u);
    // With false the library forgets its entries but does not release the loaders. The count stays
    // at 3 and the caller takes over that reference, hence two releases of the first loader below
    // against one of the second.
    own->removeAllLoaders(false);
    EXPECT_EQ(own->findLoader("BTSprite"), nullptr);
    EXPECT_EQ(first->getReferenceCount(), 3u);
    first->release();  // the reference the library kept
    first->release();
    second->release();
    own->release();
    bolt::scene_test::drainAutoreleasePool();
}

TEST_F(BtbiLoaderTest, StandardLoadersSetTheirKindsProperties) {
    BTBReader::setResolutionScale(2.0f);
    Node colour("BTLayerColor");
    colour.properties = {prop::colour("color", 10, 20, 30), prop::byteValue("opacity", 40)};
    Node gradient("BTLayerGradient");
    // A gradient takes its first colour as "startColor". A plain "color" is not one of its
    // properties: it is reported, and the rest of the node still loads.
    gradient.properties = {prop::colour("startColor", 1, 2, 3), prop::colour("color", 9, 9, 9),
                           prop::point("vector", 0, -1)};
    Node nine("BTScale9Sprite");
    nine.properties = {prop::size("contentSize", 5, 5), prop::size("preferedSize", 60, 30),
                       prop::blend("blendFunc", 1, 771), prop::floatValue("insetLeft", 4)};
    Node button("BTControlButton");
    // The number behind the bar is the control state: 1 is Normal, 2 is Highlighted and 3 is
    // Disabled. The title size 10 has type 1 and is doubled by the resolution scale to 20, while
    // the label's font size further down has type 0 and stays 12.
    button.properties = {prop::string("title|3", "Off"),        prop::string("subtitle", "x"),
                         prop::flag("zoomOnTouchDown", false),  prop::scaledFloat("titleTTFSize|1", 10, 1),
                         prop::colour("titleColor|2", 1, 2, 3), prop::flag("enabled", false)};
    Node label("BTLabelTTF");
    label.properties = {prop::text("string", "Score"), prop::fontName("fontName", "Arial"),
                        prop::labelledInteger("horizontalAlignment", 1),
                        prop::labelledInteger("verticalAlignment", 2), prop::scaledFloat("fontSize", 12, 0)};
    Node menu("BTMenu");
    Node layer("BTLayer");
    layer.properties = {prop::flag("isKeyboardEnabled", true), prop::flag("isTouchEnabled", true)};
    Node particles("BTParticleSystemQuad");
    // The texture name leads to no texture here. The loader has to leave the texture null and
    // carry on with the particle count that follows.
    particles.properties = {prop::floatWithVariance("life", 2, 0.5f), prop::texture("texture", "missing.png"),
                            prop::integer("totalParticles", 20)};
    Node scroll("BTScrollView");
    scroll.properties = {prop::size("contentSize", 100, 50), prop::flag("bounces", false),
                         prop::labelledInteger("direction", 1)};

    RecordingNode* root =
        loadRecording({}, {colour, gradient, nine, button, label, menu, layer, particles, scroll});
    ASSERT_NE(root, nullptr);
    const auto& kids = root->getChildren();
    ASSERT_EQ(kids.size(), 9u);

    auto* layerColor = dynamic_cast<bolt::LayerColor*>(kids[0]);
    ASSERT_NE(layerColor, nullptr);
    EXPECT_EQ(layerColor->getColor(), bolt::Color3B(10, 20, 30));
    EXPECT_EQ(layerColor->getOpacity(), 40);

    auto* layerGradient = dynamic_cast<bolt::LayerGradient*>(kids[1]);
    ASSERT_NE(layerGradient, nullptr);
    EXPECT_EQ(layerGradient->getStartColor(), bolt::Color3B(1, 2, 3));
    EXPECT_EQ(layerGradient->getVector(), bolt::Vec2(0, -1));
    EXPECT_TRUE(log.contains("Unexpected property: 'color'!\n"));

    auto* scale9 = dynamic_cast<bolt::ui::Scale9Sprite*>(kids[2]);
    ASSERT_NE(scale9, nullptr);
    EXPECT_EQ(scale9->getAnchorPoint(), bolt::Vec2(0, 0));
    EXPECT_EQ(scale9->getPreferredSize(), bolt::Size(60, 30));
    EXPECT_FLOAT_EQ(scale9->getInsetLeft(), 4.0f);
    EXPECT_FALSE(log.contains("'blendFunc'"));

    auto* controlButton = dynamic_cast<bolt::extension::ControlButton*>(kids[3]);
    ASSERT_NE(controlButton, nullptr);
    EXPECT_EQ(controlButton->getTitleForState(bolt::extension::ControlState::Disabled), "Off");
    EXPECT_FALSE(controlButton->getZoomOnTouchDown());
    EXPECT_FLOAT_EQ(controlButton->getTitleTTFSizeForState(bolt::extension::ControlState::Normal), 20.0f);
    EXPECT_EQ(controlButton->getTitleColorForState(bolt::extension::ControlState::Highlighted),
              bolt::Color3B(1, 2, 3));
    EXPECT_FALSE(controlButton->isEnabled());

    auto* ttf = dynamic_cast<bolt::Label*>(kids[4]);
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getString(), "Score");
    EXPECT_EQ(ttf->getSystemFontName(), "Arial");
    EXPECT_FLOAT_EQ(ttf->getSystemFontSize(), 12.0f);
    EXPECT_EQ(ttf->getHorizontalAlignment(), bolt::TextHAlignment::CENTER);
    EXPECT_EQ(ttf->getVerticalAlignment(), bolt::TextVAlignment::BOTTOM);

    auto* plainMenu = dynamic_cast<bolt::Menu*>(kids[5]);
    ASSERT_NE(plainMenu, nullptr);
    // No content size is stored for this menu. It ends at 0 by 0, not at the 480 by 320 that is
    // passed to the load as the parent's size.
    EXPECT_EQ(plainMenu->getContentSize(), bolt::Size(0, 0));

    EXPECT_NE(dynamic_cast<bolt::Layer*>(kids[6]), nullptr);
    EXPECT_FALSE(log.contains("'isKeyboardEnabled'"));

    auto* quad = dynamic_cast<bolt::ParticleSystemQuad*>(kids[7]);
    ASSERT_NE(quad, nullptr);
    EXPECT_FLOAT_EQ(quad->getLife(), 2.0f);
    EXPECT_FLOAT_EQ(quad->getLifeVar(), 0.5f);
    EXPECT_EQ(quad->getTexture(), nullptr);
    EXPECT_FALSE(quad->isBlendAdditive());
    EXPECT_EQ(quad->getTotalParticles(), 20);

    auto* view = dynamic_cast<bolt::extension::ScrollView*>(kids[8]);
    ASSERT_NE(view, nullptr);
    // On a scroll view the "contentSize" property arrives as the view size.
    EXPECT_EQ(view->getViewSize(), bolt::Size(100, 50));
    EXPECT_FALSE(view->isBounceable());
    EXPECT_EQ(view->getDirection(), bolt::extension::ScrollView::Direction::VERTICAL);

    // The button's string property that is not a title is custom: it goes nowhere on a node that
    // takes no custom properties, and is not reported.
    EXPECT_FALSE(log.contains("'subtitle'"));
}

TEST_F(BtbiLoaderTest, OutletsAndCallbacksBindToTheDocumentRoot) {
    Node item("BTMenuItemImage");
    // Target 1 is the document root, for outlets and callbacks alike. The root is a RecordingNode
    // here, so it takes the name and resolves the methods itself.
    item.assignmentType = 1;
    item.assignmentName = "playButton";
    item.properties = {prop::menuCallback("block", "onTap", 1)};
    Node menu("BTMenu");
    menu.children = {item};
    Node button("BTControlButton");
    // The last argument is the mask of events to bind. TouchDown is in it, and the action receives
    // the event that was sent, not the mask.
    button.properties = {prop::controlCallback("btControl", "onSlide", 1, 0x21)};
    RecordingNode* root = loadRecording({}, {menu, button});
    ASSERT_NE(root, nullptr);
    auto* menuItem = dynamic_cast<bolt::MenuItem*>(root->getChildren()[0]->getChildren()[0]);
    ASSERT_NE(menuItem, nullptr);
    EXPECT_EQ(root->outlets["playButton"], menuItem);
    menuItem->activate();
    ASSERT_EQ(root->taps.size(), 1u);
    EXPECT_EQ(root->taps[0], menuItem);

    auto* control = dynamic_cast<bolt::extension::Control*>(root->getChildren()[1]);
    ASSERT_NE(control, nullptr);
    control->sendActionsForControlEvents(bolt::extension::ControlEvent::TouchDown);
    EXPECT_EQ(root->slides, std::vector<int>{bolt::extension::ControlEvent::TouchDown});
}

TEST_F(BtbiLoaderTest, ScriptControlledFilesCollectBindingsAsNames) {
    File file;
    // In a script-controlled file the names are collected instead of being resolved to methods.
    // Target 2 is the owner, whose lists are kept by the reader; target 1 is the document root,
    // whose lists are kept by the animation manager.
    file.scriptControlled = true;
    file.root = Node("BTLayer");
    Node title("BTLabelTTF");
    title.assignmentType = 2;
    title.assignmentName = "title";
    Node item("BTMenuItemImage");
    item.properties = {prop::menuCallback("block", "onPlay", 2)};
    Node button("BTControlButton");
    button.assignmentType = 1;
    button.assignmentName = "ok";
    button.properties = {prop::controlCallback("btControl", "onOk", 1, 0x21)};
    file.root.children = {title, item, button};
    bolt::Node* owner = bolt::Node::create();
    bolt::Node* root = load(file, owner);
    ASSERT_NE(root, nullptr);
    BTBReader* r = reader();
    EXPECT_EQ(r->getOwnerOutletNames(), bolt::ValueVector{bolt::Value("title")});
    EXPECT_EQ(r->getOwnerOutletNodes().at(0), root->getChildren()[0]);
    EXPECT_EQ(r->getOwnerCallbackNames(), bolt::ValueVector{bolt::Value("onPlay")});
    EXPECT_EQ(r->getOwnerCallbackNodes().at(0), root->getChildren()[1]);
    // A menu callback is given no event mask, yet an entry of 1 is recorded for it, which keeps
    // names, nodes and events in step by index.
    EXPECT_EQ(r->getOwnerCallbackControlEvents(), bolt::ValueVector{bolt::Value(1)});
    BTBAnimationManager* manager = r->getAnimationManager();
    EXPECT_EQ(manager->getDocumentOutletNames(), bolt::ValueVector{bolt::Value("ok")});
    EXPECT_EQ(manager->getDocumentCallbackNames(), bolt::ValueVector{bolt::Value("onOk")});
    EXPECT_EQ(manager->getDocumentCallbackControlEvents(), bolt::ValueVector{bolt::Value(0x21)});
    // Two parallel lists: the manager at an index belongs to the node at the same index.
    EXPECT_EQ(r->getNodesWithAnimationManagers().at(0), root);
    EXPECT_EQ(r->getAnimationManagersForNodes().at(0), manager);
}

class NodeJournal : public NodeLoaderListener {
public:
    void nodeLoaded(bolt::Node* node, NodeLoader* loader) override { heard.push_back(node); }
    std::vector<bolt::Node*> heard;
};

// Claims whatever it is offered and notes the name, so an empty list proves that nothing was
// offered.
class AcceptAll : public BTBMemberVariableAssigner {
public:
    bool assignMemberVariable(bolt::Ref*, const std::string& name, bolt::Node*) override {
        outlets.push_back(name);
        return true;
    }
    bool assignCustomProperty(bolt::Ref*, const std::string& name, const bolt::Value&) override {
        custom.push_back(name);
        return true;
    }
    std::vector<std::string> outlets, custom;
};

TEST_F(BtbiLoaderTest, TheListenerHearsEveryNodeAndCustomPropertiesGoOnlyToNodesThatTakeThem) {
    File file;
    file.root = Node("BTNode");
    Node plain("BTNode");
    plain.assignmentType = 1;  // the root is no assigner: the reader's assigner is asked
    plain.assignmentName = "plain";
    plain.properties = {prop::floatValue("speed", 2)};
    file.root.children = {plain, Node("BTSprite")};
    NodeJournal journal;
    AcceptAll all;
    BTBReader* fresh = newReader(&all, nullptr, &journal);
    bolt::Node* root = fresh->loadFromData(builder_test::dataOf(write(file)), nullptr, bolt::Size(480, 320));
    ASSERT_NE(root, nullptr);
    // Children are told before their parent.
    const std::vector<bolt::Node*> order = {root->getChildren()[0], root->getChildren()[1], root};
    EXPECT_EQ(journal.heard, order);
    EXPECT_EQ(all.outlets, std::vector<std::string>{"plain"});
    EXPECT_TRUE(all.custom.empty());  // the plain node takes none, so they are dropped

    // The same reader loads a second file with a table of its own.
    File second;
    second.root = Node("BTNode");
    // A name in a file is an index into that file's own table. Were the first file's strings still
    // in front, the reference to "tag" would give one of those.
    second.root.properties = {prop::integer("tag", 5)};
    bolt::Node* again =
        fresh->loadFromData(builder_test::dataOf(write(second)), nullptr, bolt::Size(480, 320));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTag(), 5);
}

TEST_F(BtbiLoaderTest, ASliderLoadsOnceItsLoaderIsRegistered) {
    Node slider("BTControlSlider");
    slider.properties = {
        prop::floatValue("minimumValue", 10), prop::floatValue("maximumValue", 90),
        prop::floatValue("value", 40), prop::floatValue("step", 5),
        prop::controlCallback("btControl", "onSlide", 1, bolt::extension::ControlEvent::ValueChanged)};
    EXPECT_EQ(loadRecording({}, {slider}), nullptr);  // not a standard loader
    EXPECT_TRUE(log.contains("no corresponding node loader for BTControlSlider"));

    ownLibrary->registerLoader("BTControlSlider", ControlSliderLoader::create());
    RecordingNode* root = loadRecording({}, {slider});
    ASSERT_NE(root, nullptr);
    auto* made = dynamic_cast<bolt::extension::ControlSlider*>(root->getChildren()[0]);
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->getMinimumValue(), 10.0f);
    EXPECT_FLOAT_EQ(made->getMaximumValue(), 90.0f);
    EXPECT_FLOAT_EQ(made->getValue(), 40.0f);
    // Setting the value while loading may already have called onSlide. Clearing the list leaves
    // just the event from setValue(60).
    root->slides.clear();
    made->setValue(60);
    EXPECT_EQ(root->slides, std::vector<int>{bolt::extension::ControlEvent::ValueChanged});
}

TEST_F(BtbiLoaderTest, ARootThatIsItsOwnDocumentsOutletIsStillFreed) {
    // The root holds its manager; were the manager to hold the root in its outlet or callback
    // lists, neither would ever go.
    File file;
    file.scriptControlled = true;
    file.root = Node("Recording");
    file.root.assignmentType = 1;
    file.root.assignmentName = "self";
    file.root.properties = {prop::controlCallback("btControl", "onSelf", 1, 1)};
    Node child("BTNode");
    child.assignmentType = 1;
    child.assignmentName = "child";
    file.root.children = {child};
    // loadRecording() has no way to mark the file as script-controlled, so the library is set and
    // cleared by hand around this load.
    library = ownLibrary;
    bolt::Node* root = load(file);
    library = nullptr;
    ASSERT_NE(root, nullptr);
    BTBAnimationManager* manager = reader()->getAnimationManager();
    // The root's outlet is recorded before its child's, whereas a listener hears of the child
    // first.
    EXPECT_EQ(manager->getDocumentOutletNames(),
              (bolt::ValueVector{bolt::Value("self"), bolt::Value("child")}));
    EXPECT_EQ(manager->getDocumentOutletNodes().at(0), root);
    EXPECT_EQ(manager->getDocumentCallbackNodes().at(0), root);

    // A removed child leaves the lists with its name.
    root->getChildren()[0]->removeFromParent();
    bolt::scene_test::drainAutoreleasePool();
    EXPECT_EQ(manager->getDocumentOutletNames(), bolt::ValueVector{bolt::Value("self")});
    EXPECT_EQ(manager->getDocumentOutletNodes().size(), 1);

    // Read after the first drain, with the root still alive. The root goes once newReader() has
    // replaced the load's reader and the pool is drained again; neither root nor manager may be
    // used after that.
    const int before = RecordingNode::destroyed;
    newReader();  // the load's reader lets go of the manager; the root's user object holds it
    bolt::scene_test::drainAutoreleasePool();
    EXPECT_EQ(RecordingNode::destroyed, before + 1);
}

}  // namespace btbi_loaders_test
}  // namespace builder
