#include <gtest/gtest.h>

#include <cmath>

#include "bolt/director/ContentScale.h"
#include "bolt/director/Director.h"
#include "tests/director/FakeDirectorHooks.h"

namespace bolt {
namespace content_scale_test {

class ContentScaleTest : public fake_director::DirectorFixture {};

TEST_F(ContentScaleTest, OnlyPositiveFiniteFactorsAreUsedAndEverythingElseCountsAsOne) {
    makeDirector();
    const struct {
        float factor;
        float usable;
    } cases[] = {
        {2.0f, 2.0f},  {1.0f, 1.0f},  {0.5f, 0.5f},      {1e-30f, 1e-30f},   {0.0f, 1.0f},
        {-0.0f, 1.0f}, {-2.0f, 1.0f}, {HUGE_VALF, 1.0f}, {-HUGE_VALF, 1.0f}, {std::nanf(""), 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(usableContentScaleFactor(c.factor), c.usable);
        director->setContentScaleFactor(c.factor);
        EXPECT_EQ(usableContentScaleFactor(), c.usable);
    }
    director->setContentScaleFactor(1.0f);
}

}  // namespace content_scale_test
}  // namespace bolt
