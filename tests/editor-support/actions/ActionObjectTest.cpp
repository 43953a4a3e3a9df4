#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/editor-support/actions/ActionObject.h"
#include "bolt/scene/actions/CallFunc.h"
#include "tests/editor-support/actions/UiActionTestSupport.h"

namespace studio {
namespace action_object_test {

// Widget 1 moves along x from 0 at frame 0 to 100 at frame 10; widget 2 along y from 0 at frame 5
// to 50 at frame 30.
std::string twoNodes(const std::string& head) {
    return "{" + head + R"("actionnodelist": [
        {"ActionTag": 1, "actionframelist": [
            {"frameid": 0, "positionx": 0, "positiony": 0},
            {"frameid": 10, "positionx": 100, "positiony": 0}]},
        {"ActionTag": 2, "actionframelist": [
            {"frameid": 5, "positionx": 0, "positiony": 0},
            {"frameid": 30, "positionx": 0, "positiony": 50}]}]})";
}

class ActionObjectTest : public ui_action_test::UiActionTest {
protected:
    ActionObject* objectFromJson(const std::string& text) {
        ActionObject* object = ActionObject::create();
        object->readFromJson(json(text), root);
        return object;
    }
    // A callback that counts its runs and then does what the test says.
    bolt::CallFunc* counter(std::function<void()> then = nullptr) {
        return bolt::CallFunc::create([this, then] {
            ++completions;
            if (then) then();
        });
    }

    int completions = 0;
};

TEST_F(ActionObjectTest, ReadingTakesNameLoopUnitTimeAndTheLongestNodeAsTotalTime) {
    ActionObject* object = objectFromJson(twoNodes(R"("name": "slide", "loop": true, "unittime": 0.1,)"));
    EXPECT_STREQ(object->getName(), "slide");
    EXPECT_TRUE(object->getLoop());
    EXPECT_FLOAT_EQ(object->getUnitTime(), 0.1f);
    EXPECT_FLOAT_EQ(object->getTotalTime(), 2.5f);
    EXPECT_FALSE(object->isPlaying());

    ActionObject* unnamed = objectFromJson(R"({"unittime": 0.2})");
    EXPECT_STREQ(unnamed->getName(), "");
    EXPECT_FALSE(unnamed->getLoop());
    EXPECT_FLOAT_EQ(unnamed->getTotalTime(), 0.0f);
}

// The callback runs in the tick in which the last node's actions finish, and that tick also ends
// the play; widget 2's actions take 2.5 s from its first key frame.
TEST_F(ActionObjectTest, ACompletedPlayRunsTheCallbackOnceAndStops) {
    ActionObject* object = objectFromJson(twoNodes(R"("unittime": 0.1,)"));
    widget(1)->setPosition(bolt::Vec2(-5, -5));
    object->play(counter());
    EXPECT_TRUE(object->isPlaying());
    // Playing starts from time 0: each widget at its first key frame.
    EXPECT_EQ(widget(1)->getPosition(), bolt::Vec2(0, 0));

    ticks(6);
    EXPECT_NEAR(widget(1)->getPosition().x, 50.0f, 0.01f);
    EXPECT_NEAR(widget(2)->getPosition().y, 10.0f, 0.01f);
    ticks(18);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(object->isPlaying());

    int tick = 0;
    while (completions == 0 && tick < 10) {
        ticks(1);
        ++tick;
        EXPECT_EQ(object->isPlaying(), completions == 0);
    }
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(widget(1)->getPosition(), bolt::Vec2(100, 0));
    EXPECT_EQ(widget(2)->getPosition(), bolt::Vec2(0, 50));
    ticks(30);
    EXPECT_EQ(completions, 1);

    // A later play without a callback keeps the one held.
    object->play();
    ticks(40);
    EXPECT_EQ(completions, 2);
}

TEST_F(ActionObjectTest, ALoopingObjectRunsTheCallbackAndRewindsEachRound) {
    ActionObject* empty = objectFromJson(R"({"name": "idle", "loop": true})");
    int emptyRounds = 0;
    empty->play(bolt::CallFunc::create([&] { ++emptyRounds; }));
    // The scheduler starts a new check on the tick after it is scheduled; from then on the
    // restarted check runs on every tick.
    ticks(1);
    EXPECT_EQ(emptyRounds, 0);
    ticks(3);
    EXPECT_EQ(emptyRounds, 3);
    EXPECT_TRUE(empty->isPlaying());
    empty->stop();
    ticks(3);
    EXPECT_EQ(emptyRounds, 3);

    ActionObject* object = objectFromJson(R"({"loop": true, "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 1, "actionframelist": [
            {"frameid": 0, "positionx": 0, "positiony": 0},
            {"frameid": 5, "positionx": 100, "positiony": 0}]}]})");
    object->play(counter());
    ticks(8);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(object->isPlaying());
    // The new round started from frame 0 and has advanced since.
    EXPECT_LT(widget(1)->getPosition().x, 100.0f);
    ticks(7);
    EXPECT_EQ(completions, 2);
}

// Pausing only changes the flags: the widgets move on, and the end of the run is still seen.
TEST_F(ActionObjectTest, PauseLeavesTheWidgetsAnimating) {
    ActionObject* object = objectFromJson(twoNodes(R"("unittime": 0.1,)"));
    object->play(counter());
    ticks(3);
    object->pause();
    EXPECT_FALSE(object->isPlaying());
    const float pausedAt = widget(1)->getPosition().x;
    ticks(3);
    EXPECT_GT(widget(1)->getPosition().x, pausedAt);
    ticks(30);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(object->isPlaying());
}

TEST_F(ActionObjectTest, StopHaltsTheWidgetsAndTheCheck) {
    ActionObject* object = objectFromJson(twoNodes(R"("unittime": 0.1,)"));
    object->play(counter());
    ticks(4);
    object->stop();
    EXPECT_FALSE(object->isPlaying());
    const bolt::Vec2 stopped = widget(1)->getPosition();
    ticks(40);
    EXPECT_EQ(widget(1)->getPosition(), stopped);
    EXPECT_EQ(completions, 0);
}

// A callback may stop its action, play it again or drop it altogether; what it did stands.
TEST_F(ActionObjectTest, WhatTheCallbackDoesToItsActionStands) {
    ActionObject* looping = objectFromJson(R"({"loop": true})");
    looping->play(counter([&] { looping->stop(); }));
    ticks(3);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(looping->isPlaying());

    completions = 0;
    ActionObject* replayed = objectFromJson(R"({"loop": false})");
    replayed->play(counter([&] {
        if (completions < 3) replayed->play();
    }));
    ticks(5);
    EXPECT_EQ(completions, 3);
    EXPECT_FALSE(replayed->isPlaying());

    // The last owner lets go from inside the callback: the tick ends without touching it again.
    completions = 0;
    ActionObject* owned = ActionObject::create();
    owned->retain();
    owned->setLoop(true);
    owned->play(counter([&] {
        if (owned != nullptr) {
            owned->release();
            owned = nullptr;
        }
    }));
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ticks(4);
    EXPECT_EQ(completions, 1);
}

TEST_F(ActionObjectTest, AnObjectDroppedWhilePlayingLeavesNoCheckBehind) {
    ActionObject* object = ActionObject::create();
    object->retain();
    object->readFromJson(json(twoNodes(R"("unittime": 0.1,)")), root);
    object->play(counter());
    ticks(2);
    object->release();
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ticks(40);
    EXPECT_EQ(completions, 0);
}

TEST_F(ActionObjectTest, SettingTheUnitTimeRebuildsEveryNode) {
    ActionObject* object = objectFromJson(twoNodes(R"("unittime": 0.1,)"));
    object->setUnitTime(0.2f);
    object->play(counter());
    ticks(11);
    EXPECT_NEAR(widget(1)->getPosition().x, 50.0f, 0.01f);
}

// Binary files store every value as text, booleans as "0" and "1".
TEST_F(ActionObjectTest, ABinaryObjectLoopsOnlyForAnIntegerOne) {
    struct Case {
        const char* loop;  // the JSON value the file was written from
        bool looping;
    };
    for (const Case& c :
         {Case{"1", true}, Case{"true", true}, Case{R"("01")", true}, Case{R"("1.9")", true},
          Case{R"("true")", false}, Case{"2", false}, Case{"false", false}, Case{R"("")", false}}) {
        ui_action_test::BinaryDocument& file = binary(R"({"name": "wave", "loop": )" + std::string(c.loop) +
                                                      R"(, "unittime": 0.25, "actionnodelist": [
            {"ActionTag": 1, "actionframelist": [
                {"frameid": 2, "positionx": 0, "positiony": 0},
                {"frameid": 6, "positionx": 8, "positiony": 0}]}]})");
        ActionObject* object = ActionObject::create();
        object->readFromBinary(file.loader(), file.root(), root);
        EXPECT_EQ(object->getLoop(), c.looping) << c.loop;
        EXPECT_STREQ(object->getName(), "wave");
        EXPECT_FLOAT_EQ(object->getUnitTime(), 0.25f);
        EXPECT_FLOAT_EQ(object->getTotalTime(), 1.0f);
        object->updateToFrameByTime(1.0f);
        EXPECT_FLOAT_EQ(object->getCurrentTime(), 1.0f);
        EXPECT_NEAR(widget(1)->getPosition().x, 4.0f, 1e-3f);
    }
}

}  // namespace action_object_test
}  // namespace studio
