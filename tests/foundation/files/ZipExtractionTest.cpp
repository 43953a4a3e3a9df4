#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/files/ZipExtraction.h"

namespace bolt {
namespace {

// The one entry-name check of every archive extraction and update path. FileUtils::uncompressDir
// once let control bytes through and the updaters let drive letters through; neither may pass now.
TEST(ZipExtractionNames, OnlyRelativeNamesThatStayBelowTheirFolderPass) {
    const std::string longest(zip_extraction::kMaxRelativePathBytes, 'n');
    const struct {
        std::string name;
        bool safe;
    } cases[] = {
        {"a.lua", true},       {"sub/dir/b.png", true},
        {"sub/", true},        {"a..b/...", true},
        {"./a", true},         {"ab:c/d", true},  // a colon past the second byte names no drive
        {longest, true},       {longest + "n", false},
        {"", false},           {"/etc/passwd", false},
        {"..", false},         {"a/../../b", false},
        {"a/..", false},       {"sub\\b.lua", false},
        {"C:evil.txt", false}, {"c:/windows/x", false},
        {"a\x01.lua", false},  {"a\x1f.lua", false},
        {"a\x7f.lua", false},  {"line\nbreak", false},
        {"tab\there", false},  {std::string("nul\0x", 5), false},
    };
    for (const auto& c : cases) EXPECT_EQ(zip_extraction::isSafeRelativePath(c.name), c.safe) << c.name;
}

}  // namespace
}  // namespace bolt
