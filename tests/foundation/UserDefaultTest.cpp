#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/UserDefault.h"
#include "sim/Paths.h"
#include "sim/UserDefaultsStore.h"
#include "tests/foundation/FileTestFolders.h"

namespace bolt {
namespace user_default_test {

using file_test_folders::TempFolders;

class UserDefaultTest : public ::testing::Test {
protected:
    UserDefaultTest() {
        UserDefault::destroyInstance();
        defaults = UserDefault::getInstance();
        legacyPath = UserDefault::getXMLFilePath();
    }
    ~UserDefaultTest() override {
        defaults->flush();
        UserDefault::destroyInstance();
    }

    void writeLegacy(const std::string& children) {
        TempFolders::write(legacyPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>" +
                                           children + "</userDefaultRoot>\n");
    }
    std::string legacyText() const { return TempFolders::read(legacyPath); }
    std::shared_ptr<sim::UserDefaultsStore> store() const { return sim::UserDefaultsStore::standard(); }

    TempFolders folders;
    UserDefault* defaults = nullptr;
    std::string legacyPath;
};

TEST_F(UserDefaultTest, LegacyFileLivesInTheCachesFolder) {
    EXPECT_EQ(legacyPath, sim::Paths::caches() + "UserDefault.xml");
    EXPECT_EQ(legacyPath.rfind(folders.root, 0), 0u);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, TypedValuesRoundTripAndReachStorageOnFlush) {
    defaults->setBoolForKey("music", true);
    defaults->setIntegerForKey("level", -12);
    defaults->setFloatForKey("volume", 0.25f);
    defaults->setDoubleForKey("ratio", 1.0 / 3);
    defaults->setStringForKey("name", "Zoë");

    EXPECT_TRUE(defaults->getBoolForKey("music"));
    EXPECT_EQ(defaults->getIntegerForKey("level"), -12);
    EXPECT_EQ(defaults->getFloatForKey("volume"), 0.25f);
    EXPECT_EQ(defaults->getDoubleForKey("ratio"), 1.0 / 3);
    EXPECT_EQ(defaults->getStringForKey("name"), "Zoë");

    defaults->flush();
    sim::UserDefaultsStore reloaded(store()->filePath());
    ASSERT_TRUE(reloaded.objectForKey("ratio").has_value());
    EXPECT_EQ(reloaded.objectForKey("ratio")->doubleValue(), 1.0 / 3);
    EXPECT_EQ(reloaded.objectForKey("name")->stringValue(), "Zoë");
    EXPECT_EQ(reloaded.objectForKey("level")->intValue(), -12);
}

TEST_F(UserDefaultTest, AbsentKeysGiveTheDefaults) {
    EXPECT_FALSE(defaults->getBoolForKey("absent"));
    EXPECT_TRUE(defaults->getBoolForKey("absent", true));
    EXPECT_EQ(defaults->getIntegerForKey("absent"), 0);
    EXPECT_EQ(defaults->getIntegerForKey("absent", 9), 9);
    EXPECT_EQ(defaults->getFloatForKey("absent", 1.5f), 1.5f);
    EXPECT_EQ(defaults->getDoubleForKey("absent", 2.5), 2.5);
    EXPECT_EQ(defaults->getStringForKey("absent"), "");
    EXPECT_EQ(defaults->getStringForKey("absent", "dflt"), "dflt");
    EXPECT_EQ(defaults->getStringForKey(nullptr, "dflt"), "dflt");
}

TEST_F(UserDefaultTest, NullKeyIsNotStored) {
    LogCapture log;
    defaults->setIntegerForKey(nullptr, 3);
    EXPECT_TRUE(log.contains("without a key"));
    EXPECT_EQ(defaults->getIntegerForKey(nullptr, 7), 7);
}

TEST_F(UserDefaultTest, LegacyEntryMigratesOnceAndLeavesTheFile) {
    writeLegacy("<score>42</score><other>x</other>");
    EXPECT_EQ(defaults->getIntegerForKey("score"), 42);
    EXPECT_EQ(legacyText().find("score"), std::string::npos);
    EXPECT_NE(legacyText().find("<other>x</other>"), std::string::npos);
    ASSERT_TRUE(store()->objectForKey("score").has_value());
    EXPECT_EQ(store()->objectForKey("score")->intValue(), 42);

    writeLegacy("<other>x</other>");  // a stale copy would win again if it were still in the file
    EXPECT_EQ(defaults->getIntegerForKey("score"), 42);
    // Migrated values are flushed before they leave the legacy file.
    EXPECT_EQ(sim::UserDefaultsStore(store()->filePath()).objectForKey("score")->intValue(), 42);
}

TEST_F(UserDefaultTest, LegacyTextConvertsByKind) {
    writeLegacy("<t>true</t><one>1</one><f>2.5</f><d>0.125</d><s>hi there</s><n>12abc</n>");
    EXPECT_TRUE(defaults->getBoolForKey("t"));
    EXPECT_FALSE(defaults->getBoolForKey("one", true));  // only "true" is true
    EXPECT_EQ(defaults->getFloatForKey("f"), 2.5f);
    EXPECT_EQ(defaults->getDoubleForKey("d"), 0.125);
    EXPECT_EQ(defaults->getStringForKey("s"), "hi there");
    EXPECT_EQ(defaults->getIntegerForKey("n"), 12);
}

TEST_F(UserDefaultTest, FileIsDeletedOnTheLookupAfterTheLastEntryLeft) {
    writeLegacy("<only>5</only><blank></blank>");
    EXPECT_EQ(defaults->getIntegerForKey("blank", 3), 3);  // an empty entry is dropped, the default given
    EXPECT_EQ(defaults->getIntegerForKey("only"), 5);
    EXPECT_TRUE(UserDefault::isXMLFileExist());
    EXPECT_EQ(defaults->getIntegerForKey("anything", 1), 1);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, SetterRemovesTheLegacyEntry) {
    writeLegacy("<speed>1.5</speed><keep>1</keep>");
    defaults->setFloatForKey("speed", 2.5f);
    EXPECT_EQ(legacyText().find("speed"), std::string::npos);
    EXPECT_EQ(defaults->getFloatForKey("speed"), 2.5f);
}

TEST_F(UserDefaultTest, UnreadableLegacyFileIsLoggedAndIgnored) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "can not read xml file"},
        {"<<< not xml", "read root node error"},
    };
    defaults->setStringForKey("k", "stored");
    for (const auto& c : cases) {
        TempFolders::write(legacyPath, c.first);
        LogCapture log;
        EXPECT_EQ(defaults->getStringForKey("k"), "stored") << c.second;
        EXPECT_TRUE(log.contains(c.second)) << c.second;
    }
}

}  // namespace user_default_test
}  // namespace bolt
