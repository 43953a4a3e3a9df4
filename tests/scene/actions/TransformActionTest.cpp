/*
 * Runs move, rotate, scale, skew, jump and Bezier actions on nodes and compares what the nodes
 * show with worked numbers. The main test walks a table: a row prepares a node, makes an action,
 * steps it through its sample times and reads one property as a Vec3. Other tests cover reversal,
 * several position actions on one node, refused arguments and updates after a stop. Time advances
 * only through frames(), and a new action needs a frame of no length before the timed ones. Pose
 * is a snapshot for the tests that compare a node's whole state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionTransform.h"
#include "bolt/scene/actions/Sequence.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace transform_action_test {

using action_test::ActionFixture;

// Everything a transform action can change, read in one go.
struct Pose {
    Vec3 position;
    float rotationX = 0.0f;  // rotation skews
    float rotationY = 0.0f;
    Vec3 rotation3D;
    Vec3 scale;
    float skewX = 0.0f;
    float skewY = 0.0f;
};

Pose poseOf(const Node* node) {
    Pose pose;
    pose.position = node->getPosition3D();
    pose.rotationX = node->getRotationSkewX();
    pose.rotationY = node->getRotationSkewY();
    pose.rotation3D = node->getRotation3D();
    pose.scale = Vec3(node->getScaleX(), node->getScaleY(), node->getScaleZ());
    pose.skewX = node->getSkewX();
    pose.skewY = node->getSkewY();
    return pose;
}

void expectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

void expectSamePose(const Pose& actual, const Pose& expected) {
    expectNear(actual.position, expected.position, "position");
    expectNear(Vec3(actual.rotationX, actual.rotationY, 0.0f),
               Vec3(expected.rotationX, expected.rotationY, 0.0f), "rotation skews");
    expectNear(actual.rotation3D, expected.rotation3D, "3D rotation");
    expectNear(actual.scale, expected.scale, "scale");
    expectNear(Vec3(actual.skewX, actual.skewY, 0.0f), Vec3(expected.skewX, expected.skewY, 0.0f), "skew");
}

class TransformActionTest : public ActionFixture {
protected:
    // Runs the action; the first frame only starts its clock and applies progress 0.
    void start(Node* node, Action* action) {
        node->runAction(action);
        // Without this frame the first timed step would be spent on starting the clock, and the
        // samples would come out too early in the motion.
        frames(1, 0.0f);
    }
};

// What one action shows at chosen times since its start (the last sample is the end).
struct Sample {
    // Seconds, not progress. Times must ascend, and the last must reach the action's duration,
    // since the test expects the action to be gone after it.
    float at;
    Vec3 value;
};
struct TransformCase {
    const char* name;
    // May be empty, given as nullptr in a row; the node then stays as makeNode returns it.
    std::function<void(Node*)> setup;
    // Builds a new action on each call, because a row is run twice, once directly and once through
    // a clone.
    std::function<ActionInterval*()> make;
    std::function<Vec3(const Node*)> read;
    std::vector<Sample> samples;
};

Vec3 position(const Node* n) {
    return n->getPosition3D();
}
Vec3 rotationSkews(const Node* n) {
    return Vec3(n->getRotationSkewX(), n->getRotationSkewY(), 0.0f);
}
Vec3 rotation3D(const Node* n) {
    return n->getRotation3D();
}
Vec3 scale(const Node* n) {
    return Vec3(n->getScaleX(), n->getScaleY(), n->getScaleZ());
}
Vec3 skew(const Node* n) {
    return Vec3(n->getSkewX(), n->getSkewY(), 0.0f);
}

BezierControlPoints bezierPath(Vec2 end, Vec2 first, Vec2 second) {
    BezierControlPoints path;
    path.endPosition = end;
    path.controlPoint1 = first;
    path.controlPoint2 = second;
    return path;
}

// RotateTo reduces its start below a full turn and brings the change within half a turn either
// way. A start of 720 counts as 0, so 90 is reached through 45. From -30 to 300 the change of 330
// becomes -30, so the node ends on -60: the same direction as 300, but not the same number.
// RotateBy keeps its change as given.
TEST_F(TransformActionTest, ValuesAtChosenTimesForActionsAndTheirClones) {
    // Plain rows are start plus change times progress: MoveBy over 2 s has done a quarter at 0.5
    // s, so x is 10 + 25 = 35. Jumps add 4 * height * f * (1 - f), with f the fraction of the
    // current arc: 0.625 of two jumps gives f = 0.25 and a height of 37.5.
    const TransformCase cases[] = {
        {"MoveBy 2D",
         [](Node* n) { n->setPosition(10, 20); },
         [] { return MoveBy::create(2, Vec2(100, -40)); },
         position,
         {{0, {10, 20, 0}}, {0.5f, {35, 10, 0}}, {2, {110, -20, 0}}}},
        {"MoveBy 3D",
         [](Node* n) { n->setPosition3D(Vec3(0, 0, 5)); },
         [] { return MoveBy::create(1, Vec3(10, 20, 30)); },
         position,
         {{0.5f, {5, 10, 20}}, {1, {10, 20, 35}}}},
        {"MoveTo",
         [](Node* n) { n->setPosition(10, 20); },
         [] { return MoveTo::create(2, Vec2(110, 120)); },
         position,
         {{1, {60, 70, 0}}, {2, {110, 120, 0}}}},
        {"MoveTo 3D",
         [](Node* n) { n->setPosition3D(Vec3(0, 0, 10)); },
         [] { return MoveTo::create(1, Vec3(4, 8, -10)); },
         position,
         {{0.5f, {2, 4, 0}}, {1, {4, 8, -10}}}},
        // 350 to 10 turns +20 through 360, not -340.
        {"RotateTo the short way up",
         [](Node* n) { n->setRotation(350); },
         [] { return RotateTo::create(1, 10); },
         rotationSkews,
         {{0.5f, {360, 360, 0}}, {1, {370, 370, 0}}}},
        // -190 is 170 already: a difference of 360 becomes 0.
        {"RotateTo a whole turn is no turn",
         [](Node* n) { n->setRotation(-190); },
         [] { return RotateTo::create(1, 170); },
         rotationSkews,
         {{0.5f, {-190, -190, 0}}, {1, {-190, -190, 0}}}},
        {"RotateTo reduces the start below a turn",
         [](Node* n) { n->setRotation(720); },
         [] { return RotateTo::create(1, 90); },
         rotationSkews,
         {{0.5f, {45, 45, 0}}, {1, {90, 90, 0}}}},
        {"RotateTo the short way down",
         [](Node* n) { n->setRotation(-30); },
         [] { return RotateTo::create(1, 300); },
         rotationSkews,
         {{0.5f, {-45, -45, 0}}, {1, {-60, -60, 0}}}},
        {"RotateTo two skews",
         nullptr,
         [] { return RotateTo::create(1, 90, -90); },
         rotationSkews,
         {{0.5f, {45, -45, 0}}, {1, {90, -90, 0}}}},
        {"RotateTo 3D wraps each axis",
         nullptr,
         [] { return RotateTo::create(1, Vec3(90, 200, -30)); },
         rotation3D,
         {{0.5f, {45, -80, -15}}, {1, {90, -160, -30}}}},
        {"RotateBy does not wrap",
         [](Node* n) { n->setRotation(10); },
         [] { return RotateBy::create(1, 400); },
         rotationSkews,
         {{0.5f, {210, 210, 0}}, {1, {410, 410, 0}}}},
        {"RotateBy two skews",
         [](Node* n) { n->setRotation(10); },
         [] { return RotateBy::create(2, 20, 40); },
         rotationSkews,
         {{1, {20, 30, 0}}, {2, {30, 50, 0}}}},
        {"RotateBy 3D",
         nullptr,
         [] { return RotateBy::create(1, Vec3(30, 60, 90)); },
         rotation3D,
         {{0.5f, {15, 30, 45}}, {1, {30, 60, 90}}}},
        {"ScaleTo one factor",
         nullptr,
         [] { return ScaleTo::create(1, 3); },
         scale,
         {{0.5f, {2, 2, 2}}, {1, {3, 3, 3}}}},
        {"ScaleTo two factors bring z to 1",
         [](Node* n) { n->setScaleZ(4); },
         [] { return ScaleTo::create(1, 2, 0.5f); },
         scale,
         {{0.5f, {1.5f, 0.75f, 2.5f}}, {1, {2, 0.5f, 1}}}},
        {"ScaleBy multiplies",
         [](Node* n) { n->setScale(3, 4); },
         [] { return ScaleBy::create(1, 2, 0.5f); },
         scale,
         {{0.5f, {4.5f, 3, 1}}, {1, {6, 2, 1}}}},
        {"ScaleBy three factors",
         nullptr,
         [] { return ScaleBy::create(1, 2, 3, 4); },
         scale,
         {{1, {2, 3, 4}}}},
        // x starts from 200 mod 180 = 20, y from 200; y then goes the short way, +160.
        {"SkewTo reduces x by half a turn",
         [](Node* n) { n->setSkewX(200), n->setSkewY(200); },
         [] { return SkewTo::create(1, 0, 0); },
         skew,
         {{0, {20, 200, 0}}, {0.5f, {10, 280, 0}}, {1, {0, 360, 0}}}},
        {"SkewTo",
         nullptr,
         [] { return SkewTo::create(1, 30, -60); },
         skew,
         {{0.5f, {15, -30, 0}}, {1, {30, -60, 0}}}},
        {"SkewBy",
         [](Node* n) { n->setSkewX(10), n->setSkewY(5); },
         [] { return SkewBy::create(1, 30, -10); },
         skew,
         {{0.5f, {25, 0, 0}}, {1, {40, -5, 0}}}},
        // Two arcs of height 50: tops at t = 0.25 and 0.75, back on the line at 0.5.
        {"JumpBy two jumps",
         nullptr,
         [] { return JumpBy::create(1, Vec2(100, 0), 50, 2); },
         position,
         {{0.25f, {25, 50, 0}}, {0.5f, {50, 0, 0}}, {0.625f, {62.5f, 37.5f, 0}}, {1, {100, 0, 0}}}},
        {"JumpBy no jumps is a straight line",
         nullptr,
         [] { return JumpBy::create(1, Vec2(100, 40), 50, 0); },
         position,
         {{0.25f, {25, 10, 0}}, {0.5f, {50, 20, 0}}, {1, {100, 40, 0}}}},
        {"JumpTo",
         [](Node* n) { n->setPosition(-20, 0); },
         [] { return JumpTo::create(1, Vec2(180, 100), 10, 1); },
         position,
         {{0.5f, {80, 60, 0}}, {1, {180, 100, 0}}}},
        {"BezierBy",
         [](Node* n) { n->setPosition(10, 10); },
         [] {
             // The offsets run (0, 0), (0, 100), (100, 100), (100, 0). At progress 0.25 the last
             // two weigh 0.140625 and 0.015625, so x is 14.0625 + 1.5625 = 15.625, plus the start
             // of 10.
             return BezierBy::create(1, bezierPath({100, 0}, {0, 100}, {100, 100}));
         },
         position,
         {{0.25f, {25.625f, 66.25f, 0}}, {0.5f, {60, 85, 0}}, {1, {110, 10, 0}}}},
        {"BezierTo",
         [](Node* n) { n->setPosition(10, 10); },
         [] {
             // The same curve in absolute points, each shifted by the start (10, 10), so the
             // samples must equal those of BezierBy.
             return BezierTo::create(1, bezierPath({110, 10}, {10, 110}, {110, 110}));
         },
         position,
         {{0.25f, {25.625f, 66.25f, 0}}, {0.5f, {60, 85, 0}}, {1, {110, 10, 0}}}},
    };
    for (const TransformCase& c : cases) {
        for (bool useClone : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (useClone ? " (clone)" : ""));
            Node* node = makeNode();
            if (c.setup) c.setup(node);
            ActionInterval* action = c.make();
            ASSERT_NE(action, nullptr);
            // Cloned before it has run, so the clone must carry the settings and take its start
            // values from the node itself.
            if (useClone) action = action->clone();
            ASSERT_NE(action, nullptr);
            start(node, action);
            float now = 0.0f;
            for (const Sample& sample : c.samples) {
                // frames() takes a step, not a time, hence the difference from the previous
                // sample. A sample at 0 makes a step of no length and shows the values at the
                // start.
                frames(1, sample.at - now);
                now = sample.at;
                expectNear(c.read(node), sample.value, ("at " + std::to_string(sample.at)).c_str());
            }
            EXPECT_EQ(node->getNumberOfRunningActions(), 0) << "done at its duration";
        }
    }
}

TEST_F(TransformActionTest, ByActionFollowedByItsReverseReturnsTheNode) {
    const std::vector<std::function<ActionInterval*()>> makers = {
        [] { return MoveBy::create(1, Vec3(30, 40, 5)); },
        [] { return RotateBy::create(1, 30, 60); },
        [] { return RotateBy::create(1, Vec3(10, 20, 30)); },
        [] { return ScaleBy::create(1, 2, 4, 0.5f); },
        [] { return SkewBy::create(1, 20, -30); },
        [] { return JumpBy::create(1, Vec2(50, 20), 30, 3); },
        [] {
            return BezierBy::create(1, bezierPath({100, 0}, {0, 100}, {100, 100}));
        },
    };
    for (size_t i = 0; i < makers.size(); ++i) {
        SCOPED_TRACE("action " + std::to_string(i));
        Node* node = makeNode();
        node->setPosition(10, 10);
        node->setRotation(5);
        // A scale other than 1 shows whether the reverse undoes a factor: ScaleBy takes x from 2
        // to 4, and the way back has to halve it.
        node->setScale(2);
        const Pose before = poseOf(node);
        ActionInterval* action = makers[i]();
        // Made before the action has run, so the reverse must follow from the settings alone. The
        // eight frames below then cover 1 s for each of the two.
        ActionInterval* back = action->reverse();
        ASSERT_NE(back, nullptr);
        start(node, Sequence::createWithTwoActions(action, back));
        frames(8, 0.25f);
        expectSamePose(poseOf(node), before);
    }
}

TEST_F(TransformActionTest, ReversedBezierTravelsTheSameCurveBackwards) {
    Node* node = makeNode();
    node->setPosition(10, 10);
    auto* forward = BezierBy::create(1, bezierPath({100, 0}, {0, 100}, {100, 100}));
    start(node, Sequence::createWithTwoActions(forward, forward->reverse()));
    // One step crosses from the forward part into the reverse. The sequence must complete the
    // forward part first, because the reverse counts from the position it finds, (110, 10).
    frames(1, 1.25f);
    // A quarter into the reverse is three quarters along the forward curve.
    expectNear(node->getPosition3D(), Vec3(94.375f, 66.25f, 0), "reverse at 0.25");
    frames(1, 0.25f);
    expectNear(node->getPosition3D(), Vec3(60, 85, 0), "reverse at 0.5");
}

TEST_F(TransformActionTest, ToActionsHaveNoReverse) {
    // These hold a target but, before a run, no start, so there is nothing to go back to. Callers
    // of reverse() have to expect null.
    const FiniteTimeAction* actions[] = {
        MoveTo::create(1, Vec2(1, 1)),   RotateTo::create(1, 10),
        ScaleTo::create(1, 2),           SkewTo::create(1, 1, 1),
        JumpTo::create(1, Vec2(), 1, 1), BezierTo::create(1, BezierControlPoints()),
    };
    for (const FiniteTimeAction* action : actions) EXPECT_EQ(action->reverse(), nullptr);
}

TEST_F(TransformActionTest, PositionActionsOnOneNodeEachAddTheirOwnChange) {
    struct Case {
        const char* name;
        std::vector<std::function<ActionInterval*()>> makers;
        Vec2 atHalf;
        Vec2 atEnd;
    };
    // In the second row MoveTo fixes its change at start as (100, 100) - (10, 10) = (90, 90). At
    // half time x is 10 + 45 + 25 = 80; at the end it is 150, past the MoveTo target by the 50 of
    // MoveBy.
    const Case cases[] = {
        {"two moves",
         {[] { return MoveBy::create(1, Vec2(100, 0)); }, [] { return MoveBy::create(1, Vec2(0, 100)); }},
         {60, 60},
         {110, 110}},
        // MoveTo takes its offset at start; the MoveBy's offset comes on top.
        {"move to and move by",
         {[] { return MoveTo::create(1, Vec2(100, 100)); }, [] { return MoveBy::create(1, Vec2(50, 0)); }},
         {80, 55},
         {150, 100}},
        // x from the move; y: jump arc 20 + 25 along its line, bezier -15.
        {"move, jump and bezier",
         {[] { return MoveBy::create(1, Vec2(100, 0)); },
          [] { return JumpBy::create(1, Vec2(0, 50), 20, 1); },
          [] {
              // At progress 0.5 the second control point weighs 0.375 and the end 0.125, so y is
              // 0.5 * -30 = -15. Together with the jump the node stands at 10 + 25 + 20 - 15 = 40.
              return BezierBy::create(1, bezierPath({0, -30}, {0, 0}, {0, -30}));
          }},
         {60, 40},
         {110, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        node->setPosition(10, 10);
        // All are added before the first frame, so they start together from the node at (10, 10).
        for (const auto& make : c.makers) node->runAction(make());
        frames(1, 0.0f);
        frames(1, 0.5f);
        expectNear(node->getPosition3D(), Vec3(c.atHalf.x, c.atHalf.y, 0), "half");
        frames(1, 0.5f);
        expectNear(node->getPosition3D(), Vec3(c.atEnd.x, c.atEnd.y, 0), "end");
    }
}

TEST_F(TransformActionTest, NodeMovedByHandKeepsTheMoveAndTheRemainingDelta) {
    Node* node = makeNode();
    start(node, MoveBy::create(1, Vec2(100, 0)));
    frames(1, 0.5f);
    // The node has reached (50, 0) by now, so this shifts only y. The remaining 50 in x is added
    // to the new position; an action that wrote start plus change would end on (100, 0).
    node->setPosition(50, 30);
    frames(1, 0.5f);
    expectNear(node->getPosition3D(), Vec3(100, 30, 0), "end");
}

TEST_F(TransformActionTest, NegativeJumpCountIsRefusedAndTheNodeStaysPut) {
    LogCapture log;
    Node* node = makeNode();
    node->setPosition(5, 5);
    // A refused count still yields an action and not null, so callers can run it as usual; it just
    // must not move the node.
    JumpBy* by = JumpBy::create(1, Vec2(100, 0), 10, -1);
    JumpTo* to = JumpTo::create(1, Vec2(100, 100), 10, -2);
    ASSERT_NE(by, nullptr);
    ASSERT_NE(to, nullptr);
    EXPECT_TRUE(log.contains("jumps"));
    node->runAction(by);
    // Running the clone shows that a copy of a refused jump stays put as well.
    node->runAction(to->clone());
    frames(1, 0.0f);
    frames(2, 0.5f);
    expectNear(node->getPosition3D(), Vec3(5, 5, 0), "position");
}

TEST_F(TransformActionTest, UpdateAfterStopLeavesTheNodeAlone) {
    // Stopping unbinds the node: a late update (a container driving a stopped member) must not
    // touch it or crash.
    ActionInterval* actions[] = {MoveBy::create(1, Vec2(1, 1)),
                                 RotateTo::create(1, 1),
                                 ScaleBy::create(1, 2),
                                 SkewTo::create(1, 1, 1),
                                 SkewBy::create(1, 1, 1),
                                 JumpBy::create(1, Vec2(), 1, 1),
                                 BezierBy::create(1, BezierControlPoints())};
    for (ActionInterval* action : actions) {
        Node* node = makeNode();
        // stopAllActions may drop the last other reference, so this one keeps the object alive for
        // the calls after it. The release at the end of the loop balances it.
        action->retain();
        start(node, action);
        node->stopAllActions();
        action->stop();
        // Read after the stop, because start() has already applied progress 0 and only the late
        // update is under test.
        const Pose before = poseOf(node);
        // Full progress asks for the whole change: a MoveBy that was still bound would put the
        // node on (1, 1).
        action->update(1.0f);
        expectSamePose(poseOf(node), before);
        action->release();
    }
}

}  // namespace transform_action_test
}  // namespace bolt
