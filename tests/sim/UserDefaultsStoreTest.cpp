/*
 * Checks the settings store by its effect on real files: values go in through one store, and a
 * second store opened on the same path, or the raw bytes on disk, show what was kept. The fixture
 * gives each test a fresh temporary folder, so no state passes between tests on disk. Inner scopes
 * matter throughout, because a store also writes pending changes when it is destroyed, and a
 * reload is meaningful once that has happened. Several tests plant a file by hand before opening a
 * store, since reading, backing up and clearing leftovers take place at opening.
 */
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "sim/Paths.h"
#include "sim/UserDefaultsStore.h"

namespace user_defaults_store_test {

using Store = sim::UserDefaultsStore;
using StoreValue = sim::UserDefaultsStore::Value;

// Callback for nftw. A nonzero result from remove ends the walk early, leaving the remaining
// entries in place.
inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
}

// Owns one temporary folder per test. The root member ends in a slash, so tests append names to it
// directly, and path is where the store under test keeps its file.
class UserDefaultsStoreTest : public ::testing::Test {
protected:
    UserDefaultsStoreTest() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string rather
        // than a literal.
        std::string pattern = "/tmp/bolt-store-XXXXXX";
        const char* made = ::mkdtemp(pattern.data());
        // Google Test's ASSERT macros cannot be used in a constructor, and going on without a
        // folder would build paths from a null pointer.
        if (!made) std::abort();
        root = std::string(made) + "/";
        path = root + Store::kFileName;
    }
    ~UserDefaultsStoreTest() override {
        // Reset comes before the folder is deleted, because one test points Paths at folders below
        // root. FTW_DEPTH then visits contents before their directory, as remove takes only empty
        // directories, and FTW_PHYS keeps the walk from following symbolic links out of the
        // folder.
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
        // Too wide for 32 bits, so a narrowing anywhere on the way to the file and back would
        // show.
        store.setObject("i", StoreValue::fromInteger(-5000000000LL));
        store.setObject("f", StoreValue::fromFloat(0.1f));
        // Has no exact decimal form, so the comparison after reloading holds only if the file
        // carries enough digits to parse back to the same double.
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
    // Widening a float to double is exact, so narrowing the reloaded double gives the same float
    // again, even though the kind has changed.
    EXPECT_EQ(reloaded.objectForKey("f")->floatValue(), 0.1f);
    EXPECT_EQ(reloaded.objectForKey("d"), StoreValue::fromDouble(1.0 / 3));
    EXPECT_EQ(reloaded.objectForKey("s"), StoreValue::fromString("<a & b>"));
    EXPECT_FALSE(reloaded.objectForKey("gone").has_value());
}

// The temporary store dies at the end of its statement without a synchronize call, so the value
// can reach the file only through destruction.
TEST_F(UserDefaultsStoreTest, PendingChangesAreWrittenWhenTheStoreGoes) {
    { Store(path).setObject("k", StoreValue::fromInteger(7)); }
    EXPECT_EQ(Store(path).objectForKey("k")->intValue(), 7);
}

// A write that fails says so on standard error, as a warning naming the file and the system's
// reason; once, however often the game flushes, until a write succeeds again.
TEST_F(UserDefaultsStoreTest, AFailedWriteIsOneWarningWithTheFileAndTheReason) {
    // This folder does not exist yet, which makes the first two writes fail with the system's "No
    // such file or directory".
    const std::string folder = root + "later/";
    const std::string file = folder + Store::kFileName;
    Store store(file);
    ::testing::internal::CaptureStderr();
    store.setObject("k", StoreValue::fromInteger(1));
    EXPECT_FALSE(store.synchronize());
    store.setObject("k", StoreValue::fromInteger(2));
    EXPECT_FALSE(store.synchronize());
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    EXPECT_TRUE(store.synchronize());
    // Moving the folder away brings back the same failure, and so the same reason text, after a
    // write that succeeded.
    ASSERT_EQ(::rename(folder.c_str(), (root + "moved").c_str()), 0);
    store.setObject("k", StoreValue::fromInteger(3));
    EXPECT_FALSE(store.synchronize());
    // Three writes fail but two warnings are expected: the first failure warns, the second is
    // silent, the success in between arms the warning again, and the third failure warns once
    // more.
    const std::string warning =
        "warning: the settings could not be written to " + file + ": No such file or directory\n";
    // Capture ends while the store is still alive, so anything printed when it is destroyed with
    // the value 3 unwritten stays out of the comparison.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning + warning);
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
    // Text is read as a leading number: "  -007x" skips blanks, takes -007 and stops at x, giving
    // -7, while "YES" has no digits and gives 0. Narrowing to int differs by kind: text and
    // doubles beyond the range clamp to INT_MAX, but the integer 4294967301, which is 2^32 + 5,
    // keeps its low 32 bits and gives 5. Fractions are cut toward zero, so -2.75 becomes -2.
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

// Stream buffer iterators copy raw bytes without skipping whitespace, which the exact comparisons
// with planted files need. A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

TEST_F(UserDefaultsStoreTest, UnreadableFileIsKeptAsideBeforeTheNextWriteReplacesIt) {
    // Four ways for the whole file to be unusable: no markup, a root that is not a dict, a cut
    // inside a value, and a cut after a key. In the third, even the visible 1 must not be taken as
    // the value of "a".
    const char* contents[] = {"garbage <<<", "<plist><array/></plist>", "<plist><dict><key>a</key><integer>1",
                              "<plist><dict><key>a</key>"};
    for (const char* text : contents) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the store opens the file.
        std::ofstream(path, std::ios::binary) << text;
        std::string backup;
        {
            Store store(path);
            EXPECT_FALSE(store.objectForKey("a").has_value()) << text;
            backup = store.backupPath();
            store.setObject("a", StoreValue::fromString("fresh"));
            ASSERT_TRUE(store.synchronize()) << text;
        }
        EXPECT_EQ(Store(path).objectForKey("a"), StoreValue::fromString("fresh")) << text;
        ASSERT_FALSE(backup.empty()) << text;
        EXPECT_EQ(readFile(backup), text);
        // Clears the backup so that the next round starts without one and must make its own.
        std::remove(backup.c_str());
    }
    // An empty file holds nothing worth keeping.
    std::ofstream(path, std::ios::binary).flush();
    EXPECT_TRUE(Store(path).backupPath().empty());
}

TEST_F(UserDefaultsStoreTest, DamagedEntriesAreSkippedAndTheRestKept) {
    // Damage here is confined to single entries. Numbers must parse to their end, so 1x is
    // dropped, although a string value such as "12abc" still answers 12 when asked for an integer.
    // The lonely key is followed by another key instead of a value, and that next key must not be
    // swallowed with it.
    const std::string damaged =
        "<plist><dict>"
        "<key>good</key><integer>1</integer>"
        "<key>bad number</key><integer>1x</integer>"
        "<key>lonely key</key>"
        "<key>bad real</key><real>0.5.5</real>"
        "<string>value without key</string>"
        "<key>bad base64</key><string encoding=\"base64\">@@@</string>"
        "<key>text</key><string>kept</string>"
        "</dict></plist>";
    std::ofstream(path, std::ios::binary) << damaged;
    std::string backup;
    {
        Store store(path);
        EXPECT_EQ(store.objectForKey("good"), StoreValue::fromInteger(1));
        EXPECT_EQ(store.objectForKey("text"), StoreValue::fromString("kept"));
        for (const char* key : {"bad number", "lonely key", "bad real", "bad base64"}) {
            EXPECT_FALSE(store.objectForKey(key).has_value()) << key;
        }
        backup = store.backupPath();
        ASSERT_FALSE(backup.empty());
        // Gives the store something to write as the scope ends, which replaces the damaged file
        // with one built from the surviving entries.
        store.setObject("new", StoreValue::fromBool(true));
    }
    Store reloaded(path);
    EXPECT_EQ(reloaded.objectForKey("good"), StoreValue::fromInteger(1));
    EXPECT_EQ(reloaded.objectForKey("new"), StoreValue::fromBool(true));
    EXPECT_TRUE(reloaded.backupPath().empty());  // the written file is sound
    EXPECT_EQ(readFile(backup), damaged);

    // The same damage found on every start is kept once.
    std::ofstream(path, std::ios::binary) << damaged;
    // The backup from the first scope still holds these same bytes, so both openings must answer
    // with its path instead of making another copy.
    EXPECT_EQ(Store(path).backupPath(), backup);
    EXPECT_EQ(Store(path).backupPath(), backup);
}

TEST_F(UserDefaultsStoreTest, ScratchFilesOfKilledWritesAreRemovedAtStart) {
    // Leftovers are recognized by the store's own file name, a dot and exactly six characters. The
    // others each miss that: seven characters, three characters, or a different file name.
    const std::string scratch[] = {path + ".a1B2c3", path + ".XXXXXX"};
    const std::string others[] = {path + ".damaged", path + ".abc", root + "Other.plist.a1B2c3"};
    for (const std::string& file : scratch) std::ofstream(file) << "<plist><dict/></plist>";
    for (const std::string& file : others) std::ofstream(file) << "keep";
    Store store(path);
    for (const std::string& file : scratch) EXPECT_FALSE(exists(file)) << file;
    for (const std::string& file : others) EXPECT_TRUE(exists(file)) << file;
}

TEST_F(UserDefaultsStoreTest, KeysAndTextsComeBackByteForByte) {
    // Chosen to break plain XML text: parsers turn carriage returns into newlines, blank text is
    // easily trimmed, and XML 1.0 has no way to write a NUL or most control bytes. The explicit
    // length 10 keeps the bytes after the NUL, where a plain C string would stop.
    const std::string texts[] = {
        "",       "a\r\nb\rc", "   ",   "\t\n", " padded ", std::string("nul\0inside", 10), "\x01\x1f\x7f",
        "<&>\"'", "Zoë 中",    "end\r",
    };
    {
        Store store(path);
        for (const std::string& text : texts) {
            // Each text is tested as a value and, on the next line, as a key. The "k" prefix keeps
            // the two entries apart, and the stored byte count ties each key to its own text.
            store.setObject("k" + text, StoreValue::fromString(text));
            store.setObject(text, StoreValue::fromInteger(static_cast<long long>(text.size())));
        }
        store.setObject("legacy", StoreValue::fromLegacyText("1"));
        ASSERT_TRUE(store.synchronize());
    }
    Store reloaded(path);
    EXPECT_TRUE(reloaded.backupPath().empty());
    for (const std::string& text : texts) {
        EXPECT_EQ(reloaded.objectForKey("k" + text), StoreValue::fromString(text)) << text;
        EXPECT_EQ(reloaded.objectForKey(text), StoreValue::fromInteger(static_cast<long long>(text.size())))
            << text;
    }
    // Text moved from the legacy file keeps its rules: only "true" is true.
    ASSERT_TRUE(reloaded.objectForKey("legacy").has_value());
    EXPECT_EQ(reloaded.objectForKey("legacy")->kind(), StoreValue::Kind::LegacyText);
    EXPECT_FALSE(reloaded.objectForKey("legacy")->boolValue());
    EXPECT_EQ(reloaded.objectForKey("legacy")->intValue(), 1);
}

TEST_F(UserDefaultsStoreTest, FilesOfEarlierBuildsStillRead) {
    // The declaration, the doctype and the indentation between elements must be passed over
    // without counting as damage, which the empty backup path confirms.
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                             "<plist version=\"1.0\">\n<dict>\n"
                                             "    <key>name</key>\n    <string>a &amp; b</string>\n"
                                             "    <key>n</key>\n    <integer>-3</integer>\n"
                                             "    <key>r</key>\n    <real>0.5</real>\n"
                                             "    <key>on</key>\n    <true/>\n"
                                             "</dict>\n</plist>\n";
    Store store(path);
    EXPECT_TRUE(store.backupPath().empty());
    EXPECT_EQ(store.objectForKey("name"), StoreValue::fromString("a & b"));
    EXPECT_EQ(store.objectForKey("n"), StoreValue::fromInteger(-3));
    EXPECT_EQ(store.objectForKey("r"), StoreValue::fromDouble(0.5));
    EXPECT_EQ(store.objectForKey("on"), StoreValue::fromBool(true));
}

TEST_F(UserDefaultsStoreTest, StandardStoreFollowsTheDocumentsFolder) {
    // The test creates neither A/ nor B/ itself. A store opened directly does not make its missing
    // folder, as the failed write test shows.
    sim::Paths::setDocuments(root + "A/");
    auto first = Store::standard();
    EXPECT_EQ(first->filePath(), root + "A/" + Store::kFileName);
    first->setObject("k", StoreValue::fromInteger(1));
    EXPECT_EQ(Store::standard(), first);

    sim::Paths::setDocuments(root + "B/");
    auto second = Store::standard();
    EXPECT_NE(second, first);
    // The new folder has no settings file, so a value found here would have leaked from the first
    // store.
    EXPECT_FALSE(second->objectForKey("k").has_value());
    // Moving on wrote what the first store still held.
    EXPECT_EQ(Store(root + "A/" + Store::kFileName).objectForKey("k"), StoreValue::fromInteger(1));
}

}  // namespace user_defaults_store_test
