/*
 * Checks the colour filters by drawing them and by reading back the parameters they store. One
 * table pairs a factory for each filter with a C++ model of its shader; a test sets each filter on
 * a fresh sprite, draws it and compares the middle pixel with the model. Other tests look at blur
 * direction, the vignette, clamping, and values that depend on the sprite. The last group counts
 * program builds. Several filters have no program state until they are set on a sprite, so the
 * order of create, setFilter and render matters throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "bolt/extra_libs/src/extensions/filters/Filters.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "tests/extra_libs/src/extensions/filters/FilterTestSupport.h"

namespace bolt {
namespace filter_test {
namespace {

using namespace extension;

constexpr double kPi = 3.14159265358979323846;

// Mixes a quarter of the original with three quarters of a tinted gray. For kInput (0.8, 0.4, 0.2)
// the gray is about 0.503, so red becomes 0.2 + 0.75 * 0.603 = 0.65, green 0.48 and blue 0.35.
// Alpha is fixed at 1 whatever comes in.
Rgba sepia(const Rgba& c) {
    const double gray = c.r * 0.299 + c.g * 0.587 + c.b * 0.144;
    const auto mix = [](double a, double b) { return a * 0.25 + b * 0.75; };
    return {mix(c.r, gray * 1.2), mix(c.g, gray), mix(c.b, gray * 0.8), 1.0};
}

// Splits the colour into luma y and two chroma axes i and q, turns the chroma about the gray axis
// and converts back. Luma goes through unchanged, and results may leave [0, 1]; toBytes clamps
// them before the comparison.
Rgba hueRotated(const Rgba& c, double radians) {
    const double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    double i = 0.595716 * c.r - 0.274453 * c.g - 0.321263 * c.b;
    double q = 0.211456 * c.r - 0.522591 * c.g + 0.31135 * c.b;
    // The turn is a subtraction, so a positive angle lowers the hue. For kInput the hue starts
    // near 4 degrees, and a turn of 120 takes it to about -116.
    const double hue = std::atan2(q, i) - radians;
    const double chroma = std::sqrt(i * i + q * q);
    i = chroma * std::cos(hue);
    q = chroma * std::sin(hue);
    return {y + 0.9563 * i + 0.6210 * q, y - 0.2721 * i - 0.6474 * q, y - 1.1070 * i + 1.7046 * q, c.a};
}

// The factory is stored rather than a filter, so each filter is created only when its turn comes
// in the loop. The expected function works on unit colours and need not clamp.
struct FilterCase {
    const char* name;
    std::function<Filter*()> make;
    std::function<Rgba(const Rgba&)> expected;
};

// What each filter makes of one opaque texel, computed as its shader does. The filters made without
// parameters are built when they are set up on the sprite.
std::vector<FilterCase> filterCases() {
    return {
        {"sepia", [] { return SepiaFilter::create(); }, sepia},
        {"gray", [] { return GrayFilter::create(0.2f, 0.5f, 0.3f, 0.0f); },
         [](const Rgba& c) {
             // For kInput this is 0.16 + 0.2 + 0.06 = 0.42, byte 107 in all three channels.
             const double g = c.r * 0.2 + c.g * 0.5 + c.b * 0.3;
             return Rgba{g, g, g, c.a};
         }},
        {"exposure", [] { return ExposureFilter::create(0.5f); },
         [](const Rgba& c) {
             // One stop is a factor of two, so half a stop is about 1.414. Red, 0.8 * 1.414 =
             // 1.13, is clamped to 255, while green and blue stay in range.
             const double k = std::pow(2.0, 0.5);
             return Rgba{c.r * k, c.g * k, c.b * k, c.a};
         }},
        {"contrast", [] { return ContrastFilter::create(2.0f); },
         [](const Rgba& c) {
             // Distances from the midpoint 0.5 double. For kInput red gives 1.1 and blue -0.1, so
             // this case meets the clamp at both ends.
             return Rgba{(c.r - 0.5) * 2 + 0.5, (c.g - 0.5) * 2 + 0.5, (c.b - 0.5) * 2 + 0.5, c.a};
         }},
        {"gamma", [] { return GammaFilter::create(2.0f); },
         [](const Rgba& c) {
             // A gamma of 2 is a square: 0.8, 0.4 and 0.2 become 0.64, 0.16 and 0.04.
             return Rgba{c.r * c.r, c.g * c.g, c.b * c.b, c.a};
         }},
        {"saturation", [] { return SaturationFilter::create(0.5f); },
         [](const Rgba& c) {
             // Saturation 0.5 lies halfway between the luma and the colour. The luma of kInput is
             // about 0.47, so red falls to about 0.64 and blue rises to about 0.34.
             const double l = c.r * 0.2125 + c.g * 0.7154 + c.b * 0.0721;
             return Rgba{(l + c.r) / 2, (l + c.g) / 2, (l + c.b) / 2, c.a};
         }},
        {"brightness", [] { return BrightnessFilter::create(-0.25f); },
         [](const Rgba& c) {
             // Blue would be 0.2 - 0.25 = -0.05 and is clamped to 0.
             return Rgba{c.r - 0.25, c.g - 0.25, c.b - 0.25, c.a};
         }},
        {"hue", [] { return HueFilter::create(120.0f); },
         [](const Rgba& c) { return hueRotated(c, 120.0 * kPi / 180.0); }},
        // Blurs of one colour: the sum of their weights.
        {"hblur", [] { return HBlurFilter::create(0.1f); }, [](const Rgba& c) { return c; }},
        {"vblur", [] { return VBlurFilter::create(0.1f); }, [](const Rgba& c) { return c; }},
        {"gaussian hblur", [] { return GaussianHBlurFilter::create(2.0f); },
         [](const Rgba& c) {
             // The expected weights add up to 0.98, not 1, and alpha is scaled with the colour.
             // Red drops from byte 204 to 200, just more than the margin of 3 used in the
             // comparison.
             return Rgba{c.r * 0.98, c.g * 0.98, c.b * 0.98, 0.98};
         }},
        {"gaussian vblur", [] { return GaussianVBlurFilter::create(2.0f); },
         [](const Rgba& c) {
             return Rgba{c.r * 0.98, c.g * 0.98, c.b * 0.98, 0.98};
         }},
        {"zoom blur", [] { return ZoomBlurFilter::create(2.0f, 0.3f, 0.6f); },
         [](const Rgba& c) { return c; }},
        {"motion blur", [] { return MotionBlurFilter::create(2.0f, 30.0f); },
         [](const Rgba& c) { return c; }},
        {"sharpen", [] { return SharpenFilter::create(0.5f, 2); }, [](const Rgba& c) { return c; }},
        // Drawn at the middle of its 480 x 320 frame, where the vignette leaves the colour alone.
        {"drop shadow", [] { return DropShadowFilter::create(); }, sepia},
        {"test without its images", [] { return TestFilter::create(); }, [](const Rgba& c) { return c; }},
        {"rgb", [] { return RGBFilter::create(0.5f, 1.0f, 2.0f); },
         [](const Rgba& c) {
             // The factors bring all three channels of kInput to 0.4, so a factor applied to the
             // wrong channel would show as a tint.
             return Rgba{c.r * 0.5, c.g, c.b * 2, c.a};
         }},
        {"haze", [] { return HazeFilter::create(0.2f, 0.0f); },
         [](const Rgba& c) {
             // With slope 0 the haze is the same everywhere: 0.2 is taken off and the remaining
             // range of 0.8 is stretched back to 1. Red becomes 0.75, green 0.25 and blue 0.
             return Rgba{(c.r - 0.2) / 0.8, (c.g - 0.2) / 0.8, (c.b - 0.2) / 0.8, 1.0};
         }},
    };
}

class FilterFamilyTest : public FilterTest {};

TEST_F(FilterFamilyTest, EachFilterRecoloursAKnownTexelAsItsShaderComputes) {
    // A single colour makes neighbouring texels equal, so a blur can change the pixel only through
    // the sum of its weights.
    Texture2D* texture = solidImage("input.png", kInput);
    ASSERT_NE(texture, nullptr);
    for (const FilterCase& c : filterCases()) {
        SCOPED_TRACE(c.name);
        FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(kX, kY);
        Filter* filter = c.make();
        ASSERT_NE(filter, nullptr);
        sprite->setFilter(filter);
        // Checked after setFilter because filters made without parameters have no state before it.
        // The sprite must then use the very same state object, not an equal one.
        ASSERT_NE(filter->getGLProgramState(), nullptr);
        EXPECT_EQ(sprite->getGLProgramState(), filter->getGLProgramState());
        render(sprite);
        // The model runs on unit colours, and toBytes clamps and rounds its result as the frame
        // buffer does. The margin of 3 absorbs precision differences between the shader and the
        // doubles used here.
        EXPECT_TRUE(
            renderer_test::colorNear(renderer_test::pixel(kX, kY), toBytes(c.expected(toUnit(kInput))), 3));
    }
}

TEST_F(FilterFamilyTest, StraightBlursSampleAlongTheirOwnAxis) {
    // Black on the left half, white on the right: only the horizontal blur reaches across.
    Texture2D* texture = imageOf("halves.png", 32, 32, [](int x, int) {
        return x < 16 ? Color4B(0, 0, 0, 255) : Color4B(255, 255, 255, 255);
    });
    ASSERT_NE(texture, nullptr);
    const auto drawnNearTheEdge = [&](Filter* filter) {
        FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
        sprite->setPosition(kX, kY);
        sprite->setFilter(filter);
        render(sprite);
        // The sprite is centred on kX, so its texel 0 falls at x = 224 and x = 236 lies four
        // texels inside the black half. Red is enough to read, as the image has only black and
        // white.
        return renderer_test::pixel(kX - 4, kY).r;  // texel 12 of 32
    };
    // More than 20 means that white from across the edge was mixed in; less than 4 means that the
    // column stayed black apart from rounding.
    EXPECT_GT(drawnNearTheEdge(HBlurFilter::create(0.3f)), 20);
    EXPECT_LT(drawnNearTheEdge(VBlurFilter::create(0.3f)), 4);
    EXPECT_GT(drawnNearTheEdge(GaussianHBlurFilter::create(40.0f)), 20);
    EXPECT_LT(drawnNearTheEdge(GaussianVBlurFilter::create(40.0f)), 4);
}

TEST_F(FilterFamilyTest, DropShadowGivesItsShaderTheFrameSize) {
    Texture2D* texture = solidImage("input.png", kInput);
    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
    DropShadowFilter* filter = DropShadowFilter::create();
    sprite->setFilter(filter);
    // The filter was created without a size, so the frame's size must have reached it by the time
    // setFilter returned.
    EXPECT_EQ(filter->getResolution(), Vec2(480.0f, 320.0f));
    UniformValue* resolution = filter->getGLProgramState()->findUniformValue("u_resolution");
    ASSERT_NE(resolution, nullptr);
    // The vignette darkens towards the frame's corners: at (40, 30) of 480 x 320 it is well under way.
    sprite->setPosition(40, 30);
    render(sprite);
    // The sample is taken at the pixel's centre, hence the extra 0.5. The x offset is multiplied
    // by the aspect ratio 1.5 so that the vignette is round: px is about -0.62 and py about -0.40,
    // which puts the pixel about 0.743 from the centre.
    const double px = (40.5 / 480.0 - 0.5) * (480.0 / 320.0);
    const double py = 30.5 / 320.0 - 0.5;
    // A smoothstep with its edges reversed: 1 within 0.3 of the centre, 0 from 0.75 outwards. At
    // 0.743 t is only about 0.015, so v is almost 0.
    const double t = std::min(1.0, std::max(0.0, (std::sqrt(px * px + py * py) - 0.75) / (0.3 - 0.75)));
    const double v = t * t * (3 - 2 * t);
    const Rgba in = toUnit(kInput);
    // The vignette is mixed in at half strength, so k runs from 0.5 to 1 and is about 0.5 here.
    // The darkening comes before the sepia step.
    const double k = (1 + v) / 2;
    const Rgba expected = sepia(Rgba{in.r * k, in.g * k, in.b * k, 1.0});
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(40, 30), toBytes(expected), 3));
    EXPECT_LT(k, 0.9);  // the place shows the vignette
}

// ---- parameters ----

class FilterSetUpTest : public FilterTest {};

TEST_F(FilterSetUpTest, ClampsAndConversions) {
    struct Case {
        const char* name;
        // A deferred call, so that the filter is created under its own trace and a failure names
        // the case.
        std::function<float()> stored;
        float expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Inputs outside a range land on the nearer bound, and a contrast that is not a number lands
    // on the upper one. Hue is stored in radians: 450 degrees wraps to 90, which is pi / 2, while
    // -90 keeps its sign.
    const std::vector<Case> cases = {
        {"contrast above", [] { return ContrastFilter::create(5.0f)->getParameter(); }, 4.0f},
        {"contrast below", [] { return ContrastFilter::create(-1.0f)->getParameter(); }, 0.0f},
        {"contrast not a number", [&] { return ContrastFilter::create(nan)->getParameter(); }, 4.0f},
        {"exposure below", [] { return ExposureFilter::create(-20.0f)->getParameter(); }, -10.0f},
        {"gamma above", [] { return GammaFilter::create(3.5f)->getParameter(); }, 3.0f},
        {"saturation below", [] { return SaturationFilter::create(-0.5f)->getParameter(); }, 0.0f},
        {"brightness above", [] { return BrightnessFilter::create(1.5f)->getParameter(); }, 1.0f},
        {"hue past a turn", [] { return HueFilter::create(450.0f)->getParameter(); }, float(kPi / 2)},
        {"hue negative", [] { return HueFilter::create(-90.0f)->getParameter(); }, float(-kPi / 2)},
        {"haze distance", [] { return HazeFilter::create(0.7f, -0.9f)->getHazeDistance(); }, 0.5f},
        {"haze slope", [] { return HazeFilter::create(0.7f, -0.9f)->getSlope(); }, -0.5f},
        {"contrast default", [] { return ContrastFilter::create()->getParameter(); }, 1.0f},
        {"exposure default", [] { return ExposureFilter::create()->getParameter(); }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT_NEAR fails when either side is not a number, so a NaN that slipped through the
        // clamp would be caught.
        EXPECT_NEAR(c.stored(), c.expected, 1e-6);
    }
}

TEST_F(FilterSetUpTest, GrayWeightsFromCreateOrSetParameterAreTheSame) {
    GrayFilter* created = GrayFilter::create(0.2f, 0.5f, 0.3f, 1.0f);
    GrayFilter* set = GrayFilter::create();
    set->setParameter(0.2f, 0.5f, 0.3f, 1.0f);
    EXPECT_EQ(created->getWeights(), set->getWeights());
    // Comparing with the literal weights as well catches an error that both ways of setting them
    // share.
    EXPECT_EQ(created->getWeights(), Color4F(0.2f, 0.5f, 0.3f, 1.0f));
}

TEST_F(FilterSetUpTest, SpriteDependentParameters) {
    // The sizes make the divisions easy to tell apart: 2 / 200 = 0.01 along the width, where the
    // height would give 2 / 10 = 0.2.
    FilteredSpriteWithOne* wide =
        FilteredSpriteWithOne::createWithTexture(solidImage("wide.png", kInput, 200, 10));
    FilteredSpriteWithOne* sharp =
        FilteredSpriteWithOne::createWithTexture(solidImage("sharp.png", kInput, 300, 150));
    ASSERT_TRUE(wide && sharp);

    MotionBlurFilter* motion = MotionBlurFilter::create(2.0f, 0.0f);
    EXPECT_EQ(motion->getGLProgramState(), nullptr);  // its step needs the sprite
    wide->setFilter(motion);
    EXPECT_NEAR(motion->getTexelStep().x, 0.01f, 1e-6);
    EXPECT_NEAR(motion->getTexelStep().y, 0.0f, 1e-6);
    // Setting the filter on the sprite again gives the new angle a sprite to compute its step
    // from.
    motion->setParameter(2.0f, 90.0f);
    wide->setFilter(motion);
    EXPECT_NEAR(motion->getTexelStep().x, 0.0f, 1e-6);
    EXPECT_NEAR(motion->getTexelStep().y, 0.01f, 1e-6);  // against the width, not the height

    SharpenFilter* fixed = SharpenFilter::create(1.0f, 0.25f, 0.5f);
    sharp->setFilter(fixed);
    EXPECT_FLOAT_EQ(fixed->getWidthFactor(), 0.25f);
    EXPECT_FLOAT_EQ(fixed->getHeightFactor(), 0.5f);
    // Two arguments select the amount form, which divides by the sprite's size: 3 / 300 = 0.01 and
    // 3 / 150 = 0.02. The three-argument form above keeps its factors as given.
    SharpenFilter* byAmount = SharpenFilter::create(1.0f, 3);
    sharp->setFilter(byAmount);
    EXPECT_FLOAT_EQ(byAmount->getWidthFactor(), 0.01f);
    EXPECT_FLOAT_EQ(byAmount->getHeightFactor(), 0.02f);

    // The resolution changes once the filter is set on a sprite, so a value read earlier no longer
    // holds.
    GaussianHBlurFilter* gaussian = GaussianHBlurFilter::create(1.0f);
    EXPECT_FLOAT_EQ(gaussian->getResolution(), 800.0f);
    wide->setFilter(gaussian);
    EXPECT_FLOAT_EQ(gaussian->getResolution(), 1024.0f);
}

// ---- programs ----

// Counts the programs it compiles.
class CountingContrastFilter : public ContrastFilter {
public:
    // The returned filter belongs to the autorelease pool; a caller that keeps it beyond the next
    // clearing of the pool has to retain it.
    static CountingContrastFilter* create() {
        auto* filter = new CountingContrastFilter();
        filter->autorelease();
        return filter;
    }
    // Shared by all instances and kept between tests, so a test sets it to 0 before counting.
    static int built;

protected:
    // Counts and then delegates, so the filter still gets the real contrast program.
    GLProgram* createProgram() override {
        ++built;
        return ContrastFilter::createProgram();
    }
};
int CountingContrastFilter::built = 0;

TEST_F(FilterSetUpTest, FiltersOfOneKindShareOneCachedProgramAndState) {
    // Earlier tests may have left this program in the cache; then nothing would be compiled and
    // the count would stay 0.
    forgetProgram("btFilterShader_contrast");
    CountingContrastFilter::built = 0;
    CountingContrastFilter* first = CountingContrastFilter::create();
    EXPECT_EQ(first->getGLProgramState(), nullptr);  // built by setParameter
    first->setParameter(2.0f);
    CountingContrastFilter* second = CountingContrastFilter::create();
    second->setParameter(3.0f);
    EXPECT_EQ(CountingContrastFilter::built, 1);
    ASSERT_NE(first->getGLProgramState(), nullptr);
    // The state is shared even though the two parameters, 2 and 3, differ.
    EXPECT_EQ(first->getGLProgramState(), second->getGLProgramState());
    EXPECT_EQ(first->getProgram(), GLProgramCache::getInstance()->getGLProgram("btFilterShader_contrast"));

    // Gone and made again: the cache still has it.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // Clearing the pool released the first two filters, so their pointers must not be used from
    // here on.
    CountingContrastFilter* again = CountingContrastFilter::create();
    again->setParameter(1.0f);
    EXPECT_EQ(CountingContrastFilter::built, 1);
    EXPECT_NE(again->getGLProgramState(), nullptr);
}

TEST_F(FilterSetUpTest, FiltersWithoutParametersBuildWhenSetUpOnASprite) {
    SepiaFilter* sepiaFilter = SepiaFilter::create();
    ContrastFilter* contrast = ContrastFilter::create();
    EXPECT_EQ(sepiaFilter->getGLProgramState(), nullptr);
    EXPECT_EQ(contrast->getGLProgramState(), nullptr);
    // Gray differs from sepia and contrast: it has its state straight after create, even without
    // arguments. Sepia has one too when it is given a parameter.
    EXPECT_NE(GrayFilter::create()->getGLProgramState(), nullptr);
    EXPECT_NE(SepiaFilter::create(1.0f)->getGLProgramState(), nullptr);

    FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(solidImage("input.png", kInput));
    sprite->setFilter(contrast);
    EXPECT_NE(contrast->getGLProgramState(), nullptr);
    EXPECT_EQ(sprite->getGLProgramState(), contrast->getGLProgramState());
}

}  // namespace
}  // namespace filter_test
}  // namespace bolt
