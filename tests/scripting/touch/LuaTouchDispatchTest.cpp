#include <gtest/gtest.h>

#include "tests/scripting/touch/TouchTestSupport.h"

namespace bolt {
namespace script_touch_test {

using TouchDispatch = ScriptTouchTest;

TEST_F(TouchDispatch, OneByOneRecordGetsEachPhaseFirstCapturingThenTargeting) {
    addNode(1, Rect(10, 10, 50, 50));
    run("n1:setTouchEnabled(true)");

    began(501, 20, 30);
    EXPECT_EQ(journal(), "1:3:capturing:began 1:2:targeting:began");
    run("assert(lastEvent.mode == 1 and near(lastEvent.x, 20) and near(lastEvent.y, 30))");
    moved(501, 25, 35);
    EXPECT_EQ(journal(), "1:3:capturing:moved 1:2:targeting:moved");
    run("assert(near(lastEvent.x, 25) and near(lastEvent.y, 35) and near(lastEvent.prevX, 20) and "
        "near(lastEvent.prevY, 30))");
    ended(501, 25, 35);
    EXPECT_EQ(journal(), "1:3:capturing:ended 1:2:targeting:ended");
    EXPECT_TRUE(LuaTouchEventManager::getInstance()->getTouchingTargets().empty());

    // Outside its box (the edge counts as inside): nothing.
    began(502, 61, 30);
    ended(502, 61, 30);
    EXPECT_EQ(journal(), "");
    began(503, 60, 60);
    EXPECT_EQ(journal(), "1:3:capturing:began 1:2:targeting:began");
}

TEST_F(TouchDispatch, AncestorRecordsCaptureFirstAndCanStopTheTouch) {
    Node* parent = addNode(1, Rect(0, 0, 100, 100));
    Node* child = addNode(2, Rect(10, 10, 20, 20), parent);
    addNode(3, Rect(0, 0, 10, 10), child);
    // The parent has a record without touch enabled; the grandchild's node has none at all.
    run("n1:setTouchCaptureEnabled(true); n2:setTouchEnabled(true)");

    began(1, 15, 15);
    EXPECT_EQ(journal(), "1:3:capturing:began 2:3:capturing:began 2:2:targeting:began");
    ended(1, 15, 15);
    EXPECT_EQ(journal(), "1:3:capturing:ended 2:3:capturing:ended 2:2:targeting:ended");

    // An ancestor that answers false in the capture phase gives the touch up: no target phase,
    // and the record does not join the sequence.
    run("answers[1] = false");
    began(2, 15, 15);
    EXPECT_EQ(journal(), "1:3:capturing:began");
    moved(2, 16, 16);
    ended(2, 16, 16);
    EXPECT_EQ(journal(), "");

    // A capture flag turned off anywhere on the path: the record never receives a touch.
    run("answers[1] = nil; n1:setTouchCaptureEnabled(false)");
    began(3, 15, 15);
    ended(3, 15, 15);
    EXPECT_EQ(journal(), "");
}

TEST_F(TouchDispatch, RecordsAreRankedByDrawingOrderAndSwallowStopsTheWalk) {
    addNode(1, Rect(0, 0, 100, 100), nullptr, 0);
    addNode(2, Rect(20, 20, 100, 100), nullptr, 1);  // drawn on top
    Node* under = addNode(3, Rect(0, 0, 100, 100), nullptr, -1);
    under->setGlobalZOrder(-5);
    run("n1:setTouchEnabled(true); n3:setTouchEnabled(true); n2:setTouchEnabled(true)");
    frame();

    began(1, 50, 50);
    EXPECT_EQ(journal(), "2:3:capturing:began 2:2:targeting:began");
    ended(1, 50, 50);
    journal();

    run("n1:setTouchSwallowEnabled(false); n2:setTouchSwallowEnabled(false); "
        "n3:setTouchSwallowEnabled(false)");
    began(2, 50, 50);
    EXPECT_EQ(journal(),
              "2:3:capturing:began 2:2:targeting:began 1:3:capturing:began 1:2:targeting:began "
              "3:3:capturing:began 3:2:targeting:began");
    ended(2, 50, 50);
    EXPECT_EQ(journal(),
              "2:3:capturing:ended 2:2:targeting:ended 1:3:capturing:ended 1:2:targeting:ended "
              "3:3:capturing:ended 3:2:targeting:ended");

    // A hidden record is skipped; the next one in rank order takes the touch.
    run("n1:setTouchSwallowEnabled(true)");
    scene->getChildByTag(2)->setVisible(false);
    began(3, 50, 50);
    EXPECT_EQ(journal(), "1:3:capturing:began 1:2:targeting:began");
}

TEST_F(TouchDispatch, FingersOfOneBatchAndFingersAddedDuringASequence) {
    addNode(1, Rect(0, 0, 50, 50));                 // one by one
    addNode(2, Rect(0, 0, 160, 120), nullptr, -1);  // all at once, drawn under it
    run("n1:setTouchEnabled(true); n1:setTouchSwallowEnabled(false);"
        "n2:setTouchMode(0); n2:setTouchEnabled(true)");
    frame();  // the ranking follows the order of the last drawing

    // Two fingers in one batch: the one-by-one record owns the first finger inside its box only;
    // the all-at-once record gets the whole batch, also the finger outside its own box.
    touch(sim::TouchPhase::Began, {{11, Vec2(100, 100)}, {12, Vec2(10, 10)}, {13, Vec2(20, 20)}});
    EXPECT_EQ(
        journal(),
        "1:3:capturing:began 1:2:targeting:began 2:3:capturing:began[0,1,2] 2:2:targeting:began[0,1,2]");
    run("assert(lastEvent.points['1'].id == '1' and near(lastEvent.points['1'].x, 10) and "
        "near(lastEvent.points['1'].y, 10))");
    touch(sim::TouchPhase::Ended, {{11, Vec2(100, 100)}, {12, Vec2(10, 10)}, {13, Vec2(20, 20)}});
    EXPECT_EQ(
        journal(),
        "1:3:capturing:ended 1:2:targeting:ended 2:3:capturing:ended[0,1,2] 2:2:targeting:ended[0,1,2]");

    // A second finger during a sequence reaches only the all-at-once target, as "added".
    began(21, 10, 10);
    EXPECT_EQ(journal(),
              "1:3:capturing:began 1:2:targeting:began 2:3:capturing:began[0] 2:2:targeting:began[0]");
    began(22, 30, 30);
    EXPECT_EQ(journal(), "2:3:capturing:added[1] 2:2:targeting:added[1]");
    // Lifting the one-by-one record's finger while the other stays: it gets "ended" and leaves;
    // the all-at-once target hears "removed".
    ended(21, 10, 10);
    EXPECT_EQ(journal(),
              "1:3:capturing:ended 1:2:targeting:ended 2:3:capturing:removed[0] 2:2:targeting:removed[0]");
    moved(22, 31, 31);
    EXPECT_EQ(journal(), "2:3:capturing:moved[1] 2:2:targeting:moved[1]");
    ended(22, 31, 31);
    EXPECT_EQ(journal(), "2:3:capturing:ended[1] 2:2:targeting:ended[1]");
    EXPECT_TRUE(LuaTouchEventManager::getInstance()->getTouchingTargets().empty());
    EXPECT_TRUE(LuaTouchEventManager::getInstance()->getTouchIds().empty());
}

TEST_F(TouchDispatch, CancelEndsTheSequence) {
    addNode(1, Rect(0, 0, 50, 50));
    run("n1:setTouchEnabled(true)");
    began(1, 10, 10);
    journal();
    touch(sim::TouchPhase::Cancelled, {{1, Vec2(10, 10)}});
    EXPECT_EQ(journal(), "1:3:capturing:cancelled 1:2:targeting:cancelled");
    EXPECT_TRUE(LuaTouchEventManager::getInstance()->getTouchingTargets().empty());
    EXPECT_TRUE(LuaTouchEventManager::getInstance()->getTouchIds().empty());
}

TEST_F(TouchDispatch, ChangesFromHandlersTakeEffectAfterTheDispatch) {
    addNode(1, Rect(0, 0, 50, 50));
    addNode(2, Rect(60, 0, 50, 50));
    run("n1:setTouchEnabled(true); n2:setTouchEnabled(true)");
    LuaTouchEventManager* manager = LuaTouchEventManager::getInstance();

    // Disabling touch inside its own moved handler: the record stays listed during the dispatch,
    // and the clean-up pass after it drops the record.
    run("answers[1] = function(node, event)"
        "  if event.name == 'moved' and event.phase == 'targeting' then"
        "    node:setTouchEnabled(false) end"
        "  return true end");
    began(1, 10, 10);
    moved(1, 12, 12);
    EXPECT_EQ(journal(), "1:3:capturing:began 1:2:targeting:began 1:3:capturing:moved 1:2:targeting:moved");
    EXPECT_EQ(manager->getTouchableNodes().size(), 1);
    // The target still finishes its sequence.
    moved(1, 13, 13);
    EXPECT_EQ(journal(), "1:3:capturing:moved 1:2:targeting:moved");
    ended(1, 13, 13);
    journal();

    // removeTouchEvent during its own moved handler: detached at once, nothing more is delivered.
    run("answers[2] = function(node, event)"
        "  if event.name == 'moved' and event.phase == 'capturing' then node:removeTouchEvent() end"
        "  return true end");
    began(2, 70, 10);
    EXPECT_EQ(journal(), "2:3:capturing:began 2:2:targeting:began");
    moved(2, 71, 11);
    moved(2, 72, 12);
    ended(2, 72, 12);
    EXPECT_EQ(journal(), "2:3:capturing:moved");
    run("assert(n2:isTouchEnabled() == false and n2:getTouchMode() == 1)");
    // That was the last touchable record: the manager is gone, and the next one starts afresh.
    EXPECT_EQ(LuaTouchEventManager::peekInstance(), nullptr);
    run("n1:setTouchEnabled(true)");
    ASSERT_NE(LuaTouchEventManager::peekInstance(), nullptr);
    EXPECT_TRUE(LuaTouchEventManager::peekInstance()->isListening());
    began(3, 10, 10);
    EXPECT_EQ(journal(), "1:3:capturing:began 1:2:targeting:began");
}

TEST_F(TouchDispatch, HandlersMayEndTheManagerDuringTheBeganWalk) {
    addNode(1, Rect(0, 0, 50, 50));
    addNode(2, Rect(0, 0, 50, 50));
    run("n1:setTouchEnabled(true); n2:setTouchEnabled(true); n1:setTouchSwallowEnabled(false);"
        "n2:setTouchSwallowEnabled(false)");
    // The first record to hear the touch disables both records, which ends the manager.
    run("answers[2] = function(node, event) n1:setTouchEnabled(false); n2:setTouchEnabled(false); return "
        "true end");
    began(1, 10, 10);
    ended(1, 10, 10);
    EXPECT_EQ(journal(), "2:3:capturing:began 2:2:targeting:began");
    EXPECT_EQ(LuaTouchEventManager::peekInstance(), nullptr);
}

TEST_F(TouchDispatch, SettingTheModeOfAnEnabledRecordMovesItToTheEnd) {
    addNode(1, Rect(0, 0, 50, 50));
    addNode(2, Rect(0, 0, 50, 50));
    run("n1:setTouchEnabled(true); n2:setTouchEnabled(true)");
    LuaTouchEventManager* manager = LuaTouchEventManager::getInstance();
    ASSERT_EQ(manager->getTouchableNodes().size(), 2);
    LuaEventNode* first = manager->getTouchableNodes().at(0);
    run("n1:setTouchMode(0)");
    EXPECT_EQ(manager->getTouchableNodes().size(), 2);
    EXPECT_EQ(manager->getTouchableNodes().at(1), first);
    // The ranking puts the top node first again.
    began(1, 10, 10);
    EXPECT_EQ(journal(), "2:3:capturing:began 2:2:targeting:began");
}

TEST_F(TouchDispatch, ADestroyedNodeLeavesNoRecordBehind) {
    Node* node = addNode(1, Rect(0, 0, 50, 50));
    addNode(2, Rect(0, 0, 50, 50), nullptr, -1);
    run("n1:setTouchEnabled(true); n2:setTouchEnabled(true); n1 = nil");
    LuaTouchEventManager* manager = LuaTouchEventManager::getInstance();
    ASSERT_EQ(manager->getTouchableNodes().size(), 2);
    // The scene held the last reference.
    node->removeFromParent();
    drain();
    EXPECT_EQ(manager->getTouchableNodes().size(), 1);
    EXPECT_EQ(LuaNodeManager::getInstance()->getEventNodes().size(), 1);
    began(1, 10, 10);
    EXPECT_EQ(journal(), "2:3:capturing:began 2:2:targeting:began");
}

TEST_F(TouchDispatch, NoDispatcherOrAScriptErrorDeliversNothing) {
    addNode(1, Rect(0, 0, 50, 50));
    run("n1:setTouchEnabled(true)");
    run("answers[1] = function() error('boom') end");
    began(1, 10, 10);
    // The capture phase failed, so the record gave the touch up.
    EXPECT_EQ(journal(), "1:3:capturing:began");
    EXPECT_TRUE(LuaTouchEventManager::getInstance()->getTouchingTargets().empty());
    ended(1, 10, 10);

    run("rawset(bt.Node, 'EventDispatcher', 42)");
    began(2, 10, 10);
    ended(2, 10, 10);
    EXPECT_EQ(journal(), "");
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace script_touch_test
}  // namespace bolt
