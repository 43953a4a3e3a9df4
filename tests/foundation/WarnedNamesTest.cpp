#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/WarnedNames.h"

namespace bolt {
namespace warned_names_test {

// Each name is reported the first time only; once the set is full, new names go unreported
// rather than growing it, and clear() makes room again.
TEST(WarnedNamesTest, EachNameOnceAndNothingPastTheCapacity) {
    WarnedNames warned(2);
    EXPECT_TRUE(warned.firstTime("robt"));
    EXPECT_FALSE(warned.firstTime("robt"));
    EXPECT_TRUE(warned.firstTime(std::string(100000, 'w')));
    EXPECT_FALSE(warned.firstTime("wlk"));
    EXPECT_FALSE(warned.firstTime("wlk"));
    EXPECT_FALSE(warned.firstTime("robt"));
    warned.clear();
    EXPECT_TRUE(warned.firstTime("wlk"));
    EXPECT_TRUE(warned.firstTime("robt"));
}

}  // namespace warned_names_test
}  // namespace bolt
