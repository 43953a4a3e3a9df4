#include <ftw.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/Paths.h"
#include "sim/UserDefaultsStore.h"

namespace user_defaults_store_test {

using Store = sim::UserDefaultsStore;
using StoreValue = sim::UserDefaultsStore::Value;

inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
}

class UserDefaultsStoreTest : public ::testing::Test {
protected:
    UserDefaultsStoreTest() {
        std::string pattern = "/tmp/bolt-store-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        if (!made) std::abort();
        root = std::string(made) + "/";
        path = root + Store::kFileName;
    }
    ~UserDefaultsStoreTest() override {
        sim::Paths::reset();
        ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::string root;
    std::string path;
};

TEST_F(UserDefaultsStoreTest, ValuesPersistAcrossInstancesAfterSynchronize) {
    {
        Store store(path);
        store.setObject("b", StoreValue::fromBool(true));
        store.setObject("i", StoreValue::fromInteger(-5000000000LL));
        store.setObject("f", StoreValue::fromFloat(0.1f));
        store.setObject("d", StoreValue::fromDouble(1.0 / 3));
        store.setObject("s", StoreValue::fromString("<a & b>"));
        store.setObject("gone", StoreValue::fromInteger(1));
        store.removeObject("gone");
        ASSERT_TRUE(store.synchronize());
    }
    Store reloaded(path);
    EXPECT_EQ(reloaded.objectForKey("b"), StoreValue::fromBool(true));
    EXPECT_EQ(reloaded.objectForKey("i"), StoreValue::fromInteger(-5000000000LL));
    EXPECT_EQ(reloaded.objectForKey("f")->kind(), StoreValue::Kind::Double);  // reals come back as doubles
    EXPECT_EQ(reloaded.objectForKey("f")->floatValue(), 0.1f);
    EXPECT_EQ(reloaded.objectForKey("d"), StoreValue::fromDouble(1.0 / 3));
    EXPECT_EQ(reloaded.objectForKey("s"), StoreValue::fromString("<a & b>"));
    EXPECT_FALSE(reloaded.objectForKey("gone").has_value());
}

TEST_F(UserDefaultsStoreTest, PendingChangesAreWrittenWhenTheStoreGoes) {
    { Store(path).setObject("k", StoreValue::fromInteger(7)); }
    EXPECT_EQ(Store(path).objectForKey("k")->intValue(), 7);
}

TEST(UserDefaultsStoreValue, AnswersOtherKindsLikePlatformObjects) {
    struct Case {
        const char* what;
        StoreValue value;
        bool asBool;
        int asInt;
        double asDouble;
        std::string asString;
    };
    const Case cases[] = {
        {"YES", StoreValue::fromString("YES"), true, 0, 0, "YES"},
        {"no", StoreValue::fromString("no"), false, 0, 0, "no"},
        {"padded zeros", StoreValue::fromString("  -007x"), true, -7, -7, "  -007x"},
        {"leading number", StoreValue::fromString("12abc"), true, 12, 12, "12abc"},
        {"too big", StoreValue::fromString("99999999999"), true, INT_MAX, 99999999999.0, "99999999999"},
        {"real text", StoreValue::fromString("3.5"), true, 3, 3.5, "3.5"},
        {"true", StoreValue::fromBool(true), true, 1, 1, "1"},
        {"wide integer", StoreValue::fromInteger(4294967301LL), true, 5, 4294967301.0, "4294967301"},
        {"zero", StoreValue::fromInteger(0), false, 0, 0, "0"},
        {"float", StoreValue::fromFloat(0.5f), true, 0, 0.5, "0.5"},
        {"double", StoreValue::fromDouble(-2.75), true, -2, -2.75, "-2.75"},
        {"huge double", StoreValue::fromDouble(1e300), true, INT_MAX, 1e300, "1e+300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.boolValue(), c.asBool) << c.what;
        EXPECT_EQ(c.value.intValue(), c.asInt) << c.what;
        EXPECT_EQ(c.value.doubleValue(), c.asDouble) << c.what;
        EXPECT_EQ(c.value.stringValue(), c.asString) << c.what;
    }
}

TEST_F(UserDefaultsStoreTest, UnreadableFileStartsEmptyAndIsReplacedByTheNextWrite) {
    const char* contents[] = {"", "garbage <<<", "<plist><array/></plist>",
                              "<plist><dict><key>a</key><integer>1x</integer></dict></plist>"};
    for (const char* text : contents) {
        std::ofstream(path, std::ios::binary) << text;
        {
            Store store(path);
            EXPECT_FALSE(store.objectForKey("a").has_value()) << text;
            store.setObject("a", StoreValue::fromString("fresh"));
            ASSERT_TRUE(store.synchronize()) << text;
        }
        EXPECT_EQ(Store(path).objectForKey("a"), StoreValue::fromString("fresh")) << text;
    }
}

TEST_F(UserDefaultsStoreTest, StandardStoreFollowsTheDocumentsFolder) {
    sim::Paths::setDocuments(root + "A/");
    auto first = Store::standard();
    EXPECT_EQ(first->filePath(), root + "A/" + Store::kFileName);
    first->setObject("k", StoreValue::fromInteger(1));
    EXPECT_EQ(Store::standard(), first);

    sim::Paths::setDocuments(root + "B/");
    auto second = Store::standard();
    EXPECT_NE(second, first);
    EXPECT_FALSE(second->objectForKey("k").has_value());
    // Moving on wrote what the first store still held.
    EXPECT_EQ(Store(root + "A/" + Store::kFileName).objectForKey("k"), StoreValue::fromInteger(1));
}

}  // namespace user_defaults_store_test
