#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/effects/transitions/FadeTransitions.h"
#include "bolt/effects/transitions/GridTransitions.h"
#include "bolt/effects/transitions/MotionTransitions.h"
#include "bolt/effects/transitions/ProgressTransitions.h"
#include "tests/effects/transitions/TransitionTestSupport.h"

namespace bolt {
namespace transitions_test {

// What each transition shows half-way through a change from a red scene to a green one on the
// 960 x 640 window: a few points (x, y from the bottom) and the colour each must have.
struct Probe {
    int x, y;
    Color4B color;
};

struct Midpoint {
    const char* name;
    std::function<TransitionScene*(float, Scene*)> make;
    std::vector<Probe> probes;
    // Tiles turned off in a random order: about as much of each scene shows.
    bool mixed = false;
};

const Color4B kR = renderer_test::kRed;
const Color4B kG = renderer_test::kGreen;
const Color4B kK = renderer_test::kBlack;
const Color4B kW = renderer_test::kWhite;
const Color4B kHalf(128, 128, 0, 255);  // the two pictures blended half and half

// Probes at the middle of the left, right, bottom and top edges, the corners and the centre.
const Probe kLeftIn{60, 320, kG}, kRightOut{900, 320, kR}, kLeftOut{60, 320, kR}, kRightIn{900, 320, kG};
const Probe kBottomOut{480, 60, kR}, kTopIn{480, 580, kG}, kBottomIn{480, 60, kG}, kTopOut{480, 580, kR};

std::vector<Probe> allDark() {
    return {{60, 320, kK}, {900, 320, kK}, {240, 160, kK}, {720, 480, kK}};
}

std::vector<Midpoint> midpoints() {
    return {
        // Opaque at half time, the moment the scenes swap.
        {"Fade", [](float d, Scene* s) { return TransitionFade::create(d, s); }, {{480, 320, kK}, {60, 60, kK}}},
        {"FadeThroughWhite",
         [](float d, Scene* s) { return TransitionFade::create(d, s, Color3B(255, 255, 255)); },
         {{480, 320, kW}, {900, 580, kW}}},
        {"CrossFade", [](float d, Scene* s) { return TransitionCrossFade::create(d, s); },
         {{480, 320, kHalf}, {60, 60, kHalf}}},
        // Both scenes are small or out of the window at half time.
        {"RotoZoom", [](float d, Scene* s) { return TransitionRotoZoom::create(d, s); }, allDark()},
        {"JumpZoom", [](float d, Scene* s) { return TransitionJumpZoom::create(d, s); }, allDark()},
        // Eased out with rate 2, the incoming scene has come sqrt(0.5) of the way.
        {"MoveInL", [](float d, Scene* s) { return TransitionMoveInL::create(d, s); }, {kLeftIn, kRightOut}},
        {"MoveInR", [](float d, Scene* s) { return TransitionMoveInR::create(d, s); }, {kLeftOut, kRightIn}},
        {"MoveInT", [](float d, Scene* s) { return TransitionMoveInT::create(d, s); }, {kBottomOut, kTopIn}},
        {"MoveInB", [](float d, Scene* s) { return TransitionMoveInB::create(d, s); }, {kBottomIn, kTopOut}},
        {"SlideInL", [](float d, Scene* s) { return TransitionSlideInL::create(d, s); }, {kLeftIn, kRightOut}},
        {"SlideInR", [](float d, Scene* s) { return TransitionSlideInR::create(d, s); }, {kLeftOut, kRightIn}},
        {"SlideInT", [](float d, Scene* s) { return TransitionSlideInT::create(d, s); }, {kBottomOut, kTopIn}},
        {"SlideInB", [](float d, Scene* s) { return TransitionSlideInB::create(d, s); }, {kBottomIn, kTopOut}},
        // The incoming scene at 0.71 of its size around (640, 320), over the shrunken outgoing one.
        {"ShrinkGrow", [](float d, Scene* s) { return TransitionShrinkGrow::create(d, s); },
         {{480, 320, kG}, {240, 320, kG}, {850, 320, kG}, {480, 60, kK}, {60, 320, kK}}},
        // Edge-on at half time.
        {"FlipX", [](float d, Scene* s) { return TransitionFlipX::create(d, s); }, allDark()},
        {"FlipY", [](float d, Scene* s) { return TransitionFlipY::create(d, s); }, allDark()},
        {"FlipAngular", [](float d, Scene* s) { return TransitionFlipAngular::create(d, s); }, allDark()},
        {"ZoomFlipX", [](float d, Scene* s) { return TransitionZoomFlipX::create(d, s); }, allDark()},
        {"ZoomFlipY", [](float d, Scene* s) { return TransitionZoomFlipY::create(d, s); }, allDark()},
        {"ZoomFlipAngular", [](float d, Scene* s) { return TransitionZoomFlipAngular::create(d, s); }, allDark()},
        {"TurnOffTiles", [](float d, Scene* s) { return TransitionTurnOffTiles::create(d, s); }, {}, true},
        // Split apart out of the window, about to join again.
        {"SplitCols", [](float d, Scene* s) { return TransitionSplitCols::create(d, s); }, allDark()},
        {"SplitRows", [](float d, Scene* s) { return TransitionSplitRows::create(d, s); }, allDark()},
        // The outgoing tiles are gone on the side the front started from.
        {"FadeTR", [](float d, Scene* s) { return TransitionFadeTR::create(d, s); },
         {{20, 20, kG}, {940, 620, kR}}},
        {"FadeBL", [](float d, Scene* s) { return TransitionFadeBL::create(d, s); },
         {{20, 20, kR}, {940, 620, kG}}},
        {"FadeUp", [](float d, Scene* s) { return TransitionFadeUp::create(d, s); }, {{480, 20, kG}, {480, 620, kR}}},
        {"FadeDown", [](float d, Scene* s) { return TransitionFadeDown::create(d, s); },
         {{480, 20, kR}, {480, 620, kG}}},
        // The page lifted from the bottom right; backwards, the incoming page coming back over.
        {"PageTurn", [](float d, Scene* s) { return TransitionPageTurn::create(d, s, false); },
         {{20, 620, kR}, {940, 20, kG}}},
        {"PageTurnBackwards", [](float d, Scene* s) { return TransitionPageTurn::create(d, s, true); },
         {{20, 620, kG}, {940, 20, kR}}},
        // Half of the outgoing picture left, over the live incoming scene.
        {"ProgressRadialCCW", [](float d, Scene* s) { return TransitionProgressRadialCCW::create(d, s); },
         {{240, 320, kG}, {720, 320, kR}}},
        {"ProgressRadialCW", [](float d, Scene* s) { return TransitionProgressRadialCW::create(d, s); },
         {{240, 320, kR}, {720, 320, kG}}},
        {"ProgressHorizontal", [](float d, Scene* s) { return TransitionProgressHorizontal::create(d, s); },
         {{240, 320, kG}, {720, 320, kR}}},
        {"ProgressVertical", [](float d, Scene* s) { return TransitionProgressVertical::create(d, s); },
         {{480, 160, kR}, {480, 480, kG}}},
        // A centred box of half the window: the incoming picture over the live outgoing scene, or
        // the outgoing picture over the live incoming scene.
        {"ProgressInOut", [](float d, Scene* s) { return TransitionProgressInOut::create(d, s); },
         {{480, 320, kG}, {60, 60, kR}, {900, 580, kR}}},
        {"ProgressOutIn", [](float d, Scene* s) { return TransitionProgressOutIn::create(d, s); },
         {{480, 320, kR}, {60, 60, kG}, {900, 580, kG}}},
    };
}

class TransitionMidpointTest : public TransitionsTest, public ::testing::WithParamInterface<Midpoint> {};

TEST_P(TransitionMidpointTest, HalfWayPictureThenTheIncomingSceneRuns) {
    const Midpoint& kind = GetParam();
    runScene(coloured(kR));
    Scene* incoming = coloured(kG);
    TransitionScene* transition = kind.make(1.0f, incoming);
    ASSERT_NE(transition, nullptr);
    startTransition(transition);
    frame(0.5);
    ASSERT_EQ(director->getRunningScene(), transition);

    for (const Probe& probe : kind.probes) {
        EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(probe.x, probe.y), probe.color, 40))
            << "at (" << probe.x << ", " << probe.y << ")";
    }
    if (kind.mixed) {
        const std::vector<uint8_t> rgba = renderer_test::surface()->readPixels();
        int red = 0, green = 0, samples = 0;
        for (int y = 10; y < renderer_test::kHeight; y += 20) {
            for (int x = 10; x < renderer_test::kWidth; x += 20, ++samples) {
                const sim::RGBA c = sim::pixelAt(rgba, renderer_test::kWidth, x, renderer_test::kHeight - 1 - y);
                const Color4B p(c.r, c.g, c.b, c.a);
                red += renderer_test::colorNear(p, kR, 40) ? 1 : 0;
                green += renderer_test::colorNear(p, kG, 40) ? 1 : 0;
            }
        }
        EXPECT_GT(red, samples / 4);
        EXPECT_GT(green, samples / 4);
        EXPECT_GT(red + green, samples * 9 / 10);
    }

    // Then the director runs the incoming scene, drawn whole.
    ASSERT_TRUE(runUntilRunning(incoming));
    frame(1.0 / 60.0);
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(480, 320), kG));
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(20, 20), kG));
}

INSTANTIATE_TEST_SUITE_P(Kinds, TransitionMidpointTest, ::testing::ValuesIn(midpoints()),
                         [](const ::testing::TestParamInfo<Midpoint>& info) { return std::string(info.param.name); });

}  // namespace transitions_test
}  // namespace bolt
