/*
 * Drives the sprite frame cache through real files and real textures: sheets are built as value
 * maps, written as property lists or passed in directly, and the frames are then looked up by
 * name. Three kinds of state matter: the frames by name, the record of which sheet names are
 * loaded, and the reference counts that decide whether a frame is in use. Loading never replaces a
 * known frame and skips a recorded sheet, so loops over cases empty the cache before each one. The
 * damaged-input tests also compare log text, because a load that fails reports itself only there
 * and by the frames that are absent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace bolt {
namespace sprite_frame_cache_tests {

using sprite_frame_test::frame2;
using sprite_frame_test::sheet;
using sprite_frame_test::strings;

// Adds one 64x64 image and its texture to the base fixture, so that tests can pass a texture
// straight to the cache or let a sheet in ui/ find the same file by name.
class SpriteFrameCacheTest : public sprite_frame_test::FrameFilesTest {
protected:
    void SetUp() override {
        FrameFilesTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would run on a half-prepared fixture.
        if (HasFatalFailure()) return;
        writePng("ui/icons.png", 64, 64);
        texture = textureOf("ui/icons.png");
        // A fatal failure here keeps the test body from running, so the tests use the texture
        // without checking it again.
        ASSERT_NE(texture, nullptr);
    }

    // A format 2 sheet with one frame per name, each 8x8 at x = 8 * index.
    static ValueMap simpleSheet(const std::vector<std::string>& names,
                                const std::string& textureFileName = "") {
        ValueMap list;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // The place follows the index in the list, not the name: {"b", "a"} puts "a" at x = 8,
            // while {"a"} alone puts it at x = 0. The test of the first sheet winning tells the
            // two versions of "a" apart by this.
            list[names[i]] = Value(frame2("{{" + std::to_string(8 * i) + ",0},{8,8}}"));
        }
        return sheet(2, list, textureFileName);
    }

    // A plain pointer that the fixture neither retains nor releases. A test that empties the
    // texture cache should not use it afterwards.
    Texture2D* texture = nullptr;
};

TEST_F(SpriteFrameCacheTest, EachFormatReadsItsOwnKeysInPixels) {
    struct Case {
        const char* name;
        int format;
        ValueMap frame;
        Rect rectInPixels;
        bool rotated;
        Vec2 offsetInPixels;
        Size originalSizeInPixels;
    };
    // The values mix integers, floats and text on purpose, since format 0 has a separate key for
    // each number and each may arrive as a different type.
    ValueMap f0;
    f0["x"] = Value(2);
    f0["y"] = Value(3.5);
    f0["width"] = Value(10);
    f0["height"] = Value("12");  // numbers written as text read as numbers
    f0["offsetX"] = Value(-1.0);
    f0["offsetY"] = Value(2.0);
    f0["originalWidth"] = Value(-40);    // the sign is dropped
    f0["originalHeight"] = Value(30.9);  // read as an integer

    // Format 3 splits the rectangle over two keys: the size {30,20} comes from spriteSize and the
    // origin {4,8} from textureRect, which gives Rect(4, 8, 30, 20) and not a width of 100.
    ValueMap f3;
    f3["spriteSize"] = Value("{30,20}");
    f3["spriteOffset"] = Value("{1,-1}");
    f3["spriteSourceSize"] = Value("{32,22}");
    f3["textureRect"] = Value("{{4,8},{100,100}}");  // only its origin counts
    f3["textureRotated"] = Value(true);

    const std::vector<Case> cases = {
        {"format 0", 0, f0, Rect(2, 3.5f, 10, 12), false, Vec2(-1, 2), Size(40, 30)},
        {"format 1 ignores rotated", 1, frame2("{{1,2},{3,4}}", true, "{5,6}", "{7,8}"), Rect(1, 2, 3, 4),
         false, Vec2(5, 6), Size(7, 8)},
        {"format 2", 2, frame2("{{1,2},{3,4}}", true, "{-5,6}", "{7,8}"), Rect(1, 2, 3, 4), true, Vec2(-5, 6),
         Size(7, 8)},
        {"format 3", 3, f3, Rect(4, 8, 30, 20), true, Vec2(1, -1), Size(32, 22)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case names its frame "f", and loading does not replace a known name, so a frame
        // left from the case before would be the one compared.
        frames->removeSpriteFrames();
        ValueMap list;
        list["f"] = Value(test.frame);
        frames->addSpriteFramesFromValueMap(sheet(test.format, list), texture);
        SpriteFrame* frame = frames->getSpriteFrameByName("f");
        ASSERT_NE(frame, nullptr);
        // The comparison allows a tolerance because the numbers pass through text and floats.
        EXPECT_TRUE(frame->getRectInPixels().equalsWithin(test.rectInPixels));
        EXPECT_EQ(frame->isRotated(), test.rotated);
        EXPECT_TRUE(frame->getOffsetInPixels().equalsWithin(test.offsetInPixels));
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equalsWithin(test.originalSizeInPixels));
        EXPECT_EQ(frame->getTexture(), texture);
    }
}

TEST_F(SpriteFrameCacheTest, FormatThreeAliasesFindTheirFrame) {
    // Offset, source size and rotation are left out, so this also shows that a format 3 frame
    // loads with only its size and texture rectangle.
    ValueMap f;
    f["spriteSize"] = Value("{8,8}");
    f["textureRect"] = Value("{{0,0},{8,8}}");
    f["aliases"] = Value(strings({"a", "b"}));
    ValueMap list;
    list["f"] = Value(f);
    frames->addSpriteFramesFromValueMap(sheet(3, list), texture);

    SpriteFrame* frame = frames->getSpriteFrameByName("f");
    ASSERT_NE(frame, nullptr);
    // The pointers are compared: an alias leads to the same frame object, not to a copy with equal
    // values.
    EXPECT_EQ(frames->getSpriteFrameByName("a"), frame);
    EXPECT_EQ(frames->getSpriteFrameByName("b"), frame);
    EXPECT_EQ(frames->getSpriteFrameByName("c"), nullptr);

    // Removing through an alias removes the frame it names.
    frames->removeSpriteFrameByName("a");
    // The other alias must stop working too, although only "a" was named in the removal.
    EXPECT_EQ(frames->getSpriteFrameByName("f"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("b"), nullptr);
}

TEST_F(SpriteFrameCacheTest, TheSheetFindsItsTextureBesideItOrByItsOwnName) {
    struct Case {
        const char* name;
        std::string sheetPath;
        std::string textureFileName;  // in the sheet; empty for none
        std::string expectedTexture;  // bundle file the frames use
    };
    // With no texture name, the path is cut at its last dot and .png is added. "pack.hd/sheet" has
    // its only dot in the folder name, so it is cut to "pack" and gives "pack.png" at the top of
    // the bundle. A name given in the sheet is joined to the sheet's folder instead.
    const std::vector<Case> cases = {
        {"no name: the sheet's own name with .png", "ui/icons.plist", "", "ui/icons.png"},
        {"a bare name lies beside the sheet", "ui/named.plist", "atlas.png", "ui/atlas.png"},
        {"a relative name is resolved from the sheet's folder", "ui/sub.plist", "more/deep.png",
         "ui/more/deep.png"},
        {"the last dot may lie in a folder name", "pack.hd/sheet", "", "pack.png"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Without this the "f" of the case before would stay, still showing the earlier texture.
        frames->removeSpriteFrames();
        writePng(test.expectedTexture, 16, 16);
        writePlist(test.sheetPath, simpleSheet({"f"}, test.textureFileName));
        frames->addSpriteFramesWithFile(test.sheetPath);
        SpriteFrame* frame = frames->getSpriteFrameByName("f");
        ASSERT_NE(frame, nullptr);
        // Looking the expected file up again gives the texture object already made for it, so
        // equal pointers mean that the sheet led to exactly this file.
        EXPECT_EQ(frame->getTexture(), textureOf(test.expectedTexture));
        EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded(test.sheetPath));
    }
}

TEST_F(SpriteFrameCacheTest, ASheetLoadedOnceIsNotReadAgainAndTheFirstSheetWins) {
    writePlist("ui/icons.plist", simpleSheet({"a"}));
    frames->addSpriteFramesWithFile("ui/icons.plist");
    SpriteFrame* first = frames->getSpriteFrameByName("a");
    ASSERT_NE(first, nullptr);

    // The file changes, but the name is known: it is not read again.
    writePlist("ui/icons.plist", simpleSheet({"b", "a"}));
    frames->addSpriteFramesWithFile("ui/icons.plist");
    EXPECT_EQ(frames->getSpriteFrameByName("b"), nullptr);

    // Another spelling reads it again, adds what is new, and replaces nothing.
    frames->addSpriteFramesWithFile("./ui/icons.plist");
    // The record of loaded sheets goes by the name as it was passed, so the added "./" makes this
    // a new sheet although the file is the same.
    EXPECT_NE(frames->getSpriteFrameByName("b"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("a"), first);
    // The rewritten file places "a" second, at x = 8. The rectangle still starting at 0 shows that
    // the first frame was also not updated in place.
    EXPECT_TRUE(first->getRectInPixels().equalsWithin(Rect(0, 0, 8, 8)));

    // Adding a frame by hand does replace.
    SpriteFrame* replacement = SpriteFrame::createWithTexture(texture, Rect(1, 1, 1, 1));
    frames->addSpriteFrame(replacement, "a");
    EXPECT_EQ(frames->getSpriteFrameByName("a"), replacement);
}

TEST_F(SpriteFrameCacheTest, RemovingUnusedFramesKeepsFramesInUseAndForgetsSheetsOnlyWhenSomethingWent) {
    writePlist("ui/icons.plist", simpleSheet({"kept", "dropped"}));
    frames->addSpriteFramesWithFile("ui/icons.plist");
    // Until the frame's pool drains, the new frames are not the cache's alone.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    SpriteFrame* kept = frames->getSpriteFrameByName("kept");
    ASSERT_NE(kept, nullptr);
    kept->retain();  // as a sprite showing it would

    // A frame is unused when the cache holds the only reference to it. "kept" has a second one
    // from the retain above, "dropped" has none.
    frames->removeUnusedSpriteFrames();
    EXPECT_EQ(frames->getSpriteFrameByName("kept"), kept);
    EXPECT_EQ(frames->getSpriteFrameByName("dropped"), nullptr);
    // One removed frame is enough to forget the sheet, otherwise the next load would be skipped
    // and "dropped" could not come back.
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("ui/icons.plist"));

    frames->addSpriteFramesWithFile("ui/icons.plist");
    EXPECT_NE(frames->getSpriteFrameByName("dropped"), nullptr);
    // Removing by name forgets the sheet as well, so the load that follows reads the file again
    // and creates a new "dropped" frame.
    frames->removeSpriteFrameByName("dropped");
    frames->addSpriteFramesWithFile("ui/icons.plist");
    // Draining the pool again leaves the cache's reference and the retain below as the ones that
    // count, so that the retain is what keeps the frame.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_NE(frames->getSpriteFrameByName("dropped"), nullptr);
    frames->getSpriteFrameByName("dropped")->retain();
    frames->removeUnusedSpriteFrames();  // nothing to remove: the sheet stays recorded
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded("ui/icons.plist"));
    // These two releases balance the retains above. The frame is still in the cache, so it can be
    // looked up once more.
    frames->getSpriteFrameByName("dropped")->release();
    kept->release();
}

TEST_F(SpriteFrameCacheTest, RemovingAnyFrameByNameLetsEverySheetLoadAgain) {
    // Both sheets name icons.png, which is resolved beside them to ui/icons.png, the file made in
    // SetUp.
    writePlist("ui/one.plist", simpleSheet({"a"}, "icons.png"));
    writePlist("ui/two.plist", simpleSheet({"b"}, "icons.png"));
    frames->addSpriteFramesWithFile("ui/one.plist");
    frames->addSpriteFramesWithFile("ui/two.plist");
    // The name matches no frame, yet the records of both sheets go. A removal by name does not
    // work out which sheet a frame came from, so it forgets them all, while frame "a" stays.
    frames->removeSpriteFrameByName("not-a-frame");
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("ui/one.plist"));
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("ui/two.plist"));
    EXPECT_NE(frames->getSpriteFrameByName("a"), nullptr);

    // The sheet is read again and recorded again, which gives the next check a record that could
    // be lost.
    frames->addSpriteFramesWithFile("ui/one.plist");
    frames->removeSpriteFrameByName("");  // an empty name changes nothing
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded("ui/one.plist"));
}

TEST_F(SpriteFrameCacheTest, FramesGoBySheetFileBySheetTextAndByTexture) {
    writePng("other.png", 8, 8);
    Texture2D* other = textureOf("other.png");
    writePlist("ui/icons.plist", simpleSheet({"a", "b"}));
    frames->addSpriteFramesWithFile("ui/icons.plist");
    const std::string content = plist::serializeMap(simpleSheet({"c"}));
    frames->addSpriteFramesWithFileContent(content, other);
    // This frame is made from a file name instead of a texture object, which sets up the removal
    // by texture below.
    frames->addSpriteFrame(SpriteFrame::create("other.png", Rect(0, 0, 2, 2)), "by-file-name");
    ASSERT_NE(frames->getSpriteFrameByName("c"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("c")->getTexture(), other);
    // Sheet text has no file name to remember, so loading it leaves no record under the text
    // itself.
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded(content));

    // A frame that only knows its file name is matched through the texture cache.
    frames->removeSpriteFramesFromTexture(other);
    EXPECT_EQ(frames->getSpriteFrameByName("c"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("by-file-name"), nullptr);
    // "a" shows ui/icons.png, so removing the frames of the other texture must leave it alone.
    EXPECT_NE(frames->getSpriteFrameByName("a"), nullptr);

    // Puts "c" back, since the removal by texture took it, so that the removal by sheet text has
    // something to remove.
    frames->addSpriteFramesWithFileContent(content, other);
    frames->removeSpriteFramesFromFileContent(content);
    EXPECT_EQ(frames->getSpriteFrameByName("c"), nullptr);

    frames->removeSpriteFramesFromFile("ui/icons.plist");
    EXPECT_EQ(frames->getSpriteFrameByName("a"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("b"), nullptr);
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("ui/icons.plist"));

    // A texture name passed by the caller is found from the bundle's top folder, not beside the
    // sheet: it is other.png, not ui/other.png. The sheet loads again only because the removal
    // above also dropped its record.
    frames->addSpriteFramesWithFile("ui/icons.plist", "other.png");
    EXPECT_EQ(frames->getSpriteFrameByName("a")->getTexture(), other);
    frames->removeSpriteFrames();
    EXPECT_EQ(frames->getSpriteFrameByName("a"), nullptr);
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("ui/icons.plist"));
}

// Sheets arrive with updates: damaged frames are skipped with a log line, and the rest loads.
TEST_F(SpriteFrameCacheTest, DamagedFramesAreSkippedAndTheRestOfTheSheetLoads) {
    struct Case {
        const char* name;
        int format;
        ValueMap frame;  // empty: the frame entry is not a dictionary at all
    };
    // Returns a changed copy: the frame comes in by value, so the good frames below stay intact
    // for the other cases. A null value erases the key, any other value sets it.
    const auto with = [](ValueMap frame, const std::string& key, const Value& value) {
        if (value.isNull()) {
            frame.erase(key);
        } else {
            frame[key] = value;
        }
        return frame;
    };
    // One sound frame per format. Each damaged case changes a single key of it, so a skipped frame
    // can be put down to that key alone.
    const ValueMap good2 = frame2("{{0,0},{8,8}}");
    ValueMap good0;
    good0["x"] = Value(0);
    good0["y"] = Value(0);
    good0["width"] = Value(8);
    good0["height"] = Value(8);
    ValueMap good3;
    good3["spriteSize"] = Value("{8,8}");
    good3["textureRect"] = Value("{{0,0},{8,8}}");

    // Damage comes as missing keys, wrong types, text that does not parse, and numbers out of
    // range. The smallest integer is a case of its own because format 0 drops the sign of the
    // original size, and -2147483648 has no positive counterpart in a 32-bit int. It is written as
    // a subtraction because 2147483648 does not fit in an int either.
    const std::vector<Case> cases = {
        {"not a dictionary", 2, ValueMap()},
        {"rectangle missing", 2, with(good2, "frame", Value())},
        {"rectangle text cut short", 2, with(good2, "frame", Value("{{1,2},{3}}"))},
        {"rectangle text of words", 2, with(good2, "frame", Value("{{a,b},{c,d}}"))},
        {"rectangle as a number", 2, with(good2, "frame", Value(5))},
        {"rectangle far too large", 2, with(good2, "frame", Value("{{1e30,0},{8,8}}"))},
        {"rectangle not a number", 2, with(good2, "frame", Value("{{nan,0},{8,8}}"))},
        {"offset of words", 2, with(good2, "offset", Value("{left,up}"))},
        {"source size as a dictionary", 2, with(good2, "sourceSize", Value(ValueMap{{"w", Value(1)}}))},
        {"rotated as a list", 2, with(good2, "rotated", Value(strings({"yes"})))},
        {"format 0 x missing", 0, with(good0, "x", Value())},
        {"format 0 width of words", 0, with(good0, "width", Value("wide"))},
        {"format 0 width as a list", 0, with(good0, "width", Value(strings({"8"})))},
        {"format 0 smallest integer width", 0, with(good0, "originalWidth", Value(-2147483647 - 1))},
        {"format 0 huge height", 0, with(good0, "height", Value(1.0e300))},
        {"format 3 texture rectangle missing", 3, with(good3, "textureRect", Value())},
        {"format 3 sprite size cut short", 3, with(good3, "spriteSize", Value("{8}"))},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A "good" frame left from an earlier case would make the check pass even if this sheet
        // loaded nothing.
        frames->removeSpriteFrames();
        ValueMap list;
        // An empty map stands for the case where the entry is a plain text, which tests the
        // entry's own type before any key is read.
        list["bad"] = test.frame.empty() ? Value("a frame") : Value(test.frame);
        list["good"] = Value(test.format == 0 ? good0 : test.format == 3 ? good3 : good2);
        LogCapture log;
        frames->addSpriteFramesFromValueMap(sheet(test.format, list), texture);
        EXPECT_EQ(frames->getSpriteFrameByName("bad"), nullptr);
        EXPECT_NE(frames->getSpriteFrameByName("good"), nullptr);
        // The line has to name the frame, so that the damaged entry can be found in a large sheet.
        EXPECT_TRUE(log.contains("frame 'bad' skipped")) << log.text();
    }
}

TEST_F(SpriteFrameCacheTest, DamagedSheetsAddNothingLogAndAreNotRecordedAsLoaded) {
    // Each broken sheet starts from one that would load and has one part spoiled, so the logged
    // reason can be tied to that part.
    ValueMap framesAsList = simpleSheet({"f"});
    framesAsList["frames"] = Value(strings({"f"}));
    ValueMap noFrames = simpleSheet({"f"});
    noFrames.erase("frames");
    ValueMap badFormat = simpleSheet({"f"});
    // Replaces the whole metadata dictionary, so the format is the only entry left in it.
    badFormat["metadata"] = Value(ValueMap{{"format", Value(7)}});
    ValueMap numericTextureName = simpleSheet({"f"});
    numericTextureName["metadata"] = Value(ValueMap{{"format", Value(2)}, {"textureFileName", Value(12)}});

    struct Case {
        const char* name;
        std::string fileText;  // written as the sheet ui/bad.plist
        const char* logged;
    };
    // The two refused names point to ui/icons.png, which exists: the absolute one directly, the
    // other as ui/../ui/icons.png. They are refused for the form of the name and not because a
    // file is missing.
    const std::vector<Case> cases = {
        {"not a property list", "this is not a property list", "warning: Property list: \"ui/bad.plist\" "},
        {"frames as a list", plist::serializeMap(framesAsList), "no \"frames\" dictionary"},
        {"no frames", plist::serializeMap(noFrames), "no \"frames\" dictionary"},
        {"unknown format", plist::serializeMap(badFormat), "format 7 is not supported"},
        {"texture name as a number", plist::serializeMap(numericTextureName), "is not a text"},
        {"texture missing", plist::serializeMap(simpleSheet({"f"}, "nowhere.png")),
         "warning: SpriteFrameCache: cannot find \"ui/nowhere.png\" in any search path\n"},
        {"absolute texture name", plist::serializeMap(simpleSheet({"f"}, folders.bundle + "ui/icons.png")),
         "refused"},
        {"texture name climbing out", plist::serializeMap(simpleSheet({"f"}, "../ui/icons.png")), "refused"},
    };
    // Without this file the sheets that name no texture could fail for lack of one, and hide the
    // damage under test.
    writePng("ui/bad.png", 16, 16);  // the texture the sheet's name points to
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        frames->removeSpriteFrames();
        // The same path serves all cases. That works only because a failed load is not recorded,
        // otherwise the second case would be skipped without being read.
        writeText("ui/bad.plist", test.fileText);
        LogCapture log;
        frames->addSpriteFramesWithFile("ui/bad.plist");
        EXPECT_EQ(frames->getSpriteFrameByName("f"), nullptr);
        EXPECT_TRUE(log.contains(test.logged)) << log.text();
        EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("ui/bad.plist"));
    }

    // Once the update delivers a sound file, the same name loads.
    writePlist("ui/bad.plist", simpleSheet({"f"}));
    frames->removeSpriteFrames();
    frames->addSpriteFramesWithFile("ui/bad.plist");
    EXPECT_NE(frames->getSpriteFrameByName("f"), nullptr);
}

// The filename-lookup dictionary is applied to a sheet's texture name (and again to the joined
// path) before anything is read: where the name finally leads is what must stay inside.
TEST_F(SpriteFrameCacheTest, TextureNamesAreCheckedWhereTheLookupDictionaryLeads) {
    writePng("../secret.png", 16, 16);  // beside the bundle, not in it
    writePlist("ui/aliased.plist", simpleSheet({"f"}, "tex.png"));
    FileUtils* files = FileUtils::getInstance();
    struct Case {
        const char* name;
        ValueMap lookup;
        bool loads;
    };
    // From ui/, "../../secret.png" climbs past the bundle to the file beside it. In the third case
    // the name tex.png itself is left alone, and only the joined "ui/tex.png" is mapped, to
    // "../secret.png" from the bundle's top. The last case stays inside and must load, so a
    // mapping as such is not refused.
    const std::vector<Case> cases = {
        {"name leads up and out", ValueMap{{"tex.png", Value("../../secret.png")}}, false},
        {"name leads to an absolute path", ValueMap{{"tex.png", Value(folders.root + "secret.png")}}, false},
        {"joined path leads out", ValueMap{{"ui/tex.png", Value("../secret.png")}}, false},
        {"name leads beside the sheet", ValueMap{{"tex.png", Value("icons.png")}}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        frames->removeSpriteFrames();
        // Empties the texture cache so that the lookup at the end of the loop sees only what this
        // case loaded.
        textures->removeAllTextures();
        files->setFilenameLookupDictionary(test.lookup);
        LogCapture log;
        frames->addSpriteFramesWithFile("ui/aliased.plist");
        EXPECT_EQ(frames->getSpriteFrameByName("f") != nullptr, test.loads) << log.text();
        EXPECT_EQ(log.contains("refused"), !test.loads) << log.text();
        // Finding no frame is not enough: the outside file must not have been loaded as a texture
        // either.
        EXPECT_EQ(textures->getTextureForKey(folders.root + "secret.png"), nullptr);
    }
    // The dictionary belongs to the shared FileUtils instance, so the last case's entry is taken
    // out again. The loop uses only non-fatal checks, so a failing case still gets here.
    files->setFilenameLookupDictionary(ValueMap());
}

// A missing sheet or texture file is the missing-file warning alone, once however often it is asked
// for: scripts load a sheet before each use, counting on a loaded one being skipped.
TEST_F(SpriteFrameCacheTest, MissingSheetsTexturesAndFramesGiveNothingAndALogLine) {
    writePlist("ui/icons.plist", simpleSheet({"f"}));
    {
        LogCapture missingFiles;
        // Six requests in two rounds must give two lines: the sheet is missing for two of the
        // overloads, and both share one warning. In the third call the sheet exists and its
        // texture does not.
        for (int call = 0; call < 2; ++call) {
            frames->addSpriteFramesWithFile("ui/missing.plist");
            frames->addSpriteFramesWithFile("ui/missing.plist", texture);
            frames->addSpriteFramesWithFile("ui/icons.plist", "missing.png");
        }
        // The whole text is compared, so a repeated warning or an extra line about the same
        // failure would be noticed.
        EXPECT_EQ(missingFiles.text(),
                  "warning: SpriteFrameCache: cannot find \"ui/missing.plist\" in any search path\n"
                  "warning: SpriteFrameCache: cannot find \"missing.png\" in any search path\n");
    }
    LogCapture log;
    // The cast makes plain that the overload taking a texture is meant, not the one taking a
    // texture's file name.
    frames->addSpriteFramesWithFile("ui/icons.plist", static_cast<Texture2D*>(nullptr));
    frames->addSpriteFramesWithFileContent("", texture);
    frames->addSpriteFramesWithFileContent(plist::serializeMap(simpleSheet({"f"})), nullptr);
    frames->addSpriteFrame(nullptr, "f");
    // The sheets used here do hold an "f", so finding none shows that a null texture or a null
    // frame stops the cache from adding anything.
    EXPECT_EQ(frames->getSpriteFrameByName("f"), nullptr);
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("ui/missing.plist"));
    EXPECT_FALSE(frames->isSpriteFramesWithFileLoaded("ui/icons.plist"));
    EXPECT_TRUE(log.contains("no texture"));
    EXPECT_TRUE(log.contains("no frame to add"));
    frames->removeSpriteFramesFromFile("ui/missing.plist");  // nothing to remove, no crash
}

// A sprite given a frame name the cache lacks warns once, however often it is asked (a sprite may
// be given it every frame); the cache's own lookup, with which readers probe, says nothing.
TEST_F(SpriteFrameCacheTest, AMissingFrameNameIsWarnedOfOnceBySpritesAndNotByTheLookup) {
    Sprite* sprite = Sprite::create();
    ASSERT_NE(sprite, nullptr);
    LogCapture log;
    // The lookup comes before the sprites ask, while the log is still empty, so its silence can be
    // checked by itself.
    EXPECT_EQ(frames->getSpriteFrameByName("gone.png"), nullptr);
    EXPECT_EQ(log.text(), "");
    // Creating a sprite and changing one are two ways to the same warning. Six requests for one
    // name must leave a single line, so the two ways share what has been warned of.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Sprite::createWithSpriteFrameName("gone.png"), nullptr);
        sprite->setSpriteFrame("gone.png");
    }
    EXPECT_EQ(log.text(), "warning: Sprite: no sprite frame named \"gone.png\"\n");
}

TEST_F(SpriteFrameCacheTest, TheDirectorsResetDestroysTheCacheAndItsPurgeDropsUnusedFrames) {
    frames->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 1, 1)), "unused");
    SpriteFrame* used = SpriteFrame::createWithTexture(texture, Rect(0, 0, 2, 2));
    // Taken before the pool is cleared, so that this frame has an owner besides the cache when the
    // purge runs, while "unused" is left to the cache alone.
    used->retain();
    frames->addSpriteFrame(used, "used");
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    // The bounds are a slot and the number after it, which narrows the run to the sprite frames
    // step, so the result can't come from another step.
    runDirectorPurgeSteps(static_cast<int>(DirectorPurgeSlot::SpriteFrames),
                          static_cast<int>(DirectorPurgeSlot::SpriteFrames) + 1);
    EXPECT_EQ(frames->getSpriteFrameByName("unused"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("used"), used);

    // Read after the purge and just before the reset, so the difference is the reset's doing
    // alone.
    const unsigned int before = used->getReferenceCount();
    runDirectorResetSteps(static_cast<int>(DirectorResetSlot::SpriteFrameCache),
                          static_cast<int>(DirectorResetSlot::SpriteFrameCache) + 1);
    EXPECT_EQ(used->getReferenceCount(), before - 1);  // the old cache let go of it
    // Asks for the instance anew because the reset destroyed the cache that frames was obtained
    // from. The new cache starts without the old frames.
    EXPECT_EQ(SpriteFrameCache::getInstance()->getSpriteFrameByName("used"), nullptr);
    // Balances the retain above. Until here that reference kept the frame alive, so its count
    // could be read after the cache was gone.
    used->release();
}

}  // namespace sprite_frame_cache_tests
}  // namespace bolt
