/*
 * Injected finger touches exercise how a menu claims, tracks and ends a touch, and later tests
 * check the positions its alignment calls give to items. The touch fixture puts items A and B left
 * and right of the window's centre. An activation appends a name to the journal, while a touch the
 * menu leaves alone raises a counter in a second listener, so each touch shows up on one side or
 * the other. The alignment fixture needs no touches: it builds menus from lists of sizes and
 * compares child positions with sums worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/text-and-drawing/menus/MenuTestSupport.h"

namespace bolt {
namespace menu_test {

// Two items side by side in a menu on the running scene, and a listener below the menu that hears
// every touch the menu does not claim.
class MenuTouchTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A failed ASSERT in the base SetUp() returns only from that function, so it has to be
        // checked here before the scene and director are used.
        if (HasFatalFailure()) return;
        a = item("A", Vec2(-100, 0));
        b = item("B", Vec2(100, 0));
        menu = Menu::create(a, b, nullptr);
        ASSERT_NE(menu, nullptr);
        scene->addChild(menu);
        below = EventListenerTouchOneByOne::create();
        // Returning false leaves the touch unclaimed, so this listener hears touch beginnings only
        // and the counter rises once for each touch passed on.
        below->onTouchBegin = [this](Touch*, Event*) {
            ++passedOn;
            return false;
        };
        director->getEventDispatcher()->addEventListenerWithFixedPriority(below, 1);
    }
    void TearDown() override {
        // The listener's lambda captures the fixture, so it is removed before the fixture is torn
        // down. The pointer is still null if SetUp() stopped early.
        if (below) director->getEventDispatcher()->removeEventListener(below);
        MenuTest::TearDown();
    }

    MenuItem* a = nullptr;
    MenuItem* b = nullptr;
    Menu* menu = nullptr;
    EventListenerTouchOneByOne* below = nullptr;
    int passedOn = 0;
};

TEST_F(MenuTouchTest, CreationFillsTheWindowWithItemsInOrder) {
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(menu->getState(), Menu::WAITING);
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(menu->getContentSize().width, winSize.width);
    EXPECT_EQ(menu->getPosition(), Vec2(winSize.width / 2, winSize.height / 2));
    ASSERT_EQ(menu->getChildrenCount(), 2u);
    EXPECT_EQ(menu->getChildren()[0], a);
    // The z-order follows the argument order, which makes B the later child and so the one that
    // wins where the two overlap.
    EXPECT_EQ(a->getLocalZOrder(), 0);
    EXPECT_EQ(b->getLocalZOrder(), 1);
    menu->setTag(7);
    EXPECT_EQ(menu->getDescription(), "<Menu | Tag = 7>");
    a->setTag(3);
    EXPECT_EQ(a->getDescription(), "<MenuItem | tag = 3>");
    // The item is centred on its position: x = -100 - 100 / 2 = -150 and y = 0 - 40 / 2 = -20.
    EXPECT_EQ(a->rect(), Rect(-150, -20, 100, 40));
}

// A director may be left without a dispatcher: a menu made then is made, and takes no touches.
TEST_F(MenuTouchTest, AMenuMadeWithoutADispatcherIsMadeWithoutItsListener) {
    EventDispatcher* dispatcher = director->getEventDispatcher();
    // The extra reference keeps the dispatcher alive while the director does not hold it.
    dispatcher->retain();
    director->setEventDispatcher(nullptr);
    Menu* alone = Menu::create();
    // The dispatcher is put back before the first ASSERT, since an early return would otherwise
    // leave the director without one for TearDown(). The new menu still has none, so it took what
    // the director had at its creation.
    director->setEventDispatcher(dispatcher);
    dispatcher->release();
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->getEventDispatcher(), nullptr);
}

TEST_F(MenuTouchTest, ATapCallsTheCallbackOfTheItemUnderTheFinger) {
    const Vec2 onA = at(-100, 0);
    began(1, onA.x, onA.y);
    EXPECT_EQ(menu->getState(), Menu::TRACKING_TOUCH);
    EXPECT_TRUE(a->isSelected());
    // Touching down only selects. The callback waits for the finger to lift.
    EXPECT_EQ(journal, "");
    ended(1, onA.x, onA.y);
    EXPECT_EQ(journal, "A ");
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->getState(), Menu::WAITING);
    EXPECT_EQ(passedOn, 0);

    // The edges belong to the item.
    const Vec2 corner = at(50 + 100, 20);
    // B is centred at x = 100 and is 100 by 40, so its upper right corner is (150, 20), exactly
    // the point tapped.
    tap(corner.x, corner.y);
    EXPECT_EQ(journal, "A B ");
}

TEST_F(MenuTouchTest, MovingOffUnselectsAndTheItemUnderTheFingerAtTheEndIsActivated) {
    const Vec2 onA = at(-100, 0), onB = at(100, 0), off = at(0, 200);
    began(1, onA.x, onA.y);
    // The finger goes straight from A to B, so a single move has to unselect one item and select
    // the other. Lifting then activates B, although the touch began on A.
    moved(1, onB.x, onB.y);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    ended(1, onB.x, onB.y);
    EXPECT_EQ(journal, "B ");

    journal.clear();
    began(1, onA.x, onA.y);
    moved(1, off.x, off.y);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    moved(1, onA.x, onA.y);  // back on: selected again
    EXPECT_TRUE(a->isSelected());
    moved(1, off.x, off.y);
    // The touch stays with the menu while the finger is off the items. Lifting there activates
    // nothing but still returns the menu to WAITING.
    ended(1, off.x, off.y);
    EXPECT_EQ(journal, "");
    EXPECT_EQ(menu->getState(), Menu::WAITING);

    // A cancelled touch activates nothing.
    began(1, onA.x, onA.y);
    cancel(1);
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(journal, "");
    EXPECT_EQ(menu->getState(), Menu::WAITING);
}

TEST_F(MenuTouchTest, UnclaimedTouchesPassOn) {
    const Vec2 onA = at(-100, 0), onB = at(100, 0), off = at(0, 200);
    // Outside every item.
    tap(off.x, off.y);
    EXPECT_EQ(passedOn, 1);

    // A second finger while one is tracked.
    began(1, onA.x, onA.y);
    // The second finger lands on B, which would become selected if the menu took it. It raises the
    // counter to 2 instead, and A keeps its own touch.
    began(2, onB.x, onB.y);
    EXPECT_EQ(passedOn, 2);
    EXPECT_FALSE(b->isSelected());
    ended(2, onB.x, onB.y);
    ended(1, onA.x, onA.y);
    EXPECT_EQ(journal, "A ");

    // A disabled menu, a hidden menu and a menu under a hidden parent claim nothing.
    journal.clear();
    menu->setEnabled(false);
    tap(onA.x, onA.y);
    menu->setEnabled(true);
    menu->setVisible(false);
    tap(onA.x, onA.y);
    menu->setVisible(true);
    Node* parent = Node::create();
    scene->addChild(parent);
    // The reference taken here keeps the menu alive while it is between its old parent and its new
    // one.
    menu->retain();
    menu->removeFromParent();
    parent->addChild(menu);
    menu->release();
    parent->setVisible(false);
    tap(onA.x, onA.y);
    EXPECT_EQ(journal, "");
    // Two touches had been passed on before, and the disabled menu, the hidden menu and the hidden
    // parent add one each: 2 + 3 = 5.
    EXPECT_EQ(passedOn, 5);
    parent->setVisible(true);
    tap(onA.x, onA.y);
    EXPECT_EQ(journal, "A ");
}

TEST_F(MenuTouchTest, TheLaterChildWinsUnlessItIsDisabledOrHidden) {
    // b over a.
    b->setPosition(Vec2(-80, 0));
    const Vec2 both = at(-90, 0);
    // B now covers x from -130 to -30 and A from -150 to -50, so -90 lies in both. The four taps
    // go to B, to A while B is disabled, to A while B is hidden, and past the menu once A is
    // disabled as well.
    tap(both.x, both.y);
    b->setEnabled(false);
    tap(both.x, both.y);
    b->setEnabled(true);
    b->setVisible(false);
    tap(both.x, both.y);
    a->setEnabled(false);
    tap(both.x, both.y);
    EXPECT_EQ(journal, "B A A ");
    EXPECT_EQ(passedOn, 1);
}

TEST_F(MenuTouchTest, AnItemRemovingItselfInItsCallbackLeavesNothingSelected) {
    a->setCallback([this](Ref* sender) {
        journal += "A ";
        static_cast<Node*>(sender)->removeFromParent();  // the menu held the last reference
    });
    const Vec2 onA = at(-100, 0);
    tap(onA.x, onA.y);
    EXPECT_EQ(journal, "A ");
    EXPECT_EQ(menu->getChildrenCount(), 1u);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    tap(onA.x, onA.y);  // nothing there any more
    EXPECT_EQ(passedOn, 1);
}

TEST_F(MenuTouchTest, AnItemRemovingTheMenuInItsCallbackEndsTheTouchSafely) {
    b->setCallback([this](Ref*) {
        journal += "B ";
        menu->removeFromParent();  // the scene held the last reference
    });
    const Vec2 onB = at(100, 0);
    const std::size_t children = scene->getChildrenCount();
    tap(onB.x, onB.y);
    EXPECT_EQ(journal, "B ");
    EXPECT_EQ(scene->getChildrenCount(), children - 1);
    // The menu died in the callback, so the pointer must not be used again. The next tap reaching
    // the other listener shows that the menu's own listener went with it.
    menu = nullptr;
    tap(onB.x, onB.y);
    EXPECT_EQ(passedOn, 1);
}

TEST_F(MenuTouchTest, RemovingTheSelectedItemWhileTrackingClearsTheSelection) {
    const Vec2 onA = at(-100, 0);
    // One by one, and all at once.
    began(1, onA.x, onA.y);
    ASSERT_EQ(menu->getSelectedItem(), a);
    // The menu has to forget the item as it is removed. Otherwise the lift that follows would act
    // on a selection that is no longer its child.
    menu->removeChild(a);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    ended(1, onA.x, onA.y);

    // C takes A's place, so the same touch point works for the second round. B is still a child
    // and is removed along with it.
    menu->addChild(item("C", Vec2(-100, 0)));
    began(1, onA.x, onA.y);
    ASSERT_NE(menu->getSelectedItem(), nullptr);
    menu->removeAllChildren();
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    ended(1, onA.x, onA.y);
    EXPECT_EQ(journal, "");
    EXPECT_EQ(menu->getState(), Menu::WAITING);

    // An item removing every item in its callback.
    MenuItem* d = item("D", Vec2(-100, 0));
    // setCallback() replaces the callback that item() installed, so this one has to write the
    // journal entry itself.
    d->setCallback([this](Ref*) {
        journal += "D ";
        menu->removeAllChildren();
    });
    menu->addChild(d);
    tap(onA.x, onA.y);
    EXPECT_EQ(journal, "D ");
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
}

TEST_F(MenuTouchTest, LeavingTheSceneWhileTrackingUnselects) {
    const Vec2 onA = at(-100, 0);
    began(1, onA.x, onA.y);
    // The extra reference keeps the menu readable after it leaves the scene, until the checks and
    // the late lift are done.
    menu->retain();
    menu->removeFromParent();
    EXPECT_FALSE(a->isSelected());
    EXPECT_EQ(menu->getState(), Menu::WAITING);
    EXPECT_EQ(menu->getSelectedItem(), nullptr);
    // The touch was already given up when the menu left the scene, so this lift must find nothing
    // to activate.
    ended(1, onA.x, onA.y);
    menu->release();
    EXPECT_EQ(journal, "");
}

// ---- alignment ----

class MenuAlignTest : public MenuTest {
protected:
    // Items of the given sizes, in a menu.
    Menu* menuOf(const std::vector<Size>& sizes) {
        Vector<MenuItem*> items;
        for (const Size& size : sizes) {
            MenuItem* made = MenuItem::create();
            made->setContentSize(size);
            // An unlikely starting position lets a test tell an item that an alignment call placed
            // from one it never touched.
            made->setPosition(Vec2(1234, 1234));
            items.pushBack(made);
        }
        return Menu::createWithArray(items);
    }
    static std::vector<Vec2> positions(Menu* menu) {
        std::vector<Vec2> out;
        for (Node* child : menu->getChildren()) out.push_back(child->getPosition());
        return out;
    }
    static ValueVector counts(const std::vector<int>& values) {
        ValueVector out;
        for (int v : values) out.push_back(Value(v));
        return out;
    }
};

TEST_F(MenuAlignTest, ItemsAreCentredInAColumnOrARow) {
    Menu* menu = menuOf({Size(20, 20), Size(30, 30), Size(40, 40)});
    menu->alignItemsVertically();
    // The padding works out as 5: 20 + 30 + 40 + 2 * 5 = 100, so the column's top is at 50. The
    // centres are 50 - 10 = 40, then 25 - 15 = 10, then -10 - 20 = -30. The row below uses the
    // same sums from -50 rightwards.
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(0, 40), Vec2(0, 10), Vec2(0, -30)}));
    menu->alignItemsHorizontally();
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(-40, 0), Vec2(-10, 0), Vec2(30, 0)}));

    // Scale counts; the padding is the one given.
    menu->getChildren()[2]->setScale(0.5f);
    // At half scale the third item counts as 20 high. From the top at 45 the centres are 45 - 10 =
    // 35, 15 - 15 = 0 and -25 - 10 = -35.
    menu->alignItemsVerticallyWithPadding(10);  // total 20 + 30 + 20 + 20 = 90
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(0, 35), Vec2(0, 0), Vec2(0, -35)}));
    menu->alignItemsHorizontallyWithPadding(0);  // total 70
    EXPECT_EQ(positions(menu), (std::vector<Vec2>{Vec2(-25, 0), Vec2(0, 0), Vec2(25, 0)}));
}

TEST_F(MenuAlignTest, GridsSpreadRowsAcrossTheWindowAndStackColumns) {
    const float w = winSize.width, h = winSize.height;
    Menu* rows = menuOf({Size(10, 20), Size(10, 30), Size(10, 40)});
    // The counts are items per row. Two items divide the window's width into thirds, and one sits
    // in the middle. Items hang from the top of their row: 37 - 10 = 27 and 37 - 15 = 22. The next
    // row starts at 37 - 35 = 2, so its item is at 2 - 20.
    rows->alignItemsInColumnsWithArray(counts({2, 1}));
    // Height -5 + (30 + 5) + (40 + 5) = 75, so the top is at 75 / 2 = 37.
    EXPECT_EQ(positions(rows),
              (std::vector<Vec2>{Vec2(w / 3 - w / 2, 27), Vec2(2 * w / 3 - w / 2, 22), Vec2(0, 2 - 20)}));

    Menu* columns = menuOf({Size(20, 10), Size(30, 20), Size(40, 30)});
    // Here the counts are items per column. The first column is centred at -40 + 15 = -25 and the
    // second at -5 + 20 = 15. The first item of each stands its column's height above the window's
    // bottom edge, 35 and 30, and the next one lies 20 lower.
    columns->alignItemsInRowsWithArray(counts({2, 1}));
    // Widths 30 and 40 (total 80, so x starts at -40); heights 35 and 30.
    EXPECT_EQ(positions(columns),
              (std::vector<Vec2>{Vec2(-25, 35 - h / 2), Vec2(-25, 15 - h / 2), Vec2(15, 30 - h / 2)}));
}

TEST_F(MenuAlignTest, GridSizesThatDoNotFitTheItemsAreSafe) {
    const int most = std::numeric_limits<int>::max();
    // The counts cover an empty list, zero, a negative, too few and too many for three items, and
    // the largest int. Since a row of n items is spread by n + 1, the last of these would not fit
    // an int after the addition.
    const std::vector<std::vector<int>> cases = {{},     {0},      {1}, {-3, 0}, {5}, {1, 1, 1, 1, 1},
                                                 {most}, {1, most}};
    // Item sizes a script may give: ordinary ones, and ones whose sums pass what an int holds.
    const std::vector<std::vector<Size>> itemSizes = {{Size(10, 20), Size(10, 30), Size(10, 40)},
                                                      {Size(3e9f, 3e9f), Size(3e9f, 3e9f), Size(3e9f, 3e9f)}};
    for (const auto& items : itemSizes) {
        for (const auto& sizes : cases) {
            for (bool byRows : {true, false}) {
                // Each combination gets a fresh menu, so every item starts again from 1234 and an
                // earlier alignment cannot hide a missing one.
                Menu* menu = menuOf(items);
                if (byRows) {
                    menu->alignItemsInColumnsWithArray(counts(sizes));
                } else {
                    menu->alignItemsInRowsWithArray(counts(sizes));
                }
                for (const Vec2& p : positions(menu)) {
                    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
                }
                // An empty list leaves the items where they were. With any other list here, even
                // {0} or {-3, 0}, at least the first item is placed.
                if (sizes.empty()) {
                    EXPECT_EQ(positions(menu)[0], Vec2(1234, 1234));
                } else {
                    EXPECT_NE(positions(menu)[0], Vec2(1234, 1234));
                }
            }
        }
    }
}

}  // namespace menu_test
}  // namespace bolt
