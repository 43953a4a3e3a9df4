/*
 * Runs blink, fade and tint actions on a node and checks its visibility, opacity and colour at
 * chosen moments. Each test gives the node its starting look first, starts the action with a frame
 * of no length, then steps the clock and reads the node back. Sample times in the tables count
 * from the start, so the loops turn them into differences before stepping. Further tests cover
 * values pushed past 0 or 255 by an ease, and reverses, whose result can depend on the fade they
 * were made from.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionVisual.h"
#include "bolt/scene/actions/Sequence.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace visual_action_test {

using action_test::ActionFixture;

class VisualActionTest : public ActionFixture {
protected:
    // Runs the action; the first frame only starts its clock and applies progress 0.
    void start(Node* node, Action* action) {
        node->runAction(action);
        // Spends the clock-starting frame on a zero step. Without it the first timed step would go
        // to starting the clock, and the samples would read the action too early.
        frames(1, 0.0f);
    }
};

TEST_F(VisualActionTest, BlinkTogglesVisibilityAndStopRestoresIt) {
    struct Case {
        const char* name;
        int times;
        bool visibleAtStart;
        std::vector<std::pair<float, bool>> samples;  // seconds since start, visible
    };
    // Samples lie in the middle of each quarter second, away from the switching points. With two
    // blinks a slice lasts 0.5 s, so 0.625 s is 0.125 s into the second slice and hidden, and
    // 0.875 s is 0.375 s into it and shown. The blink shows a node that was hidden at the start as
    // well.
    const Case cases[] = {
        // Two blinks over 1 s: hidden in the first half of each slice, shown in the second.
        {"two blinks", 2, true, {{0.125f, false}, {0.375f, true}, {0.625f, false}, {0.875f, true}}},
        {"two blinks on a hidden node", 2, false, {{0.125f, false}, {0.375f, true}}},
        {"no blinks hides throughout", 0, true, {{0.25f, false}, {0.75f, false}}},
    };
    for (const Case& c : cases) {
        for (bool useClone : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (useClone ? " (clone)" : ""));
            Node* node = makeNode();
            node->setVisible(c.visibleAtStart);
            Blink* blink = Blink::create(1, c.times);
            start(node, useClone ? blink->clone() : blink);
            float now = 0.0f;
            for (const auto& sample : c.samples) {
                frames(1, sample.first - now);
                now = sample.first;
                EXPECT_EQ(node->isVisible(), sample.second) << "at " << sample.first;
            }
            // One more second passes the end of the action from any last sample, for example 0.375
            // + 1 = 1.375 s, so the action has stopped and given the starting visibility back.
            frames(1, 1.0f);
            EXPECT_EQ(node->isVisible(), c.visibleAtStart) << "restored at stop";
            EXPECT_EQ(node->getNumberOfRunningActions(), 0);
        }
    }
}

TEST_F(VisualActionTest, BlinkWithNegativeCountIsRefusedAndLeavesVisibilityAlone) {
    LogCapture log;
    Node* node = makeNode();
    Blink* blink = Blink::create(1, -3);
    // A negative count still yields an action, so callers may run it without a null check; the
    // refusal shows in the log.
    ASSERT_NE(blink, nullptr);
    EXPECT_TRUE(log.contains("Blink"));
    start(node, blink);
    // The steps reach 0.3, 0.6 and 0.9 s, within the requested second, so they would catch a blink
    // that hides the node while it runs.
    for (int i = 0; i < 3; ++i) {
        frames(1, 0.3f);
        EXPECT_TRUE(node->isVisible());
    }
}

TEST_F(VisualActionTest, OpacityAndColourAtChosenTimes) {
    struct Sample {
        float at;
        uint8_t opacity;
        Color3B color;
    };
    struct Case {
        const char* name;
        uint8_t opacity;
        Color3B color;
        // A factory rather than an action, so that each pass of the loops starts a fresh one.
        std::function<ActionInterval*()> make;
        std::vector<Sample> samples;
    };
    const Color3B white(255, 255, 255);
    // Values run linearly from what the node has at the start. FadeTo down at 1 s of 2 gives 200 +
    // (100 - 200) * 0.5 = 150, and TintTo by channels at a quarter gives red 200 * 0.75 = 150 and
    // green 10 + 20 * 0.25 = 15. Fades expect white throughout and tints expect opacity 255, so
    // touching the other property fails too.
    const Case cases[] = {
        // 127.5 truncates to 127.
        {"FadeTo up", 0, white, [] { return FadeTo::create(1, 255); }, {{0.5f, 127, white}, {1, 255, white}}},
        {"FadeTo down",
         200,
         white,
         [] { return FadeTo::create(2, 100); },
         {{1, 150, white}, {2, 100, white}}},
        {"FadeIn without partner",
         55,
         white,
         [] { return FadeIn::create(1); },
         {{0.5f, 155, white}, {1, 255, white}}},
        {"FadeOut without partner",
         200,
         white,
         [] { return FadeOut::create(1); },
         {{0.25f, 150, white}, {1, 0, white}}},
        {"TintTo",
         255,
         Color3B(0, 0, 0),
         [] { return TintTo::create(1, Color3B(255, 100, 50)); },
         {{0.5f, 255, Color3B(127, 50, 25)}, {1, 255, Color3B(255, 100, 50)}}},
        {"TintTo by channels",
         255,
         Color3B(200, 10, 100),
         [] { return TintTo::create(1, 0, 30, 100); },
         {{0.25f, 255, Color3B(150, 15, 100)}, {1, 255, Color3B(0, 30, 100)}}},
        {"TintBy",
         255,
         Color3B(100, 100, 100),
         [] { return TintBy::create(1, 100, -40, 0); },
         {{0.5f, 255, Color3B(150, 80, 100)}, {1, 255, Color3B(200, 60, 100)}}},
        // Channels saturate instead of wrapping: red 30 - 50 stays 0, blue 200 + 100 stays 255.
        {"TintBy saturates",
         255,
         Color3B(30, 0, 200),
         [] { return TintBy::create(1, -50, 0, 100); },
         {{0.5f, 255, Color3B(5, 0, 250)}, {1, 255, Color3B(0, 0, 255)}}},
    };
    for (const Case& c : cases) {
        for (bool useClone : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (useClone ? " (clone)" : ""));
            Node* node = makeNode();
            // Set before the action runs, since the interpolation begins from these values.
            node->setOpacity(c.opacity);
            node->setColor(c.color);
            ActionInterval* action = c.make();
            start(node, useClone ? action->clone() : action);
            float now = 0.0f;
            for (const Sample& sample : c.samples) {
                frames(1, sample.at - now);
                now = sample.at;
                EXPECT_EQ(node->getOpacity(), sample.opacity) << "at " << sample.at;
                EXPECT_EQ(node->getColor(), sample.color) << "at " << sample.at;
            }
        }
    }
}

TEST_F(VisualActionTest, OvershootingEaseSaturatesOpacityAndColour) {
    // Back out passes 1.0877 at half time and back in -0.0877: the channel would wrap to 21 or 234
    // if it were cut to 8 bits instead of held to 0..255.
    struct Case {
        const char* name;
        uint8_t opacity;
        Color3B color;
        std::function<ActionInterval*()> make;
        uint8_t opacityAtHalf;
        Color3B colorAtHalf;
    };
    const Color3B white(255, 255, 255);
    // For the fade down, 255 + (0 - 255) * -0.0877 is about 277, held to 255. The tint past both
    // ends meets both limits in one step: red comes to about 277 and green to about -22.
    const Case cases[] = {
        {"fade up past the top", 0, white, [] { return EaseBackOut::create(FadeTo::create(1, 255)); }, 255,
         white},
        {"fade down past the top", 255, white, [] { return EaseBackIn::create(FadeTo::create(1, 0)); }, 255,
         white},
        {"fade up below zero", 0, white, [] { return EaseBackIn::create(FadeTo::create(1, 255)); }, 0, white},
        {"tint past both ends", 255, Color3B(0, 255, 0),
         [] { return EaseBackOut::create(TintTo::create(1, Color3B(255, 0, 0))); }, 255, Color3B(255, 0, 0)},
        {"tint by below zero", 255, Color3B(0, 0, 0),
         [] { return EaseBackIn::create(TintBy::create(1, 255, 0, 0)); }, 255, Color3B(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        node->setOpacity(c.opacity);
        node->setColor(c.color);
        start(node, c.make());
        // The check is made at half time because the overshoot is over by the end, where the eased
        // progress is 1.
        frames(1, 0.5f);
        EXPECT_EQ(node->getOpacity(), c.opacityAtHalf);
        EXPECT_EQ(node->getColor(), c.colorAtHalf);
    }
}

TEST_F(VisualActionTest, FadeFollowedByItsReverseReturnsToTheStartingOpacity) {
    struct Case {
        const char* name;
        std::function<FadeTo*()> make;
        uint8_t between;
    };
    const Case cases[] = {
        {"fade out", [] { return FadeOut::create(1); }, 0},
        {"fade in", [] { return FadeIn::create(1); }, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = makeNode();
        // 120 is neither 0 nor 255, so a reverse that fades to a fixed end instead of the
        // remembered opacity is told apart.
        node->setOpacity(120);
        FadeTo* fade = c.make();
        // The reverse is made before the fade has run, when the opacity to come back to is not
        // known yet. It has to be taken from the partner later, once the sequence has started the
        // first fade.
        FadeTo* back = fade->reverse();
        ASSERT_NE(back, nullptr);
        start(node, Sequence::createWithTwoActions(fade, back));
        frames(1, 1.0f);
        EXPECT_EQ(node->getOpacity(), c.between);
        frames(1, 1.0f);
        EXPECT_EQ(node->getOpacity(), 120) << "back where the first fade started, not at an end";
    }
}

TEST_F(VisualActionTest, ReversedFadeWhosePartnerIsGoneFadesToItsOwnEnd) {
    // The reverse keeps only a weak link to its partner: after the partner is freed the reverse
    // fades to full opacity instead of reading freed memory.
    Node* node = makeNode();
    // If the reverse still used its partner it would return to 80; ending at 255 shows that it
    // fell back to its own end.
    node->setOpacity(80);
    FadeOut* fadeOut = FadeOut::create(1);
    // Both actions are retained by hand so that the test decides their lifetimes: the fade-out
    // must be freed before the reverse starts, and the reverse must live through the drain.
    fadeOut->retain();
    FadeTo* back = fadeOut->reverse();
    back->retain();
    start(node, fadeOut);
    frames(1, 1.0f);
    ASSERT_EQ(node->getOpacity(), 0);
    fadeOut->release();
    scene_test::drainAutoreleasePool();  // the last reference to the fade-out goes here
    start(node, back);
    frames(1, 1.0f);
    EXPECT_EQ(node->getOpacity(), 255);
    back->release();
}

TEST_F(VisualActionTest, ReversesOfTheVisualActions) {
    // FadeTo and TintTo name only a target, not where they came from, so they have no reverse and
    // callers must expect null.
    EXPECT_EQ(FadeTo::create(1, 10)->reverse(), nullptr);
    EXPECT_EQ(TintTo::create(1, 1, 2, 3)->reverse(), nullptr);
    EXPECT_NE(dynamic_cast<FadeOut*>(FadeIn::create(1)->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<FadeIn*>(FadeOut::create(1)->reverse()), nullptr);

    Node* node = makeNode();
    node->setColor(Color3B(100, 100, 100));
    TintBy* tint = TintBy::create(1, 50, -30, 20);
    // The reverse of a TintBy applies the negated deltas. Green goes 100 - 30 = 70 and then 70 +
    // 30 = 100; no channel meets 0 or 255 on the way, so nothing is lost to saturation.
    start(node, Sequence::createWithTwoActions(tint, tint->reverse()));
    frames(1, 1.0f);
    EXPECT_EQ(node->getColor(), Color3B(150, 70, 120));
    frames(1, 1.0f);
    EXPECT_EQ(node->getColor(), Color3B(100, 100, 100));
}

}  // namespace visual_action_test
}  // namespace bolt
