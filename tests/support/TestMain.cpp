// The main of every test program: GoogleTest's own, except that a run in which every selected test
// was skipped exits with 77, which CTest reports as not run instead of passed. A group of tests
// that only partly skipped still passes or fails on its other tests.

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (result == 0 && unit.test_to_run_count() > 0 && unit.skipped_test_count() == unit.test_to_run_count())
        return 77;
    return result;
}
