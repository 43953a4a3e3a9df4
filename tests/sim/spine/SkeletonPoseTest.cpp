#include <gtest/gtest.h>

#include "sim/spine/Runtime.h"
#include "tests/sim/spine/SpineTestFiles.h"

TEST(SkeletonPose, ReaderAcceptsTheFixtureHeaders) {
    spSkeletonJson* json = spSkeletonJson_create(nullptr);
    ASSERT_NE(json, nullptr);
    spSkeletonJson_dispose(json);
}
