/*
 * These tests drive menu items both directly and through injected touches, and check what
 * callbacks, script events, child nodes and drawn pixels show afterwards. The base item comes
 * first, then the label, font, sprite, image and toggle kinds. Events reach a fake script engine
 * installed in a process-wide registry, so a test that installs one also uninstalls it before it
 * returns. Many checks hang on reference counts: items are created into the autorelease pool, and
 * clearing that pool leaves only the references held by parents or by the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/text-and-drawing/menus/MenuTestSupport.h"

namespace bolt {
namespace menu_test {

using MenuItemTest = MenuTest;

// Records menu-clicked events with the tag read from the item while the event is delivered.
class MenuScriptEngine : public fake_engine::FakeScriptEngine {
public:
    int sendScriptEvent(ScriptEngineEvent* event) override {
        // The tag is read through the pointer carried by the event, at the moment of delivery, so
        // a recorded tag shows that the item still existed then. Events of other kinds fall
        // through to the base engine.
        if (event && event->kind == kScriptEventMenuItem) {
            auto* data = static_cast<ScriptObjectData*>(event->data);
            clicked.push_back(static_cast<MenuItem*>(data->object)->getTag());
            return 1;
        }
        return FakeScriptEngine::sendScriptEvent(event);
    }
    std::vector<int> clicked;
};

TEST_F(MenuItemTest, ActivationCallsTheCallbackThenTheScriptUnlessDisabled) {
    auto* engine = new MenuScriptEngine();
    // The engine is installed before the item is created, because an item made without one has
    // script type 0, as the end of this test checks.
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    std::vector<std::string> calls;
    MenuItem* scripted = MenuItem::create([&calls](Ref*) { calls.push_back("callback"); });
    scripted->setTag(5);
    scripted->activate();
    scripted->setEnabled(false);
    scripted->activate();
    // The second activate() came while the item was disabled, so it added neither a callback entry
    // nor a tag.
    EXPECT_EQ(calls, std::vector<std::string>{"callback"});
    EXPECT_EQ(engine->clicked, std::vector<int>{5});

    // The callback may drop the last reference to the item: the script still gets a live item.
    Menu* menu = Menu::create();
    scene->addChild(menu);
    MenuItem* removing = MenuItem::create([&calls](Ref* sender) {
        calls.push_back("removing");
        static_cast<Node*>(sender)->removeFromParent();
    });
    removing->setTag(6);
    // The item keeps its default position at the menu's origin, which is the window's centre, so
    // its 50 by 50 area lies under the tap below.
    removing->setContentSize(Size(50, 50));
    menu->addChild(removing);
    // Clearing the pool drops the reference left from creation. The menu's is then the only one,
    // and removeFromParent() in the callback gives it up in the middle of the activation.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(removing->getReferenceCount(), 1u);
    tap(winSize.width / 2, winSize.height / 2);
    EXPECT_EQ(calls.back(), "removing");
    // The 6 is read after the callback has detached the item, so activation has to keep the item
    // alive until the script event has been delivered.
    EXPECT_EQ(engine->clicked, (std::vector<int>{5, 6}));
    EXPECT_EQ(menu->getChildrenCount(), 0u);
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);

    // Made without an engine: no script event.
    MenuItem* plain = MenuItem::create();
    plain->activate();
    EXPECT_EQ(plain->getScriptType(), 0);
}

TEST_F(MenuItemTest, LabelItemsZoomFromTheirBaseScaleAndGreyOutWhenDisabled) {
    Label* label = Label::createWithSystemFont("Play", "DejaVu Sans", 20);
    int activations = 0;
    MenuItemLabel* item = MenuItemLabel::create(label, [&activations](Ref*) { ++activations; });
    ASSERT_NE(item, nullptr);
    scene->addChild(Menu::create(item, nullptr));
    EXPECT_EQ(item->getLabel(), label);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(item->getContentSize(), label->getContentSize());
    EXPECT_GT(item->getContentSize().width, 0.0f);

    // Selected twice quickly: zooms again from the stored scale.
    item->selected();
    // One step of 0.05 s leaves the first zoom unfinished. Had the second selected() taken the
    // partly grown scale as its base, the item would end above 1.2.
    runActions(0.05f);
    item->selected();
    runActions(0.3f);
    EXPECT_NEAR(item->getScale(), 1.2f, 1e-4f);
    item->unselected();
    runActions(0.3f);
    EXPECT_NEAR(item->getScale(), 1.0f, 1e-4f);

    // A scale set while the item is at rest becomes the new base: 2.0 * 1.2 = 2.4 while selected,
    // and 2.0 again afterwards.
    item->setScale(2.0f);
    item->selected();
    runActions(0.3f);
    EXPECT_NEAR(item->getScale(), 2.4f, 1e-4f);
    item->unselected();
    runActions(0.3f);
    EXPECT_NEAR(item->getScale(), 2.0f, 1e-4f);

    // Activation ends the zoom at once.
    item->selected();
    runActions(0.05f);
    // The zoom is still running here, so the scale of 2.0 and the zero running actions below come
    // from activate() itself, not from the zoom ending.
    item->activate();
    EXPECT_EQ(activations, 1);
    EXPECT_FLOAT_EQ(item->getScale(), 2.0f);
    EXPECT_EQ(item->getNumberOfRunningActions(), 0);

    // Disabled: grey (through cascading to the label), and deaf to selection and activation.
    item->unselected();
    item->setColor(Color3B(10, 20, 30));
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(126, 126, 126));
    EXPECT_EQ(label->getDisplayedColor(), Color3B(126, 126, 126));
    item->selected();
    item->activate();
    EXPECT_FALSE(item->isSelected());
    EXPECT_EQ(activations, 1);
    item->setEnabled(true);
    // Disabling must remember the colour it replaces, since enabling brings back 10, 20, 30 rather
    // than a default.
    EXPECT_EQ(item->getColor(), Color3B(10, 20, 30));
    item->setDisabledColor(Color3B(1, 2, 3));
    item->setEnabled(false);
    EXPECT_EQ(item->getColor(), Color3B(1, 2, 3));

    // New text resizes the item; a new label replaces the old child.
    const float before = item->getContentSize().width;
    item->setString("Play again");
    EXPECT_GT(item->getContentSize().width, before);
    Label* other = Label::createWithSystemFont("Quit", "DejaVu Sans", 20);
    item->setLabel(other);
    // The old label can still be read after its removal because the pool, not cleared in this
    // test, holds the reference from its creation.
    EXPECT_EQ(label->getParent(), nullptr);
    EXPECT_EQ(other->getParent(), item);
    EXPECT_EQ(item->getChildrenCount(), 1u);
}

TEST_F(MenuItemTest, FontItemsUseTheClassWideFont) {
    // The font size and name are static and outlive a test, so these defaults hold only if whoever
    // changes them puts them back, as is done below.
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);
    EXPECT_EQ(MenuItemFont::getFontName(), "Marker Felt");
    MenuItemFont* item = MenuItemFont::create("Go");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getFontSizeObj(), 32);
    EXPECT_EQ(item->getFontNameObj(), "Marker Felt");
    auto* label = dynamic_cast<Label*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "Go");
    EXPECT_EQ(label->getSystemFontSize(), 32.0f);

    MenuItemFont::setFontSize(16);
    MenuItemFont::setFontName("DejaVu Sans");
    MenuItemFont* small = MenuItemFont::create("Go");
    // The class-wide font is restored before the checks. The values 16 and "DejaVu Sans" read from
    // the item below must therefore have been stored in it at creation.
    MenuItemFont::setFontSize(32);
    MenuItemFont::setFontName("Marker Felt");
    EXPECT_EQ(small->getFontSizeObj(), 16);
    EXPECT_EQ(small->getFontNameObj(), "DejaVu Sans");
    EXPECT_LT(small->getContentSize().height, item->getContentSize().height);

    // The per-item setter changes this item alone and resizes it with its label: at 40 it becomes
    // taller than the first item, which stays at 32.
    small->setFontSizeObj(40);
    EXPECT_EQ(small->getFontSizeObj(), 40);
    EXPECT_EQ(label_numbers::toInt(small->getContentSize().height),
              label_numbers::toInt(small->getLabel()->getContentSize().height));
    EXPECT_GT(small->getContentSize().height, item->getContentSize().height);
    small->setFontNameObj("DejaVu Serif");
    // The label is fetched again instead of kept from before, so the check holds whether a font
    // change updates the label or replaces it.
    EXPECT_EQ(dynamic_cast<Label*>(small->getLabel())->getSystemFontName(), "DejaVu Serif");
}

TEST_F(MenuItemTest, SpriteItemsShowTheImageOfTheirState) {
    Sprite* normal =
        Sprite::create(writeImage("n.png", 40, 20, [](int, int) { return renderer_test::kRed; }));
    Sprite* selected =
        Sprite::create(writeImage("s.png", 40, 20, [](int, int) { return renderer_test::kBlue; }));
    Sprite* disabled =
        Sprite::create(writeImage("d.png", 40, 20, [](int, int) { return renderer_test::kGreen; }));
    ASSERT_TRUE(normal && selected && disabled);
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, disabled);
    EXPECT_EQ(item->getContentSize(), Size(40, 20));
    // Each image is a child under a fixed tag, 1 for normal, 2 for selected and 3 for disabled.
    EXPECT_EQ(item->getChildByTag(1), normal);
    EXPECT_EQ(item->getChildByTag(2), selected);
    EXPECT_EQ(item->getChildByTag(3), disabled);
    EXPECT_EQ(selected->getAnchorPoint(), Vec2(0, 0));

    // The flags come in the order normal, selected, disabled. With all three images present,
    // exactly one is true in every state.
    const auto shown = [&]() {
        return std::vector<bool>{normal->isVisible(), selected->isVisible(), disabled->isVisible()};
    };
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    item->selected();
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    item->unselected();
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    item->setEnabled(false);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    item->setEnabled(true);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));

    // The normal image cannot also be the selected one; without a selected image the normal one
    // shows while selected, and without a disabled one while disabled.
    item->setSelectedImage(normal);
    // The refused call leaves the earlier selected image in place instead of clearing it.
    EXPECT_EQ(item->getSelectedImage(), selected);
    item->setSelectedImage(nullptr);
    item->setDisabledImage(nullptr);
    EXPECT_EQ(selected->getParent(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 1u);
    item->selected();
    EXPECT_TRUE(normal->isVisible());
    item->setEnabled(false);
    EXPECT_TRUE(normal->isVisible());
    item->setNormalImage(nullptr);  // an item without images survives its states
    item->selected();
    item->unselected();
    EXPECT_EQ(item->getChildrenCount(), 0u);
}

TEST_F(MenuItemTest, ImageItemsDrawTheSelectedImageWhileTheFingerIsOnThem) {
    const std::string red = writeImage("red.png", 64, 64, [](int, int) { return renderer_test::kRed; });
    const std::string blue = writeImage("blue.png", 64, 64, [](int, int) { return renderer_test::kBlue; });
    int taps = 0;
    MenuItemImage* item = MenuItemImage::create(red, blue, "missing.png", [&taps](Ref*) { ++taps; });
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->getNormalImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);  // the missing file gives no image
    scene->addChild(Menu::create(item, nullptr));
    // The menu's origin is the window's centre and the item sits on it, so this pixel lies inside
    // the 64 by 64 image.
    const int cx = static_cast<int>(winSize.width / 2), cy = static_cast<int>(winSize.height / 2);

    director->drawScene();
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(cx, cy), renderer_test::kRed));
    // Touching down selects the item and lifting activates and unselects it. Each change needs its
    // own drawScene() before the pixel is read, since the colour comes from the last frame drawn.
    began(1, static_cast<float>(cx), static_cast<float>(cy));
    director->drawScene();
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(cx, cy), renderer_test::kBlue));
    ended(1, static_cast<float>(cx), static_cast<float>(cy));
    director->drawScene();
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(cx, cy), renderer_test::kRed));
    EXPECT_EQ(taps, 1);

    MenuItemImage* empty = MenuItemImage::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNormalImage(), nullptr);
    EXPECT_EQ(empty->getContentSize(), Size(0, 0));
}

TEST_F(MenuItemTest, TogglesCycleThroughTheirSubItems) {
    MenuItemToggle* toggle = MenuItemToggle::create();
    EXPECT_EQ(toggle->getSelectedIndex(), MenuItemToggle::kNoSelection);
    EXPECT_EQ(toggle->getSelectedItem(), nullptr);
    toggle->activate();  // nothing to show yet
    EXPECT_EQ(toggle->getChildrenCount(), 0u);

    std::vector<MenuItem*> subs;
    for (int i = 0; i < 3; ++i) {
        MenuItem* sub = MenuItem::create();
        // The widths 10, 20 and 30 differ so that the toggle's content size tells which sub-item
        // is shown.
        sub->setContentSize(Size(10.0f * (i + 1), 20));
        toggle->addSubItem(sub);
        subs.push_back(sub);
    }
    EXPECT_EQ(toggle->getChildrenCount(), 0u);  // adding does not show
    toggle->setSelectedIndex(0);
    EXPECT_EQ(toggle->getChildByTag(MenuItemToggle::kShownItemTag), subs[0]);
    EXPECT_EQ(toggle->getContentSize(), Size(10, 20));
    // The shown sub-item is centred in the toggle, which takes its size: half of 10 by 20 is (5,
    // 10).
    EXPECT_EQ(subs[0]->getPosition(), Vec2(5, 10));

    std::vector<unsigned int> seen;
    toggle->setCallback(
        [&seen](Ref* sender) { seen.push_back(static_cast<MenuItemToggle*>(sender)->getSelectedIndex()); });
    // From index 0, four activations give 1, 2, then 3 wrapped to 0, then 1. The callback reads
    // the index itself, so the toggle must advance before it calls back.
    for (int i = 0; i < 4; ++i) toggle->activate();
    EXPECT_EQ(seen, (std::vector<unsigned int>{1, 2, 0, 1}));
    EXPECT_EQ(toggle->getSelectedItem(), subs[1]);
    EXPECT_EQ(toggle->getChildrenCount(), 1u);
    EXPECT_EQ(toggle->getContentSize(), Size(20, 20));

    // Out of range is ignored; selection and enabling reach the sub-items.
    toggle->setSelectedIndex(3);
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    toggle->selected();
    EXPECT_TRUE(subs[1]->isSelected());
    toggle->unselected();
    EXPECT_FALSE(subs[1]->isSelected());
    toggle->setEnabled(false);
    // Enabling reaches the hidden sub-items too, although only the shown one is a child of the
    // toggle.
    for (MenuItem* sub : subs) EXPECT_FALSE(sub->isEnabled());
    toggle->activate();
    EXPECT_EQ(seen.size(), 4u);

    // The hidden sub-items keep their actions: they are removed without cleanup.
    toggle->setEnabled(true);
    toggle->setSelectedIndex(2);
    scene->addChild(toggle);
    // Ten seconds is far longer than the test runs, so the action can only disappear by being
    // removed. Selecting index 0 hides this sub-item and must leave the action alone.
    subs[2]->runAction(ScaleTo::create(10.0f, 2.0f));
    toggle->setSelectedIndex(0);
    EXPECT_EQ(subs[2]->getNumberOfRunningActions(), 1);
}

// The sub-items' cleanup handlers run with the toggle's own cleanup, where they may use the toggle,
// and never from its destructor. A handler here adds sub-items, as a script's may.
TEST_F(MenuItemTest, ATogglesSubItemsAreCleanedUpWithItAndNotWhenItDies) {
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    MenuItemToggle* toggle = MenuItemToggle::create();
    std::vector<MenuItem*> subs;
    for (int i = 0; i < 3; ++i) {
        subs.push_back(MenuItem::create());
        toggle->addSubItem(subs.back());
    }
    toggle->setSelectedIndex(0);
    // This sub-item is hidden, so an ordinary walk over the toggle's children would miss it and
    // leave its action running.
    subs[2]->runAction(ScaleTo::create(10.0f, 2.0f));
    std::vector<void*> cleaned;
    engine->onEvent = [&](const fake_engine::FakeScriptEngine::Received& event) {
        if (event.kind != kScriptEventNode || event.action != kScriptNodeCleanup) return;
        cleaned.push_back(event.object);
        if (event.object == subs[2]) {
            // Eight additions during the cleanup of the third sub-item make the list grow while
            // the toggle is still going through it, so the walk must not rely on the list's
            // storage staying put.
            for (int i = 0; i < 8; ++i) toggle->addSubItem(MenuItem::create());
        }
    };

    scene->addChild(toggle);
    scene->removeChild(toggle, true);
    // The toggle comes first, then its sub-items in the order they were added. The first is both
    // the shown child and a sub-item, yet appears once, and the eight late additions do not
    // appear.
    EXPECT_EQ(cleaned, (std::vector<void*>{toggle, subs[0], subs[1], subs[2]}));
    EXPECT_EQ(subs[2]->getNumberOfRunningActions(), 0);

    // Dropped: nothing is cleaned up any more, and a hidden sub-item that only its actions would
    // keep goes with the toggle.
    subs[1]->retain();
    // This action is started after the cleanup, so only the toggle's destruction can remove it.
    // The retain above keeps the sub-item readable once the toggle is gone.
    subs[1]->runAction(ScaleTo::create(10.0f, 2.0f));
    cleaned.clear();
    // The scene has already let go of the toggle, so clearing the pool destroys it. The list was
    // emptied just before, so any entry now would come from the destructor.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_TRUE(cleaned.empty());
    EXPECT_EQ(subs[1]->getNumberOfRunningActions(), 0);
    // The one reference left is the test's own, so neither the toggle, the pool nor an action
    // still holds the sub-item.
    EXPECT_EQ(subs[1]->getReferenceCount(), 1u);
    subs[1]->release();
    // The handler captures locals of this test by reference, so the engine is uninstalled before
    // they go out of scope.
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

}  // namespace menu_test
}  // namespace bolt
