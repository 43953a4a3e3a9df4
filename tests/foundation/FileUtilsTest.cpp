/*
 * Runs FileUtils against real files in a temporary bundle and Documents folder, covering name
 * lookup, whole-file reads, folder operations and zip extraction. The fixture gives each test
 * fresh folders and a rebuilt FileUtils, so search paths and cached paths do not carry over. The
 * readers share one table, so that missing and special files are tried on each of them. Archives
 * are put together field by field in storedZip, which lets a test write hostile names and false
 * sizes. Warnings are checked through a LogCapture made shortly before the call under test, so
 * that it holds that call's output alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "tests/foundation/FileTestFolders.h"

namespace bolt {
namespace file_utils_test {

using file_test_folders::TempFolders;

class FileUtilsTest : public ::testing::Test {
protected:
    // Must be declared before files: members are built in order, and the TempFolders constructor
    // destroys the current FileUtils instance. The other way round, files would point at the
    // destroyed one.
    TempFolders folders;
    // Borrowed, not owned: the destructor of folders destroys the instance.
    FileUtils* files = FileUtils::getInstance();
};

TEST_F(FileUtilsTest, SearchPathsAreNormalisedAroundTheDefaultRoot) {
    struct Case {
        std::string root;
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    // With root "r/", the relative "a" becomes "r/a/", while the absolute "/abs/b" only gains its
    // slash. The root itself then goes last, as a fallback, unless the list already holds it.
    const std::vector<Case> cases = {
        {"", {"a", "/abs/b"}, {"a/", "/abs/b/", ""}},
        {"r/", {"a", "/abs/b"}, {"r/a/", "/abs/b/", "r/"}},
        {"", {"", "x/"}, {"", "x/"}},  // the root already present is not added again
    };
    for (const auto& c : cases) {
        files->setDefaultResourceRootPath(c.root);
        files->setSearchPaths(c.given);
        EXPECT_EQ(files->getSearchPaths(), c.expected) << "root \"" << c.root << "\"";
    }
}

TEST_F(FileUtilsTest, ResolutionOrdersAlwaysEndUpWithOneEmptyEntry) {
    files->setSearchResolutionsOrder({"hd"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    // An empty entry given by the caller keeps its place, here the first, and no second one is
    // appended.
    files->setSearchResolutionsOrder({"", "hd"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"", "hd/"}));
    // The flag puts the new entry at the front, so "sd/" is tried before the plain folder and
    // "hd/".
    files->addSearchResolutionsOrder("sd", true);
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"sd/", "", "hd/"}));
}

// Search paths are the outer loop, resolution directories the inner one.
TEST_F(FileUtilsTest, FirstCandidateInSearchOrderWins) {
    TempFolders::write(folders.bundle + "img/a.png", "bundle");
    TempFolders::write(folders.bundle + "img/hd/a.png", "bundle-hd");
    TempFolders::write(folders.documents + "img/a.png", "docs");
    TempFolders::write(folders.bundle + "res/only.txt", "res");

    files->setSearchResolutionsOrder({"hd"});
    // Documents has no hd variant, yet its plain img/a.png beats the bundle's hd one, because each
    // search path is tried with all resolutions before the next path. The relative "res" means the
    // folder of that name in the bundle.
    files->setSearchPaths({folders.documents, "res"});
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), folders.documents + "img/a.png");
    EXPECT_EQ(files->getStringFromFile("img/a.png"), "docs");
    EXPECT_EQ(files->getStringFromFile("only.txt"), "res");

    // The same name now resolves elsewhere, so replacing the search paths must drop the path
    // cached by the lookup above. The resolution folder goes between the folder and the file name:
    // img/a.png is tried as img/hd/a.png first.
    files->setSearchPaths({""});
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), folders.bundle + "img/hd/a.png");
    EXPECT_EQ(files->getStringFromFile("img/a.png"), "bundle-hd");
}

TEST_F(FileUtilsTest, CachedPathSurvivesAddSearchPathUntilPurged) {
    TempFolders::write(folders.bundle + "a.txt", "bundle");
    TempFolders::write(folders.documents + "a.txt", "docs");
    EXPECT_EQ(files->fullPathForFilename("a.txt"), folders.bundle + "a.txt");

    // Documents now comes first in the search order, but the lookup above has cached the bundle
    // path, and adding a path leaves the cache alone.
    files->addSearchPath(folders.documents, true);
    EXPECT_EQ(files->fullPathForFilename("a.txt"), folders.bundle + "a.txt");
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("a.txt"), folders.documents + "a.txt");

    // A cached name keeps its path even after the file has gone.
    ASSERT_TRUE(files->removeFile(folders.documents + "a.txt"));
    EXPECT_EQ(files->fullPathForFilename("a.txt"), folders.documents + "a.txt");
    // The cache key is the name as it was asked for, not the resolved path.
    EXPECT_EQ(files->getFullPathCache().at("a.txt"), folders.documents + "a.txt");
}

// The whole-file readers, each answering whether it gave nothing.
struct Reader {
    // Also compared by the tests to pick out the readers with different expectations, so renaming
    // an entry here means changing those comparisons too.
    const char* what;
    std::function<bool(FileUtils*, const std::string&)> givesNothing;
};
const std::vector<Reader> kReaders = {
    {"getFileData",
     [](FileUtils* files, const std::string& name) {
         // A starting value other than 0 shows that the reader really writes the size when it
         // fails.
         ssize_t size = 123;
         unsigned char* bytes = files->getFileData(name, "rb", &size);
         // std::free accepts null, so this releases the block whichever way the read went.
         std::free(bytes);
         return bytes == nullptr && size == 0;
     }},
    {"getDataFromFile",
     [](FileUtils* files, const std::string& name) { return files->getDataFromFile(name).isNull(); }},
    {"getStringFromFile",
     [](FileUtils* files, const std::string& name) { return files->getStringFromFile(name).empty(); }},
    {"getValueMapFromFile",
     [](FileUtils* files, const std::string& name) { return files->getValueMapFromFile(name).empty(); }},
};

TEST_F(FileUtilsTest, MissingAndEmptyNamesGiveEmptyResults) {
    for (const std::string name : {"", "nope.txt", "dir/nope.txt"}) {
        EXPECT_EQ(files->fullPathForFilename(name), "") << name;
        EXPECT_TRUE(files->getDataFromFile(name).isNull()) << name;
        EXPECT_EQ(files->getStringFromFile(name), "") << name;
        EXPECT_FALSE(files->isFileExist(name)) << name;
    }
    // Failed lookups leave no entry in the cache.
    EXPECT_TRUE(files->getFullPathCache().empty());
}

// A name that leads nowhere is said once, on standard error, as the caller gave it; getFileData
// alone stays quiet (callers that look before they read use it).
TEST_F(FileUtilsTest, MissingFilesAreNamedOnceInAWarning) {
    // A relative name is reported together with the search paths, whereas a full path, which is
    // not searched for, is reported alone.
    const std::vector<std::pair<std::string, std::string>> names = {
        {"nope.txt", "warning: FileUtils: cannot find \"nope.txt\" in any search path\n"},
        {"dir/nope.plist", "warning: FileUtils: cannot find \"dir/nope.plist\" in any search path\n"},
        {folders.documents + "nope.txt",
         "warning: FileUtils: cannot find \"" + folders.documents + "nope.txt\"\n"},
    };
    for (const Reader& reader : kReaders) {
        for (const auto& name : names) {
            SCOPED_TRACE(std::string(reader.what) + " " + name.first);
            // A new capture for each reader and name: comparing the whole text then also catches a
            // warning given twice.
            LogCapture log;
            EXPECT_TRUE(reader.givesNothing(files, name.first));
            EXPECT_EQ(log.text(), std::string(reader.what) == "getFileData" ? "" : name.second);
        }
    }
}

// A FIFO (or a folder) where a file is expected: every reader answers at once with nothing, and
// the file is named once, in a warning, as not a regular file. A FIFO opened for reading in
// blocking mode, with no writer, would stop the reading thread for good.
TEST_F(FileUtilsTest, SpecialFilesAreRefusedAtOnceWithOneWarning) {
    // One FIFO is asked for by its full path and the other by a relative name that goes through
    // the search paths. The warning must give the full path for both.
    const std::string writableFifo = TempFolders::makeFifo(folders.documents + "pipe.plist");
    const std::string bundleFifo = TempFolders::makeFifo(folders.bundle + "data/pipe.txt");
    const std::string folder = folders.documents + "folder.txt";
    ASSERT_TRUE(files->createDirectory(folder + "/"));
    struct Special {
        std::string name;
        std::string fullPath;
    };
    const std::vector<Special> specials = {
        {writableFifo, writableFifo}, {"data/pipe.txt", bundleFifo}, {folder, folder}};
    // Works on a copy, because the two archive readers added below expect full paths and would not
    // fit the missing-file test that shares kReaders.
    std::vector<Reader> readers = kReaders;
    // Archives are opened by the same check; these take full paths and add a line of their own.
    readers.push_back({"getFileDataFromZip", [](FileUtils* files, const std::string& path) {
                           ssize_t size = 123;
                           unsigned char* bytes = files->getFileDataFromZip(path, "entry.txt", &size);
                           std::free(bytes);
                           return bytes == nullptr && size == 0;
                       }});
    // Extraction hands back no bytes, so a false result counts as giving nothing.
    readers.push_back({"uncompressDir", [this](FileUtils* files, const std::string& path) {
                           return !files->uncompressDir(path, folders.root + "out/");
                       }});
    for (const Special& special : specials) {
        const std::string warning =
            "warning: FileUtils: \"" + special.fullPath + "\" is not a regular file\n";
        for (const Reader& reader : readers) {
            // These two readers get the full path even where the special file has a relative name,
            // such as data/pipe.txt.
            const bool byFullPath = std::string(reader.what) == "getFileDataFromZip" ||
                                    std::string(reader.what) == "uncompressDir";
            const std::string name = byFullPath ? special.fullPath : special.name;
            SCOPED_TRACE(std::string(reader.what) + " " + name);
            LogCapture log;
            // Written on the thread that returnsPromptly starts. That helper returns only after
            // the call has finished, even when it was late, so reading the flag afterwards is no
            // race.
            bool nothing = false;
            EXPECT_TRUE(TempFolders::returnsPromptly(special.fullPath,
                                                     [&] { nothing = reader.givesNothing(files, name); }));
            EXPECT_TRUE(nothing);
            const std::string text = log.text();
            // uncompressDir adds a line of its own after the shared warning. So the warning must
            // stand at position 0, and searching from position 1 must find no second one.
            if (std::string(reader.what) == "uncompressDir") {
                EXPECT_EQ(text.find(warning), 0u) << text;
                EXPECT_EQ(text.find("warning: ", 1), std::string::npos) << text;
            } else {
                EXPECT_EQ(text, warning);
            }
        }
    }
}

TEST_F(FileUtilsTest, TextReadStopsAtNulWhileBinaryReadKeepsEveryByte) {
    // The length is given because a std::string made from the literal alone would end at the NUL,
    // after "ab".
    TempFolders::write(folders.bundle + "nul.bin", std::string("ab\0cd", 5));
    EXPECT_EQ(files->getStringFromFile("nul.bin"), "ab");
    Data data = files->getDataFromFile("nul.bin");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 5), std::string("ab\0cd", 5));
}

// A folder opens like a file here and would "size" to garbage.
TEST_F(FileUtilsTest, ReadingAFolderGivesNothing) {
    ASSERT_TRUE(files->createDirectory(folders.documents + "sub"));
    ssize_t size = 123;
    unsigned char* bytes = files->getFileData(folders.documents + "sub/", "rb", &size);
    EXPECT_EQ(bytes, nullptr);
    // EXPECT_EQ lets the test go on after a failure, so a block returned by mistake is still
    // freed.
    std::free(bytes);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(files->getDataFromFile(folders.documents + "sub").isNull());
}

TEST_F(FileUtilsTest, FileSizeOfKnownUnknownAndUnreadableNames) {
    TempFolders::write(folders.bundle + "five.txt", "12345");
    EXPECT_EQ(files->getFileSize("five.txt"), 5);
    EXPECT_EQ(files->getFileSize(folders.bundle + "five.txt"), 5);
    // A relative name that no search path resolves gives 0, just as an empty file would, while a
    // full path to a missing file gives -1. Callers that test for -1 alone miss the first case.
    EXPECT_EQ(files->getFileSize("unknown.txt"), 0);
    EXPECT_EQ(files->getFileSize(folders.root + "missing.txt"), -1);
}

TEST_F(FileUtilsTest, LookupDictionaryIsUsedOnlyForVersionOne) {
    TempFolders::write(folders.bundle + "art/logo-v2.png", "logo");
    // Puts the given metadata in front of a fixed filenames table that maps logo.png to
    // art/logo-v2.png.
    const auto lookup = [](const std::string& metadata) {
        return "<plist version=\"1.0\"><dict>" + metadata +
               "<key>filenames</key><dict><key>logo.png</key><string>art/logo-v2.png</string></dict>"
               "</dict></plist>";
    };
    struct Case {
        const char* metadata;
        bool used;
    };
    // A dictionary without metadata is ignored just like one of version 2.
    const Case cases[] = {
        {"<key>metadata</key><dict><key>version</key><integer>1</integer></dict>", true},
        {"<key>metadata</key><dict><key>version</key><integer>2</integer></dict>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Drops the mapping of the case before. If it, or the path cached for logo.png, survived,
        // the second case would still find the file and a refused dictionary would look accepted.
        files->setFilenameLookupDictionary(ValueMap());
        TempFolders::write(folders.bundle + "lookup.plist", lookup(c.metadata));
        files->loadFilenameLookupDictionaryFromFile("lookup.plist");
        // With version 1, logo.png is first turned into art/logo-v2.png and that name is then
        // found in the bundle. No file is called logo.png, so without the mapping the result is
        // empty.
        EXPECT_EQ(files->fullPathForFilename("logo.png"), c.used ? folders.bundle + "art/logo-v2.png" : "")
            << c.metadata;
    }
    // Neither file exists: the folder part of the second path is put in front of the first name
    // without looking at the disk.
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "dir/a.plist"), "dir/b.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "a.plist"), "b.png");
}

TEST_F(FileUtilsTest, DirectoriesAreCreatedRenamedAndRemoved) {
    const std::string base = folders.documents;
    // None of the three folders exists yet, so the missing parents have to be made as well.
    ASSERT_TRUE(files->createDirectory(base + "a/b/c"));
    EXPECT_TRUE(files->isDirectoryExist(base + "a/b/c"));
    EXPECT_TRUE(files->createDirectory(base + "a/b"));  // existing folders are no error

    TempFolders::write(base + "a/b/c/old.txt", "x");
    ASSERT_TRUE(files->renameFile(base + "a/b/c/", "old.txt", "new.txt"));
    EXPECT_TRUE(TempFolders::exists(base + "a/b/c/new.txt"));
    EXPECT_FALSE(TempFolders::exists(base + "a/b/c/old.txt"));

    EXPECT_FALSE(files->removeDirectory(base + "a"));  // the trailing "/" is required
    EXPECT_TRUE(TempFolders::exists(base + "a/b/c/new.txt"));
    EXPECT_TRUE(files->removeDirectory(base + "a/"));
    EXPECT_FALSE(TempFolders::exists(base + "a"));
}

// Relative folders are looked up in the bundle, never in the process's working directory.
TEST_F(FileUtilsTest, RelativeFoldersAreFoundInTheBundleOnly) {
    ASSERT_TRUE(sim::Paths::makeDirectories(folders.bundle + "levels/"));
    EXPECT_TRUE(files->isDirectoryExist("levels"));

    // mkdtemp writes the final name into this array, so it must be writable. The pattern has no
    // folder, so the probe is made in the working directory, where a plain relative lookup would
    // find it.
    char probe[] = "bolt-cwd-probe-XXXXXX";
    ASSERT_NE(::mkdtemp(probe), nullptr);
    EXPECT_FALSE(files->isDirectoryExist(probe));
    ::rmdir(probe);
}

// ---- zip archives -------------------------------------------------------------------------

struct ZipEntry {
    // A name ending in "/" stands for a folder and goes with empty data.
    std::string name;
    std::string data;
    int64_t claimedSize = -1;  // the size written in the headers; -1 for the real one
};

// Bitwise CRC-32, written into both headers of an entry. Empty data, as in folder entries, gives
// 0: the start value is all ones and is inverted at the end.
uint32_t crc32Of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the constant
        // is mixed in only when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the low byte first, whatever the byte order of the machine: 0x1234 becomes 34 12. Bits
// above the low 16 are dropped.
void put16(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// The low half goes first, so 0x04034b50 is written as the bytes 50 4b 03 04.
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A zip archive of stored (uncompressed) entries whose names are written exactly as given.
std::string storedZip(const std::vector<ZipEntry>& entries) {
    // Both parts grow side by side, a header with its data in local and a matching directory
    // record in central, and are joined at the end.
    std::string local, central;
    for (const auto& e : entries) {
        const uint32_t crc = crc32Of(e.data);
        const uint32_t size = static_cast<uint32_t>(e.data.size());
        // Only the uncompressed size can be made to lie; the stored size stays true, so the
        // entries that follow are still found.
        const uint32_t claimed = e.claimedSize < 0 ? size : static_cast<uint32_t>(e.claimedSize);
        // Taken before this entry is appended, so it is where its header starts. After a first
        // entry "a.txt" holding "hello", the next offset is 30 + 5 + 5 = 40.
        const uint32_t offset = static_cast<uint32_t>(local.size());
        // The fields have no padding or separators, so the width and order of each put matter. The
        // name length must match the bytes appended below, or a reader takes the data from the
        // wrong place.
        put32(local, 0x04034b50);
        put16(local, 20), put16(local, 0), put16(local, 0), put16(local, 0), put16(local, 0);
        put32(local, crc), put32(local, size), put32(local, claimed);
        put16(local, static_cast<uint32_t>(e.name.size())), put16(local, 0);
        local += e.name + e.data;

        put32(central, 0x02014b50);
        put16(central, 20), put16(central, 20), put16(central, 0), put16(central, 0), put16(central, 0);
        put16(central, 0);
        // Repeats the checksum and both sizes of the local header, so that the two agree even when
        // the claimed size is false.
        put32(central, crc), put32(central, size), put32(central, claimed);
        put16(central, static_cast<uint32_t>(e.name.size()));
        put16(central, 0), put16(central, 0), put16(central, 0), put16(central, 0);
        put32(central, 0), put32(central, offset);
        central += e.name;
    }
    std::string zip = local + central;
    // The closing record comes last. It gives the entry count twice, then the length of the
    // directory and its start, which equals local.size() because the directory follows the entries
    // directly.
    put32(zip, 0x06054b50);
    put16(zip, 0), put16(zip, 0);
    put16(zip, static_cast<uint32_t>(entries.size())), put16(zip, static_cast<uint32_t>(entries.size()));
    put32(zip, static_cast<uint32_t>(central.size())), put32(zip, static_cast<uint32_t>(local.size()));
    put16(zip, 0);
    return zip;
}

TEST_F(FileUtilsTest, UncompressDirUnpacksFoldersAndFiles) {
    const std::string zip = TempFolders::write(
        folders.root + "ok.zip", storedZip({{"x/", ""}, {"x/y.txt", "hello"}, {"top.txt", "t"}}));
    const std::string dest = folders.documents + "out/";
    ASSERT_TRUE(files->createDirectory(dest));
    ASSERT_TRUE(files->uncompressDir(zip, dest));
    EXPECT_TRUE(files->isDirectoryExist(dest + "x"));
    EXPECT_EQ(TempFolders::read(dest + "x/y.txt"), "hello");
    EXPECT_EQ(TempFolders::read(dest + "top.txt"), "t");
    EXPECT_FALSE(files->uncompressDir(folders.root + "missing.zip", dest));
}

// An archive with a name that would leave the destination is refused whole: nothing is written,
// neither outside nor inside.
TEST_F(FileUtilsTest, UncompressDirRefusesNamesLeavingTheDestination) {
    const std::string dest = folders.documents + "out/";
    const std::string absolute = folders.root + "abs-evil.txt";
    struct Case {
        std::string name;
        std::string wouldLandAt;
    };
    // The destination is Documents/out/, so "../evil.txt" and "a/../../evil.txt" both lead to
    // Documents/evil.txt. The backslash form would do the same wherever a backslash separates
    // folders.
    const std::vector<Case> cases = {
        {"../evil.txt", folders.documents + "evil.txt"},
        {"a/../../evil.txt", folders.documents + "evil.txt"},
        {"..", folders.documents + ".."},
        {absolute, absolute},
        {"..\\evil.txt", folders.documents + "evil.txt"},
        {std::string(600, 'n'), dest + std::string(600, 'n')},
        // Refused by the one extraction the updaters share, which this once did not apply.
        {"ctl\x01.txt", dest + "ctl\x01.txt"},
        {"C:evil.txt", dest + "C:evil.txt"},
        {"good.txt", dest + "good.txt"},  // named twice
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sim::Paths::makeDirectories(dest));
        // The harmless good.txt comes first, so names checked only when their turn comes would
        // leave it on disk. Refusing the whole archive means checking every name before the first
        // write.
        const std::string zip =
            TempFolders::write(folders.root + "evil.zip", storedZip({{"good.txt", "ok"}, {c.name, "pwned"}}));
        LogCapture log;
        EXPECT_FALSE(files->uncompressDir(zip, dest)) << c.name;
        EXPECT_TRUE(log.contains("uncompressDir")) << c.name;
        EXPECT_FALSE(TempFolders::exists(dest + "good.txt")) << c.name;
        // Documents/.. is the temporary root, which exists anyway, so its absence cannot be asked
        // for.
        if (c.name != "..") {
            EXPECT_FALSE(TempFolders::exists(c.wouldLandAt)) << c.name;
        }
        EXPECT_FALSE(TempFolders::exists(folders.documents + "evil.txt")) << c.name;
        ASSERT_TRUE(files->removeDirectory(dest));
    }
}

// An entry is written only into a regular file or a new one. A FIFO in its place used to stop the
// extraction for good (opening it for writing waits for a reader), and a link was written through
// to wherever it pointed; both are refused at once, naming the place, and left as they were.
TEST_F(FileUtilsTest, UncompressDirWritesOnlyRegularFiles) {
    const std::string dest = folders.documents + "out/";
    const std::string place = dest + "a.txt";
    const std::string outside = TempFolders::write(folders.root + "outside.txt", "keep");
    const std::string zip = TempFolders::write(folders.root + "a.zip", storedZip({{"a.txt", "hello"}}));
    struct Case {
        const char* what;
        std::function<void()> make;
        bool extracted;
    };
    // Each make runs after the destination has been created, since the link needs its parent
    // folder. The last case starts with a text longer than "hello", so a file that was not cut
    // short would keep the old tail.
    const std::vector<Case> cases = {
        {"fifo", [&] { TempFolders::makeFifo(place); }, false},
        {"link", [&] { ASSERT_EQ(::symlink(outside.c_str(), place.c_str()), 0); }, false},
        {"longer regular file", [&] { TempFolders::write(place, "a longer text than hello"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(sim::Paths::makeDirectories(dest));
        c.make();
        struct stat before {};
        // lstat describes a link itself instead of its target, so the later comparison shows that
        // the link is still a link. It also stops the test when make failed, because an ASSERT
        // inside that lambda leaves only the lambda.
        ASSERT_EQ(::lstat(place.c_str(), &before), 0);
        LogCapture log;
        // Starts as the opposite of what is expected, so a call that threw before assigning it
        // fails the check; returnsPromptly does not pass exceptions on.
        bool extracted = !c.extracted;
        EXPECT_TRUE(
            TempFolders::returnsPromptly(place, [&] { extracted = files->uncompressDir(zip, dest); }));
        EXPECT_EQ(extracted, c.extracted);
        if (c.extracted) {
            EXPECT_EQ(TempFolders::read(place), "hello");
            EXPECT_EQ(log.text(), "");
        } else {
            EXPECT_EQ(log.text(), "warning: FileUtils: \"" + place + "\" is not a regular file\n" +
                                      "uncompressDir: " + zip + ": cannot write " + place + "\n");
            struct stat after {};
            ASSERT_EQ(::lstat(place.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        EXPECT_EQ(TempFolders::read(outside), "keep");
        // Clears the place for the next case, as a FIFO or link cannot be made under a name
        // already taken.
        ASSERT_TRUE(files->removeDirectory(dest));
    }
}

// A link inside the destination is never gone through, whether it stands where a file or a folder
// goes: an entry below a link to a folder outside was once written there. Something that is not a
// folder where one goes is refused the same way.
TEST_F(FileUtilsTest, UncompressDirGoesThroughNoLinkInsideItsDestination) {
    const std::string dest = folders.documents + "out/";
    const std::string outside = folders.root + "outside/";
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::string link;  // below dest, made a link to `outside`; else a file
        // The folder named in the second log line. For a file entry it is the whole parent path
        // with its slash, for a folder entry the name without it. In the deeper case it is
        // "a/sub/c/", although the link is at "a/sub".
        std::string refused;
        const char* kind;
    };
    const std::vector<Case> cases = {
        {"file below a folder link", {{"sub/b.txt", "zipped"}}, "sub", "sub/", "is a link, not a folder"},
        {"folder entry on a folder link",
         {{"sub/", ""}, {"sub/b.txt", "zipped"}},
         "sub",
         "sub",
         "is a link, not a folder"},
        {"deeper link",
         {{"a/", ""}, {"a/sub/c/b.txt", "zipped"}},
         "a/sub",
         "a/sub/c/",
         "is a link, not a folder"},
        {"file in a folder's place", {{"sub/b.txt", "zipped"}}, "", "sub/", "is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes a/ as well, so that the deeper case has a folder to put its link in.
        ASSERT_TRUE(sim::Paths::makeDirectories(dest + "a/"));
        ASSERT_TRUE(sim::Paths::makeDirectories(outside));
        if (c.link.empty()) {
            TempFolders::write(dest + "sub", "a file");
        } else {
            ASSERT_EQ(::symlink(outside.c_str(), (dest + c.link).c_str()), 0);
        }
        const std::string zip = TempFolders::write(folders.root + "l.zip", storedZip(c.entries));
        LogCapture log;
        EXPECT_FALSE(files->uncompressDir(zip, dest));
        // The warning names the very place that is in the way, without a slash, while the line
        // after it names the folder that was wanted.
        const std::string place = dest + (c.link.empty() ? std::string("sub") : c.link);
        EXPECT_EQ(log.text(), "warning: FileUtils: \"" + place + "\" " + c.kind + "\n" + "uncompressDir: " +
                                  zip + ": cannot make the folder " + dest + c.refused + "\n");
        EXPECT_FALSE(TempFolders::exists(outside + "b.txt"));
        // The deeper entry would have landed in outside/c/b.txt, so the folder c is looked for as
        // well as b.txt.
        EXPECT_FALSE(TempFolders::exists(outside + "c"));
        ASSERT_TRUE(files->removeDirectory(dest));
        ASSERT_TRUE(files->removeDirectory(outside));
    }
}

// A link above the destination is the user's own set-up (a Documents folder kept elsewhere, say):
// it is followed, and every folder an archive names is made below it. The destination itself may
// be such a link too.
TEST_F(FileUtilsTest, UncompressDirFollowsLinksAboveItsDestination) {
    const std::string real = folders.root + "real/";
    ASSERT_TRUE(sim::Paths::makeDirectories(real + "kept/"));
    ASSERT_EQ(::symlink(real.c_str(), (folders.root + "linked").c_str()), 0);
    // Relies on the link made just before: linked leads to real, so this one is in fact created as
    // real/dest and points to real/kept.
    ASSERT_EQ(::symlink((real + "kept").c_str(), (folders.root + "linked/dest").c_str()), 0);
    const std::string zip = TempFolders::write(
        folders.root + "ok.zip",
        storedZip({{"a.txt", "a"}, {"sub/", ""}, {"sub/b.txt", "b"}, {"deep/er/c.txt", "c"}}));
    // The first destination does not exist, so extraction has to make new/folder/ behind the link.
    // The second is a link itself. The archive has no entry for deep/ or deep/er/, so those come
    // from the file's name alone.
    for (const std::string& dest : {folders.root + "linked/new/folder/", folders.root + "linked/dest/"}) {
        SCOPED_TRACE(dest);
        LogCapture log;
        ASSERT_TRUE(files->uncompressDir(zip, dest));
        EXPECT_EQ(log.text(), "");
        EXPECT_EQ(TempFolders::read(dest + "a.txt"), "a");
        EXPECT_EQ(TempFolders::read(dest + "sub/b.txt"), "b");
        EXPECT_EQ(TempFolders::read(dest + "deep/er/c.txt"), "c");
    }
    // Reading by the real path shows that the files went through the links, and that no link was
    // replaced by a new folder.
    EXPECT_EQ(TempFolders::read(real + "new/folder/deep/er/c.txt"), "c");
    EXPECT_EQ(TempFolders::read(real + "kept/sub/b.txt"), "b");
}

TEST_F(FileUtilsTest, ZipEntryIsReadByExactNameAndOnlyWhenWhole) {
    // liar.txt holds 5 bytes, but its headers claim 4096 once unpacked.
    const std::string zip = TempFolders::write(
        folders.root + "e.zip", storedZip({{"Data/a.txt", "alpha"}, {"liar.txt", "short", 4096}}));
    ssize_t size = -1;
    unsigned char* bytes = files->getFileDataFromZip(zip, "Data/a.txt", &size);
    ASSERT_NE(bytes, nullptr);
    // Built from the reported size, so that a wrong length fails even when the first bytes are
    // right.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), "alpha");
    std::free(bytes);

    // Wrong case, a missing archive and an entry whose header claims more than it holds.
    const std::pair<std::string, std::string> failing[] = {{zip, "data/a.txt"},
                                                           {folders.root + "none.zip", "Data/a.txt"},
                                                           {"", "Data/a.txt"},
                                                           {zip, "liar.txt"}};
    for (const auto& f : failing) {
        // Set again each round, because the 0 left by the previous failure would hide a call that
        // does not write the size.
        size = -1;
        EXPECT_EQ(files->getFileDataFromZip(f.first, f.second, &size), nullptr) << f.second;
        EXPECT_EQ(size, 0) << f.second;
    }
}

}  // namespace file_utils_test
}  // namespace bolt
