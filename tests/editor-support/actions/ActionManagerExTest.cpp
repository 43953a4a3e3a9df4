/*
 * Tests the manager that reads action lists from JSON or binary files and finds, plays and stops
 * the actions by file and action name. Lists are built as text in which each action takes the same
 * widget to its own x, so the final position tells which action ran. Reading a file again replaces
 * its list. Releasing the actions, or destroying the manager, stops what is playing and empties
 * the lookup.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "bolt/editor-support/actions/ActionManagerEx.h"
#include "bolt/scene/actions/CallFunc.h"
#include "tests/editor-support/actions/UiActionTestSupport.h"

namespace studio {
namespace action_manager_test {

using Actions = std::initializer_list<std::pair<const char*, int>>;

// An "actionlist" member whose actions each move widget 1 along x from 0 at frame 0 to `x` at
// frame 10, named as given.
std::string actionList(Actions actions) {
    std::string list;
    for (const auto& action : actions) {
        // Goes between actions only, since JSON allows no trailing comma.
        if (!list.empty()) list += ",";
        // Ten frames of 0.1 seconds make each action one second long.
        list += R"({"name": ")" + std::string(action.first) + R"(", "unittime": 0.1, "actionnodelist": [
            {"ActionTag": 1, "actionframelist": [
                {"frameid": 0, "positionx": 0, "positiony": 0},
                {"frameid": 10, "positionx": )" +
                std::to_string(action.second) + R"(, "positiony": 0}]}]})";
    }
    // Returned without the outer braces, so that a test can put two such members into one object.
    return R"("actionlist": [)" + list + "]";
}

// An "animation" object with that list.
std::string animation(Actions actions) {
    return "{" + actionList(actions) + "}";
}

class ActionManagerExTest : public ui_action_test::UiActionTest {
protected:
    void read(const std::string& fileName, const std::string& text) {
        ActionManagerEx::getInstance()->readActionListFromJson(fileName, json(text), root);
    }
    // Where an action leaves widget 1 when it is played to its end.
    float endOf(ActionObject* action) {
        // `ASSERT_NE` cannot be used in a function that returns a value. The failure is recorded
        // here, and the -1 below, which no test expects as a position, lets the test carry on.
        EXPECT_NE(action, nullptr);
        if (action == nullptr) return -1.0f;
        // Jumps straight to the end without ticks, so nothing has to be playing.
        action->updateToFrameByTime(action->getTotalTime());
        return widget(1)->getPosition().x;
    }
};

TEST_F(ActionManagerExTest, ActionsAreKeptUnderTheBareFileName) {
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    read("ui/a/menu.json", animation({{"open", 10}}));
    // Both paths reduce to "menu.json", so this read replaces the first list, and "open" ends at
    // 20 instead of 10.
    read("ui/b/menu.json", animation({{"open", 20}, {"close", 30}}));
    EXPECT_EQ(endOf(manager->getActionByName("menu.json", "open")), 20.0f);
    EXPECT_EQ(endOf(manager->getActionByName("ui/a/menu.json", "close")), 30.0f);
    // The directory is dropped from the lookup as well, so even a path that was not read finds the
    // list.
    EXPECT_EQ(endOf(manager->getActionByName("elsewhere/menu.json", "open")), 20.0f);

    // The extension is part of the key, and action names are matched with regard to case.
    EXPECT_EQ(manager->getActionByName("menu", "open"), nullptr);
    EXPECT_EQ(manager->getActionByName("menu.json", "Open"), nullptr);
    EXPECT_EQ(manager->getActionByName(nullptr, "open"), nullptr);
    EXPECT_EQ(manager->getActionByName("menu.json", nullptr), nullptr);
    EXPECT_EQ(manager->playActionByName("other.json", "open"), nullptr);
    EXPECT_EQ(manager->stopActionByName("menu.json", "missing"), nullptr);
}

TEST_F(ActionManagerExTest, TheFirstActionOfANameWins) {
    read("panel.json", animation({{"show", 40}, {"show", 80}}));
    // Both actions are called "show": 40 is the first one's goal, 80 would be the second's.
    EXPECT_EQ(endOf(ActionManagerEx::getInstance()->getActionByName("panel.json", "show")), 40.0f);
}

TEST_F(ActionManagerExTest, PlayAndStopByName) {
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    read("hud.json", animation({{"slide", 100}}));
    int completions = 0;
    ActionObject* action =
        manager->playActionByName("hud.json", "slide", bolt::CallFunc::create([&] { ++completions; }));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isPlaying());
    ticks(6);
    // Halfway through the one-second slide from 0 to 100.
    EXPECT_NEAR(widget(1)->getPosition().x, 50.0f, 0.01f);
    ticks(10);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(action->isPlaying());

    // Played again without a callback; it is the same object, not a copy made for each run.
    EXPECT_EQ(manager->playActionByName("hud.json", "slide"), action);
    ticks(3);
    EXPECT_EQ(manager->stopActionByName("hud.json", "slide"), action);
    EXPECT_FALSE(action->isPlaying());
    const float stopped = widget(1)->getPosition().x;
    ticks(20);
    // Compared exactly: a stopped action may not move the widget at all, neither onward nor back
    // to its start.
    EXPECT_EQ(widget(1)->getPosition().x, stopped);
    EXPECT_EQ(completions, 1);
}

TEST_F(ActionManagerExTest, ReleasingStopsEveryActionAndForgetsThem) {
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    read("hud.json", animation({{"slide", 100}}));
    read("menu.json", animation({{"open", 10}}));
    manager->playActionByName("hud.json", "slide");
    ticks(3);
    const float stopped = widget(1)->getPosition().x;
    // One action is playing and the other has not been started; both must be forgotten.
    manager->releaseActions();
    ticks(20);
    EXPECT_EQ(widget(1)->getPosition().x, stopped);
    EXPECT_EQ(manager->getActionByName("hud.json", "slide"), nullptr);
    EXPECT_EQ(manager->getActionByName("menu.json", "open"), nullptr);

    // A list read again replaces the one held, even while one of its actions plays.
    read("hud.json", animation({{"slide", 100}}));
    manager->playActionByName("hud.json", "slide");
    ticks(2);
    // Replaces the list while "slide" is moving the widget. The ticks that follow would expose an
    // action still being updated after its list was dropped.
    read("hud.json", animation({{"fade", 5}}));
    ticks(20);
    EXPECT_EQ(manager->getActionByName("hud.json", "slide"), nullptr);
    EXPECT_EQ(endOf(manager->getActionByName("hud.json", "fade")), 5.0f);
}

TEST_F(ActionManagerExTest, ABinaryActionListIsTheFirstActionListChild) {
    // Two "actionlist" members: the first is the list.
    ui_action_test::BinaryDocument& file =
        binary("{" + actionList({{"open", 60}, {"close", 70}}) + ", " + actionList({{"open", 90}}) + "}");
    ActionManagerEx* manager = ActionManagerEx::getInstance();
    manager->readActionListFromBinary("ui/dialog.csb", root, file.loader(), file.root());
    // 60 comes from the first list; 90 would mean that the second had been used. The directory is
    // dropped from binary file names too.
    EXPECT_EQ(endOf(manager->getActionByName("dialog.csb", "open")), 60.0f);
    EXPECT_EQ(endOf(manager->getActionByName("dialog.csb", "close")), 70.0f);

    // Without an action list the file's entry is emptied.
    ui_action_test::BinaryDocument& bare = binary(R"({"actionlist": "none"})");
    // Here "actionlist" is a string, not a list. The read still replaces the entry, so the earlier
    // "open" is gone rather than kept as a fallback.
    manager->readActionListFromBinary("dialog.csb", root, bare.loader(), bare.root());
    EXPECT_EQ(manager->getActionByName("dialog.csb", "open"), nullptr);
}

TEST_F(ActionManagerExTest, DestroyingTheManagerReleasesItsActions) {
    read("hud.json", animation({{"slide", 100}}));
    ActionObject* action = ActionManagerEx::getInstance()->playActionByName("hud.json", "slide");
    ASSERT_NE(action, nullptr);
    ticks(2);
    // The manager goes while its action is playing. `action` is not used after this point, because
    // the manager held it.
    ActionManagerEx::destroyInstance();
    const float stopped = widget(1)->getPosition().x;
    ticks(20);
    EXPECT_EQ(widget(1)->getPosition().x, stopped);
    // `getInstance()` makes a new manager here, which knows none of the old files.
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("hud.json", "slide"), nullptr);
}

}  // namespace action_manager_test
}  // namespace studio
