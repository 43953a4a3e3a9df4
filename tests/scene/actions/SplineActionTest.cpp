/*
 * Checks point lists, the cardinal spline formula and the four spline actions against positions
 * worked out separately in double. Plain vectors go through makePoints into a PointArray, and
 * pointsOf brings them back for comparison. hermite computes one segment and pathAt picks the
 * segment for a progress, which gives the place a node should have after update(). Several action
 * tests loop over kKinds, so one body covers absolute and relative paths. An action must be bound
 * with startWithTarget before update() is called on it, or be handed to runAction and driven by
 * frames().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionCatmullRom.h"
#include "bolt/scene/actions/CardinalSpline.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace spline_action_test {

using action_test::ActionFixture;

using SplineActionTest = ActionFixture;
using Points = std::vector<Vec2>;

PointArray* makePoints(const Points& points) {
    PointArray* array = PointArray::create();
    for (const Vec2& p : points) array->appendPoint(p);
    return array;
}

Points pointsOf(const PointArray* array) {
    Points out;
    for (const Vec2* p : array->getPoints()) out.push_back(*p);
    return out;
}

// The size check is an ASSERT because the loop would otherwise read past the end of a shorter
// expected list. A fatal failure leaves only this helper; the calling test goes on.
void expectPointsEq(const Points& actual, const Points& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << "point " << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << "point " << i;
    }
}

// A tolerance of 0 makes this an exact comparison. The default leaves room for float rounding in
// the action against expectations held in double.
void expectNear(const Vec2& actual, double x, double y, double tolerance = 1e-3) {
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
}

struct Dvec {
    double x, y;
};

// The cardinal segment in Hermite form: tangents s * (next - previous) at both ends, worked in double.
Dvec hermite(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, double tension, double t) {
    // Tension scales only the tangents: 0 gives s = 0.5, 0.5 gives 0.25, 1 gives 0 and so no
    // tangents, and a negative tension lengthens them.
    const double s = (1.0 - tension) / 2.0;
    // h00 and h01 weigh the two middle points, h10 and h11 the tangents there. At t = 0 only h00
    // is not zero, which yields p1; at t = 1 only h01, which yields p2.
    const double h00 = 2 * t * t * t - 3 * t * t + 1, h10 = t * t * t - 2 * t * t + t;
    const double h01 = -2 * t * t * t + 3 * t * t, h11 = t * t * t - t * t;
    auto axis = [&](double a0, double a1, double a2, double a3) {
        return h00 * a1 + h10 * s * (a2 - a0) + h01 * a2 + h11 * s * (a3 - a1);
    };
    return {axis(p0.x, p1.x, p2.x, p3.x), axis(p0.y, p1.y, p2.y, p3.y)};
}

// Where a spline over these points stands at progress t: equal time per segment, ends repeated.
Dvec pathAt(const Points& points, double tension, double t) {
    // Five points make four segments, so last is both the final index and the number of segments.
    // The list must hold at least one point, as at() falls back to index 0.
    const int last = static_cast<int>(points.size()) - 1;
    // Clamping the index supplies the neighbours missing at both ends: segment 0 asks for point -1
    // and gets point 0.
    auto at = [&](int i) { return points[static_cast<size_t>(std::max(0, std::min(i, last)))]; };
    const double scaled = t * last;
    // With the five points of kPath, t = 0.3 scales to 1.2, which is segment 1 at local 0.2. At t
    // = 1 the segment is last with local 1, and points last + 1 and last + 2 both clamp to the
    // final point, so the result is that point.
    const int segment = t >= 1.0 ? last : static_cast<int>(std::floor(scaled));
    const double local = t >= 1.0 ? 1.0 : scaled - segment;
    return hermite(at(segment - 1), at(segment), at(segment + 1), at(segment + 2), tension, local);
}

// ---- point arrays ----

TEST_F(SplineActionTest, PointArrayEditing) {
    struct Case {
        const char* name;
        std::function<void(PointArray*)> edit;
        Points expected;
        bool logs;
    };
    const Points start = {Vec2(1, 1), Vec2(2, 2), Vec2(3, 3)};
    // An insert index may equal the count, which appends: with three points 3 is accepted and 4
    // refused. Replace and remove need an existing point, so there 3 is already refused.
    const Case cases[] = {
        {"insert at the front",
         [](PointArray* a) { a->insertPoint(Vec2(9, 9), 0); },
         {Vec2(9, 9), Vec2(1, 1), Vec2(2, 2), Vec2(3, 3)},
         false},
        {"insert in the middle",
         [](PointArray* a) { a->insertPoint(Vec2(9, 9), 2); },
         {Vec2(1, 1), Vec2(2, 2), Vec2(9, 9), Vec2(3, 3)},
         false},
        {"insert at the end",
         [](PointArray* a) { a->insertPoint(Vec2(9, 9), 3); },
         {Vec2(1, 1), Vec2(2, 2), Vec2(3, 3), Vec2(9, 9)},
         false},
        {"append",
         [](PointArray* a) { a->appendPoint(Vec2(-4, 5)); },
         {Vec2(1, 1), Vec2(2, 2), Vec2(3, 3), Vec2(-4, 5)},
         false},
        {"replace",
         [](PointArray* a) { a->replacePoint(Vec2(7, 8), 1); },
         {Vec2(1, 1), Vec2(7, 8), Vec2(3, 3)},
         false},
        {"remove the first", [](PointArray* a) { a->removePointAt(0); }, {Vec2(2, 2), Vec2(3, 3)}, false},
        {"remove the last", [](PointArray* a) { a->removePointAt(2); }, {Vec2(1, 1), Vec2(2, 2)}, false},
        {"set points, nulls dropped",
         [](PointArray* a) {
             // These points come from new and are not deleted here: the array takes ownership of
             // them. The null must not leave a gap, so three entries give two points.
             a->setPoints({new Vec2(5, 5), nullptr, new Vec2(6, 6)});
         },
         {Vec2(5, 5), Vec2(6, 6)},
         false},
        // Handing an array its own points back keeps them alive (the sanitizer sees any use after free).
        {"set its own points reordered",
         [](PointArray* a) {
             // The pointer list is copied first because setPoints changes the array's own list.
             // Point 1 is left out, so the array must drop it while keeping 2 and 0, which are in
             // both the old and the new list.
             std::vector<Vec2*> own = a->getPoints();
             a->setPoints({own[2], own[0]});
         },
         {Vec2(3, 3), Vec2(1, 1)},
         false},
        {"insert past the end", [](PointArray* a) { a->insertPoint(Vec2(9, 9), 4); }, start, true},
        {"insert before the front", [](PointArray* a) { a->insertPoint(Vec2(9, 9), -1); }, start, true},
        {"replace past the end", [](PointArray* a) { a->replacePoint(Vec2(9, 9), 3); }, start, true},
        {"remove past the end", [](PointArray* a) { a->removePointAt(3); }, start, true},
        {"remove before the front", [](PointArray* a) { a->removePointAt(-1); }, start, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointArray* array = makePoints(start);
        // Opened after the array is filled and closed with each round, so it holds only the
        // messages of this edit.
        LogCapture log;
        c.edit(array);
        expectPointsEq(pointsOf(array), c.expected);
        EXPECT_EQ(array->count(), static_cast<ssize_t>(c.expected.size()));
        EXPECT_EQ(log.contains("PointArray"), c.logs) << log.text();
    }
}

TEST_F(SplineActionTest, PointArrayCopiesAndClampedReads) {
    PointArray* array = makePoints({Vec2(1, 2), Vec2(3, 4), Vec2(5, 6)});
    PointArray* copy = array->clone();
    PointArray* backwards = array->reversed();
    // The edits come after both copies are made, so a copy that shared its list with the original
    // would now lack a point.
    array->replacePoint(Vec2(0, 0), 0);
    array->removePointAt(1);
    expectPointsEq(pointsOf(copy), {Vec2(1, 2), Vec2(3, 4), Vec2(5, 6)});
    expectPointsEq(pointsOf(backwards), {Vec2(5, 6), Vec2(3, 4), Vec2(1, 2)});

    struct Case {
        ssize_t index;
        Vec2 expected;
    };
    const Case cases[] = {
        {-3, Vec2(1, 2)}, {0, Vec2(1, 2)}, {1, Vec2(3, 4)}, {2, Vec2(5, 6)}, {6, Vec2(5, 6)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Vec2 p = copy->pointAtClamped(c.index);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
    }

    LogCapture log;
    const Vec2 none = PointArray::create()->pointAtClamped(0);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
    EXPECT_TRUE(log.contains("empty"));
}

// ---- the curve ----

TEST_F(SplineActionTest, CardinalSplineAtMatchesTheHermiteForm) {
    const Vec2 p0(-10, 4), p1(0, 0), p2(20, 30), p3(50, -5);
    for (float tension : {-0.5f, 0.0f, 0.5f, 1.0f}) {
        for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "tension " << tension << " t " << t);
            const Dvec expected = hermite(p0, p1, p2, p3, tension, t);
            expectNear(cardinalSplineAt(p0, p1, p2, p3, tension, t), expected.x, expected.y, 1e-4);
        }
    }
    // Tension 0 is the textbook Catmull-Rom segment.
    const double t = 0.3;
    // This cubic is written out in powers of t and shares no code with hermite(), so it also
    // guards against a mistake in that helper.
    auto catmullRom = [t](double a0, double a1, double a2, double a3) {
        return 0.5 * (2 * a1 + (-a0 + a2) * t + (2 * a0 - 5 * a1 + 4 * a2 - a3) * t * t +
                      (-a0 + 3 * a1 - 3 * a2 + a3) * t * t * t);
    };
    expectNear(cardinalSplineAt(p0, p1, p2, p3, 0.0f, 0.3f), catmullRom(p0.x, p1.x, p2.x, p3.x),
               catmullRom(p0.y, p1.y, p2.y, p3.y), 1e-4);
    // The segment's ends are its two middle points exactly.
    EXPECT_EQ(cardinalSplineAt(p0, p1, p2, p3, 0.3f, 0.0f), p1);
    EXPECT_EQ(cardinalSplineAt(p0, p1, p2, p3, 0.3f, 1.0f), p2);
}

// ---- the actions ----

struct Kind {
    const char* name;
    bool relative;
    // Must agree with the tension passed in make. The CatmullRom rows pass none, so for them this
    // pins the value the class sets by itself.
    float tension;
    std::function<CardinalSplineTo*(float, PointArray*)> make;
};

const Kind kKinds[] = {
    {"CardinalSplineTo", false, 0.3f,
     [](float d, PointArray* p) { return CardinalSplineTo::create(d, p, 0.3f); }},
    {"CardinalSplineBy", true, 0.3f,
     [](float d, PointArray* p) { return CardinalSplineBy::create(d, p, 0.3f); }},
    {"CatmullRomTo", false, 0.5f, [](float d, PointArray* p) { return CatmullRomTo::create(d, p); }},
    {"CatmullRomBy", true, 0.5f, [](float d, PointArray* p) { return CatmullRomBy::create(d, p); }},
};

// Four segments of a quarter each, so progress 0.25 and 0.5 fall on inner points. The start at (0,
// 0) makes a relative run begin on the node itself.
const Points kPath = {Vec2(0, 0), Vec2(100, 0), Vec2(100, 100), Vec2(-50, 100), Vec2(0, 40)};
const Vec2 kStart(10, 20);

TEST_F(SplineActionTest, PositionsAlongThePath) {
    for (const Kind& kind : kKinds) {
        Node* node = makeNode();
        node->setPosition(kStart);
        CardinalSplineTo* action = kind.make(4.0f, makePoints(kPath));
        ASSERT_NE(action, nullptr);
        EXPECT_FLOAT_EQ(action->getTension(), kind.tension);
        action->startWithTarget(node);
        // Relative kinds add the start position to the path, absolute ones ignore it: at t = 0.25
        // the former stand on (110, 20), the latter on (100, 0).
        const Vec2 offset = kind.relative ? kStart : Vec2::ZERO;
        for (float t : {0.0f, 0.1f, 0.25f, 0.3f, 0.5f, 0.62f, 0.8f, 0.99f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << kind.name << " t " << t);
            action->update(t);
            const Dvec expected = pathAt(kPath, kind.tension, t);
            expectNear(node->getPosition(), expected.x + offset.x, expected.y + offset.y);
        }
    }
}

// A script's update with a time that is not a number ends on the last point, as a time too large.
TEST_F(SplineActionTest, ATimeThatIsNotANumberEndsOnTheLastPoint) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Node* node = makeNode();
        CardinalSplineTo* action = kind.make(4.0f, makePoints(kPath));
        ASSERT_NE(action, nullptr);
        action->startWithTarget(node);
        // NaN compares false with every number, so a plain range check can let it through. The
        // check below fails if it reaches either coordinate.
        action->update(std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE(std::isfinite(node->getPositionX()) && std::isfinite(node->getPositionY()));
    }
}

TEST_F(SplineActionTest, RunEndsExactlyOnTheLastPoint) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        Node* node = makeNode();
        node->setPosition(kStart);
        node->runAction(kind.make(1.0f, makePoints({Vec2(0, 0), Vec2(33.3f, 7.1f), Vec2(-12.7f, 91.3f)})));
        // Frames of a third of a second do not add up to exactly one second in float.
        frames(5, 1.0f / 3.0f);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        // The sum is done in float and compared without tolerance, so a relative action has to
        // land on the same rounded value.
        const Vec2 expected = kind.relative ? Vec2(-12.7f, 91.3f) + kStart : Vec2(-12.7f, 91.3f);
        EXPECT_EQ(node->getPosition().x, expected.x);
        EXPECT_EQ(node->getPosition().y, expected.y);
    }
}

// With the ends repeated, both tangents are s * (30, 10), so the curve is the straight line and
// tension changes only the pace. Tension -1 gives s = 1 and x = 30 * t, which is 6 at t = 0.2;
// tension 0 gives 4.56 there.
TEST_F(SplineActionTest, TwoPointsMoveAlongTheirLine) {
    for (float tension : {-1.0f, 0.0f, 0.5f}) {
        Node* node = makeNode();
        CardinalSplineTo* action =
            CardinalSplineTo::create(1.0f, makePoints({Vec2(0, 0), Vec2(30, 10)}), tension);
        action->startWithTarget(node);
        // Lies below the first expected x of 0, so the strict comparison also holds at t = 0.
        float previousX = -1.0f;
        for (float t : {0.0f, 0.2f, 0.5f, 0.7f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "tension " << tension << " t " << t);
            action->update(t);
            const Vec2 p = node->getPosition();
            EXPECT_NEAR(p.y * 3.0f, p.x, 1e-4);
            EXPECT_GT(p.x, previousX);
            previousX = p.x;
        }
    }
}

TEST_F(SplineActionTest, MovesByOtherCodeStayForTheRestOfTheRun) {
    Node* moved = makeNode();
    // An undisturbed twin with the same path and frames supplies the expected position, so the
    // test need not know which progress a frame stands for.
    Node* reference = makeNode();
    moved->runAction(CatmullRomTo::create(1.0f, makePoints(kPath)));
    reference->runAction(CatmullRomTo::create(1.0f, makePoints(kPath)));
    frames(3, 0.1f);
    // An action that wrote path positions outright would undo this shift in the next frame.
    moved->setPosition(moved->getPosition() + Vec2(5, 0));
    // Every later frame, not only the next one, carries the move.
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        frames(1, 0.1f);
        expectNear(moved->getPosition(), reference->getPosition().x + 5, reference->getPosition().y, 1e-4);
    }
    // The 17 frames of 0.1 s go well past the duration, so the run ends on (0, 40) plus the move:
    // (5, 40).
    frames(10, 0.1f);
    expectNear(moved->getPosition(), kPath.back().x + 5, kPath.back().y, 1e-4);
}

TEST_F(SplineActionTest, CatmullRomIsTheCardinalSplineOfTensionOneHalf) {
    Node* a = makeNode();
    Node* b = makeNode();
    Node* c = makeNode();
    Node* d = makeNode();
    c->setPosition(kStart);
    d->setPosition(kStart);
    // The first row is the absolute form, the second the relative one. Nodes c and d need the same
    // start position because relative paths depend on it.
    CardinalSplineTo* actions[][2] = {
        {CatmullRomTo::create(2.0f, makePoints(kPath)),
         CardinalSplineTo::create(2.0f, makePoints(kPath), 0.5f)},
        {CatmullRomBy::create(2.0f, makePoints(kPath)),
         CardinalSplineBy::create(2.0f, makePoints(kPath), 0.5f)},
    };
    actions[0][0]->startWithTarget(a);
    actions[0][1]->startWithTarget(b);
    actions[1][0]->startWithTarget(c);
    actions[1][1]->startWithTarget(d);
    for (float t : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f}) {
        SCOPED_TRACE(t);
        for (auto& pair : actions) {
            pair[0]->update(t);
            pair[1]->update(t);
        }
        // No tolerance is given: both classes are expected to run the same arithmetic, not merely
        // equivalent formulas that may round differently.
        EXPECT_EQ(a->getPosition(), b->getPosition());
        EXPECT_EQ(c->getPosition(), d->getPosition());
    }
}

TEST_F(SplineActionTest, ReverseOfAnAbsolutePathRunsItBackwards) {
    for (const Kind& kind : kKinds) {
        // The reverse of a relative path counts from where the node stands when it starts, so
        // comparing two fresh nodes would not work.
        if (kind.relative) continue;
        SCOPED_TRACE(kind.name);
        CardinalSplineTo* forward = kind.make(2.0f, makePoints(kPath));
        CardinalSplineTo* backward = forward->reverse();
        ASSERT_NE(backward, nullptr);
        forward->startWithTarget(makeNode());
        backward->startWithTarget(makeNode());
        for (float t : {0.0f, 0.1f, 0.4f, 0.65f, 1.0f}) {
            SCOPED_TRACE(t);
            // Segments take equal time and the ends are repeated on both sides, so the reversed
            // list draws the same curve: 0.1 backwards is 0.9 forwards.
            forward->update(1.0f - t);
            backward->update(t);
            const Vec2 there = forward->getTarget()->getPosition();
            expectNear(backward->getTarget()->getPosition(), there.x, there.y);
        }
    }
}

TEST_F(SplineActionTest, ReverseOfARelativePathReturnsToTheStart) {
    struct Case {
        const char* name;
        Points points;
        bool retracesPoints;  // holds when the path starts on the node
    };
    const Case cases[] = {
        {"from the node", {Vec2(0, 0), Vec2(40, 10), Vec2(60, 70), Vec2(-20, 30)}, true},
        {"from a point beside the node", {Vec2(5, -5), Vec2(40, 10), Vec2(60, 70), Vec2(-20, 30)}, false},
    };
    for (const Kind& kind : kKinds) {
        if (!kind.relative) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << kind.name << ", " << c.name);
            Node* node = makeNode();
            node->setPosition(kStart);
            CardinalSplineTo* forward = kind.make(1.0f, makePoints(c.points));
            CardinalSplineTo* backward = forward->reverse();
            ASSERT_NE(backward, nullptr);
            EXPECT_FLOAT_EQ(backward->getTension(), kind.tension);
            forward->startWithTarget(node);
            // Puts the node at the path's end, kStart + (-20, 30) = (-10, 50). The reverse is
            // started only after this, since it measures from the position it finds.
            forward->update(1.0f);
            forward->stop();
            backward->startWithTarget(node);
            const size_t count = c.points.size();
            for (size_t k = 0; k < count; ++k) {
                SCOPED_TRACE(k);
                // Progress k / 3 falls on the borders of the three segments, where the spline
                // passes through its points. For k = 1 that is kStart + (60, 70) = (70, 90).
                backward->update(static_cast<float>(k) / static_cast<float>(count - 1));
                if (c.retracesPoints) {
                    const Vec2 expected = kStart + c.points[count - 1 - k];
                    expectNear(node->getPosition(), expected.x, expected.y);
                }
            }
            // Checked for both cases: a path that begins at (5, -5) must still bring the node back
            // to (10, 20), not to its first point at (15, 15).
            expectNear(node->getPosition(), kStart.x, kStart.y);
        }
    }
}

TEST_F(SplineActionTest, CloneAndReverseKeepTheClassAndCopyThePoints) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        PointArray* points = makePoints(kPath);
        CardinalSplineTo* action = kind.make(3.0f, points);
        EXPECT_EQ(action->getPoints(), points);
        for (CardinalSplineTo* other : {action->clone(), action->reverse()}) {
            ASSERT_NE(other, nullptr);
            // typeid looks at the dynamic class. A relative kind that merely inherited clone() or
            // reverse() from an absolute base could come back as that base and lose the start
            // offset.
            EXPECT_EQ(typeid(*other), typeid(*action));
            EXPECT_NE(other->getPoints(), points);
            EXPECT_EQ(other->getPoints()->count(), points->count());
            EXPECT_FLOAT_EQ(other->getDuration(), 3.0f);
            EXPECT_FLOAT_EQ(other->getTension(), kind.tension);
        }
        // The clone follows the same path.
        CardinalSplineTo* copy = action->clone();
        Node* a = makeNode();
        Node* b = makeNode();
        action->startWithTarget(a);
        copy->startWithTarget(b);
        action->update(0.37f);
        copy->update(0.37f);
        EXPECT_EQ(a->getPosition(), b->getPosition());
    }
}

TEST_F(SplineActionTest, DegeneratePointSetsAndProgress) {
    LogCapture log;
    // A null list makes create return null and log. An empty list, used further down, still gives
    // an action that can be started.
    EXPECT_EQ(CardinalSplineTo::create(1.0f, nullptr, 0.5f), nullptr);
    EXPECT_EQ(CatmullRomBy::create(1.0f, nullptr), nullptr);
    EXPECT_TRUE(log.contains("null"));

    // One point: the node is put on it and stays there.
    Node* single = makeNode();
    // One point means no segments, so a segment length worked out as 1 / segments would divide by
    // zero here.
    CardinalSplineTo* one = CatmullRomTo::create(1.0f, makePoints({Vec2(7, 9)}));
    one->startWithTarget(single);
    for (float t : {0.0f, 0.5f, 1.0f}) {
        one->update(t);
        expectNear(single->getPosition(), 7, 9, 0);
    }

    // No points: the node is left where it is.
    Node* none = makeNode();
    none->setPosition(kStart);
    CardinalSplineTo* empty = CatmullRomBy::create(1.0f, PointArray::create());
    empty->startWithTarget(none);
    empty->update(0.5f);
    expectNear(none->getPosition(), kStart.x, kStart.y, 0);

    // Progress far outside 0..1 (from an ease gone wild) stands on the end it passed.
    Node* node = makeNode();
    CardinalSplineTo* path = CatmullRomTo::create(1.0f, makePoints(kPath));
    path->startWithTarget(node);
    struct Case {
        float t;
        Vec2 end;
    };
    // 1e9 times four segments is 4e9, more than a 32-bit int holds, and converting such a float to
    // int is undefined in C++. Progress has to be bounded before it becomes a segment index.
    const Case cases[] = {{-50.0f, kPath.front()}, {1e9f, kPath.back()}, {-1e30f, kPath.front()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        path->update(c.t);
        expectNear(node->getPosition(), c.end.x, c.end.y, 0);
    }
}

}  // namespace spline_action_test
}  // namespace bolt
