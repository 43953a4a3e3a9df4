// A small program for the check of the test main's exit codes (TestMainCheck.cmake): one suite
// that passes, one that skips, one that fails.

#include <gtest/gtest.h>

TEST(Passing, Passes) {
    EXPECT_EQ(1 + 1, 2);
}

TEST(Skipping, Skips) {
    GTEST_SKIP() << "skipped on purpose";
}

TEST(Failing, Fails) {
    EXPECT_EQ(1 + 1, 3) << "fails on purpose";
}
