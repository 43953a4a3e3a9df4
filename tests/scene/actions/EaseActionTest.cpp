/*
 * Checks that easing actions pass their inner action a curved progress instead of the plain one,
 * and that clones, reverses and parameters keep to that. A table pairs each ease with its expected
 * curve and its expected reverse, and one test runs every row as original, clone and reverse on a
 * moving node. The remaining tests use fixed numbers or a journal for overshoot, eased sequences,
 * start and stop forwarding, null inner actions and parameters. Tests that move time first call
 * start, so that later frames count from progress 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionTransform.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/actions/TweenFunction.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace ease_action_test {

using action_test::ActionFixture;
using action_test::Journal;
using action_test::Recorder;

// Adds only the shared opening step. Without that zero-length first frame, the first real time
// step of a test would be spent on starting the clock and every later position would lag behind.
class EaseActionTest : public ActionFixture {
protected:
    // Runs the action; the first frame only starts its clock and applies progress 0.
    void start(Node* node, Action* action) {
        node->runAction(action);
        frames(1, 0.0f);
    }
};

// Each ease over a 1 s move of 1000 points: the node's x is 1000 x the curve of the progress, and
// its reverse is the named class over the reversed move. The curves' values are checked on their
// own in the easing tests; here it is the wiring of each class to its curve and reverse.
struct EaseCase {
    const char* name;
    // Builds a new ease around the given action on each call, so variants of one row share no
    // running state.
    std::function<ActionEase*(ActionInterval*)> wrap;
    std::function<float(float)> curve;
    // Tests the class of what reverse() returns. Some families swap In and Out, as the sine,
    // bounce and back eases do, while the quadratic to cubic "Action" classes return their own
    // class.
    std::function<bool(Action*)> reverseIsExpectedClass;
    // The curve the reversed ease follows as its own progress runs from 0 to 1. It is applied to
    // the reversed move, so it is not simply the forward curve read backwards.
    std::function<float(float)> reverseCurve;
};

// Accepts T and classes derived from it, and gives false for null. Its instances serve as the
// reverseIsExpectedClass entries of the table.
template <class T>
bool isA(Action* action) {
    return dynamic_cast<T*>(action) != nullptr;
}

// Lambdas stand where create needs a rate, period or later setup; elsewhere create itself is the
// entry. EaseIn and EaseOut are expected to reverse to the reciprocal rate, 3 becoming 1/3, while
// EaseInOut keeps 3. EaseElasticOut is built without a period to cover the default of 0.3. A new
// ease class needs a row here to be covered by the table test.
std::vector<EaseCase> easeCases() {
    return {
        {"EaseIn", [](ActionInterval* a) { return EaseIn::create(a, 3); },
         [](float t) { return curveRateIn(t, 3); }, isA<EaseIn>,
         [](float t) { return curveRateIn(t, 1.0f / 3); }},
        {"EaseOut", [](ActionInterval* a) { return EaseOut::create(a, 3); },
         [](float t) { return curveRateOut(t, 3); }, isA<EaseOut>,
         [](float t) { return curveRateOut(t, 1.0f / 3); }},
        {"EaseInOut", [](ActionInterval* a) { return EaseInOut::create(a, 3); },
         [](float t) { return curveRateInOut(t, 3); }, isA<EaseInOut>,
         [](float t) { return curveRateInOut(t, 3); }},
        {"EaseExponentialIn", EaseExponentialIn::create, curveExponentialIn, isA<EaseExponentialOut>,
         curveExponentialOut},
        {"EaseExponentialOut", EaseExponentialOut::create, curveExponentialOut, isA<EaseExponentialIn>,
         curveExponentialIn},
        {"EaseExponentialInOut", EaseExponentialInOut::create, curveExponentialInOut,
         isA<EaseExponentialInOut>, curveExponentialInOut},
        {"EaseSineIn", EaseSineIn::create, curveSineIn, isA<EaseSineOut>, curveSineOut},
        {"EaseSineOut", EaseSineOut::create, curveSineOut, isA<EaseSineIn>, curveSineIn},
        {"EaseSineInOut", EaseSineInOut::create, curveSineInOut, isA<EaseSineInOut>, curveSineInOut},
        {"EaseElasticIn", [](ActionInterval* a) { return EaseElasticIn::create(a, 0.4f); },
         [](float t) { return curveElasticIn(t, 0.4f); }, isA<EaseElasticOut>,
         [](float t) { return curveElasticOut(t, 0.4f); }},
        {"EaseElasticOut", [](ActionInterval* a) { return EaseElasticOut::create(a); },
         [](float t) { return curveElasticOut(t, 0.3f); }, isA<EaseElasticIn>,
         [](float t) { return curveElasticIn(t, 0.3f); }},
        {"EaseElasticInOut", [](ActionInterval* a) { return EaseElasticInOut::create(a, 0.6f); },
         [](float t) { return curveElasticInOut(t, 0.6f); }, isA<EaseElasticInOut>,
         [](float t) { return curveElasticInOut(t, 0.6f); }},
        {"EaseBounceIn", EaseBounceIn::create, curveBounceIn, isA<EaseBounceOut>, curveBounceOut},
        {"EaseBounceOut", EaseBounceOut::create, curveBounceOut, isA<EaseBounceIn>, curveBounceIn},
        {"EaseBounceInOut", EaseBounceInOut::create, curveBounceInOut, isA<EaseBounceInOut>,
         curveBounceInOut},
        {"EaseBackIn", EaseBackIn::create, curveBackIn, isA<EaseBackOut>, curveBackOut},
        {"EaseBackOut", EaseBackOut::create, curveBackOut, isA<EaseBackIn>, curveBackIn},
        {"EaseBackInOut", EaseBackInOut::create, curveBackInOut, isA<EaseBackInOut>, curveBackInOut},
        {"EaseBezierAction",
         [](ActionInterval* a) {
             EaseBezierAction* ease = EaseBezierAction::create(a);
             // The values differ from the defaults so that the clone and reverse must carry them
             // over; the reverse is expected to hold them in opposite order, 1, 0.8, 0.2, 0.
             ease->setBezierParamer(0, 0.2f, 0.8f, 1);
             return ease;
         },
         [](float t) { return curveBezier(0, 0.2f, 0.8f, 1, t); }, isA<EaseBezierAction>,
         [](float t) { return curveBezier(1, 0.8f, 0.2f, 0, t); }},
        {"EaseQuadraticActionIn", EaseQuadraticActionIn::create, curveQuadraticIn, isA<EaseQuadraticActionIn>,
         curveQuadraticIn},
        {"EaseQuadraticActionOut", EaseQuadraticActionOut::create, curveQuadraticOut,
         isA<EaseQuadraticActionOut>, curveQuadraticOut},
        {"EaseQuadraticActionInOut", EaseQuadraticActionInOut::create, curveQuadraticInOut,
         isA<EaseQuadraticActionInOut>, curveQuadraticInOut},
        {"EaseQuarticActionIn", EaseQuarticActionIn::create, curveQuarticIn, isA<EaseQuarticActionIn>,
         curveQuarticIn},
        {"EaseQuarticActionOut", EaseQuarticActionOut::create, curveQuarticOut, isA<EaseQuarticActionOut>,
         curveQuarticOut},
        {"EaseQuarticActionInOut", EaseQuarticActionInOut::create, curveQuarticInOut,
         isA<EaseQuarticActionInOut>, curveQuarticInOut},
        {"EaseQuinticActionIn", EaseQuinticActionIn::create, curveQuinticIn, isA<EaseQuinticActionIn>,
         curveQuinticIn},
        {"EaseQuinticActionOut", EaseQuinticActionOut::create, curveQuinticOut, isA<EaseQuinticActionOut>,
         curveQuinticOut},
        {"EaseQuinticActionInOut", EaseQuinticActionInOut::create, curveQuinticInOut,
         isA<EaseQuinticActionInOut>, curveQuinticInOut},
        {"EaseCircleActionIn", EaseCircleActionIn::create, curveCircleIn, isA<EaseCircleActionIn>,
         curveCircleIn},
        {"EaseCircleActionOut", EaseCircleActionOut::create, curveCircleOut, isA<EaseCircleActionOut>,
         curveCircleOut},
        {"EaseCircleActionInOut", EaseCircleActionInOut::create, curveCircleInOut, isA<EaseCircleActionInOut>,
         curveCircleInOut},
        {"EaseCubicActionIn", EaseCubicActionIn::create, curveCubicIn, isA<EaseCubicActionIn>, curveCubicIn},
        {"EaseCubicActionOut", EaseCubicActionOut::create, curveCubicOut, isA<EaseCubicActionOut>,
         curveCubicOut},
        {"EaseCubicActionInOut", EaseCubicActionInOut::create, curveCubicInOut, isA<EaseCubicActionInOut>,
         curveCubicInOut},
    };
}

TEST_F(EaseActionTest, EachEaseDrivesItsInnerActionThroughItsCurve) {
    // Quarters are exact in binary, so the elapsed time adds up without rounding, and the last
    // step lands exactly on the end.
    const float times[] = {0.25f, 0.5f, 0.75f, 1.0f};
    // The temporary vector lives until the loop ends, so the reference to each row stays valid.
    for (const EaseCase& c : easeCases()) {
        // The ease, its clone (same rate, period or parameters) and its reverse over the reversed move.
        for (int variant = 0; variant < 3; ++variant) {
            SCOPED_TRACE(std::string(c.name) + (variant == 1 ? " clone" : variant == 2 ? " reverse" : ""));
            // The move is rebuilt for every variant, because an action that has already run would
            // carry its target and elapsed time along.
            ActionEase* ease = c.wrap(MoveBy::create(1, Vec2(1000, 0)));
            ASSERT_NE(ease, nullptr);
            EXPECT_FLOAT_EQ(ease->getDuration(), 1.0f);
            Action* action = ease;
            if (variant == 1) action = ease->clone();
            if (variant == 2) {
                action = ease->reverse();
                // A null reverse is reported here as the wrong class, and the assertion below then
                // ends the test before it is used.
                EXPECT_TRUE(c.reverseIsExpectedClass(action));
            }
            ASSERT_NE(action, nullptr);
            const auto& curve = variant == 2 ? c.reverseCurve : c.curve;
            // The reverse wraps the reversed move, which heads for -1000. The quadratic in ease at
            // 0.5 gives 0.25, so x is 250 for the original and -250 for the reverse.
            const float direction = variant == 2 ? -1.0f : 1.0f;
            Node* node = makeNode();
            start(node, action);
            float now = 0.0f;
            for (float at : times) {
                // frames takes a time step rather than a time, hence the difference from the
                // previous stop.
                frames(1, at - now);
                now = at;
                // Over 1000 points, a tolerance of 2e-3 leaves the curve an error of only 2e-6.
                EXPECT_NEAR(node->getPositionX(), direction * 1000.0f * curve(at), 2e-3f) << "at " << at;
            }
        }
    }
}

// The expected positions are written out instead of taken from a curve function, so this also
// catches a mistake shared by the ease and its curve. The rate acts as an exponent: 0.5 squared is
// 0.25, a quarter of 100 points.
TEST_F(EaseActionTest, EaseInWithRateTwoMovesAQuarterAtHalfTime) {
    Node* node = makeNode();
    start(node, EaseIn::create(MoveBy::create(1, Vec2(100, 0)), 2));
    frames(1, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 25.0f);
    frames(1, 0.5f);
    EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
}

TEST_F(EaseActionTest, OvershootingEasesCarryAMoveBeyondItsEndAndBack) {
    struct Case {
        const char* name;
        ActionEase* ease;
        // A moment at which the curve lies outside 0 to 1. Clamping the eased value to that range
        // would make the position checks fail.
        float at;
        bool beyondEnd;  // else before the start
    };
    const Case cases[] = {
        {"back out", EaseBackOut::create(MoveBy::create(1, Vec2(100, 0))), 0.5f, true},
        {"back in", EaseBackIn::create(MoveBy::create(1, Vec2(100, 0))), 0.5f, false},
        {"elastic out", EaseElasticOut::create(MoveBy::create(1, Vec2(100, 0))), 0.125f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        start(node, c.ease);
        frames(1, c.at);
        if (c.beyondEnd) {
            EXPECT_GT(node->getPositionX(), 100.0f);
        } else {
            EXPECT_LT(node->getPositionX(), 0.0f);
        }
        // This step runs past the 1 s duration. Progress must stop at 1, where the curve returns
        // to 1 and the node rests exactly on the move's end.
        frames(1, 1.0f);
        EXPECT_FLOAT_EQ(node->getPositionX(), 100.0f);
    }
}

TEST_F(EaseActionTest, EaseOverASequenceEasesTheWholeSequence) {
    Node* node = makeNode();
    // The sequence lasts 2 s, with its split at progress 0.5. The ease bends the progress of the
    // whole, so the split is reached later than after 1 s of real time.
    auto* sequence =
        Sequence::createWithTwoActions(MoveBy::create(1, Vec2(100, 0)), MoveBy::create(1, Vec2(0, 100)));
    start(node, EaseIn::create(sequence, 2));
    // 1 s is progress 0.5, eased to 0.25: half of the first move.
    frames(1, 1.0f);
    EXPECT_NEAR(node->getPositionX(), 50.0f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 0.0f, 1e-3f);
    // 1.5 s is 0.75, eased to 0.5625: an eighth into the second move.
    frames(1, 0.5f);
    // The eased value jumps from 0.25 to 0.5625 over the split, so x reaches 100 only if the
    // sequence completes its first move on the way.
    EXPECT_NEAR(node->getPositionX(), 100.0f, 1e-3f);
    EXPECT_NEAR(node->getPositionY(), 12.5f, 1e-3f);
}

TEST_F(EaseActionTest, StartAndStopReachTheInnerActionTogetherWithTheEase) {
    Node* node = makeNode();
    auto* inner = Recorder::create("r", 2.0f, &journal);
    start(node, EaseQuadraticActionIn::create(inner));
    frames(1, 1.0f);
    frames(1, 1.0f);
    // After 1 s of 2 s the progress is 0.5, which the inner action sees as 0.25. The ends 0 and 1
    // pass through unchanged, and start and stop arrive once each.
    EXPECT_EQ(journal, (Journal{"r:start", "r:0", "r:0.25", "r:1", "r:stop"}));

    journal.clear();
    auto* running = EaseSineIn::create(Recorder::create("s", 2.0f, &journal));
    start(node, running);
    running->stop();  // as a containing action stops its member
    // Removing an ease that has already been stopped must not stop the inner action again; the
    // journal below allows a single "s:stop".
    node->stopAction(running);
    EXPECT_EQ(journal, (Journal{"s:start", "s:0", "s:stop"}));
}

// The capture has to exist before the create calls, since it is searched for their message
// afterwards. One matching line satisfies that check, while each returned pointer is checked
// separately.
TEST_F(EaseActionTest, NullInnerActionsGiveNoEase) {
    LogCapture log;
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2), nullptr);
    EXPECT_EQ(EaseElasticOut::create(nullptr), nullptr);
    EXPECT_EQ(EaseBezierAction::create(nullptr), nullptr);
    EXPECT_TRUE(log.contains("inner action is null"));
    // A To action has no reverse, so neither has its ease.
    EXPECT_EQ(EaseBackIn::create(MoveTo::create(1, Vec2(5, 5)))->reverse(), nullptr);
    EXPECT_EQ(EaseIn::create(MoveTo::create(1, Vec2(5, 5)), 2)->reverse(), nullptr);
}

TEST_F(EaseActionTest, ParametersOfTheRateElasticAndBezierEases) {
    EaseIn* easeIn = EaseIn::create(MoveBy::create(1, Vec2(1, 0)), 4);
    EXPECT_FLOAT_EQ(easeIn->getRate(), 4.0f);
    // The reverse of a rate ease takes the reciprocal, 1 / 4 = 0.25. The in-out form below keeps
    // its rate of 4.
    EXPECT_FLOAT_EQ(easeIn->reverse()->getRate(), 0.25f);
    EXPECT_FLOAT_EQ(EaseInOut::create(MoveBy::create(1, Vec2(1, 0)), 4)->reverse()->getRate(), 4.0f);

    EaseElasticIn* elastic = EaseElasticIn::create(MoveBy::create(1, Vec2(1, 0)));
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.3f);
    // Changed after creation, so clone and reverse have to read the current period and not fall
    // back to the default of 0.3.
    elastic->setPeriod(0.7f);
    EXPECT_FLOAT_EQ(elastic->clone()->getPeriod(), 0.7f);
    // The reverse of an elastic in ease is an elastic out ease, so the period is read through
    // their common base class.
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(elastic->reverse())->getPeriod(), 0.7f);

    // Before setBezierParamer the curve is the straight line, so the move is not held back.
    Node* node = makeNode();
    start(node, EaseBezierAction::create(MoveBy::create(1, Vec2(100, 0))));
    frames(1, 0.25f);
    EXPECT_NEAR(node->getPositionX(), 25.0f, 1e-3f);
    frames(1, 0.75f);
    EXPECT_NEAR(node->getPositionX(), 100.0f, 1e-3f);
}

}  // namespace ease_action_test
}  // namespace bolt
