/*
 * Exercises property list reading and writing through FileUtils, against in-memory text and real
 * files in temporary folders. Reading tests wrap a body in the standard XML header, parse it, and
 * compare the resulting values or the captured log. Writing tests save a map, read it back through
 * the same class and list the folder to see which files remain. The expected line numbers in
 * warnings depend on the header that the wrapping helper puts before the body, so the two must
 * change together.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/files/Plist.h"
#include "tests/foundation/FileTestFolders.h"

namespace bolt {
namespace plist_test {

using file_test_folders::TempFolders;

std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>";
}

// Returns the bare names of files and subfolders alike, in whatever order the directory yields
// them, so a caller expecting several must sort. A folder that can't be opened gives an empty
// list, the same as an empty folder.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(d);
    }
    return names;
}

class PlistTest : public ::testing::Test {
protected:
    // The length is passed explicitly, so the reader gets the exact bytes of the string rather
    // than depending on a terminator.
    ValueMap mapFromText(const std::string& text) {
        return files->getValueMapFromData(text.data(), static_cast<int>(text.size()));
    }

    // The framework builds a new fixture for each test, so each has its own TempFolders object,
    // constructed before the FileUtils pointer below because members initialise in declaration
    // order.
    TempFolders folders;
    FileUtils* files = FileUtils::getInstance();
};

TEST_F(PlistTest, EachKindReadsByTheTableAndDatesAndDataAreLeftOut) {
    const ValueMap map = mapFromText(
        wrap("<dict>"
             "<key>on</key><true/><key>off</key><false/>"
             "<key>five</key><integer>5</integer><key>negative</key><integer>-7</integer>"
             "<key>wide</key><integer>4294967301</integer>"
             "<key>half</key><real>1.5</real>"
             "<key>name</key><string>a &amp; b</string>"
             "<key>when</key><date>2020-01-01T00:00:00Z</date>"
             "<key>blob</key><data>AAEC</data>"
             "<key>inner</key><dict><key>list</key>"
             "<array><integer>1</integer><date>2020-01-01T00:00:00Z</date><string>x</string></array></dict>"
             "</dict>"));

    // Ten keys go in and eight come out: the date and the data entries vanish along with their
    // keys instead of leaving null values.
    ASSERT_EQ(map.size(), 8u);
    EXPECT_EQ(map.at("on"), Value(true));
    EXPECT_EQ(map.at("off"), Value(false));
    EXPECT_EQ(map.at("five"), Value(5));
    EXPECT_EQ(map.at("negative"), Value(-7));
    // 4294967301 is 2^32 + 5, so its low 32 bits are 5.
    EXPECT_EQ(map.at("wide"), Value(5));  // truncated to 32 bits
    EXPECT_EQ(map.at("half"), Value(1.5));
    EXPECT_EQ(map.at("name"), Value("a & b"));
    EXPECT_EQ(map.count("when"), 0u);
    EXPECT_EQ(map.count("blob"), 0u);
    const ValueVector& list = map.at("inner").asValueMap().at("list").asValueVector();
    // The date between the two kept elements leaves no gap, so "x" moves from index 2 to index 1.
    EXPECT_EQ(list, (ValueVector{Value(1), Value("x")}));
}

TEST_F(PlistTest, BadDocumentsGiveAnEmptyMapAndALogLine) {
    // 300 balanced arrays form well-formed XML, so this case is refused for its depth and not for
    // its syntax.
    std::string nested;
    for (int i = 0; i < 300; ++i) nested += "<array>";
    for (int i = 0; i < 300; ++i) nested += "</array>";
    std::string huge = wrap("<dict><key>k</key><string>");
    // The filler alone is as long as the limit, and the markup around it takes the document past
    // it.
    huge.append(plist::kMaxDocumentBytes, 'x');
    huge += "</string></dict>";

    // The closing dict and plist tags take 15 characters; the truncated case cuts 12 of them and
    // so ends in the middle of a tag, at "</d".
    const std::string whole = wrap("<dict><key>a</key><integer>1</integer></dict>");

    const std::pair<const char*, std::string> cases[] = {
        {"truncated", whole.substr(0, whole.size() - 12)},
        {"not xml", "hello, world"},
        {"binary form", std::string("bplist00\xd1\x01\x02", 11)},
        {"unknown element", wrap("<dict><key>a</key><float>1</float></dict>")},
        {"key without value", wrap("<dict><key>a</key></dict>")},
        {"value without key", wrap("<dict><string>a</string></dict>")},
        {"two keys", wrap("<dict><key>a</key><key>b</key><true/></dict>")},
        {"malformed integer", wrap("<dict><key>a</key><integer>12x</integer></dict>")},
        {"integer beyond 64 bits", wrap("<dict><key>a</key><integer>99999999999999999999</integer></dict>")},
        {"empty real", wrap("<dict><key>a</key><real></real></dict>")},
        {"array at the top", wrap("<array><true/></array>")},
        {"empty plist", wrap("")},
        {"deep nesting", wrap("<dict><key>a</key>" + nested + "</dict>")},
        {"huge", huge},
    };
    for (const auto& c : cases) {
        // A new capture for each case means a line logged for one document can't satisfy the check
        // for the next.
        LogCapture log;
        EXPECT_TRUE(mapFromText(c.second).empty()) << c.first;
        EXPECT_TRUE(log.contains("Property list")) << c.first;
    }
    LogCapture log;
    // Null data, a negative size and an absent file must each give an empty map. They share one
    // capture, so the log check below is met by a line from any of them.
    EXPECT_TRUE(files->getValueMapFromData(nullptr, 10).empty());
    EXPECT_TRUE(files->getValueMapFromData("<dict/>", -1).empty());
    EXPECT_TRUE(files->getValueMapFromFile("absent.plist").empty());
    EXPECT_TRUE(log.contains("Property list"));
}

// A list written or cut by hand is one warning naming the file as it was asked for and the line
// where it is wrong; a well-formed empty dictionary is no failure.
TEST_F(PlistTest, ABrokenFileIsOneWarningNamingItAndTheLine) {
    const std::string whole =
        wrap("<dict>\n<key>a</key>\n<integer>1</integer>\n<key>b</key>\n<string>x</string>\n</dict>");
    const struct {
        const char* name;
        std::string text;
        const char* warning;
    } cases[] = {
        {"cut.plist", whole.substr(0, whole.find("<string>x") + 11),
         "warning: Property list: \"sheets/cut.plist\" line 7: not well-formed XML ("},
        {"keyless.plist", wrap("<dict>\n<key>a</key>\n<true/>\n<string>b</string>\n</dict>"),
         "warning: Property list: \"sheets/keyless.plist\" line 6: dictionary value without a key\n"},
        {"list.plist", wrap("\n<array/>"),
         "warning: Property list: \"sheets/list.plist\" line 4: the top-level object is <array>, not "
         "<dict>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolders::write(folders.bundle + "sheets/" + c.name, c.text);
        LogCapture log;
        // The stale entry shows that the reader empties the caller's map even when it fails, so
        // old values can't pass for loaded ones.
        ValueMap map{{"stale", Value(1)}};
        EXPECT_FALSE(files->readValueMapFromFile(std::string("sheets/") + c.name, &map));
        EXPECT_TRUE(map.empty());
        // This is a starts-with test: rfind from position 0 can match nowhere else. The first
        // expected text stops at the bracket because the XML parser's own wording follows.
        EXPECT_EQ(log.text().rfind(c.warning, 0), 0u) << log.text();
        // The first newline being the last character means exactly one line was logged. An empty
        // log would also pass here, since both sides wrap to the same value, but the prefix check
        // above rules that out.
        EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << log.text();
    }
    TempFolders::write(folders.bundle + "sheets/empty.plist", wrap("<dict/>"));
    LogCapture log;
    // Success must replace the old contents too, so an empty dictionary yields an empty map and
    // not the stale entry.
    ValueMap map{{"stale", Value(1)}};
    EXPECT_TRUE(files->readValueMapFromFile("sheets/empty.plist", &map));
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(log.text(), "");
}

TEST_F(PlistTest, VectorsReadFromFilesAndRefuseOtherTopLevelKinds) {
    TempFolders::write(
        folders.bundle + "list.plist",
        wrap("<array><string>a</string><array><real>2.5</real></array><data>AA==</data></array>"));
    TempFolders::write(folders.bundle + "dict.plist", wrap("<dict/>"));
    const ValueVector list = files->getValueVectorFromFile("list.plist");
    EXPECT_EQ(list, (ValueVector{Value("a"), Value(ValueVector{Value(2.5)})}));
    LogCapture log;
    EXPECT_TRUE(files->getValueVectorFromFile("dict.plist").empty());
    EXPECT_EQ(log.text(),
              "warning: Property list: \"dict.plist\" line 3: the top-level object is <dict>, not <array>\n");
}

TEST_F(PlistTest, WrittenMapReadsBackWithTheKindsOfTheTable) {
    // The null in the middle is dropped on writing, so the list reads back with two elements.
    ValueMap nested{{"list", Value(ValueVector{Value(1), Value(), Value("s")})}};
    ValueMap map{
        {"float", Value(0.1f)},    {"double", Value(2.25)},
        {"yes", Value(true)},      {"no", Value(false)},
        {"int", Value(-3)},        {"text", Value("<&>\"' é")},
        {"nested", Value(nested)}, {"byte", Value(static_cast<unsigned char>(7))},
        {"none", Value()},         {"intKeys", Value(ValueMapIntKey{{1, Value(1)}})},
    };
    const std::string path = folders.documents + "saved.plist";
    ASSERT_TRUE(files->writeToFile(map, path));
    EXPECT_EQ(filesIn(folders.documents), std::vector<std::string>{"saved.plist"});  // no temporary left

    const ValueMap back = files->getValueMapFromFile(path);
    // Of the ten entries, the byte, the null and the map with integer keys are not written, which
    // leaves seven.
    EXPECT_EQ(back.size(), 7u);
    // A float comes back as a double, yet enough digits are written for it to convert to exactly
    // the same float.
    EXPECT_EQ(back.at("float").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(back.at("float").asFloat(), 0.1f);
    EXPECT_EQ(back.at("double"), Value(2.25));
    EXPECT_EQ(back.at("yes"), Value(true));
    EXPECT_EQ(back.at("no"), Value(false));
    EXPECT_EQ(back.at("int"), Value(-3));
    EXPECT_EQ(back.at("text"), Value("<&>\"' é"));
    EXPECT_EQ(back.at("nested").asValueMap().at("list"), Value(ValueVector{Value(1), Value("s")}));
    for (const char* dropped : {"byte", "none", "intKeys"}) EXPECT_EQ(back.count(dropped), 0u) << dropped;

    // Rewriting replaces the file whole.
    ASSERT_TRUE(files->writeToFile(ValueMap{{"only", Value(1)}}, path));
    EXPECT_EQ(files->getValueMapFromFile(path), (ValueMap{{"only", Value(1)}}));
}

// A write killed before its rename leaves its scratch file (the target's name, a dot and six
// letters or digits) beside the target. Before this process first writes the target, those go;
// names of any other shape, folders and the scratch files of other targets stay.
TEST_F(PlistTest, ScratchFilesOfKilledWritesGoBeforeTheFirstWrite) {
    const std::string path = folders.documents + "progress.plist";
    for (const char* scratch : {"progress.plist.a1B2c3", "progress.plist.ZZZZZZ", "progress.plist.000000"})
        TempFolders::write(folders.documents + scratch, "<partial");
    // Each name misses the scratch shape in one way: another target, a dash for the dot, five
    // characters, seven, an underscore among the six, and a plain three-letter suffix.
    const std::vector<std::string> kept = {"other.plist.a1B2c3",    "progress.plist-a1B2c3",
                                           "progress.plist.a1B2c",  "progress.plist.a1B2c3d",
                                           "progress.plist.a1_2c3", "progress.plist.bak"};
    for (const std::string& name : kept) TempFolders::write(folders.documents + name, "mine");
    // This folder's name fits the scratch shape exactly, so it stays because of what it is and not
    // how it is named.
    sim::Paths::makeDirectories(folders.documents + "progress.plist.q9Q9q9/");

    ASSERT_TRUE(files->writeToFile(ValueMap{{"level", Value(3)}}, path));
    std::vector<std::string> expected = kept;
    expected.push_back("progress.plist");
    expected.push_back("progress.plist.q9Q9q9");
    std::vector<std::string> left = filesIn(folders.documents);
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(files->getValueMapFromFile(path), (ValueMap{{"level", Value(3)}}));
}

TEST_F(PlistTest, WriteIntoAMissingFolderFails) {
    LogCapture log;
    // Writing does not create missing parent folders; the call returns false and logs the failure.
    EXPECT_FALSE(files->writeToFile(ValueMap{{"a", Value(1)}}, folders.root + "no/such/folder/x.plist"));
    EXPECT_TRUE(log.contains("can not write"));
}

TEST_F(PlistTest, WritablePathDefaultsToDocumentsUntilSet) {
    EXPECT_EQ(files->getWritablePath(), folders.documents);
    // The path is returned exactly as set, with its trailing slash, so file names can be appended
    // to it directly.
    files->setWritablePath("/elsewhere/");
    EXPECT_EQ(files->getWritablePath(), "/elsewhere/");
}

}  // namespace plist_test
}  // namespace bolt
