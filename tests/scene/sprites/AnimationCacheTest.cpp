/*
 * Builds animation property lists in memory, feeds them to the animation cache directly or through
 * files in a temporary bundle, and checks what ends up stored and what is logged. Format 1 is a
 * list of frame names with one delay; format 2 gives each step its own delay units and an optional
 * notification. Both refer to sprite frames by name, so the frames must already be cached or come
 * from a sheet that the file names. The second half damages one part of the input at a time and
 * checks how far the loss spreads: a step, an animation, a sheet or the whole file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/DirectorHooks.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/sprites/Animation.h"
#include "bolt/scene/sprites/AnimationCache.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace bolt {
namespace animation_cache_tests {

using sprite_frame_test::frame2;
using sprite_frame_test::sheet;
using sprite_frame_test::strings;

// A null delay leaves the key out, which is how a test describes a file that has no delay, as
// opposed to one with an unreadable value.
ValueMap format1(const std::vector<std::string>& frameNames, const Value& delay) {
    ValueMap animation;
    animation["frames"] = Value(strings(frameNames));
    if (!delay.isNull()) animation["delay"] = delay;
    return animation;
}

// Null delay units and an empty notification likewise omit their keys, so the reader's defaults
// can be tested.
ValueMap step(const std::string& spriteFrame, const Value& delayUnits,
              const ValueMap& notification = ValueMap()) {
    ValueMap frame;
    frame["spriteframe"] = Value(spriteFrame);
    if (!delayUnits.isNull()) frame["delayUnits"] = delayUnits;
    if (!notification.empty()) frame["notification"] = Value(notification);
    return frame;
}

ValueMap format2(const ValueVector& steps, float delayPerUnit) {
    ValueMap animation;
    animation["frames"] = Value(steps);
    animation["delayPerUnit"] = Value(delayPerUnit);
    return animation;
}

// A file's root: its animations and, unless format is 0, properties with the format and sheets.
ValueMap animationFile(const ValueMap& animations, int format, const std::vector<std::string>& sheets = {}) {
    ValueMap root;
    root["animations"] = Value(animations);
    if (format != 0) {
        ValueMap properties;
        properties["format"] = Value(format);
        properties["spritesheets"] = Value(strings(sheets));
        root["properties"] = Value(properties);
    }
    return root;
}

class AnimationCacheTest : public sprite_frame_test::FrameFilesTest {
protected:
    void SetUp() override {
        FrameFilesTest::SetUp();
        // An ASSERT in the base SetUp returns from that function alone. Without this check the
        // code below would go on using a fixture that is half built.
        if (HasFatalFailure()) return;
        animations = AnimationCache::getInstance();
        ASSERT_NE(animations, nullptr);
        writePng("walk.png", 32, 8);
        texture = textureOf("walk.png");
        ASSERT_NE(texture, nullptr);
        // All three frames cover the same rectangle but are separate objects, so comparing
        // pointers shows which name an animation resolved to.
        for (const char* name : {"w1", "w2", "w3"}) {
            frames->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8)), name);
        }
    }

    // Reads a root dictionary as if from a file in the bundle's anims/ folder.
    void read(const ValueMap& root) { animations->addAnimationsWithDictionary(root, "anims/walk.plist"); }

    AnimationCache* animations = nullptr;
    Texture2D* texture = nullptr;
};

TEST_F(AnimationCacheTest, FormatOneKeepsTheFramesTheSpriteFrameCacheHolds) {
    ValueMap list;
    // "gone" is not in the frame cache, so two of the three names survive, in their original
    // order.
    list["some"] = Value(format1({"w1", "gone", "w3"}, Value(0.1f)));
    list["none"] = Value(format1({"gone", "lost"}, Value(0.1f)));
    read(animationFile(list, 0));

    Animation* some = animations->getAnimation("some");
    ASSERT_NE(some, nullptr);
    ASSERT_EQ(some->getFrames().size(), 2);
    EXPECT_EQ(some->getFrames().at(0)->getSpriteFrame(), frames->getSpriteFrameByName("w1"));
    EXPECT_EQ(some->getFrames().at(1)->getSpriteFrame(), frames->getSpriteFrameByName("w3"));
    EXPECT_EQ(some->getLoops(), 1u);
    // In format 1 each frame counts for one unit, so the two remaining frames total 2 and the
    // file's delay becomes the delay per unit.
    EXPECT_EQ(some->getTotalDelayUnits(), 2.0f);
    EXPECT_EQ(some->getDelayPerUnit(), 0.1f);
    EXPECT_FALSE(some->getRestoreOriginalFrame());
    // With none of its frames cached, a format 1 animation is left out.
    EXPECT_EQ(animations->getAnimation("none"), nullptr);
}

TEST_F(AnimationCacheTest, FormatTwoReadsUnitsLoopsRestoreAndNotifications) {
    ValueMap hit;
    hit["sound"] = Value("hit.wav");

    ValueMap full = format2(
        {Value(step("w1", Value(1))), Value(step("gone", Value(4))), Value(step("w2", Value(2.5f), hit))},
        0.05f);
    full["loops"] = Value(3);
    full["restoreOriginalFrame"] = Value(true);
    // Zero must be stored as zero and not mistaken for a missing key, whose default is 1.
    ValueMap zeroLoops = format2({Value(step("w1", Value(1)))}, 0.1f);
    zeroLoops["loops"] = Value(0);
    ValueMap list;
    list["full"] = Value(full);
    list["zeroLoops"] = Value(zeroLoops);
    list["defaults"] = Value(format2({Value(step("w3", Value()))}, 0.1f));
    list["none"] = Value(format2({Value(step("gone", Value(1)))}, 0.1f));
    read(animationFile(list, 2));

    Animation* animation = animations->getAnimation("full");
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->getFrames().size(), 2);
    EXPECT_EQ(animation->getLoops(), 3u);
    EXPECT_TRUE(animation->getRestoreOriginalFrame());
    EXPECT_EQ(animation->getDelayPerUnit(), 0.05f);
    // 1 + 2.5 = 3.5: the 4 units of the missing frame are dropped together with it.
    EXPECT_EQ(animation->getTotalDelayUnits(), 3.5f);
    EXPECT_TRUE(animation->getFrames().at(0)->getUserInfo().empty());
    EXPECT_EQ(animation->getFrames().at(1)->getUserInfo().at("sound").asString(), "hit.wav");

    ASSERT_NE(animations->getAnimation("zeroLoops"), nullptr);
    EXPECT_EQ(animations->getAnimation("zeroLoops")->getLoops(), 0u);
    Animation* defaults = animations->getAnimation("defaults");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->getLoops(), 1u);
    EXPECT_FALSE(defaults->getRestoreOriginalFrame());
    // A step without delay units gets 0 here, unlike format 1, where a frame counts as one unit.
    EXPECT_EQ(defaults->getFrames().at(0)->getDelayUnits(), 0.0f);
    // Unlike format 1, an animation whose frames are all missing is still added, empty.
    ASSERT_NE(animations->getAnimation("none"), nullptr);
    EXPECT_TRUE(animations->getAnimation("none")->getFrames().empty());
}

TEST_F(AnimationCacheTest, SheetsNamedByTheFileAreLoadedFromItsFolderFirst) {
    writePng("anims/sheet.png", 16, 16);
    ValueMap sheetFrames;
    sheetFrames["s1"] = Value(frame2("{{0,0},{8,8}}"));
    writePlist("anims/sheet.plist", sheet(2, sheetFrames));

    ValueMap list;
    list["fromSheet"] = Value(format1({"s1"}, Value(0.2f)));
    // The sheet is named without a folder, so it has to be found beside the animation file, as
    // anims/sheet.plist.
    writePlist("anims/walk.plist", animationFile(list, 1, {"sheet.plist"}));
    animations->addAnimationsWithFile("anims/walk.plist");

    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded("anims/sheet.plist"));
    Animation* animation = animations->getAnimation("fromSheet");
    ASSERT_NE(animation, nullptr);
    // "s1" exists nowhere but in the sheet. Had the animations been read before the sheet was
    // loaded, the name would not resolve and the animation would be left out.
    EXPECT_EQ(animation->getFrames().at(0)->getSpriteFrame(), frames->getSpriteFrameByName("s1"));

    // An unknown format reads no animation, but its sheets are still loaded.
    frames->removeSpriteFrames();
    list["other"] = Value(format1({"s1"}, Value(0.2f)));
    LogCapture log;
    read(animationFile(list, 3, {"sheet.plist"}));
    EXPECT_TRUE(frames->isSpriteFramesWithFileLoaded("anims/sheet.plist"));
    EXPECT_EQ(animations->getAnimation("other"), nullptr);
    EXPECT_TRUE(log.contains("format 3"));
}

TEST_F(AnimationCacheTest, AnimationsAreStoredReplacedAndRemovedByName) {
    Animation* first = Animation::create();
    Animation* second = Animation::create();
    // Keeps the object alive after the cache drops it, so its count can still be read.
    first->retain();
    animations->addAnimation(first, "a");
    EXPECT_EQ(first->getReferenceCount(), 3u);  // test, pool, cache
    animations->addAnimation(second, "a");
    // Replacing an entry must release the old animation, leaving the references of the test and
    // the pool.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(animations->getAnimation("a"), second);

    // A later file naming the same animation replaces it.
    ValueMap list;
    list["a"] = Value(format1({"w1"}, Value(0.1f)));
    read(animationFile(list, 1));
    EXPECT_NE(animations->getAnimation("a"), second);
    EXPECT_EQ(animations->getAnimation("a")->getFrames().size(), 1);

    animations->removeAnimation("");
    EXPECT_NE(animations->getAnimation("a"), nullptr);
    animations->removeAnimation("a");
    EXPECT_EQ(animations->getAnimation("a"), nullptr);
    EXPECT_EQ(animations->getAnimation("never"), nullptr);
    first->release();

    // The director's reset tears the cache down; the next one starts empty.
    animations->addAnimation(Animation::create(), "kept");
    // The end of the range is exclusive, so slot to slot + 1 runs the animation cache's step and
    // no other. The cache is fetched anew afterwards because the animations member refers to the
    // one that was torn down.
    runDirectorResetSteps(static_cast<int>(DirectorResetSlot::AnimationCache),
                          static_cast<int>(DirectorResetSlot::AnimationCache) + 1);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("kept"), nullptr);
}

// Animation files arrive with updates: whatever cannot be read is skipped with a log line.
TEST_F(AnimationCacheTest, DamagedEntriesAreSkippedAndTheRestOfTheFileIsRead) {
    struct Case {
        const char* name;
        int format;
        ValueMap animation;  // empty: the entry is not a dictionary at all
    };
    // The map is taken by value, so each row alters its own copy and the good originals stay
    // intact for the other rows.
    const auto with = [](ValueMap map, const std::string& key, const Value& value) {
        map[key] = value;
        return map;
    };
    const ValueMap good1 = format1({"w1"}, Value(0.1f));
    const ValueMap good2 = format2({Value(step("w1", Value(1)))}, 0.1f);
    // Each row breaks one thing in an otherwise readable animation, so the rejection can be put
    // down to that. 1.0e300 is a finite double but far beyond what a float can hold, about 3.4e38.
    const std::vector<Case> cases = {
        {"not a dictionary", 1, ValueMap()},
        {"format 1 without delay", 1, format1({"w1"}, Value())},
        {"format 1 delay of words", 1, format1({"w1"}, Value("slow"))},
        {"format 1 negative delay", 1, format1({"w1"}, Value(-1.0f))},
        {"format 1 endless delay", 1, format1({"w1"}, Value(1.0e300))},
        {"format 1 frames as text", 1, with(good1, "frames", Value("w1"))},
        {"format 1 no frames", 1, with(good1, "frames", Value(ValueVector()))},
        {"format 1 frame names as dictionaries", 1,
         with(good1, "frames", Value(ValueVector{Value(ValueMap())}))},
        {"format 2 negative loops", 2, with(good2, "loops", Value(-1))},
        {"format 2 loops of words", 2, with(good2, "loops", Value("often"))},
        {"format 2 delay per unit not a number", 2, with(good2, "delayPerUnit", Value(strings({"1"})))},
        {"format 2 frames as a dictionary", 2, with(good2, "frames", Value(ValueMap()))},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ValueMap list;
        // Seven is a number where a dictionary is expected, which covers the row with the empty
        // map.
        list["bad"] = test.animation.empty() ? Value(7) : Value(test.animation);
        // The intact neighbour uses the same format as the damaged entry, because the format
        // applies to the whole file.
        list["good"] = Value(test.format == 1 ? good1 : good2);
        LogCapture log;
        read(animationFile(list, test.format));
        EXPECT_EQ(animations->getAnimation("bad"), nullptr);
        EXPECT_NE(animations->getAnimation("good"), nullptr);
        EXPECT_TRUE(log.contains("animation 'bad'")) << log.text();
        // Without this, the next case would find the previous "good" and pass even if its own had
        // not been read.
        animations->removeAnimation("good");
    }

    // Inside a format 2 animation, unreadable steps are dropped and the rest kept.
    ValueMap steps = format2({Value("w1"), Value(step("w1", Value("long"))), Value(step("w2", Value(-3))),
                              Value(ValueMap{{"delayUnits", Value(1)}}), Value(step("w3", Value(2)))},
                             0.1f);
    ValueMap list;
    list["steps"] = Value(steps);
    LogCapture log;
    read(animationFile(list, 2));
    Animation* animation = animations->getAnimation("steps");
    ASSERT_NE(animation, nullptr);
    // Of the five steps the first is plain text, the second has words as its delay, the third a
    // negative delay and the fourth no frame name. That leaves the step for w3.
    ASSERT_EQ(animation->getFrames().size(), 1);
    EXPECT_EQ(animation->getFrames().at(0)->getSpriteFrame(), frames->getSpriteFrameByName("w3"));
    EXPECT_TRUE(log.contains("animation 'steps'"));
}

// A sheet name can look harmless in the file and still be redirected by the filename lookup
// dictionary, so the check has to apply to the path that comes out of the lookup.
TEST_F(AnimationCacheTest, SheetNamesAreCheckedWhereTheLookupDictionaryLeads) {
    // A sound sheet outside the bundle that an alias would reach.
    writePng("../evil.png", 16, 16);
    ValueMap evilFrames;
    // The sheet outside is complete and loadable. If "e1" is absent afterwards, that is due to the
    // refusal and not to a missing or damaged file.
    evilFrames["e1"] = Value(frame2("{{0,0},{8,8}}"));
    writePlist("../evil.plist", sheet(2, evilFrames));
    ValueMap list;
    list["walk"] = Value(format1({"e1"}, Value(0.1f)));
    writePlist("anims/walk.plist", animationFile(list, 1, {"sheet.plist"}));

    FileUtils* files = FileUtils::getInstance();
    // The aliases climb out with a relative path, jump out with an absolute one, and match the
    // name after the folder has been joined to it instead of the name as written.
    const ValueMap lookups[] = {
        ValueMap{{"sheet.plist", Value("../../evil.plist")}},
        ValueMap{{"sheet.plist", Value(folders.root + "evil.plist")}},
        ValueMap{{"anims/sheet.plist", Value("../evil.plist")}},
    };
    for (const ValueMap& lookup : lookups) {
        SCOPED_TRACE(lookup.begin()->first + " -> " + lookup.begin()->second.asString());
        // Starts each round without cached frames, so finding "e1" could only mean that this
        // round's alias was followed.
        frames->removeSpriteFrames();
        files->setFilenameLookupDictionary(lookup);
        LogCapture log;
        animations->addAnimationsWithFile("anims/walk.plist");
        EXPECT_TRUE(log.contains("refused")) << log.text();
        EXPECT_EQ(frames->getSpriteFrameByName("e1"), nullptr);
    }
    // FileUtils is shared by the whole process, so an alias left in place would redirect lookups
    // in later tests.
    files->setFilenameLookupDictionary(ValueMap());
}

TEST_F(AnimationCacheTest, DamagedFilesAddNothingAndLog) {
    ValueMap good;
    good["walk"] = Value(format1({"w1"}, Value(0.1f)));
    ValueMap animationsAsList;
    animationsAsList["animations"] = Value(strings({"walk"}));
    ValueMap propertiesAsText = animationFile(good, 0);
    propertiesAsText["properties"] = Value("format 2");
    ValueMap sheetsAsText = animationFile(good, 1);
    // asValueMap gives access to the stored dictionary itself, so these edits change the file's
    // root in place.
    sheetsAsText["properties"].asValueMap()["spritesheets"] = Value("sheet.plist");
    ValueMap noFormat = animationFile(good, 1);
    noFormat["properties"].asValueMap().erase("format");
    ValueMap sheetAsNumber = animationFile(good, 1);
    sheetAsNumber["properties"].asValueMap()["spritesheets"] = Value(ValueVector{Value(5)});

    // walkAdded separates damage that costs the whole file from damage that costs a sheet or a
    // default: "walk" uses a frame cached in SetUp, so it can be read without any sheet.
    struct Case {
        const char* name;
        std::string fileText;  // written as anims/walk.plist
        bool walkAdded;
        const char* logged;
    };
    // Unreadable text and a wrong type for the animations or the properties reject the file. A
    // missing format falls back to 1, and a bad sheet entry is skipped while the animations are
    // still read.
    const std::vector<Case> cases = {
        {"not a property list", "garbage", false, "warning: Property list: \"anims/walk.plist\" "},
        {"no animations", plist::serializeMap(ValueMap{{"other", Value(1)}}), false, "has no \"animations\""},
        {"animations as a list", plist::serializeMap(animationsAsList), false, "not a dictionary"},
        {"properties as text", plist::serializeMap(propertiesAsText), false, "not a dictionary"},
        {"sheets as text", plist::serializeMap(sheetsAsText), true, "not a list"},
        {"no format: read as format 1", plist::serializeMap(noFormat), true, "give no format"},
        {"sheet climbing out", plist::serializeMap(animationFile(good, 1, {"../secret.plist"})), true,
         "refused"},
        {"absolute sheet", plist::serializeMap(animationFile(good, 1, {"/etc/sheet.plist"})), true,
         "refused"},
        {"sheet as a number", plist::serializeMap(sheetAsNumber), true, "refused"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Takes out what an earlier case may have added, so the check below reflects the current
        // file.
        animations->removeAnimation("walk");
        writeText("anims/walk.plist", test.fileText);
        LogCapture log;
        animations->addAnimationsWithFile("anims/walk.plist");
        EXPECT_EQ(animations->getAnimation("walk") != nullptr, test.walkAdded);
        // The expected text is a fragment of the log, since some of these messages carry further
        // detail.
        EXPECT_TRUE(log.contains(test.logged)) << log.text();
    }
    LogCapture log;
    animations->addAnimationsWithFile("anims/missing.plist");
    // Compared in full, which also shows that a missing file produces this one line and nothing
    // more.
    EXPECT_EQ(log.text(),
              "warning: AnimationCache: cannot find \"anims/missing.plist\" in any search path\n");
    // Adding null must be tolerated and must leave no entry behind.
    animations->addAnimation(nullptr, "null");
    EXPECT_EQ(animations->getAnimation("null"), nullptr);
}

}  // namespace animation_cache_tests
}  // namespace bolt
