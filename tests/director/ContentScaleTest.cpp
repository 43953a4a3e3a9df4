#include <gtest/gtest.h>

#include <cmath>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "tests/director/FakeDirectorHooks.h"

namespace bolt {
namespace content_scale_test {

class ContentScaleTest : public fake_director::DirectorFixture {};

// Usable factors are positive, finite and at most kMaxContentScaleFactor. The director takes only
// those: any other is refused with a log line and the factor it had is kept, so a script's 15 or NaN
// never reaches the sizes of off-screen pictures. Every user counts a factor that is not usable as 1.
TEST_F(ContentScaleTest, TheDirectorTakesOnlyUsableFactorsAndKeepsItsOwnOtherwise) {
    makeDirector();
    const float kept = 2.0f;
    const struct {
        float factor;
        bool usable;
    } cases[] = {
        {1.0f, true},     {0.5f, true},   {1e-30f, true},     {3.0f, true},        {8.0f, true},
        {8.0001f, false}, {15.0f, false}, {1e30f, false},     {0.0f, false},       {-0.0f, false},
        {-1.0f, false},   {-2.0f, false}, {HUGE_VALF, false}, {-HUGE_VALF, false}, {std::nanf(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(isUsableContentScaleFactor(c.factor), c.usable);
        EXPECT_EQ(usableContentScaleFactor(c.factor), c.usable ? c.factor : 1.0f);

        director->setContentScaleFactor(kept);
        LogCapture log;
        director->setContentScaleFactor(c.factor);
        EXPECT_EQ(director->getContentScaleFactor(), c.usable ? c.factor : kept);
        EXPECT_EQ(usableContentScaleFactor(), c.usable ? c.factor : kept);
        EXPECT_EQ(log.contains("Director::setContentScaleFactor"), !c.usable) << log.text();
    }
    director->setContentScaleFactor(1.0f);
}

}  // namespace content_scale_test
}  // namespace bolt
