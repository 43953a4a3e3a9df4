/*
 * Feeds broken and valid skeleton and atlas text to the readers and checks both the refusal and
 * its reason. Tables pair an input with a fragment of the expected error, and small builders wrap
 * a fault in an otherwise valid skeleton so that it is the cause of the failure. Later tests
 * follow where files and textures come from: first a recording host installed for one scope, then
 * the file system with a counting allocator. Host hooks and allocator are global settings of the
 * runtime, so a test that installs them has to put the defaults back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/sim/spine/SpineTestSupport.h"

using namespace spinetest;

namespace {

// One row of a table, used for skeleton and atlas text alike. The message is searched for as a
// substring, so it has to be distinctive enough not to match some other error.
struct Broken {
    const char* what;
    std::string text;
    const char* message;  // part of the reader's error
};

// Gives balanced brackets, for example [[[]]] for depth 3, so the text is valid JSON and depth is
// the one thing wrong with it.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Two bones and two slots: root is index 0 and arm is index 1, so a bone index of 2 is the first
// one out of range.
const char* kBones = R"("bones": [ { "name": "root" }, { "name": "arm", "parent": "root" } ])";
const char* kSlots = R"("slots": [ { "name": "s", "bone": "root" }, { "name": "t", "bone": "arm" } ])";

// A skeleton with the fixture's bones and slots plus the given members.
std::string skeleton(const std::string& members) {
    // The members come without outer braces or a leading comma. The comma is added just when there
    // are some, so an empty string still gives valid JSON.
    return std::string("{ ") + kBones + ", " + kSlots + (members.empty() ? "" : ", " + members) + " }";
}

// Puts the attachment object under the name "a" in slot "s" of the default skin. That name matters
// in the atlas test, where it doubles as the region name.
std::string skin(const std::string& attachment) {
    return R"("skins": { "default": { "s": { "a": )" + attachment + " } } }";
}

std::string animation(const std::string& body) {
    return R"("animations": { "x": { )" + body + " } }";
}

}  // namespace

TEST(ReaderErrors, BrokenSkeletonsAreRefusedWithAReason) {
    // A skinned vertex is a bone count followed by bone index, x, y and weight for each bone, and
    // one uv pair here means one vertex. So [2, 0, 0, 0, 1] promises two bones but ends after one,
    // and [1, 0, 0, 0, 1, 5] has a number left over. In the mesh rows three vertices allow indices
    // 0 to 2, which makes 3 the first bad one.
    const Broken cases[] = {
        {"not JSON", "{ bones: ", "not valid JSON: line 1, column 3: Missing a name for object member."},
        {"trailing text", "{} {}", "not valid JSON: line 1, column 4: "},
        {"not an object", "[]", "not a JSON object"},
        {"nested too deeply", "{ \"x\": " + nested(40) + " }", "nested too deeply"},
        {"bones not a list", R"({ "bones": { } })", "must be an array"},
        {"bone without name", R"({ "bones": [ { "x": 1 } ] })", "missing \"name\""},
        {"bone name twice", R"({ "bones": [ { "name": "a" }, { "name": "a" } ] })", "used twice"},
        {"parent after child", R"({ "bones": [ { "name": "a", "parent": "b" }, { "name": "b" } ] })",
         "parent bone not found"},
        {"number as text", R"({ "bones": [ { "name": "a", "x": "1" } ] })", "must be a number"},
        {"number too large", R"({ "bones": [ { "name": "a", "x": 1e300 } ] })", "out of range"},
        {"slot on missing bone",
         R"({ "bones": [ { "name": "a" } ], "slots": [ { "name": "s", "bone": "b" } ] })",
         "slot bone not found"},
        {"bad colour",
         R"({ "bones": [ { "name": "a" } ], "slots": [ { "name": "s", "bone": "a", "color": "ff00" } ] })",
         "hex digits"},
        {"colour not hex",
         R"({ "bones": [ { "name": "a" } ], "slots": [ { "name": "s", "bone": "a", "color": "gg0000ff" } ] })",
         "hex digits"},
        {"skin of missing slot", skeleton(R"("skins": { "default": { "nope": { } } })"),
         "skin slot not found"},
        {"unknown attachment type", skeleton(skin(R"({ "type": "cloud" })")), "unknown attachment type"},
        {"mesh triangle past its vertices",
         skeleton(skin(R"({ "type": "mesh", "vertices": [0,0, 1,0, 1,1], "uvs": [0,0, 1,0, 1,1],
                           "triangles": [0, 1, 3] })")),
         "whole number in range"},
        {"mesh triangles not triples",
         skeleton(skin(R"({ "type": "mesh", "vertices": [0,0, 1,0, 1,1], "uvs": [0,0, 1,0, 1,1],
                           "triangles": [0, 1] })")),
         "index triples"},
        {"mesh uvs short", skeleton(skin(R"({ "type": "mesh", "vertices": [0,0, 1,0, 1,1], "uvs": [0,0, 1,0],
                           "triangles": [0, 1, 2] })")),
         "one u, v pair per vertex"},
        {"mesh odd vertices",
         skeleton(skin(R"({ "type": "mesh", "vertices": [0,0, 1], "uvs": [], "triangles": [] })")),
         "x, y pairs"},
        {"skinned bone out of range",
         skeleton(skin(
             R"({ "type": "skinnedmesh", "vertices": [1, 2, 0, 0, 1], "uvs": [0, 0], "triangles": [] })")),
         "bone index out of range"},
        {"skinned too many bones",
         skeleton(skin(
             R"({ "type": "skinnedmesh", "vertices": [9, 0, 0, 0, 1], "uvs": [0, 0], "triangles": [] })")),
         "bone count must be 1..8"},
        {"skinned short",
         skeleton(skin(
             R"({ "type": "skinnedmesh", "vertices": [2, 0, 0, 0, 1], "uvs": [0, 0], "triangles": [] })")),
         "ends early"},
        {"skinned long",
         skeleton(skin(
             R"({ "type": "skinnedmesh", "vertices": [1, 0, 0, 0, 1, 5], "uvs": [0, 0], "triangles": [] })")),
         "longer than"},
        {"animated bone missing", skeleton(animation(R"("bones": { "nope": { } })")),
         "animated bone not found"},
        {"unknown timeline", skeleton(animation(R"("bones": { "arm": { "shear": [ { "time": 0 } ] } })")),
         "unknown bone timeline"},
        {"empty timeline", skeleton(animation(R"("bones": { "arm": { "rotate": [] } })")), "non-empty array"},
        {"times descending",
         skeleton(animation(R"("bones": { "arm": { "rotate": [ { "time": 1 }, { "time": 0.5 } ] } })")),
         "ascending"},
        {"negative time", skeleton(animation(R"("bones": { "arm": { "rotate": [ { "time": -1 } ] } })")),
         "ascending"},
        {"unknown curve",
         skeleton(animation(R"("bones": { "arm": { "rotate": [ { "time": 0, "curve": "bezier" } ] } })")),
         "linear"},
        {"attachment key not text",
         skeleton(animation(R"("slots": { "s": { "attachment": [ { "time": 0, "name": 3 } ] } })")),
         "string or null"},
        {"draw order missing a slot",
         skeleton(animation(R"("drawOrder": [ { "time": 0, "order": [ "s" ] } ])")), "every slot once"},
        {"draw order slot twice",
         skeleton(animation(R"("drawOrder": [ { "time": 0, "order": [ "s", "s" ] } ])")), "every slot once"},
        {"unknown event", skeleton(animation(R"("events": [ { "time": 0, "name": "boom" } ])")),
         "event not found"},
        {"event int fraction", skeleton(R"("events": { "e": { "int": 1.5 } })"), "whole number"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        DataPtr data = readSkeleton(c.text, nullptr, &error);
        // EXPECT rather than ASSERT lets the remaining rows run after one fails.
        EXPECT_FALSE(data);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The frame the broken cases are cut from reads.
    std::string error;
    // Without this check a mistake in the shared bones or slots could make the rows above fail for
    // the wrong reason.
    EXPECT_TRUE(readSkeleton(skeleton(""), nullptr, &error)) << error;
}

TEST(ReaderErrors, AttachmentRegionsMustBeInTheAtlas) {
    AtlasPtr atlas = readAtlas("page 16 16 p.png\nregion 0 0 8 8 0 a\n");
    ASSERT_TRUE(atlas);
    std::string error;
    // An attachment without a path uses its own name, "a", as the region name, which this atlas
    // has. The next call overrides it with "b", which it lacks.
    EXPECT_TRUE(readSkeleton(skeleton(skin("{ }")), atlas.get(), &error)) << error;
    EXPECT_FALSE(readSkeleton(skeleton(skin(R"({ "path": "b" })")), atlas.get(), &error));
    EXPECT_NE(error.find("atlas region not found: b"), std::string::npos) << error;
    // Empty and oversized input never reach the parser.
    spSkeletonJson* json = spSkeletonJson_create(nullptr);
    EXPECT_EQ(spSkeletonJson_readSkeletonData(json, "", 0), nullptr);
    // The length claims far more than the two characters of the literal, so the refusal has to
    // rest on the length alone, before any of the text is read.
    EXPECT_EQ(spSkeletonJson_readSkeletonData(json, "{}", SP_MAX_FILE_BYTES + 1), nullptr);
    EXPECT_EQ(spSkeletonJson_readSkeletonDataFile(json, "/nonexistent/skeleton.json"), nullptr);
    // The reason is kept in the reader object, so it has to be looked at before the dispose below.
    EXPECT_NE(json->error.find("cannot read"), std::string::npos);
    spSkeletonJson_dispose(json);
}

TEST(ReaderErrors, BrokenAtlasesAreRefusedWithAReason) {
    // A region line holds x, y, width, height, the rotate flag and the name. On a page 8 wide, x 4
    // plus width 5 reaches 9, one past the edge. The huge page size does not fit a 32-bit int, and
    // "1x" checks that a number followed by other characters is not accepted as 1.
    const Broken cases[] = {
        {"empty", "\n# only a comment\n", "without pages"},
        {"region before page", "region 0 0 1 1 0 a\npage 8 8 p.png\n", "before any page"},
        {"page size zero", "page 0 8 p.png\n", "page size"},
        {"page size huge", "page 99999999999 8 p.png\n", "page size"},
        {"page without image", "page 8 8\n", "without an image"},
        {"region outside page", "page 8 8 p.png\nregion 4 0 5 1 0 a\n", "inside its page"},
        {"region negative", "page 8 8 p.png\nregion -1 0 1 1 0 a\n", "inside its page"},
        {"region not a number", "page 8 8 p.png\nregion 0 0 1x 1 0 a\n", "inside its page"},
        {"rotate not a flag", "page 8 8 p.png\nregion 0 0 1 1 2 a\n", "rotate"},
        {"region without name", "page 8 8 p.png\nregion 0 0 1 1 0\n", "without a name"},
        {"region name twice", "page 8 8 p.png\nregion 0 0 1 1 0 a\nregion 1 1 1 1 0 a\n", "used twice"},
        {"unknown record", "page 8 8 p.png\nfilter linear\n", "unknown record"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(readAtlas(c.text, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ReaderErrors, AtlasNamesAndLineEndings) {
    std::string error;
    // Spaces inside a name belong to it, while the trailing space and the carriage returns do not.
    // The blank line between the records is skipped.
    AtlasPtr atlas = readAtlas("page 64 32 my page.png\r\n\r\nregion 32 16 16 16 0 left hand \r\n", &error);
    ASSERT_TRUE(atlas) << error;
    EXPECT_EQ(atlas->pages[0]->name, "my page.png");
    spAtlasRegion* hand = spAtlas_findRegion(atlas.get(), "left hand");
    ASSERT_NE(hand, nullptr);
    // On a 64 x 32 page the region at 32, 16 sized 16 x 16 gives u = 32/64, v = 16/32, u2 = 48/64
    // and v2 = 32/32.
    EXPECT_FLOAT_EQ(hand->u, 0.5f);
    EXPECT_FLOAT_EQ(hand->v, 0.5f);
    EXPECT_FLOAT_EQ(hand->u2, 0.75f);
    EXPECT_FLOAT_EQ(hand->v2, 1);
}

namespace {

// A host that records what the runtime asks of it.
class RecordingHooks : public spHostHooks {
public:
    // Kept in call order, so comparing the whole list checks the sequence as well as the calls
    // themselves.
    std::vector<std::string> calls;
    // Contents handed out for whatever path is asked for; empty stands for a file that cannot be
    // read.
    std::string file;
    // A width of zero leaves the page with the size its atlas declares.
    int textureWidth = 0, textureHeight = 0;

    void createAtlasPageTexture(spAtlasPage* page, const char* path) override {
        calls.push_back(std::string("create ") + path);
        // Marks the page with this host's address, so a test can tell that the page went through
        // the hook.
        page->rendererObject = this;
        if (textureWidth > 0) {
            page->width = textureWidth;
            page->height = textureHeight;
        }
    }
    void disposeAtlasPageTexture(spAtlasPage* page) override {
        // Records the bare page name, whereas the create hook records the full path it was given,
        // which is why the two entries for a page differ.
        calls.push_back("dispose " + page->name);
        page->rendererObject = nullptr;
    }
    char* readWholeFile(const char* path, int* length) override {
        calls.push_back(std::string("read ") + path);
        *length = 0;
        if (file.empty()) return nullptr;
        // The buffer passes to the caller, so it is taken from the runtime's allocation macro and
        // not from new. No terminator is added; the caller has to go by the length.
        char* bytes = SP_MALLOC(char, file.size());
        file.copy(bytes, file.size());
        *length = static_cast<int>(file.size());
        return bytes;
    }
};

// Installs the host for one scope. The destructor also runs when a failed ASSERT leaves the test
// early, so later tests do not call into a destroyed host.
struct HooksInstalled {
    explicit HooksInstalled(spHostHooks* hooks) { spSetHostHooks(hooks); }
    ~HooksInstalled() { spSetHostHooks(nullptr); }
};

}  // namespace

TEST(ReaderErrors, FilesAndTexturesComeFromTheHost) {
    RecordingHooks hooks;
    // Declared after hooks and therefore destroyed first, so the host is uninstalled while the
    // object still exists.
    HooksInstalled installed(&hooks);
    // The recorded file is still empty here, so creation fails after a single read and no texture
    // is requested.
    EXPECT_EQ(spAtlas_createFromFile("art/hero.atlas", nullptr), nullptr);
    EXPECT_EQ(hooks.calls, std::vector<std::string>({"read art/hero.atlas"}));

    hooks.calls.clear();
    hooks.file = "page 32 32 hero.png\nregion 0 0 16 16 0 a\npage 16 16 more.png\n";
    hooks.textureWidth = 64;  // the texture's own size wins over the declared one
    hooks.textureHeight = 64;
    spAtlas* atlas = spAtlas_createFromFile("art/hero.atlas", nullptr);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pages[0]->rendererObject, &hooks);
    // 16/64 = 0.25. The declared width of 32 would give 0.5, so the coordinates have to be worked
    // out from the size the hook sets.
    EXPECT_FLOAT_EQ(spAtlas_findRegion(atlas, "a")->u2, 0.25f);
    // Disposed before the comparison because the expected list ends with the two dispose calls.
    spAtlas_dispose(atlas);
    EXPECT_EQ(hooks.calls,
              std::vector<std::string>({"read art/hero.atlas", "create art/hero.png", "create art/more.png",
                                        "dispose hero.png", "dispose more.png"}));

    hooks.calls.clear();
    hooks.file = threeBoneSkeletonJson();
    spSkeletonJson* json = spSkeletonJson_create(nullptr);
    spSkeletonData* data = spSkeletonJson_readSkeletonDataFile(json, "hero.json");
    EXPECT_NE(data, nullptr) << json->error;
    EXPECT_EQ(hooks.calls, std::vector<std::string>({"read hero.json"}));
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(json);
}

namespace {

// Globals because the allocator takes plain function pointers, which cannot carry state of their
// own.
int g_allocations = 0, g_releases = 0;
void* countingAllocate(std::size_t size, const char*, int) {
    ++g_allocations;
    return std::malloc(size);
}
void countingRelease(void* pointer) {
    ++g_releases;
    std::free(pointer);
}

}  // namespace

// Without a host the runtime reads files itself; file buffers go through the installed allocator.
TEST(ReaderErrors, FilesFromTheFileSystemWithoutAHost) {
    std::string dir = ::testing::TempDir();
    ASSERT_TRUE(writeTextFile(dir + "/three.atlas", threeBoneAtlas()));
    ASSERT_TRUE(writeTextFile(dir + "/three.json", threeBoneSkeletonJson()));
    // Installed before the first read so that both file buffers are counted.
    spSetAllocator(spAllocator{countingAllocate, countingRelease});
    g_allocations = g_releases = 0;
    spAtlas* atlas = spAtlas_createFromFile((dir + "/three.atlas").c_str(), nullptr);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->pages[0]->rendererObject, nullptr);  // no host, no textures
    spSkeletonJson* json = spSkeletonJson_create(atlas);
    spSkeletonData* data = spSkeletonJson_readSkeletonDataFile(json, (dir + "/three.json").c_str());
    EXPECT_NE(data, nullptr) << json->error;
    // The defaults return before the counts are checked and the objects disposed, so the disposals
    // below do not go through the counting functions.
    spSetAllocator(spAllocator{nullptr, nullptr});
    // One buffer for the atlas file and one for the skeleton file, both released by the time the
    // readers return.
    EXPECT_EQ(g_allocations, 2);
    EXPECT_EQ(g_releases, 2);
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(json);
    spAtlas_dispose(atlas);
}
