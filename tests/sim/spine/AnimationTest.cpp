/*
 * Poses a small skeleton from keyed animations and compares the result with numbers worked out by
 * hand. A test builds the fixture, applies or mixes an animation at a chosen time, and then reads
 * bones, slots, draw order or fired events straight from the skeleton. The pose checks read local
 * bone values, so no world transform update is needed between applying and checking. The
 * attachment and mixing tests keep one skeleton across several steps, so there the order of calls
 * matters.
 */
#include <gtest/gtest.h>

#include "tests/sim/spine/SpineTestSupport.h"

using namespace spinetest;

namespace {

enum class Probe { Rotation, X, Y, ScaleX, Red, Alpha };

struct Case {
    const char* animation;
    float time;
    bool loop;
    const char* name;  // bone or slot
    Probe probe;
    float expected;
};

// The name is looked up as a slot for Red and Alpha and as a bone for the other probes, so a row's
// name has to fit its probe.
float probe(ThreeBones& fixture, const Case& c) {
    switch (c.probe) {
        case Probe::Rotation:
            return fixture.bone(c.name)->rotation;
        case Probe::X:
            return fixture.bone(c.name)->x;
        case Probe::Y:
            return fixture.bone(c.name)->y;
        case Probe::ScaleX:
            return fixture.bone(c.name)->scaleX;
        case Probe::Red:
            return fixture.slot(c.name)->r;
        case Probe::Alpha:
            return fixture.slot(c.name)->a;
    }
    return 0;
}

}  // namespace

// Keyed values are offsets from the setup pose (upper's setup rotation is 90, lower's scale x 2).
TEST(Animation, PosesAtChosenTimes) {
    // walk turns upper by 90 degrees over one second: 0.5 s gives 90 + 45 = 135, and 1.25 s looped
    // becomes 0.25 s, or 90 + 22.5 = 112.5. The alpha row lies halfway between 1 and 128/255,
    // about 0.751.
    const Case cases[] = {
        {"walk", 0, false, "upper", Probe::Rotation, 90},
        {"walk", 0.5f, false, "upper", Probe::Rotation, 135},
        {"walk", 1, false, "upper", Probe::Rotation, 180},
        {"walk", 3, false, "upper", Probe::Rotation, 180},        // held at the end
        {"walk", 1.25f, true, "upper", Probe::Rotation, 112.5f},  // wraps when looping
        {"walk", 0.25f, false, "root", Probe::X, 2.5f},
        {"jump", 0.25f, false, "root", Probe::Y, 0},  // stepped: holds the first key
        {"jump", 0.49f, false, "root", Probe::Y, 0},
        {"jump", 0.5f, false, "root", Probe::Y, 20},
        {"jump", 0.75f, false, "root", Probe::Y, 10},      // linear from the second key
        {"jump", 0.5f, false, "lower", Probe::ScaleX, 3},  // setup 2 times 1.5
        {"jump", 0.5f, false, "body", Probe::Red, 1},
        {"jump", 0.5f, false, "body", Probe::Alpha, (1 + 128 / 255.0f) / 2},
        {"wave", 0.5f, false, "upper", Probe::Rotation, 45},
        {"wave", 1.5f, false, "upper", Probe::Rotation, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + " at " + std::to_string(c.time) + " " + c.name);
        // A new fixture per row keeps a pose left by one animation from leaking into the next
        // row's result.
        ThreeBones fixture;
        ASSERT_TRUE(fixture.skeleton);
        spAnimation_apply(fixture.animation(c.animation), fixture.skeleton.get(), -1, c.time, c.loop,
                          nullptr);
        EXPECT_NEAR(probe(fixture, c), c.expected, 1e-3f);
    }
}

TEST(Animation, AttachmentAndDrawOrderKeysAreStepped) {
    ThreeBones fixture;
    ASSERT_TRUE(fixture.skeleton);
    spSkeleton* skeleton = fixture.skeleton.get();
    spAnimation* wave = fixture.animation("wave");
    spAnimation_apply(wave, skeleton, -1, 0.5f, false, nullptr);
    ASSERT_NE(fixture.slot("cape")->attachment, nullptr);
    EXPECT_EQ(fixture.slot("cape")->attachment->name, "cape");
    EXPECT_EQ(skeleton->drawOrder[0], fixture.slot("body"));
    // This continues on the same skeleton from 0.5 s, so the keys have to remove the cape shown
    // above and reorder the slots, not merely leave a setup pose alone.
    spAnimation_apply(wave, skeleton, 0.5f, 1.5f, false, nullptr);
    EXPECT_EQ(fixture.slot("cape")->attachment, nullptr);
    EXPECT_EQ(skeleton->drawOrder[0], fixture.slot("glow"));
    EXPECT_EQ(skeleton->drawOrder[1], fixture.slot("body"));
}

TEST(Animation, MixMovesThePoseTowardTheKeys) {
    ThreeBones fixture;
    ASSERT_TRUE(fixture.skeleton);
    // upper at setup 90; walk at 1 s keys 180; a quarter of the way: 112.5.
    spAnimation_mix(fixture.animation("walk"), fixture.skeleton.get(), -1, 1, false, nullptr, 0.25f);
    EXPECT_NEAR(fixture.bone("upper")->rotation, 112.5f, 1e-3f);
    // Rotations mix the short way round: from 170 toward -170 passes 180.
    fixture.bone("upper")->rotation = 170;
    // A timeline built by hand with a single key at time 0, so times, curves and angles hold one
    // entry each. Bone index 1 is upper.
    auto turn = std::make_unique<spRotateTimeline>();
    turn->boneIndex = 1;
    turn->times = {0};
    turn->curves = {SP_CURVE_LINEAR};
    turn->angles = {-260};  // setup 90 - 260 = -170
    // The plain difference is -170 - 170 = -340, which wraps to +20. Half of that added to 170
    // gives 180.
    turn->apply(fixture.skeleton.get(), -1, 0, nullptr, 0.5f);
    EXPECT_NEAR(fixture.bone("upper")->rotation, 180, 1e-3f);  // not 0, the long way
}

TEST(Animation, EventsOfThePlayedSpan) {
    ThreeBones fixture;
    ASSERT_TRUE(fixture.skeleton);
    spAnimation* walk = fixture.animation("walk");
    struct Span {
        float lastTime, time;
        bool loop;
        int fired;
    };
    const Span spans[] = {
        {-1, 0.5f, false, 1},  // the key at 0.5 is inside (lastTime, time]
        {0.5f, 0.9f, false, 0}, {0.4f, 0.49f, false, 0}, {0.9f, 1.6f, true, 1},  // wraps into the next loop
        {0.2f, 2.7f, true, 3},                                                   // 0.5, 1.5 and 2.5
        {0.6f, 3.0f, false, 0},  // a finished animation fires nothing more
    };
    for (const Span& span : spans) {
        SCOPED_TRACE(std::to_string(span.lastTime) + " .. " + std::to_string(span.time));
        // A new list per span makes the count below belong to this span alone.
        std::vector<spEvent*> events;
        spAnimation_apply(walk, fixture.skeleton.get(), span.lastTime, span.time, span.loop, &events);
        ASSERT_EQ(static_cast<int>(events.size()), span.fired);
        for (spEvent* event : events) {
            EXPECT_EQ(event->data->name, "step");
            EXPECT_EQ(event->intValue, 7);
            EXPECT_FLOAT_EQ(event->floatValue, 0.5f);
            EXPECT_EQ(event->stringValue, "left");
        }
    }
}
