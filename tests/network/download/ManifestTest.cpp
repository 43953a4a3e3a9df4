/*
 * Checks how an update manifest is read from JSON, compared, turned into download units and search
 * paths, and written back. A test writes its JSON into a temporary folder, lets a Manifest parse
 * that file and compares what the getters return, often from a table whose rows pair input with
 * expected result. The manifest's location matters as much as its text, because relative asset and
 * search paths are resolved against the folder it was read from. Tests that change the shared
 * FileUtils search paths save them first and put them back, so later tests see the usual ones.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/network/update/Manifest.h"
#include "tests/support/net/TempFolder.h"

namespace manifest_test {

using bolt::extension::Downloader;
using bolt::extension::Manifest;
using bolt::testnet::TempFolder;

// A manifest is a Ref: the count starts at 1 and release() frees it.
struct ManifestPtr {
    Manifest* m;
    explicit ManifestPtr(Manifest* manifest) : m(manifest) {}
    ~ManifestPtr() { m->release(); }
    Manifest* operator->() const { return m; }
    Manifest* get() const { return m; }
};

// The folder belongs to the fixture, so it outlives the manifests a test body holds as locals, and
// files stay in place until the body has ended.
class ManifestTest : public ::testing::Test {
protected:
    // The stream is a temporary: it is flushed and closed at the end of its statement, so the text
    // is on disk before the path is handed out. Binary mode keeps line ends as given, and writing
    // the same name again replaces the old content.
    std::string write(const std::string& name, const std::string& text) {
        const std::string path = folder.file(name);
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Reads in binary mode so that a saved file can be compared byte for byte. A file that cannot
    // be opened gives an empty string, not an error.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // The holder is returned as a temporary, which C++17 builds directly in the caller's variable,
    // so release() runs once for the manifest. A second load() under the same name overwrites the
    // first file.
    ManifestPtr load(const std::string& json, const std::string& name = "project.manifest") {
        return ManifestPtr(new Manifest(write(name, json)));
    }

    TempFolder folder{"bolt-manifest"};
};

TEST_F(ManifestTest, PackageUrlIsSlashTerminatedUnlessEmpty) {
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"packageUrl": "http://h/p"})", "http://h/p/"},
        {R"({"packageUrl": "http://h/p/"})", "http://h/p/"},
        {R"({"packageUrl": ""})", ""},
        {R"({"packageUrl": 5})", ""},
    };
    for (const auto& c : cases) {
        auto m = load(c.json);
        EXPECT_TRUE(m->isLoaded()) << c.json;
        EXPECT_EQ(m->getPackageUrl(), c.expected) << c.json;
    }
}

// Defaults apply field by field: in "num" the md5, compressed and downloadState values have the
// wrong type and fall back, while its path "n.zip" is still taken. An entry without a usable path
// uses its key as the path, even when the entry is no object at all, as with "bare".
TEST_F(ManifestTest, AssetFieldsTakeTheirDefaultsWhenAbsentOrOfAnotherType) {
    auto m = load(R"({
        "assets": {
            "k/nopath.png": {"md5": "x"},
            "num": {"md5": 5, "path": "n.zip", "compressed": 1, "downloadState": "2"},
            "zip": {"path": "z.zip", "compressed": true, "downloadState": 1},
            "bare": 7,
            "zip": {"path": "second.zip"}
        }
    })");
    ASSERT_TRUE(m->isLoaded());
    const auto& assets = m->getAssetMap();
    // The text has five members, but "zip" occurs twice, so the table holds four.
    ASSERT_EQ(assets.size(), 4u);
    const struct {
        const char* key;
        const char* md5;
        const char* path;
        bool compressed;
        int state;
    } expected[] = {
        {"k/nopath.png", "x", "k/nopath.png", false, Manifest::NotStarted},
        {"num", "", "n.zip", false, Manifest::NotStarted},
        {"zip", "", "z.zip", true, Manifest::Downloading},  // the first of a repeated key wins
        {"bare", "", "bare", false, Manifest::NotStarted},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        // Stops here when the key is absent, because at() would throw.
        ASSERT_EQ(assets.count(e.key), 1u);
        const auto& asset = assets.at(e.key);
        EXPECT_EQ(asset.md5, e.md5);
        EXPECT_EQ(asset.path, e.path);
        EXPECT_EQ(asset.compressed, e.compressed);
        EXPECT_EQ(asset.downloadState, e.state);
    }
}

// The list of groups and the map treat a repeated key differently. The list keeps both occurrences
// of "a" around "b", while the map keeps the first one. That first value is the number 3, not a
// string, so it is stored as "0", and the later "9" does not replace it.
TEST_F(ManifestTest, GroupVersionsKeepDocumentOrderAndTheFirstVersion) {
    auto m = load(R"({"version": "1.0", "remoteManifestUrl": "http://h/m", "remoteVersionUrl": "http://h/v",
                      "groupVersions": {"a": 3, "b": "7", "a": "9"}})");
    EXPECT_EQ(m->getVersion(), "1.0");
    EXPECT_EQ(m->getManifestFileUrl(), "http://h/m");
    EXPECT_EQ(m->getVersionFileUrl(), "http://h/v");
    EXPECT_EQ(m->getGroups(), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(m->getGroupVersions().at("a"), "0");
    EXPECT_EQ(m->getGroupVersions().at("b"), "7");
}

// An array, null, a bare string, an empty file and a text that breaks off are refused alike, while
// "{}" counts as loaded although it has no members. Being loaded thus says nothing about which
// fields are present.
TEST_F(ManifestTest, OnlyAnObjectDocumentIsLoaded) {
    const struct {
        const char* text;
        bool loaded;
    } cases[] = {
        {"[]", false},       {"null", false}, {"", false}, {"{\"version\": ", false},
        {"\"text\"", false}, {"{}", true},
    };
    for (const auto& c : cases) {
        auto m = load(c.text);
        EXPECT_EQ(m->isLoaded(), c.loaded) << c.text;
        EXPECT_EQ(m->isVersionLoaded(), c.loaded) << c.text;
        EXPECT_TRUE(m->getAssetMap().empty());
    }
    // A path with no file behind it still gives a usable object that reports itself as not loaded.
    ManifestPtr missing(new Manifest(folder.file("absent.manifest")));
    EXPECT_FALSE(missing->isLoaded());
}

TEST_F(ManifestTest, DeeplyNestedFilesAreRefusedWithoutRunningTheStackOut) {
    // What a hostile server can send as a manifest or a version file.
    const std::string deep[] = {std::string(1000000, '['),
                                "{\"version\": \"2\", \"assets\": " + std::string(200000, '[') + "}"};
    // The first text is nested from its first byte; the second starts like a real manifest and
    // goes deep only below "assets". A parser that called itself for each bracket would need up to
    // a million stack frames here. Both ways of reading, as a manifest and as a version file, have
    // to refuse the text.
    for (const auto& text : deep) {
        auto m = load(text);
        EXPECT_FALSE(m->isLoaded());
        m->parseVersionFile(write("version.manifest", text));
        EXPECT_FALSE(m->isVersionLoaded());
    }
    // Real files are shallow and read as before.
    auto m = load("{\"version\": \"2\", \"assets\": {\"a\": {\"md5\": \"x\", \"extra\": [[[1]]]}}}");
    // Three nested arrays under a key that is not read are still accepted, so the depth check must
    // not turn away ordinary extra data.
    EXPECT_TRUE(m->isLoaded());
    EXPECT_EQ(m->getVersion(), "2");
    EXPECT_EQ(m->getAssetMap().size(), 1u);
}

// The two flags are separate: a version file sets isVersionLoaded() but not isLoaded(). A later
// manifest read that fails must clear the version as well, or the object would go on reporting "2"
// from the earlier file.
TEST_F(ManifestTest, FailedReadAfterAVersionFileLeavesNothingLoaded) {
    ManifestPtr m(new Manifest());
    m->parseVersionFile(write("version.manifest", R"({"version": "2", "packageUrl": "http://h/"})"));
    EXPECT_TRUE(m->isVersionLoaded());
    EXPECT_FALSE(m->isLoaded());
    EXPECT_EQ(m->getPackageUrl(), "") << "a version file reads no package URL";
    for (const std::string& path : {folder.file("missing.manifest"), write("empty.manifest", "")}) {
        m->parseManifestFile(path);
        EXPECT_FALSE(m->isVersionLoaded()) << path;
        EXPECT_FALSE(m->isLoaded()) << path;
        EXPECT_EQ(m->getVersion(), "") << path;
    }
}

// Versions are compared as text here, so "1" and "1.0" differ. Groups must match in name, value
// and document order: a, b against b, a is a different version. Two manifests without any version
// count as the same, whatever their assets are.
TEST_F(ManifestTest, VersionComparisonIgnoresAssetsButNotGroups) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {R"({"version": "1", "assets": {"x": {"md5": "1"}}})", R"({"version": "1", "assets": {"y": {}}})",
         true},
        {R"({})", R"({"assets": {"y": {}}})", true},
        {R"({"version": "1"})", R"({"version": "1.0"})", false},
        {R"({"version": "1", "groupVersions": {"a": "1", "b": "2"}})",
         R"({"version": "1", "groupVersions": {"a": "1", "b": "2"}})", true},
        {R"({"version": "1", "groupVersions": {"a": "1", "b": "2"}})",
         R"({"version": "1", "groupVersions": {"b": "2", "a": "1"}})", false},
        {R"({"version": "1", "groupVersions": {"a": "1"}})",
         R"({"version": "1", "groupVersions": {"a": "2"}})", false},
        {R"({"version": "1", "groupVersions": {"a": "1"}})", R"({"version": "1"})", false},
    };
    for (const auto& c : cases) {
        auto a = load(c.a, "a.manifest");
        auto b = load(c.b, "b.manifest");
        EXPECT_EQ(a->sameVersionAs(b.get()), c.same) << c.a << " vs " << c.b;
    }
}

TEST_F(ManifestTest, DiffNamesAddedDeletedAndModifiedAssets) {
    auto older =
        load(R"({"assets": {"k1": {"md5": "x"}, "k2": {"md5": "y"}, "k4": {"md5": "s", "path": "old"}}})",
             "old.manifest");
    auto newer =
        load(R"({"assets": {"k2": {"md5": "z"}, "k3": {"md5": "w"}, "k4": {"md5": "s", "path": "new"}}})",
             "new.manifest");
    // The call goes from the older manifest to the newer one, and the direction decides the
    // result: k1 is missing from the newer one and so Deleted, k3 is new there and so Added. A
    // deleted entry carries the older asset (md5 "x"), a modified one the newer asset (md5 "z").
    const auto diff = older->diffAssets(newer.get());
    ASSERT_EQ(diff.size(), 3u);
    EXPECT_EQ(diff.at("k1").type, Manifest::Deleted);
    EXPECT_EQ(diff.at("k1").asset.md5, "x");
    EXPECT_EQ(diff.at("k2").type, Manifest::Modified);
    EXPECT_EQ(diff.at("k2").asset.md5, "z");
    EXPECT_EQ(diff.at("k3").type, Manifest::Added);
    EXPECT_EQ(diff.count("k4"), 0u) << "an unchanged md5 is no change, whatever the path";
}

TEST_F(ManifestTest, SearchPathsGoInFrontInFileOrderAndUnsafeOnesAreSkipped) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    // FileUtils is shared by the whole process, so its paths are kept here and restored on the
    // last line.
    const std::vector<std::string> saved = files->getSearchPaths();
    files->setSearchPaths({"/P/"});
    const std::vector<std::string> before = files->getSearchPaths();  // FileUtils may add its root
    auto m = load(R"({"searchPaths": ["a", "b/", "../up", "/abs", 3]})");
    const std::string root = folder.path() + "/";
    EXPECT_TRUE(m->hasUnsafePaths());
    m->applySearchPaths();
    // Only "a" and "b/" survive: "../up" leaves the folder, "/abs" is absolute and 3 is no string.
    // The result is root/a/, root/b/ and the root itself, followed by the paths that were set
    // before.
    std::vector<std::string> expected{root + "a/", root + "b/", root};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(files->getSearchPaths(), expected);
    // The manifest's own list runs the other way round. Putting root, then root/b/, then root/a/
    // at the front one after another gives the order expected above.
    EXPECT_EQ(m->getSearchPaths(), (std::vector<std::string>{root, root + "b/", root + "a/"}));
    files->setSearchPaths(saved);
}

// Scripts can destroy the file utilities (a restart does too) while a manifest lives: it reads its
// files and changes the search paths through the file utilities of the moment.
TEST_F(ManifestTest, ReadsAndSetsSearchPathsAfterTheFileUtilsWereReplaced) {
    // Created before the first destroyInstance(), so a FileUtils pointer remembered at
    // construction would be stale by the time the file is parsed. The second destroyInstance()
    // below does the same between parsing and applying.
    ManifestPtr m(new Manifest());
    const std::vector<std::string> saved = bolt::FileUtils::getInstance()->getSearchPaths();
    bolt::FileUtils::destroyInstance();
    m->parseManifestFile(write("project.manifest", R"({"version": "2.0", "searchPaths": ["src"]})"));
    EXPECT_TRUE(m->isLoaded());
    EXPECT_EQ(m->getVersion(), "2.0");
    bolt::FileUtils::destroyInstance();
    m->applySearchPaths();
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    // Must stop the test when the list is empty, since front() on an empty vector is undefined.
    ASSERT_FALSE(files->getSearchPaths().empty());
    EXPECT_EQ(files->getSearchPaths().front(), folder.path() + "/src/");
    files->setSearchPaths(saved);
}

// Of the six assets, "new" and "half" are collected. "done" is already downloaded, "kept" has a
// unit in the map beforehand, and "evil" and "abs" have paths that lead out of the folder.
TEST_F(ManifestTest, UnfinishedUnitsResumeWhatWasDownloadingAndSkipUnsafePaths) {
    auto m = load(R"({"packageUrl": "http://h/pkg", "assets": {
        "new": {"path": "res/new.png"},
        "half": {"path": "res/half.png", "downloadState": 1},
        "done": {"downloadState": 2},
        "kept": {},
        "evil": {"path": "../../outside.lua"},
        "abs": {"path": "/etc/passwd"}
    }})");
    EXPECT_TRUE(m->hasUnsafePaths());
    Downloader::DownloadUnits units;
    units["kept"] = Downloader::DownloadUnit{"http://other/", "/other", "kept", false};
    m->collectUnfinishedUnits(&units);
    const std::string root = folder.path() + "/";
    // Counted before the lookups below, because operator[] on the map would insert any key that is
    // missing. The three are "kept", "new" and "half".
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units["new"].srcUrl, "http://h/pkg/res/new.png");
    EXPECT_EQ(units["new"].storagePath, root + "res/new.png");
    EXPECT_EQ(units["new"].customId, "new");
    EXPECT_FALSE(units["new"].resumeDownload);
    EXPECT_TRUE(units["half"].resumeDownload);
    EXPECT_EQ(units["kept"].srcUrl, "http://other/") << "a key already in the map is left alone";
}

TEST_F(ManifestTest, PathWithoutSeparatorLeavesTheRootEmpty) {
    auto m = load(R"({"assets": {"a": {"path": "x.png"}}})");
    EXPECT_EQ(m->getManifestRoot(), folder.path() + "/");

    // The same document found by a bare name through the search paths: relative asset paths are
    // then used as they are.
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const std::vector<std::string> saved = files->getSearchPaths();
    // The search path is needed only while the constructor finds and reads the file that load()
    // wrote under its default name, so the old paths are restored straight afterwards. The
    // manifest then knows itself by a name without a separator, which leaves its root empty.
    files->setSearchPaths({folder.path() + "/"});
    ManifestPtr relative(new Manifest("project.manifest"));
    files->setSearchPaths(saved);
    ASSERT_TRUE(relative->isLoaded());
    EXPECT_EQ(relative->getManifestRoot(), "");
    Downloader::DownloadUnits units;
    relative->collectUnfinishedUnits(&units);
    EXPECT_EQ(units["a"].storagePath, "x.png");
}

// The saved text is the document as written by a four-space pretty printer, with a final newline;
// download states are added where missing and keys this class does not read survive.
TEST_F(ManifestTest, SaveWritesTheDocumentByteForByte) {
    auto m = load(
        R"({"version":"1.2","engineVersion":"3.x","assets":{"a.png":{"md5":"m1","extra":[1,2.5,"s"]},"b.zip":{"md5":"m2","compressed":true,"downloadState":0},"c":5},"searchPaths":[],"groupVersions":{}})");
    // "a.png" has no state yet, so one is appended after its existing members, while the 0 of
    // "b.zip" is replaced in place by 1.
    m->setAssetState("a.png", Manifest::Downloaded);
    m->setAssetState("b.zip", Manifest::Downloading);
    m->setAssetState("c", Manifest::Downloaded);        // not an object in the file: table only
    m->setAssetState("unknown", Manifest::Downloaded);  // not in the table: nothing
    const std::string out = folder.file("saved.manifest");
    ASSERT_TRUE(m->saveDocument(out));
    const std::string expected = R"({
    "version": "1.2",
    "engineVersion": "3.x",
    "assets": {
        "a.png": {
            "md5": "m1",
            "extra": [
                1,
                2.5,
                "s"
            ],
            "downloadState": 2
        },
        "b.zip": {
            "md5": "m2",
            "compressed": true,
            "downloadState": 1
        },
        "c": 5
    },
    "searchPaths": [],
    "groupVersions": {}
}
)";
    EXPECT_EQ(read(out), expected);

    // Reading the result back shows that the states survive a save and a load. "c" keeps its state
    // only in the first manifest's table, since the file still holds the plain 5 for it.
    ManifestPtr again(new Manifest(out));
    ASSERT_TRUE(again->isLoaded());
    EXPECT_EQ(again->getAssetMap().at("a.png").downloadState, Manifest::Downloaded);
    EXPECT_EQ(again->getAssetMap().at("b.zip").downloadState, Manifest::Downloading);
    EXPECT_EQ(again->getAssetMap().count("unknown"), 0u);
    EXPECT_EQ(m->getAssetMap().at("c").downloadState, Manifest::Downloaded);
}

TEST_F(ManifestTest, FailedSaveIsReportedAndKeepsTheOldFile) {
    auto m = load(R"({"version": "1"})");
    // The parent folders do not exist, so the file cannot even be created, and the save must
    // return false.
    EXPECT_FALSE(m->saveDocument(folder.file("no/such/folder/x.manifest")));
    // A folder where the file should be: the rename fails, nothing is left behind.
    const std::string blocked = folder.file("blocked");
    std::filesystem::create_directories(blocked + "/inside");
    EXPECT_FALSE(m->saveDocument(blocked));
    EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inside"));
    // The text goes first to a file named after the target with ".saving" added. After a failed
    // rename that file must be gone too.
    EXPECT_FALSE(std::filesystem::exists(blocked + ".saving"));
}

// Parts are compared as numbers, so 10 is above 9 and 007 equals 7. A version that continues
// another is the higher one, and a numeric part ranks above a word. The twenty-digit parts do not
// fit in 64 bits, so a comparison that converts them to integers would fail the last row.
TEST(ManifestVersions, CompareNumerically) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"1.0", "1.0", 0},
        {"1.007", "1.7", 0},
        {"2", "10", -1},
        {"1.0", "1.0.1", -1},
        {"1.0.a", "1.0.b", -1},
        {"1.0.5", "1.0.beta", 1},
        {"", "0", -1},
        {"", "", 0},
        {"99999999999999999999.1", "99999999999999999998.9", 1},
    };
    for (const auto& c : cases) {
        const int r = Manifest::compareVersions(c.a, c.b);
        // Reduces any result to -1, 0 or 1, because only its sign counts: 5 gives 1 - 0 = 1 and -3
        // gives 0 - 1 = -1. The swapped call must give the opposite sign, as sorting relies on
        // that.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
        const int back = Manifest::compareVersions(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

// The rule looks at whole path parts: "a..b" and "..." are ordinary names, while a part that is
// exactly ".." is refused even in "a/..", which would not leave the folder. Backslashes count as
// separators too, and a line break makes a path unsafe.
TEST(ManifestPaths, OnlyRelativePathsThatStayInsideAreSafe) {
    const struct {
        const char* path;
        bool safe;
    } cases[] = {
        {"res/a.png", true},  {"a..b/c", true},   {"./a", true},     {"..", false},       {"../a", false},
        {"a/../../b", false}, {"a/..", false},    {"/etc/x", false}, {"a\\..\\b", false}, {"", false},
        {"a\nb", false},      {"dir/sub/", true}, {"...", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Manifest::isSafeRelativePath(c.path), c.safe) << c.path;
}

// A digest is 32 hexadecimal digits in either case; 31 digits or a "g" among them fail. For files,
// an unreadable path gives an empty string, which differs from the digest of a file with no
// content, so callers can tell the two apart.
TEST_F(ManifestTest, Md5HelpersRecogniseAndComputeDigests) {
    EXPECT_TRUE(Manifest::looksLikeMd5("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_TRUE(Manifest::looksLikeMd5("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_FALSE(Manifest::looksLikeMd5("900150983cd24fb0d6963f7d28e17f7"));
    EXPECT_FALSE(Manifest::looksLikeMd5("900150983cd24fb0d6963f7d28e17f7g"));
    EXPECT_FALSE(Manifest::looksLikeMd5("1.0"));
    EXPECT_EQ(Manifest::md5OfFile(write("abc", "abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Manifest::md5OfFile(write("empty", "")), "d41d8cd98f00b204e9800998ecf8427e");
    std::string big(200000, 'q');  // spans several read chunks
    EXPECT_EQ(Manifest::md5OfFile(write("big", big)).size(), 32u);
    // Reads the file "big" written on the line before; one more byte at the end must change the
    // digest.
    EXPECT_NE(Manifest::md5OfFile(folder.file("big")), Manifest::md5OfFile(write("big2", big + "q")));
    EXPECT_EQ(Manifest::md5OfFile(folder.file("missing")), "");
    EXPECT_EQ(Manifest::md5OfFile(folder.path()), "") << "a folder is not a readable file";
}

}  // namespace manifest_test
