/*
 * Checks a key-value settings object with one shared instance, and its move from an older XML file
 * to a store on disk. A lookup or a write takes over what the legacy file holds, and that file is
 * deleted only once its values are safely in the store's own file. Tests imitate a new launch by
 * destroying the instance and fetching it again. To see what really reached the disk, they open a
 * second store object on the same file path instead of asking the live one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/UserDefault.h"
#include "sim/Paths.h"
#include "sim/UserDefaultsStore.h"
#include "tests/foundation/FileTestFolders.h"

namespace bolt {
namespace user_default_test {

using file_test_folders::TempFolders;

// The folders member is built before the constructor body runs and is destroyed after the
// destructor body, so the settings instance lives entirely within the lifetime of the temporary
// folders.
class UserDefaultTest : public ::testing::Test {
protected:
    // An instance left by an earlier test is dropped first, so that this test starts with a new
    // one.
    UserDefaultTest() {
        UserDefault::destroyInstance();
        defaults = UserDefault::getInstance();
        legacyPath = UserDefault::getXMLFilePath();
    }
    // The pointer is used here, so a test that destroys the instance must fetch a new one into it
    // before it ends.
    ~UserDefaultTest() override {
        defaults->flush();
        UserDefault::destroyInstance();
    }

    // The children are inserted as raw XML without escaping, so a caller can repeat a key or leave
    // a value blank.
    void writeLegacy(const std::string& children) {
        TempFolders::write(legacyPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>" +
                                           children + "</userDefaultRoot>\n");
    }
    std::string legacyText() const { return TempFolders::read(legacyPath); }
    // Gives tests a way to change or inspect the store without going through UserDefault.
    std::shared_ptr<sim::UserDefaultsStore> store() const { return sim::UserDefaultsStore::standard(); }

    TempFolders folders;
    UserDefault* defaults = nullptr;
    std::string legacyPath;
};

TEST_F(UserDefaultTest, LegacyFileLivesInTheCachesFolder) {
    EXPECT_EQ(legacyPath, sim::Paths::caches() + "UserDefault.xml");
    // With a search position of 0, rfind answers 0 only if the path starts with the temporary
    // root. This guards against a test touching settings outside it.
    EXPECT_EQ(legacyPath.rfind(folders.root, 0), 0u);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

// A FIFO where the legacy file would be is no legacy file, and nothing waits on it.
TEST_F(UserDefaultTest, AFifoInPlaceOfTheLegacyFileIsNotWaitedOn) {
    TempFolders::makeFifo(legacyPath);
    // Starting from true makes sure that the false checked below was really written by the call.
    bool exists = true;
    std::string value;
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang both calls.
    EXPECT_TRUE(TempFolders::returnsPromptly(legacyPath, [&] {
        exists = UserDefault::isXMLFileExist();
        value = defaults->getStringForKey("k", "default");
    }));
    EXPECT_FALSE(exists);
    EXPECT_EQ(value, "default");
}

// A legacy file that cannot be used is said to be so once, not at every lookup and write after it,
// for as long as it stays as it was; one put in its place later is migrated.
TEST_F(UserDefaultTest, AnUnusableLegacyFileIsReportedOnce) {
    // The last field is the complete log text expected for the case, not a fragment of it.
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"fifo", [&] { TempFolders::makeFifo(legacyPath); },
         "warning: FileUtils: \"" + legacyPath + "\" is not a regular file\ncan not read xml file\n"},
        {"malformed", [&] { TempFolders::write(legacyPath, "not xml at all"); }, "read root node error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        {
            LogCapture log;
            EXPECT_TRUE(TempFolders::returnsPromptly(legacyPath, [&] {
                for (int round = 0; round < 3; ++round) {
                    // Round 0 finds nothing and gives -1, then stores 1; round 1 reads 1 and
                    // stores 2; round 2 reads 2. Settings keep working while the bad file is in
                    // place.
                    EXPECT_EQ(defaults->getIntegerForKey("score", -1), round == 0 ? -1 : round);
                    defaults->setIntegerForKey("score", round + 1);
                }
            }));
            // Comparing the whole text catches a message repeated by any of the three lookups or
            // three writes.
            EXPECT_EQ(log.text(), c.said);
        }
        // The memory of a bad file must belong to that file and not to its path, or the good file
        // written here would be skipped too.
        std::remove(legacyPath.c_str());
        writeLegacy("<later>42</later>");
        EXPECT_EQ(defaults->getIntegerForKey("later"), 42);
        EXPECT_FALSE(UserDefault::isXMLFileExist());
        // The loop left 3 under "score"; without this removal, round 0 of the next case would not
        // get its default of -1.
        store()->removeObject("score");
        store()->removeObject("later");
    }
}

TEST_F(UserDefaultTest, TypedValuesRoundTripAndReachStorageOnFlush) {
    defaults->setBoolForKey("music", true);
    defaults->setIntegerForKey("level", -12);
    defaults->setFloatForKey("volume", 0.25f);
    // One third has no exact decimal or binary form, so it comes back equal only if the full
    // precision of a double is stored.
    defaults->setDoubleForKey("ratio", 1.0 / 3);
    defaults->setStringForKey("name", "Zoë");

    EXPECT_TRUE(defaults->getBoolForKey("music"));
    EXPECT_EQ(defaults->getIntegerForKey("level"), -12);
    EXPECT_EQ(defaults->getFloatForKey("volume"), 0.25f);
    EXPECT_EQ(defaults->getDoubleForKey("ratio"), 1.0 / 3);
    EXPECT_EQ(defaults->getStringForKey("name"), "Zoë");

    defaults->flush();
    // This object reads the file itself, so it shows what flush wrote and not what the live store
    // holds in memory.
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
    // A null key is answered with the default, just like an absent one.
    EXPECT_EQ(defaults->getStringForKey(nullptr, "dflt"), "dflt");
}

TEST_F(UserDefaultTest, NullKeyIsNotStored) {
    LogCapture log;
    defaults->setIntegerForKey(nullptr, 3);
    EXPECT_TRUE(log.contains("without a key"));
    EXPECT_EQ(defaults->getIntegerForKey(nullptr, 7), 7);
}

TEST_F(UserDefaultTest, LegacyFileMigratesInOnePassOnceTheStoreHoldsIt) {
    // One lookup has to move the whole file. The blank element leaves no entry in the store, so
    // its key still counts as absent.
    writeLegacy("<score>42</score><other>x</other><score>7</score><blank></blank>");
    EXPECT_EQ(defaults->getIntegerForKey("score"), 42);  // the first copy of a key wins
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    // Everything the file held is on disk in the store, not only the key asked for.
    sim::UserDefaultsStore reloaded(store()->filePath());
    ASSERT_TRUE(reloaded.objectForKey("other").has_value());
    EXPECT_EQ(reloaded.objectForKey("other")->stringValue(), "x");
    EXPECT_EQ(reloaded.objectForKey("score")->intValue(), 42);
    EXPECT_FALSE(reloaded.objectForKey("blank").has_value());
    EXPECT_EQ(defaults->getIntegerForKey("score"), 42);
}

TEST_F(UserDefaultTest, LargeLegacyFileMovesWholeAndScratchCopiesAreCleared) {
    std::string children;
    for (int i = 0; i < 3000; ++i)
        children += "<k" + std::to_string(i) + ">" + std::to_string(i) + "</k" + std::to_string(i) + ">";
    writeLegacy(children);
    // The scratch name is the legacy path plus a suffix. Recreating the instance must be enough to
    // clear it, before any lookup takes place.
    const std::string scratch = TempFolders::write(legacyPath + ".q1W2e3", "<partial");
    UserDefault::destroyInstance();
    defaults = UserDefault::getInstance();
    EXPECT_FALSE(TempFolders::exists(scratch));

    EXPECT_EQ(defaults->getIntegerForKey("k1500"), 1500);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    sim::UserDefaultsStore reloaded(store()->filePath());
    // Both ends of the list are sampled, since a migration cut short would lose entries there
    // first.
    for (int i : {0, 1, 2998, 2999}) {
        const std::string key = "k" + std::to_string(i);
        ASSERT_TRUE(reloaded.objectForKey(key).has_value()) << key;
        EXPECT_EQ(reloaded.objectForKey(key)->intValue(), i);
    }
}

TEST_F(UserDefaultTest, LegacyFileStaysUntilTheStoreCanBeWritten) {
    // A folder where the store's file belongs makes every store write fail.
    const std::string blocker = store()->filePath();
    TempFolders::write(blocker + "/keep", "x");
    writeLegacy("<score>42</score><name>old</name>");
    {
        LogCapture log;
        // The value is served from memory even though it could not be saved.
        EXPECT_EQ(defaults->getIntegerForKey("score"), 42);
        EXPECT_TRUE(log.contains("is kept until the settings store can be written")) << log.text();
    }
    // Deleting the file at this point would leave the only copy of the settings in memory, to be
    // lost when the process ends.
    EXPECT_NE(legacyText().find("<score>42</score>"), std::string::npos);
    {
        LogCapture log;
        defaults->setStringForKey("name", "new");  // the stale copy cannot go before the new value is on disk
        EXPECT_TRUE(log.contains("stays in")) << log.text();
    }
    EXPECT_EQ(defaults->getStringForKey("name"), "new");  // the unchanged file is not taken again
    EXPECT_NE(legacyText().find("<name>old</name>"), std::string::npos);

    // A folder can be removed only when it is empty, so the file inside goes first. After that the
    // path is free for the store's own file.
    std::remove((blocker + "/keep").c_str());
    std::remove(blocker.c_str());
    defaults->flush();  // the store is written now, so the legacy file can go
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    sim::UserDefaultsStore reloaded(blocker);
    EXPECT_EQ(reloaded.objectForKey("score")->intValue(), 42);
    // The value written during the blocked phase must reach the disk, not the older "old" from the
    // legacy file.
    EXPECT_EQ(reloaded.objectForKey("name")->stringValue(), "new");
}

TEST_F(UserDefaultTest, WriteRemovesEveryLegacyCopyOfItsKey) {
    const std::string blocker = store()->filePath();
    TempFolders::write(blocker + "/keep", "x");
    // The key stands twice, on both sides of another one. If a write removed only the first copy,
    // the 9 would be the first one found by a later migration.
    writeLegacy("<lives>3</lives><keep>1</keep><lives>9</lives>");
    // This lookup runs while the store is blocked, which is what keeps the legacy file in place
    // for the write below.
    EXPECT_EQ(defaults->getIntegerForKey("keep"), 1);  // migrated in memory only
    std::remove((blocker + "/keep").c_str());
    std::remove(blocker.c_str());

    defaults->setIntegerForKey("lives", 5);
    EXPECT_EQ(legacyText().find("lives"), std::string::npos) << legacyText();
    // Only the entries of the written key go; the rest of the file is left as it was.
    EXPECT_NE(legacyText().find("<keep>1</keep>"), std::string::npos);

    // The next run migrates what is left and the write stands.
    UserDefault::destroyInstance();
    defaults = UserDefault::getInstance();
    EXPECT_EQ(defaults->getIntegerForKey("lives"), 5);
    EXPECT_EQ(defaults->getIntegerForKey("keep"), 1);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

// A legacy file that can be neither deleted nor rewritten (a read-only Caches folder) is met again
// at every launch. The values written since it was first taken are in the store and win over it;
// keys the store does not hold still come from it.
TEST_F(UserDefaultTest, AStoredValueWinsOverTheLegacyFileAtTheNextLaunch) {
    writeLegacy("<volume>80</volume><sound>true</sound>");
    EXPECT_EQ(defaults->getIntegerForKey("volume"), 80);
    // What the game wrote since, on disk in the store; the legacy file stayed as it was.
    store()->setObject("volume", sim::UserDefaultsStore::Value::fromInteger(25));
    // This leaves "sound" as a key that only the legacy file can supply.
    store()->removeObject("sound");
    ASSERT_TRUE(store()->synchronize());
    writeLegacy("<volume>80</volume><sound>true</sound>");

    // The second launch matters: it would read 80 if the first one had let the legacy value
    // overwrite the stored 25.
    for (int launch = 1; launch <= 2; ++launch) {
        UserDefault::destroyInstance();
        defaults = UserDefault::getInstance();
        EXPECT_EQ(defaults->getIntegerForKey("volume"), 25) << "launch " << launch;
        EXPECT_TRUE(defaults->getBoolForKey("sound")) << "launch " << launch;
        writeLegacy("<volume>80</volume><sound>true</sound>");  // still there at the next launch
    }
    sim::UserDefaultsStore reloaded(store()->filePath());
    EXPECT_EQ(reloaded.objectForKey("volume")->intValue(), 25);
}

TEST_F(UserDefaultTest, TextsComeBackAsWritten) {
    // The text with a zero byte needs its length of 10 spelled out, or it would end after "nul".
    const std::string texts[] = {"a\r\nb\r", "   ", "\t", std::string("nul\0inside", 10), " edge ", "<&>"};
    // Keys pass as C strings, so the key of the zero-byte text ends at "knul" while its value
    // keeps all ten characters. The lookups below cut the key in the same way.
    for (const std::string& text : texts) defaults->setStringForKey(("k" + text).c_str(), text);
    defaults->setStringForKey("   ", "spaces key");
    defaults->setStringForKey("", "empty key");
    defaults->flush();
    UserDefault::destroyInstance();
    sim::UserDefaultsStore reloaded(store()->filePath());
    for (const std::string& text : texts) {
        ASSERT_TRUE(reloaded.objectForKey(("k" + text).c_str()).has_value());
        EXPECT_EQ(reloaded.objectForKey(("k" + text).c_str())->stringValue(), text);
    }
    EXPECT_EQ(reloaded.objectForKey("   ")->stringValue(), "spaces key");
    EXPECT_EQ(reloaded.objectForKey("")->stringValue(), "empty key");
    // The fixture's destructor flushes through this pointer, which has been dangling since the
    // instance was destroyed.
    defaults = UserDefault::getInstance();
}

TEST_F(UserDefaultTest, LegacyTextConvertsByKind) {
    // The legacy file holds plain text without types, so the getter decides how it is read. A text
    // that is present but not "true" gives false even when the default is true, and "12abc" gives
    // its leading number 12.
    writeLegacy("<t>true</t><one>1</one><f>2.5</f><d>0.125</d><s>hi there</s><n>12abc</n>");
    EXPECT_TRUE(defaults->getBoolForKey("t"));
    EXPECT_FALSE(defaults->getBoolForKey("one", true));  // only "true" is true
    EXPECT_EQ(defaults->getFloatForKey("f"), 2.5f);
    EXPECT_EQ(defaults->getDoubleForKey("d"), 0.125);
    EXPECT_EQ(defaults->getStringForKey("s"), "hi there");
    EXPECT_EQ(defaults->getIntegerForKey("n"), 12);
}

// A valid file with no entries has nothing to save, so the first lookup clears it away and answers
// with the default.
TEST_F(UserDefaultTest, LegacyFileWithoutEntriesIsDeletedOnLookup) {
    writeLegacy("");
    EXPECT_TRUE(UserDefault::isXMLFileExist());
    EXPECT_EQ(defaults->getIntegerForKey("anything", 1), 1);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, SetterRemovesTheLegacyEntry) {
    writeLegacy("<speed>1.5</speed><keep>1</keep>");
    // The setter is the first call to meet the file, so it has to bring over "keep" as well before
    // the file can go. The new 2.5 must win over the old 1.5.
    defaults->setFloatForKey("speed", 2.5f);
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    EXPECT_EQ(defaults->getFloatForKey("speed"), 2.5f);
    EXPECT_EQ(defaults->getIntegerForKey("keep"), 1);
}

TEST_F(UserDefaultTest, UnreadableLegacyFileIsLoggedAndIgnored) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "can not read xml file"},
        {"<<< not xml", "read root node error"},
    };
    defaults->setStringForKey("k", "stored");
    for (const auto& c : cases) {
        // The second case replaces the file's content, so it is reported afresh although the first
        // bad file was already logged.
        TempFolders::write(legacyPath, c.first);
        LogCapture log;
        EXPECT_EQ(defaults->getStringForKey("k"), "stored") << c.second;
        EXPECT_TRUE(log.contains(c.second)) << c.second;
    }
}

}  // namespace user_default_test
}  // namespace bolt
