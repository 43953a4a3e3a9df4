#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/actions/ActionNode.h"
#include "bolt/scene/actions/Spawn.h"
#include "tests/editor-support/actions/UiActionTestSupport.h"

namespace studio {
namespace action_node_test {

// Widget 1 moves from (10, 0) at frame 5 to (110, 20) at frame 15.
const char* const kMover = R"({"ActionTag": 1, "actionframelist": [
    {"frameid": 5, "tweenType": 0, "positionx": 10, "positiony": 0},
    {"frameid": 15, "tweenType": 0, "positionx": 110, "positiony": 20}]})";

class ActionNodeTest : public ui_action_test::UiActionTest {
protected:
    ActionNode* nodeFromJson(const std::string& text, bolt::Ref* layout) {
        ActionNode* node = ActionNode::create();
        node->readFromJson(json(text), layout);
        node->setUnitTime(0.1f);
        return node;
    }
};

TEST_F(ActionNodeTest, SeekingPutsTheWidgetWhereItsKeyFramesSayAtThatTime) {
    ActionNode* node = nodeFromJson(kMover, root);
    bolt::ui::Widget* mover = widget(1);
    struct Case {
        float time;
        bool found;
        bolt::Vec2 position;  // (-7, -7): the widget is left where it was
    };
    const Case cases[] = {
        {0.0f, false, {10, 0}},   // before the first key frame: the first frame's value
        {0.5f, true, {10, 0}},    // on a key frame: that frame's value
        {1.0f, true, {60, 10}},   // between: the share of the way, linear here
        {1.5f, true, {110, 20}},  // on the last key frame
        {2.0f, false, {-7, -7}},  // after the last: nothing changes
    };
    for (const Case& c : cases) {
        mover->setPosition(bolt::Vec2(-7, -7));
        EXPECT_EQ(node->seekToTime(c.time), c.found) << c.time;
        EXPECT_NEAR(mover->getPosition().x, c.position.x, 1e-3f) << c.time;
        EXPECT_NEAR(mover->getPosition().y, c.position.y, 1e-3f) << c.time;
    }
}

TEST_F(ActionNodeTest, PlayingRunsTheKeyFramesOnTheWidgetUntilDone) {
    ActionNode* node = nodeFromJson(kMover, root);
    bolt::ui::Widget* mover = widget(1);
    EXPECT_TRUE(node->isDoneOnce());

    node->seekToTime(0.0f);
    node->play();
    EXPECT_FALSE(node->isDoneOnce());
    ticks(6);  // the first tick starts the actions, each later one advances them 0.1 s
    EXPECT_NEAR(mover->getPosition().x, 60.0f, 0.01f);
    EXPECT_NEAR(mover->getPosition().y, 10.0f, 0.01f);
    EXPECT_FALSE(node->isDoneOnce());
    ticks(6);
    EXPECT_TRUE(node->isDoneOnce());
    EXPECT_EQ(mover->getPosition(), bolt::Vec2(110, 20));

    // Stopping leaves the widget where the actions had taken it.
    node->seekToTime(0.0f);
    node->play();
    ticks(3);
    node->stop();
    const bolt::Vec2 stopped = mover->getPosition();
    ticks(10);
    EXPECT_EQ(mover->getPosition(), stopped);
    EXPECT_LT(stopped.x, 110.0f);
}

// A property with one key frame has nothing to animate towards: it gets no sequence, but seeking
// still sets its value; a node with only such properties builds no actions at all.
TEST_F(ActionNodeTest, ALoneKeyFrameMakesNoActionButSeekingSetsIt) {
    ActionNode* node = nodeFromJson(R"({"ActionTag": 2, "actionframelist": [
        {"frameid": 0, "rotation": 45, "opacity": 300, "scalex": 2, "scaley": 3,
         "colorr": 1, "colorg": 2, "colorb": 259}]})",
                                    root);
    bolt::ui::Widget* target = widget(2);
    EXPECT_EQ(node->buildSpawn(), nullptr);
    node->play();
    EXPECT_TRUE(node->isDoneOnce());

    node->seekToTime(0.0f);
    EXPECT_FLOAT_EQ(target->getRotation(), 45.0f);
    EXPECT_EQ(target->getOpacity(), 44);
    EXPECT_FLOAT_EQ(target->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(target->getScaleY(), 3.0f);
    EXPECT_EQ(target->getColor(), bolt::Color3B(1, 2, 3));

    // Next to a moving property, the lone frame adds nothing to the length of the spawn.
    ActionNode* mixed = nodeFromJson(R"({"ActionTag": 2, "actionframelist": [
        {"frameid": 0, "rotation": 45, "positionx": 0, "positiony": 0},
        {"frameid": 10, "positionx": 5, "positiony": 5}]})",
                                     root);
    bolt::Spawn* spawn = mixed->buildSpawn();
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 1.0f);
}

TEST_F(ActionNodeTest, AnUnboundNodeChangesNothing) {
    bolt::Node* notAWidget = bolt::Node::create();
    ActionNode* node = nodeFromJson(kMover, notAWidget);
    EXPECT_EQ(node->getTargetNode(), nullptr);
    EXPECT_EQ(node->buildSpawn(), nullptr);
    node->seekToTime(1.0f);
    node->play();
    ticks(3);
    EXPECT_TRUE(node->isDoneOnce());
    EXPECT_EQ(widget(1)->getPosition(), bolt::Vec2::ZERO);

    // A tag no widget carries leaves it unbound too.
    EXPECT_EQ(nodeFromJson(R"({"ActionTag": 9, "actionframelist": []})", root)->getTargetNode(), nullptr);
}

// The binary form: every value is a text, and a frame is made when its last key comes.
TEST_F(ActionNodeTest, ABinaryNodeReadsItsFramesInKeyOrder) {
    // Red comes first in the first frame object: its green and blue were never given.
    ui_action_test::BinaryDocument& file = binary(R"({"ActionTag": 3, "actionframelist": [
        {"frameid": 0, "tweenType": 0, "positionx": 10, "positiony": 20, "colorr": 300},
        {"frameid": 10, "tweenType": -1, "tweenParameter": [0, 0.9, 1, 1], "positionx": 110, "positiony": 20,
         "colorb": 5, "colorg": 6, "colorr": 7}]})");
    ActionNode* node = ActionNode::create();
    node->readFromBinary(file.loader(), file.root(), root);
    node->setUnitTime(0.1f);
    bolt::ui::Widget* target = widget(3);
    ASSERT_EQ(node->getTargetNode(), target);
    EXPECT_EQ(node->firstFrameIndex(), 0);
    EXPECT_EQ(node->lastFrameIndex(), 10);

    node->seekToTime(0.0f);
    EXPECT_EQ(target->getPosition(), bolt::Vec2(10, 20));
    EXPECT_EQ(target->getColor(), bolt::Color3B(44, 255, 255));
    // Halfway through the custom curve (0, 0.9, 1, 1): 0.8375 of the way.
    node->seekToTime(0.5f);
    EXPECT_NEAR(target->getPosition().x, 93.75f, 1e-3f);
    node->seekToTime(1.0f);
    EXPECT_EQ(target->getColor(), bolt::Color3B(7, 6, 5));
}

// Lists and values of the wrong kind read as absent; counts come from what the file holds.
TEST_F(ActionNodeTest, MalformedFrameListsReadAsEmpty) {
    const char* const documents[] = {
        R"({"ActionTag": 1, "actionframelist": 7})",
        R"({"ActionTag": 1, "actionframelist": {"frameid": 3, "positionx": 1}})",
        R"({"ActionTag": 1, "actionframelist": [3, null, "x", []]})",
    };
    for (const char* text : documents) {
        ActionNode* node = nodeFromJson(text, root);
        EXPECT_EQ(node->getTargetNode(), widget(1)) << text;
        EXPECT_EQ(node->lastFrameIndex(), 0) << text;
        EXPECT_EQ(node->buildSpawn(), nullptr) << text;
        EXPECT_FALSE(node->seekToTime(0.0f)) << text;
    }

    // A bad parameter list only loses its parameters.
    ActionNode* node = nodeFromJson(R"({"ActionTag": 1, "actionframelist": [
        {"frameid": 0, "positionx": 0, "positiony": 0},
        {"frameid": 10, "tweenType": -1, "tweenParameter": "0 1 1 1", "positionx": 100, "positiony": 0}]})",
                                    root);
    node->seekToTime(0.5f);
    EXPECT_NEAR(widget(1)->getPosition().x, 50.0f, 1e-3f);

    ui_action_test::BinaryDocument& file = binary(R"({"ActionTag": "1", "actionframelist": "5"})");
    ActionNode* fromBinary = ActionNode::create();
    fromBinary->readFromBinary(file.loader(), file.root(), root);
    EXPECT_EQ(fromBinary->getTargetNode(), widget(1));
    EXPECT_EQ(fromBinary->lastFrameIndex(), 0);
    fromBinary->readFromBinary(file.loader(), nullptr, root);
    fromBinary->readFromBinary(nullptr, file.root(), root);
}

}  // namespace action_node_test
}  // namespace studio
