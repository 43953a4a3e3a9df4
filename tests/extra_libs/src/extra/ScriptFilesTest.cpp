#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "bolt/extra_libs/src/extra/Crypto.h"
#include "bolt/extra_libs/src/extra/ScriptBytes.h"
#include "bolt/foundation/FileUtils.h"
#include "tests/foundation/FileTestFolders.h"

namespace bolt {
namespace {

using file_test_folders::TempFolders;

std::string realPath(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The client's search paths: the writable folder and its "src/" and "res/", then the bundle's
// "src/" and "res/" given as relative paths, then the bundle root (the empty search path).
class ScriptFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileUtils* files = FileUtils::getInstance();
        const std::string writable = files->getWritablePath();
        for (const std::string& path : {writable, writable + "src/", writable + "res/"})
            files->addSearchPath(path);
        files->addSearchPath("src/");
        files->addSearchPath("res/");
    }

    TempFolders folders;
};

TEST_F(ScriptFilesTest, OnlyFilesInsideASearchPathOrTheWritableFolderAreReadable) {
    TempFolders::write(folders.bundle + "src/level1.txt", "bundle src");
    TempFolders::write(folders.bundle + "data/level2.txt", "bundle data");
    TempFolders::write(folders.documents + "saved.txt", "documents");
    const std::string outside = TempFolders::write(folders.root + "outside.txt", "outside");
    ASSERT_EQ(::symlink(outside.c_str(), (folders.bundle + "src/link.txt").c_str()), 0);

    struct Case {
        std::string name;
        std::string readable;  // the file it must resolve to, or "" when refused
    };
    const Case cases[] = {
        {"level1.txt", folders.bundle + "src/level1.txt"},        // through the relative "src/"
        {"src/level1.txt", folders.bundle + "src/level1.txt"},    // through the bundle root
        {"data/level2.txt", folders.bundle + "data/level2.txt"},  // idem, no other path holds it
        {folders.bundle + "src/level1.txt", folders.bundle + "src/level1.txt"},
        {"saved.txt", folders.documents + "saved.txt"},
        {folders.documents + "saved.txt", folders.documents + "saved.txt"},
        {"../outside.txt", ""},     // climbs out of the bundle
        {"src/../../outside.txt", ""},
        {outside, ""},              // absolute, in no search path
        {"link.txt", ""},           // a link inside the bundle to a file outside it
        {"missing.txt", ""},
        {"src", ""},                // a folder, not a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = c.readable.empty() ? std::string() : realPath(c.readable);
        EXPECT_EQ(scriptReadableFile(c.name), expected);
        const ScriptBytes bytes = HelperFunc::getFileData(c.name);
        const ScriptBytes digest = Crypto::MD5File(c.name);
        EXPECT_EQ(bytes.present, !expected.empty());
        EXPECT_EQ(digest.present, !expected.empty());
        if (!expected.empty()) {
            EXPECT_EQ(bytes.bytes, TempFolders::read(expected));
            EXPECT_EQ(digest.bytes, Crypto::MD5(bytes.bytes, false).bytes);
        }
    }
}

}  // namespace
}  // namespace bolt
