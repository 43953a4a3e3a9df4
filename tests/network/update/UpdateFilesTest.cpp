/*
 * Tests the file work that puts an update in place: a journal of steps that is rolled forward, the
 * extraction of archives, and the search for links on the way of the steps. Each test builds a
 * small tree of real files, runs one operation and compares what is on disk afterwards. Steps name
 * their paths relative to a root that ends in a slash. The refusal cases check that the existing
 * files keep their contents, not just that an error comes back.
 */
#include <unistd.h>

#include "bolt/network/update/UpdateFiles.h"
#include "tests/network/update/UpdateTestSupport.h"

namespace update_test {

namespace files = bolt::extension::update_files;
using Step = files::CommitStep;

// The root lies one level inside the temporary folder, so a path that climbed out of it by one
// "../" would still land in that folder.
class UpdateFilesTest : public ::testing::Test {
protected:
    std::string root() const { return tmp.path() + "/root/"; }
    // Makes the parent folder first. For "staged/deep/d.lua" that is "staged/deep/"; for a name
    // without a slash, npos + 1 wraps to 0, the substring is empty and the root itself is made. A
    // failed ASSERT leaves only this helper, not the calling test.
    void put(const std::string& relative, const std::string& bytes) {
        ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(
            root() + relative.substr(0, relative.find_last_of('/') + 1)));
        writeFile(root() + relative, bytes);
    }

    bolt::testnet::TempFolder tmp{"bolt-update-files"};
};

// What a process killed among the moves leaves: the journal, some moves done, some not.
TEST_F(UpdateFilesTest, JournalIsFinishedWhereAnEarlierRunStopped) {
    put("staged/a.lua", "new a");  // not moved yet
    put("b.lua", "new b");         // moved already (its staged file is gone)
    put("c.lua", "old c");         // still to remove
    // Its target folder "x/y" does not exist yet, so rolling forward has to make it.
    put("staged/deep/d.lua", "new d");
    put("manifest.temp", "new manifest");
    put("manifest", "old manifest");
    // A step is its kind, its source and its target; MakeFolder and Remove leave the source empty.
    // The manifest moves last, so a run that stops earlier still has the old manifest in place.
    const std::vector<Step> steps{{Step::Move, "staged/a.lua", "a.lua"},
                                  {Step::Move, "staged/b.lua", "b.lua"},
                                  {Step::Move, "staged/deep/d.lua", "x/y/d.lua"},
                                  {Step::MakeFolder, "", "empty/folder"},
                                  {Step::Remove, "", "c.lua"},
                                  {Step::Move, "manifest.temp", "manifest"}};
    const std::string journal = root() + "journal";
    ASSERT_TRUE(files::writeJournal(journal, steps));

    std::string error;
    EXPECT_TRUE(files::rollForward(root(), journal, &error)) << error;
    EXPECT_EQ(readFile(root() + "a.lua"), "new a");
    // "staged/b.lua" was never there, so a move whose source is missing and whose target exists
    // has to count as done.
    EXPECT_EQ(readFile(root() + "b.lua"), "new b");
    EXPECT_EQ(readFile(root() + "x/y/d.lua"), "new d");
    EXPECT_TRUE(files::isFolder(root() + "empty/folder"));
    EXPECT_FALSE(exists(root() + "c.lua"));
    EXPECT_EQ(readFile(root() + "manifest"), "new manifest");
    // The journal goes once its steps are done, so the second call below starts without one and
    // must still succeed.
    EXPECT_FALSE(exists(journal));
    // Nothing left to do: a second run changes nothing.
    EXPECT_TRUE(files::rollForward(root(), journal, &error));
}

TEST_F(UpdateFilesTest, DamagedJournalIsDroppedWithoutTouchingAnything) {
    put("staged/a.lua", "new a");
    put("a.lua", "old a");
    const std::string journal = root() + "journal";
    // A good journal has a header line and then one step per line, with fields parted by tabs and
    // a newline at the end. The later cases are a path that climbs out of the root, an absolute
    // path, an unknown step letter and a wrong header.
    const std::string cases[] = {
        "",                                               // empty
        "bolt-update-journal 1\nM\tstaged/a.lua\ta.lua",  // cut before its last newline
        "bolt-update-journal 1\nM\tstaged/a.lua\t../a.lua\n",
        "bolt-update-journal 1\nM\tstaged/a.lua\t/tmp/a.lua\n",
        "bolt-update-journal 1\nX\ta.lua\n",
        "another file\nM\tstaged/a.lua\ta.lua\n",
    };
    // The two files are not written again between cases, so a step carried out by mistake would
    // show in the later cases too.
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        writeFile(journal, text);
        EXPECT_FALSE(files::rollForward(root(), journal));
        EXPECT_FALSE(exists(journal));
        EXPECT_EQ(readFile(root() + "a.lua"), "old a");
        EXPECT_EQ(readFile(root() + "staged/a.lua"), "new a");
    }
}

TEST_F(UpdateFilesTest, ArchivesAreExtractedWholeOrRefused) {
    const std::string archive = tmp.file("a.zip");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        bool extracted;
    };
    // In the fifth case 0x7f lies above the range of the low control bytes, so it needs a case
    // apart from 0x1f. The last name holds a single backslash, escaped for C++.
    const Case cases[] = {
        {"good", {{"a.lua", "a"}, {"sub/", ""}, {"sub/b.lua", "b"}}, true},
        {"name given twice", {{"a.lua", "a"}, {"a.lua", "again"}}, false},
        {"file and folder", {{"a", "a"}, {"a/b.lua", "b"}}, false},
        {"control byte", {{"a\x1f.lua", "a"}}, false},
        {"delete byte", {{"a\x7f.lua", "a"}}, false},
        {"parent", {{"a.lua", "a"}, {"../b.lua", "b"}}, false},
        {"backslash", {{"sub\\b.lua", "b"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so nothing extracted by one can be mistaken for the
        // output of another.
        const std::string destination = root() + c.name + "/";
        writeFile(archive, makeZip(c.entries, tmp.file("scratch.zip")));
        std::vector<files::ExtractedEntry> entries;
        std::string error;
        EXPECT_EQ(files::extractArchive(archive, destination, &entries, &error), c.extracted) << error;
        EXPECT_EQ(error.empty(), c.extracted);
        if (!c.extracted) {
            // Refused before anything was written.
            EXPECT_TRUE(entries.empty());
            // In two of the refused cases a good "a.lua" comes before the bad entry; its absence
            // shows that all names are checked before the first file is written.
            EXPECT_FALSE(exists(destination + "a.lua"));
            // This is where "../b.lua" would land, one level above the destination.
            EXPECT_FALSE(exists(root() + "b.lua"));
        }
    }
    std::vector<files::ExtractedEntry> entries;
    std::string error;
    writeFile(archive, makeZip(cases[0].entries, tmp.file("scratch.zip")));
    ASSERT_TRUE(files::extractArchive(archive, root() + "again/", &entries, &error));
    ASSERT_EQ(entries.size(), 3u);
    // Entries come back in archive order, and the folder "sub/" is reported without its slash.
    EXPECT_EQ(entries[1].name, "sub");
    EXPECT_TRUE(entries[1].isFolder);
    EXPECT_EQ(readFile(root() + "again/sub/b.lua"), "b");
}

// A root reached through a link (a linked Documents folder) is the user's set-up: followed, with
// every folder the steps name made below it. A link below the root is never gone through: the
// updaters ask first and refuse the update, and a journal that meets one anyway stops there.
TEST_F(UpdateFilesTest, StepsFollowALinkAboveTheRootAndGoThroughNoneBelowIt) {
    const std::string real = tmp.path() + "/real/";
    const std::string outside = tmp.path() + "/outside/";
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(real));
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(outside));
    ASSERT_EQ(::symlink(real.c_str(), (tmp.path() + "/linked").c_str()), 0);
    // The same folder as "real/root/", which is the path the results are read through below.
    const std::string linkedRoot = tmp.path() + "/linked/root/";
    ASSERT_TRUE(bolt::FileUtils::getInstance()->createDirectory(linkedRoot + "staged/deep/"));
    writeFile(linkedRoot + "staged/deep/a.lua", "new a");
    const std::vector<Step> steps{{Step::Move, "staged/deep/a.lua", "lib/deep/a.lua"},
                                  {Step::MakeFolder, "", "empty/folder"}};
    // An empty answer means that no link was met; the one above the root does not count.
    EXPECT_EQ(files::findLinkOnTheWay(linkedRoot, steps), "");
    ASSERT_TRUE(files::writeJournal(linkedRoot + "journal", steps));
    std::string error;
    EXPECT_TRUE(files::rollForward(linkedRoot, linkedRoot + "journal", &error)) << error;
    EXPECT_EQ(readFile(real + "root/lib/deep/a.lua"), "new a");
    EXPECT_TRUE(files::isFolder(real + "root/empty/folder"));

    // "lib" inside the root, now a link to a folder outside it.
    writeFile(linkedRoot + "staged/deep/a.lua", "newer a");
    // The steps above left "lib" as a real folder, so it is moved aside to free the name for the
    // link.
    ASSERT_EQ(::rename((real + "root/lib").c_str(), (real + "root/old-lib").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), (real + "root/lib").c_str()), 0);
    // The message names the link itself, not the full target of the step.
    const std::string why = "\"" + linkedRoot + "lib\" is a link, not a folder";
    // One step of each kind, all with a target that passes through "lib".
    for (const std::vector<Step>& through :
         {std::vector<Step>{{Step::Move, "staged/deep/a.lua", "lib/deep/a.lua"}},
          std::vector<Step>{{Step::MakeFolder, "", "lib/made"}},
          std::vector<Step>{{Step::Remove, "", "lib/kept.txt"}}}) {
        SCOPED_TRACE(through[0].to);
        // Written again in each round, so that the Remove step has a file it could wrongly delete.
        writeFile(outside + "kept.txt", "kept");
        EXPECT_EQ(files::findLinkOnTheWay(linkedRoot, through), why);
        // The journal is written in spite of the link just found, to show that rollForward() makes
        // its own check.
        ASSERT_TRUE(files::writeJournal(linkedRoot + "journal", through));
        EXPECT_FALSE(files::rollForward(linkedRoot, linkedRoot + "journal", &error));
        EXPECT_NE(error.find(why), std::string::npos) << error;
        EXPECT_EQ(readFile(outside + "kept.txt"), "kept");
        EXPECT_FALSE(exists(outside + "deep"));
        EXPECT_FALSE(exists(outside + "made"));
        EXPECT_EQ(readFile(linkedRoot + "staged/deep/a.lua"), "newer a");
    }
}

}  // namespace update_test
