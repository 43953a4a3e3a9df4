#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/actions/Repeat.h"
#include "bolt/scene/actions/ReverseTime.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/actions/Spawn.h"
#include "bolt/scene/actions/TargetedAction.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace composite_action_test {

using action_test::ActionFixture;
using action_test::countOf;
using action_test::Journal;
using action_test::linesOf;
using action_test::Pulse;
using action_test::Recorder;

using CompositeActionTest = ActionFixture;

TEST_F(CompositeActionTest, SequenceOfSequencesRunsEachMemberOnceInOrder) {
    // (a, b, c) nests as ((a, b), c); a and b end on the splits of both levels.
    Node* node = makeNode();
    auto* sequence =
        Sequence::create(Recorder::create("a", 1.0f, &journal), Recorder::create("b", 1.0f, &journal),
                         Recorder::create("c", 2.0f, &journal), nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 4.0f);
    node->runAction(sequence);
    frames(6, 1.0f);
    EXPECT_EQ(journal, (Journal{"a:start", "a:0", "a:1", "a:stop", "b:start", "b:0", "b:1", "b:stop",
                                "c:start", "c:0", "c:0.5", "c:1", "c:stop"}));
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(CompositeActionTest, SequenceJumpsAndSplitCases) {
    struct Case {
        const char* name;
        float firstDuration;
        std::vector<float> dts;  // after the first frame, which only starts the clock
        Journal expected;
    };
    const Case cases[] = {
        // One frame jumps from inside the first action to the end: the first ends and stops, the
        // second starts and ends, all in that frame.
        {"jump over the end", 1.0f, {5.0f}, {"a:start", "a:0", "a:1", "a:stop", "b:start", "b:1", "b:stop"}},
        // Exactly on the split the second action takes over.
        {"exactly on the split", 1.0f, {1.0f}, {"a:start", "a:0", "a:1", "a:stop", "b:start", "b:0"}},
        // A first action of length 0 is started, finished and stopped by the very first update.
        {"empty first action", 0.0f, {}, {"a:start", "a:1", "a:stop", "b:start", "b:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Node* node = makeNode();
        auto* first = Recorder::create("a", 1.0f, &journal);
        first->setDuration(c.firstDuration);
        node->runAction(Sequence::createWithTwoActions(first, Recorder::create("b", 1.0f, &journal)));
        frames(1, 0.0f);
        for (float dt : c.dts) frames(1, dt);
        EXPECT_EQ(journal, c.expected);
        node->stopAllActions();
    }
}

TEST_F(CompositeActionTest, SequenceCreationFromLists) {
    LogCapture log;
    auto* a = Recorder::create("a", 2.0f, &journal);
    auto* b = Recorder::create("b", 1.0f, &journal);

    EXPECT_EQ(Sequence::create(nullptr), nullptr);
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Sequence::createWithTwoActions(a, nullptr), nullptr);
    EXPECT_TRUE(log.contains("Sequence"));
    // The list ends at the first null.
    EXPECT_FLOAT_EQ(Sequence::create(a, b, nullptr, b)->getDuration(), 3.0f);
    EXPECT_FLOAT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{a, b, b})->getDuration(), 4.0f);

    // A lone action is paired with an empty filler: same length, and it is finished and stopped
    // when the sequence ends.
    Node* node = makeNode();
    auto* lone = Sequence::create(a);
    ASSERT_NE(lone, nullptr);
    EXPECT_FLOAT_EQ(lone->getDuration(), 2.0f);
    node->runAction(lone);
    frames(4, 1.0f);
    EXPECT_EQ(journal, (Journal{"a:start", "a:0", "a:0.5", "a:1", "a:stop"}));
}

TEST_F(CompositeActionTest, SpawnWithUnequalDurationsPadsTheShorterMember) {
    Node* node = makeNode();
    auto* spawn = Spawn::create(Recorder::create("a", 1.0f, &journal), Recorder::create("b", 4.0f, &journal));
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 4.0f);
    node->runAction(spawn);
    frames(4, 1.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    frames(1, 1.0f);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_EQ(linesOf(journal, "a:"), (Journal{"a:start", "a:0", "a:1", "a:stop"}));
    EXPECT_EQ(linesOf(journal, "b:"),
              (Journal{"b:start", "b:0", "b:0.25", "b:0.5", "b:0.75", "b:1", "b:stop"}));
}

TEST_F(CompositeActionTest, SpawnOfThreeFoldsAndLastsAsLongAsTheLongest) {
    auto* spawn = Spawn::create(Recorder::create("a", 1.0f, &journal), Recorder::create("b", 3.0f, &journal),
                                Recorder::create("c", 2.0f, &journal));
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3.0f);
    Node* node = makeNode();
    node->runAction(spawn);
    frames(5, 1.0f);
    for (const char* name : {"a", "b", "c"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(countOf(journal, std::string(name) + ":1"), 1);
        EXPECT_EQ(countOf(journal, std::string(name) + ":stop"), 1);
    }
    EXPECT_EQ(Spawn::create(nullptr), nullptr);
}

// Whatever the inner action, a repeat runs it exactly the asked number of times, and so do its
// clones and reverses: each run is started once and ends with update(1) and stop.
TEST_F(CompositeActionTest, RepeatRunsTheInnerActionExactlyTimesTimes) {
    struct Case {
        const char* name;
        float innerDuration;  // < 0: an instant action
        unsigned int times;
        float dt;
        bool cloned;
        int reversals;
    };
    const Case cases[] = {
        {"1 s x 3", 1.0f, 3, 0.25f, false, 0},
        {"1 s x 3, one frame for all", 1.0f, 3, 10.0f, false, 0},
        // 0.1 x 3 and 0.3 x 7 in floats put the last deadline just below 1.
        {"0.1 s x 3", 0.1f, 3, 0.05f, false, 0},
        {"0.3 s x 7", 0.3f, 7, 0.1f, false, 0},
        {"1 s x 2, cloned and reversed", 1.0f, 2, 0.5f, true, 1},
        {"instant x 1", -1.0f, 1, 0.1f, false, 0},
        {"instant x 3", -1.0f, 3, 0.1f, false, 0},
        {"instant x 3, cloned", -1.0f, 3, 0.1f, true, 0},
        {"instant x 3, reversed", -1.0f, 3, 0.1f, false, 1},
        {"instant x 3, cloned and reversed twice", -1.0f, 3, 0.1f, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        FiniteTimeAction* inner = c.innerDuration < 0.0f
                                      ? static_cast<FiniteTimeAction*>(Pulse::create("r", &journal))
                                      : Recorder::create("r", c.innerDuration, &journal);
        Repeat* repeat = Repeat::create(inner, c.times);
        if (c.cloned) repeat = repeat->clone();
        for (int i = 0; i < c.reversals; ++i) repeat = repeat->reverse();
        ASSERT_NE(repeat, nullptr);

        Node* node = makeNode();
        node->runAction(repeat);
        for (int frame = 0; frame < 1000 && node->getNumberOfRunningActions() > 0; ++frame) frames(1, c.dt);
        ASSERT_EQ(node->getNumberOfRunningActions(), 0);

        const std::string n = "r" + std::string(static_cast<std::size_t>(c.reversals), '\'');
        const int times = static_cast<int>(c.times);
        if (c.innerDuration < 0.0f) {
            EXPECT_EQ(journal, Journal(c.times, n + ":fire"));
        } else {
            EXPECT_EQ(countOf(journal, n + ":start"), times);
            // One stop per run, plus the one the repeat's own stop sends at the end.
            EXPECT_EQ(countOf(journal, n + ":stop"), times + 1);
            for (std::size_t i = 1; i < journal.size(); ++i) {
                if (journal[i] == n + ":stop" && journal[i - 1] != n + ":stop") {
                    EXPECT_EQ(journal[i - 1], n + ":1");
                }
            }
        }
    }
}

TEST_F(CompositeActionTest, RepeatGivesTheInnerActionItsOwnProgressOnTheFrameThatCrossesARun) {
    Node* node = makeNode();
    auto* inner = Recorder::create("r", 1.0f, &journal);
    node->runAction(Repeat::create(inner, 3));
    frames(1, 0.0f);
    journal.clear();
    // 1.5 s of 3 s: the first run ends and the second is half-way.
    frames(1, 1.5f);
    EXPECT_EQ(journal, (Journal{"r:1", "r:stop", "r:start", "r:0.5"}));
    frames(1, 1.0f);
    EXPECT_EQ(journal.back(), "r:0.5");
    EXPECT_FLOAT_EQ(inner->lastT, 0.5f);
}

// Counters without a journal: the counts below would fill one with millions of lines.
class CountedInstant : public ActionInstant {
public:
    static CountedInstant* create(long long* fired) {
        auto* action = new CountedInstant();
        action->fired = fired;
        action->autorelease();
        return action;
    }
    void update(float) override { ++*fired; }
    CountedInstant* clone() const override { return create(fired); }
    CountedInstant* reverse() const override { return create(fired); }
    long long* fired = nullptr;
};

class CountedInterval : public ActionInterval {
public:
    static CountedInterval* create(float duration, long long* finished) {
        auto* action = new CountedInterval();
        action->initWithDuration(duration);
        action->finished = finished;
        action->autorelease();
        return action;
    }
    void update(float t) override { *finished += t >= 1.0f; }
    CountedInterval* clone() const override { return create(_duration, finished); }
    CountedInterval* reverse() const override { return create(_duration, finished); }
    long long* finished = nullptr;
};

// One update that passes billions of repetitions (a script's count of 2^32 - 1, an update far past
// the end, counts nested in counts) ends in bounded time with a log line, finished; an update whose
// repetitions, nested ones included, stay at real sizes still runs every one of them.
TEST_F(CompositeActionTest, OneUpdateRunsABoundedNumberOfRepetitions) {
    const unsigned int most = 0xffffffffu;
    struct Case {
        const char* name;
        bool instant;           // the innermost action: instant, or 1 s long
        unsigned int inner;     // 0: not nested
        unsigned int outer;
        float updateAt;         // < 0: driven by frames
        long long exactly;      // < 0: only bounded
    };
    const Case cases[] = {
        {"instant x 2^32-1, by frames", true, 0, most, -1.0f, -1},
        {"1 s x 2^32-1, updated at 7", false, 0, most, 7.0f, -1},
        {"instant x 100000 x 100000, by frames", true, 100000, 100000, -1.0f, -1},
        {"1 s x 2^32-1 x 2^32-1, updated at 1", false, most, most, 1.0f, -1},
        {"instant x 300 x 300, by frames", true, 300, 300, -1.0f, 90000},
        {"1 s x 1000 x 100, updated at 1", false, 1000, 100, 1.0f, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        long long count = 0;
        FiniteTimeAction* action = c.instant ? static_cast<FiniteTimeAction*>(CountedInstant::create(&count))
                                             : CountedInterval::create(1.0f, &count);
        if (c.inner > 0) action = Repeat::create(action, c.inner);
        Repeat* repeat = Repeat::create(action, c.outer);
        ASSERT_NE(repeat, nullptr);
        Node* node = makeNode();
        if (c.updateAt < 0.0f) {
            node->runAction(repeat);
            for (int frame = 0; frame < 10 && node->getNumberOfRunningActions() > 0; ++frame) frames(1, 0.1f);
            EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        } else {
            repeat->startWithTarget(node);
            repeat->update(c.updateAt);
            EXPECT_TRUE(repeat->isDone());
        }
        if (c.exactly >= 0) {
            EXPECT_EQ(count, c.exactly);
            EXPECT_FALSE(log.contains("repetitions"));
        } else {
            EXPECT_GT(count, 1000);
            EXPECT_LT(count, 4000000);
            EXPECT_TRUE(log.contains("Repeat: one update ran"));
        }
    }
}

TEST_F(CompositeActionTest, RepeatForeverCarriesTheOverrunIntoTheNextCycle) {
    Node* node = makeNode();
    auto* inner = Recorder::create("r", 1.0f, &journal);
    auto* forever = RepeatForever::create(inner);
    ASSERT_NE(forever, nullptr);
    node->runAction(forever);
    frames(1, 0.0f);
    journal.clear();
    // 2.5 s past the start of a 1 s cycle: 0.5 s into the next one.
    frames(1, 2.5f);
    EXPECT_EQ(journal, (Journal{"r:1", "r:start", "r:0", "r:0.5"}));
    EXPECT_FLOAT_EQ(inner->getElapsed(), 0.5f);
    frames(200, 0.3f);
    EXPECT_FALSE(forever->isDone());
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    EXPECT_EQ(countOf(journal, "r:stop"), 0);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
}

TEST_F(CompositeActionTest, ReverseOfASequencePlaysTheReversedMembersBackToFront) {
    Node* node = makeNode();
    auto* sequence =
        Sequence::create(Recorder::create("a", 1.0f, &journal), Recorder::create("b", 3.0f, &journal));
    node->runAction(sequence->reverse());
    frames(6, 1.0f);
    EXPECT_EQ(journal, (Journal{"b':start", "b':0", "b':0.333333", "b':0.666667", "b':1", "b':stop",
                                "a':start", "a':0", "a':1", "a':stop"}));
}

TEST_F(CompositeActionTest, ReverseTimePlaysAClonedActionFromEndToStart) {
    Node* node = makeNode();
    auto* original = Recorder::create("r", 2.0f, &journal);
    auto* reverse = ReverseTime::create(original);
    ASSERT_NE(reverse, nullptr);
    node->runAction(reverse);
    frames(3, 1.0f);
    EXPECT_EQ(journal, (Journal{"r:start", "r:1", "r:0.5", "r:0", "r:stop"}));
    // The original itself was never touched: the reverse runs its own copy.
    EXPECT_FLOAT_EQ(original->lastT, -1.0f);
    // Reversing the reverse gives the action back, playing forwards (a clone, not the "'" reverse).
    auto* forwards = dynamic_cast<Recorder*>(reverse->reverse());
    ASSERT_NE(forwards, nullptr);
    EXPECT_EQ(forwards->name, "r");
    EXPECT_NE(forwards, original);
    EXPECT_EQ(ReverseTime::create(nullptr), nullptr);
}

TEST_F(CompositeActionTest, TargetedActionRunsItsActionOnTheForcedTarget) {
    Node* node = makeNode();
    Node* other = makeNode();
    auto* inner = Recorder::create("r", 1.0f, &journal);
    auto* targeted = TargetedAction::create(other, inner);
    ASSERT_NE(targeted, nullptr);
    Node* seenTarget = nullptr;
    inner->onUpdate = [&](float) { seenTarget = inner->getTarget(); };
    node->runAction(targeted);
    frames(3, 1.0f);
    EXPECT_EQ(seenTarget, other);
    EXPECT_EQ(journal, (Journal{"r:start", "r:0", "r:1", "r:stop"}));
    EXPECT_EQ(targeted->getForcedTarget(), other);
    // The actions run on the forced target are not the forced target's own.
    EXPECT_EQ(other->getNumberOfRunningActions(), 0);

    // Clones and reverses keep the forced target.
    EXPECT_EQ(targeted->clone()->getForcedTarget(), other);
    EXPECT_EQ(targeted->reverse()->getForcedTarget(), other);
}

TEST_F(CompositeActionTest, TargetedActionWithoutAForcedTargetDoesNotRunItsAction) {
    LogCapture log;
    Node* node = makeNode();
    node->runAction(TargetedAction::create(nullptr, Recorder::create("r", 1.0f, &journal)));
    frames(3, 1.0f);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(log.contains("TargetedAction"));
}

TEST_F(CompositeActionTest, ClonesRunLikeTheirOriginals) {
    struct Case {
        const char* name;
        std::function<ActionInterval*(Journal*)> make;
    };
    const Case cases[] = {
        {"sequence",
         [](Journal* j) {
             return Sequence::create(Recorder::create("a", 1.0f, j), Pulse::create("p", j), nullptr);
         }},
        {"spawn",
         [](Journal* j) {
             return Spawn::create(Recorder::create("a", 1.0f, j), Recorder::create("b", 2.0f, j));
         }},
        {"repeat", [](Journal* j) { return Repeat::create(Recorder::create("a", 0.5f, j), 2); }},
        {"reverse time", [](Journal* j) { return ReverseTime::create(Recorder::create("a", 1.0f, j)); }},
        {"delay",
         [](Journal* j) {
             return Sequence::create(DelayTime::create(1.5f), Pulse::create("p", j), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal fromOriginal;
        Journal fromClone;
        ActionInterval* original = c.make(&fromOriginal);
        ActionInterval* copy = original->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, original);
        EXPECT_FLOAT_EQ(copy->getDuration(), original->getDuration());
        // Recorders clone into the same journal: run each on its own and compare.
        makeNode()->runAction(original);
        frames(5, 0.5f);
        fromClone.swap(fromOriginal);
        makeNode()->runAction(copy);
        frames(5, 0.5f);
        EXPECT_FALSE(fromOriginal.empty());
        EXPECT_EQ(fromOriginal, fromClone);
    }
}

}  // namespace composite_action_test
}  // namespace bolt
