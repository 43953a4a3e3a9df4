/*
 * Checks that armature data in JSON form turns into the expected armatures, animations and
 * textures in ArmatureDataManager. Some tests write files and load them through
 * addArmatureFileInfo, which brings in sprite sheets, file records and warnings as well; others
 * hand text straight to DataReaderHelper with a LoadContext built on the spot. On both paths the
 * definitions land in the manager, and the tests look them up there by name. The tables for
 * versions, colours and loops reuse the same names, so they call init() before each read to keep
 * one case's definitions from answering for the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"

namespace studio {
namespace armature_json_test {

using StringList = std::vector<std::string>;

// Adds short cuts for JSON input to the shared file fixture. Tests that only care about parsing
// use readJson or readMovement and touch no files, while tests about sheets write them first with
// writeSheet and then load a data file beside them.
class ArmatureJsonTest : public armature_test::ArmatureFilesTest {
protected:
    // Reads the text as the JSON file `filePath` would be read.
    void readJson(const std::string& text, const std::string& filePath = "test.json") {
        // The context stands in for what a load from disk would set up. The base path is derived
        // from filePath, so a test that passes "fx/hero.json" gets "fx/" as the folder its listed
        // names are resolved against.
        LoadContext context;
        context.filePath = filePath;
        context.baseFilePath = DataReaderHelper::baseFilePathOf(filePath);
        // loadContent takes raw bytes and a length, hence the cast. The text outlives the call, so
        // the pointer stays valid for the whole read.
        DataReaderHelper::loadContent(ArmatureFileKind::JSON, reinterpret_cast<const unsigned char*>(text.data()),
                                      text.size(), &context);
    }
    // An armature "a" of the given version with the given bones, and an animation of one
    // movement "m" holding `tracks`.
    void readMovement(const std::string& version, const std::string& bones, const std::string& tracks) {
        // The version is pasted in unquoted and so reaches the reader as a JSON number. Bones and
        // tracks are pasted inside their array brackets, so a caller passes bare objects,
        // separated by commas if there are several.
        readJson(R"({"armature_data": [{"name": "a", "version": )" + version + R"(, "bone_data": [)" + bones +
                 R"(]}], "animation_data": [{"name": "a", "mov_data": [{"name": "m", "dr": 9, "mov_bone_data": [)" +
                 tracks + "]}]}]}");
    }
    // Returns null when the animation or the movement is absent, so one ASSERT_NE on the result
    // covers the whole chain of lookups before a test reads a frame.
    MovementBoneData* track(const std::string& boneName) {
        AnimationData* animation = manager->getAnimationData("a");
        if (!animation || !animation->getMovement("m")) return nullptr;
        return animation->getMovement("m")->getMovementBoneData(boneName);
    }
    // A sheet of one frame named `frameName`, as bundle files "<base>.plist" and "<base>.png".
    void writeSheet(const std::string& base, const std::string& frameName) {
        // The image is 32 by 32 so that the single 16 by 16 frame at its origin lies inside it.
        writePng(base + ".png", 32, 32);
        bolt::ValueMap frameMap;
        frameMap[frameName] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{16,16}}"));
        // A base without a folder works too: for "late" rfind gives npos, npos + 1 wraps to 0, and
        // substr then yields the whole name. For "chars/parts" it yields "parts", because the
        // sheet names its image relative to itself.
        const std::size_t slash = base.rfind('/');
        writePlist(base + ".plist", bolt::sprite_frame_test::sheet(2, frameMap, base.substr(slash + 1) + ".png"));
    }
};

// Runs the whole path from a file on disk to definitions, twice: once with plain text and once
// with the three UTF-8 byte order mark bytes in front. Both must give the same result, so a reader
// that passed the mark on to the parser would fail the second case.
TEST_F(ArmatureJsonTest, ACharacterFileBecomesItsDefinitionsWithOrWithoutAByteOrderMark) {
    writeSheet("chars/parts", "body.png");
    struct Case {
        const char* name;
        const char* prefix;
    };
    // The two cases carry different names, so the second cannot pass on the definitions the first
    // one left in the manager.
    for (const Case& c : {Case{"hero", ""}, Case{"marked", "\xEF\xBB\xBF"}}) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("chars/") + c.name + ".ExportJson";
        writeText(path, c.prefix + armature_test::characterJson(c.name));
        manager->addArmatureFileInfo(path);

        armature_test::expectCharacterShape(manager, c.name);
        // A failed ASSERT inside the helper only returns from the helper. Without this check the
        // test would go on and read through pointers the helper had just found to be null.
        if (HasFatalFailure()) return;
        ArmatureData* armature = manager->getArmatureData(c.name);
        EXPECT_FLOAT_EQ(armature->dataVersion, 0.2f);
        BoneData* arm = armature->getBoneData("arm");
        EXPECT_FALSE(arm->hasColor);
        auto* armSprite = static_cast<SpriteDisplayData*>(arm->getDisplayData(0));
        EXPECT_FLOAT_EQ(armSprite->skinTransform.x, 3.0f);
        EXPECT_FLOAT_EQ(armSprite->skinTransform.y, 4.0f);
        EXPECT_FLOAT_EQ(armSprite->skinTransform.scaleX, 2.0f);
        EXPECT_FLOAT_EQ(armSprite->skinTransform.scaleY, 0.5f);
        EXPECT_FLOAT_EQ(armSprite->skinTransform.skewX, 0.1f);
        // An absent skin skew is none, like a bone's.
        EXPECT_FLOAT_EQ(armSprite->skinTransform.skewY, 0.0f);
        // No "displayType": a sprite.
        EXPECT_EQ(armature->getBoneData("hand")->getDisplayData(0)->displayType, DISPLAY_SPRITE);

        AnimationData* animation = manager->getAnimationData(c.name);
        MovementData* walk = animation->getMovement("walk");
        MovementBoneData* body = walk->getMovementBoneData("body");
        // Not negated, and radians as they are.
        EXPECT_FLOAT_EQ(body->getFrameData(1)->y, 10.0f);
        // The source value is already in radians here, whereas the XML reader converts from
        // degrees.
        EXPECT_FLOAT_EQ(body->getFrameData(1)->skewY, 0.5236f);
        EXPECT_EQ(body->getFrameData(2)->eventName, "land");

        MovementBoneData* armTrack = walk->getMovementBoneData("arm");
        ASSERT_NE(armTrack, nullptr);
        EXPECT_FLOAT_EQ(armTrack->delay, 1.5f);
        FrameData* armFrame = armTrack->getFrameData(0);
        EXPECT_EQ(armFrame->easingType, -1);
        ASSERT_EQ(armFrame->easingParamCount, 4);
        EXPECT_FLOAT_EQ(armFrame->easingParams[2], 0.75f);
        FrameData* hand = animation->getMovement("attack")->getMovementBoneData("hand")->getFrameData(0);
        EXPECT_EQ(hand->blendFunc.src, 770u);
        EXPECT_EQ(hand->blendFunc.dst, 1u);
        FrameData* plain = body->getFrameData(0);
        EXPECT_EQ(plain->blendFunc.src, 1u);
        EXPECT_EQ(plain->blendFunc.dst, 771u);
        EXPECT_TRUE(plain->tweened);

        TextureData* texture = manager->getTextureData("body");
        ASSERT_NE(texture, nullptr);
        EXPECT_FLOAT_EQ(texture->width, 40.0f);
        EXPECT_FLOAT_EQ(texture->pivotX, 0.25f);
        EXPECT_FLOAT_EQ(texture->pivotY, 0.5f);
        ASSERT_EQ(texture->contours.size(), 1);
        // Listed A, B, C; stored C, B, A, unscaled and not negated.
        const std::vector<bolt::Vec2> vertices = {{20, 60}, {40, 5}, {0, 0}};
        EXPECT_EQ(texture->getContourData(0)->vertices, vertices);

        // The listed sheet comes from the file's folder, on behalf of the file.
        const ConfigFileRecord* record = manager->getConfigFileRecord(path);
        // The record is looked up by the same path the file was added with. It lists the sheets
        // loaded for that file, with the folder "chars/" put in front and the image extension
        // replaced by ".plist".
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->plistFiles, StringList{"chars/parts.plist"});
        EXPECT_NE(frames->getSpriteFrameByName("body.png"), nullptr);
    }
}

// One and the same track is read under three data versions, since the version alone decides how it
// is understood. Under 0.2 the indices are running sums of "dr" and a closing frame is added: 0,
// then 2, then 2 + 3 = 5, which is also the duration. Under 0.5 and 1.2 the "fi" values 7 and 9
// are taken as they stand, no closing frame follows and the duration stays 0.
TEST_F(ArmatureJsonTest, TheDataVersionDecidesFrameNumberingClosingFramesAndSkews) {
    // Two frames: "dr" 2 then 3, "fi" 7 then 9, skews 3 then -3 radians (more than half a turn apart).
    const std::string frames = R"({"name": "b", "frame_data": [{"dr": 2, "fi": 7, "kX": 3, "kY": 3},
                                                               {"dr": 3, "fi": 9, "kX": -3, "kY": -3}]})";
    struct Case {
        const char* version;
        std::vector<int> indices;  // closing frame included
        float duration;
        bool skewsNormalised;
    };
    // The skews 3 and -3 lie 6 radians apart, more than pi, so the earlier frame is lowered by a
    // full turn: 3 - 6.2832 = -3.2832. That leaves only 0.2832 radians to the next frame, and
    // tweening takes the short way round.
    const float lowered = static_cast<float>(3.0 - 2.0 * 3.14159265358979323846);
    for (const Case& c : {Case{"0.2", {0, 2, 5}, 5.0f, true}, Case{"0.5", {7, 9}, 0.0f, true},
                          Case{"1.2", {7, 9}, 0.0f, false}}) {
        SCOPED_TRACE(c.version);
        // Every case defines "a", "m" and "b" again, so the manager starts afresh; otherwise a
        // read that produced nothing could be hidden by the previous case's track.
        manager->init();
        readMovement(c.version, R"({"name": "b"})", frames);
        MovementBoneData* b = track("b");
        ASSERT_NE(b, nullptr);
        // The size is asserted before the loop because the loop indexes the frames by the expected
        // count.
        ASSERT_EQ(b->frames.size(), c.indices.size());
        for (std::size_t i = 0; i < c.indices.size(); ++i)
            EXPECT_EQ(b->getFrameData(static_cast<int>(i))->frameIndex, c.indices[i]) << i;
        EXPECT_FLOAT_EQ(b->duration, c.duration);
        EXPECT_FLOAT_EQ(b->getFrameData(0)->skewX, c.skewsNormalised ? lowered : 3.0f);
        EXPECT_FLOAT_EQ(b->getFrameData(0)->skewY, c.skewsNormalised ? lowered : 3.0f);
    }
}

// Puts the same "color" object on a bone and on a frame and moves the version across the boundary.
// At 1.0 the object is passed over and every channel stays at 255; from 1.1 on it is read and sets
// hasColor.
TEST_F(ArmatureJsonTest, ColoursAreTheColorMemberFromVersionOnePointOne) {
    const std::string color = R"("color": {"a": 128})";
    struct Case {
        const char* version;
        bool hasColor;
    };
    for (const Case& c : {Case{"1.0", false}, Case{"1.1", true}, Case{"1.2", true}}) {
        SCOPED_TRACE(c.version);
        manager->init();
        readMovement(c.version, R"({"name": "b", )" + color + "}",
                     R"({"name": "b", "frame_data": [{"fi": 0, )" + color + "}]}");
        ArmatureData* armature = manager->getArmatureData("a");
        ASSERT_NE(armature, nullptr);
        ASSERT_NE(track("b"), nullptr);
        // Bone and frame share the BaseData part that holds the colour, so one loop checks both.
        // The casts are needed because the braced list must have a single element type.
        for (BaseData* node : {static_cast<BaseData*>(armature->getBoneData("b")),
                               static_cast<BaseData*>(track("b")->getFrameData(0))}) {
            EXPECT_EQ(node->hasColor, c.hasColor);
            // Absent channels are full ones, "b" included.
            EXPECT_EQ(node->alpha, c.hasColor ? 128 : 255);
            EXPECT_EQ(node->red, 255);
            EXPECT_EQ(node->green, 255);
            EXPECT_EQ(node->blue, 255);
        }
    }
}

// Gives every kind of position a value under a content scale of 2. Bone, skin and frame positions
// double, for instance -4 to -8 and 7 to 14, while the bone's scale of 1.5, the texture pivot and
// the contour points must come through unchanged.
TEST_F(ArmatureJsonTest, ContentScaleScalesBoneFrameAndSkinPositionsOnly) {
    readJson(R"({"content_scale": 2,
        "armature_data": [{"name": "a", "version": 1.2, "bone_data": [{"name": "b", "x": 3, "y": -4, "cX": 1.5,
            "display_data": [{"name": "b.png", "skin_data": [{"x": 5, "y": 6}]}]}]}],
        "animation_data": [{"name": "a", "mov_data": [{"name": "m", "mov_bone_data": [
            {"name": "b", "frame_data": [{"x": 7, "y": 8}]}]}]}],
        "texture_data": [{"name": "t", "pX": 10, "pY": 12, "contour_data": [{"vertex": [{"x": 1, "y": 2}]}]}]})");
    ArmatureData* armature = manager->getArmatureData("a");
    ASSERT_NE(armature, nullptr);
    BoneData* bone = armature->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    EXPECT_FLOAT_EQ(bone->x, 6.0f);
    EXPECT_FLOAT_EQ(bone->y, -8.0f);
    EXPECT_FLOAT_EQ(bone->scaleX, 1.5f);
    // The display has no "displayType", which makes it a sprite, so the static cast to the sprite
    // type holds.
    const BaseData& skin = static_cast<SpriteDisplayData*>(bone->getDisplayData(0))->skinTransform;
    EXPECT_FLOAT_EQ(skin.x, 10.0f);
    EXPECT_FLOAT_EQ(skin.y, 12.0f);
    ASSERT_NE(track("b"), nullptr);
    EXPECT_FLOAT_EQ(track("b")->getFrameData(0)->x, 14.0f);
    EXPECT_FLOAT_EQ(track("b")->getFrameData(0)->y, 16.0f);
    TextureData* texture = manager->getTextureData("t");
    ASSERT_NE(texture, nullptr);
    EXPECT_FLOAT_EQ(texture->pivotX, 10.0f);
    EXPECT_FLOAT_EQ(texture->pivotY, 12.0f);
    EXPECT_EQ(texture->getContourData(0)->vertices, std::vector<bolt::Vec2>{bolt::Vec2(1, 2)});
}

// Covers which values a movement gets when "lp", "dr" or "sc" is absent or of another kind. An
// absent or null "lp" means looping, and the speed falls back to 1 unless a duration comes with
// it.
TEST_F(ArmatureJsonTest, MovementLoopAndSpeedDefaults) {
    struct Case {
        const char* movement;
        bool loop;
        float scale;
    };
    for (const Case& c : {Case{R"("lp": false, "dr": 4, "sc": 2)", false, 2.0f},
                          Case{R"("dr": 4)", true, 1.0f},
                          Case{R"("lp": null, "sc": 2)", true, 1.0f},  // a speed without a duration is not read
                          Case{R"("lp": 1, "dr": 4, "sc": 0.5)", false, 0.5f}}) {  // only the literal true loops
        SCOPED_TRACE(c.movement);
        manager->init();
        // The text holds no armature on purpose: loop and speed belong to the movement itself and
        // are read even when there are no bones to attach tracks to.
        readJson(std::string(R"({"animation_data": [{"name": "a", "mov_data": [{"name": "m", )") + c.movement +
                 "}]}]}");
        ASSERT_NE(manager->getAnimationData("a"), nullptr);
        MovementData* movement = manager->getAnimationData("a")->getMovement("m");
        ASSERT_NE(movement, nullptr);
        EXPECT_EQ(movement->loop, c.loop);
        EXPECT_FLOAT_EQ(movement->scale, c.scale);
    }
}

// Reads five displays on one bone and expects five back. A display whose kind is unknown or whose
// property list is refused is still stored, so the positions of the ones after it do not shift.
TEST_F(ArmatureJsonTest, DisplaysByKind) {
    readJson(R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b", "display_data": [
        {"name": "plain.png"},
        {"name": "odd.png", "displayType": 7},
        {"displayType": 2, "plist": "smoke.plist"},
        {"displayType": 2, "plist": "../../etc/smoke.plist"},
        {"displayType": 2, "plist": "/etc/smoke.plist"}]}]}]})",
             "fx/hero.json");
    ASSERT_NE(manager->getArmatureData("a"), nullptr);
    BoneData* bone = manager->getArmatureData("a")->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    ASSERT_EQ(bone->displays.size(), 5);

    // The dynamic cast tests the class of the object that was created, which the displayType
    // number alone would not show: the next entry is a sprite object that carries the number 7.
    auto* plain = dynamic_cast<SpriteDisplayData*>(bone->getDisplayData(0));
    ASSERT_NE(plain, nullptr);
    // A default-built BaseData serves as the yardstick, so the test says "as if never set" without
    // repeating the default numbers. The first display has no "skin_data" and must match it.
    const BaseData untouched;
    EXPECT_FLOAT_EQ(plain->skinTransform.scaleX, untouched.scaleX);
    EXPECT_FLOAT_EQ(plain->skinTransform.skewX, untouched.skewX);
    EXPECT_FLOAT_EQ(plain->skinTransform.x, untouched.x);

    // An unknown kind shows as a sprite and keeps its number.
    auto* odd = dynamic_cast<SpriteDisplayData*>(bone->getDisplayData(1));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->displayType, 7);
    EXPECT_TRUE(odd->displayName.empty());

    // A particle system's property list sits next to the data file, never outside the file tree.
    const char* particleNames[] = {"fx/smoke.plist", "", ""};
    // Particles start at display 2, after the two sprites. The base folder is "fx/", so
    // "smoke.plist" becomes "fx/smoke.plist"; the name that climbs with ".." and the absolute one
    // are refused and leave the display name empty.
    for (int i = 0; i < 3; ++i) {
        auto* particle = dynamic_cast<ParticleDisplayData*>(bone->getDisplayData(2 + i));
        ASSERT_NE(particle, nullptr) << i;
        EXPECT_EQ(particle->displayType, DISPLAY_PARTICLE);
        EXPECT_EQ(particle->displayName, particleNames[i]) << i;
    }
}

// Follows "config_file_path" entry by entry. A plain name is resolved in the data file's folder,
// an entry without extension works like one with it, and a refused path is passed over without
// ending the list: "bare" comes after "../../outside.png" and is still loaded.
TEST_F(ArmatureJsonTest, ListedSheetsLoadFromTheFilesFolderUntilAnEntryIsNoName) {
    writeSheet("chars/parts", "body.png");
    writeSheet("chars/bare", "bare.png");
    // This sheet really exists, outside "chars", so finding no "late.png" frame below shows that
    // the last entry was not loaded rather than that its files were lacking.
    writeSheet("late", "late.png");
    // A particle system's property list is listed like a sheet and is not one.
    bolt::ValueMap particle = bolt::sprite_frame_test::sheet(2, bolt::ValueMap(), "smoke.png");
    // This key is what tells the property list of a particle system from a sheet. Apart from it
    // the file is built just like a sheet, and its image exists, so nothing else would keep it out
    // of the record.
    particle["particleLifespan"] = bolt::Value(1.0f);
    writePlist("chars/smoke.plist", particle);
    writePng("chars/smoke.png", 8, 8);

    writeText("chars/hero.json", R"({"config_file_path": ["parts.png", "smoke.png", "../../outside.png", "bare",
                                     null, "../late.png"]})");
    manager->addArmatureFileInfo("chars/hero.json");
    const ConfigFileRecord* record = manager->getConfigFileRecord("chars/hero.json");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->plistFiles, (StringList{"chars/parts.plist", "chars/bare.plist"}));
    EXPECT_NE(frames->getSpriteFrameByName("body.png"), nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("bare.png"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("late.png"), nullptr);

    // A caller that names the sheet itself turns the list off.
    writeSheet("chars/extra", "extra.png");
    writeText("chars/other.json", R"({"config_file_path": ["extra.png"]})");
    // The arguments are the image, the sheet and then the data file. The given sheet is recorded
    // under the data file in place of its own list, so "extra.png" stays unloaded although its
    // files are there.
    manager->addArmatureFileInfo("chars/parts.png", "chars/parts.plist", "chars/other.json");
    EXPECT_EQ(manager->getConfigFileRecord("chars/other.json")->plistFiles, StringList{"chars/parts.plist"});
    EXPECT_EQ(frames->getSpriteFrameByName("extra.png"), nullptr);
}

// With a request in the context, loadContent only notes sheet names in spriteSheetQueue and leaves
// the loading to a later step. The queued names have no folder and no extension, unlike the full
// ".plist" paths kept in a file record.
TEST_F(ArmatureJsonTest, ALoadForTheLoaderThreadQueuesTheSheetsInstead) {
    // A queued file follows the auto-load switch it was queued with; its sheets wait for the main thread.
    AsyncLoadRequest request;
    request.autoLoadSpriteFile = true;
    LoadContext context;
    context.request = &request;
    context.filePath = "chars/hero.json";
    context.baseFilePath = "chars/";
    const std::string text = R"({"config_file_path": ["parts.png", "/abs.png", "a/b.c.png", 3, "x.png"]})";
    // Of the five entries two are queued. "/abs.png" is absolute and passed over, "a/b.c.png"
    // loses only its last extension, and the number 3 is no name, so it ends the list before
    // "x.png".
    DataReaderHelper::loadContent(ArmatureFileKind::JSON, reinterpret_cast<const unsigned char*>(text.data()),
                                  text.size(), &context);
    StringList queued;
    // Popping while copying empties the queue, so the emptiness check at the end speaks for the
    // second load alone.
    for (; !context.spriteSheetQueue.empty(); context.spriteSheetQueue.pop())
        queued.push_back(context.spriteSheetQueue.front());
    EXPECT_EQ(queued, (StringList{"parts", "a/b.c"}));
    // No record appears because no sheet was loaded here and the text did not come in through
    // addArmatureFileInfo.
    EXPECT_EQ(manager->getConfigFileRecord("chars/hero.json"), nullptr);

    // Queued with the switch off, the file lists no sheets for the main thread to load.
    request.autoLoadSpriteFile = false;
    // The context still points at the same request object, so the switch changed above takes
    // effect without building a new context.
    DataReaderHelper::loadContent(ArmatureFileKind::JSON, reinterpret_cast<const unsigned char*>(text.data()),
                                  text.size(), &context);
    EXPECT_TRUE(context.spriteSheetQueue.empty());
}

// Feeds the reader text that is broken, cut short, deeply nested or well formed with the wrong
// shape. The first half expects no definitions at all; the second shows that one bad value costs
// only that value, not the record around it.
TEST_F(ArmatureJsonTest, TextThatIsNotArmatureJsonAddsNothingItCannotRead) {
    // The 200 brackets balance, so this is not a matter of missing ends: it tries how the parser
    // copes with depth, and no level holds an armature member.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // The manager is not reset between these texts because none may leave anything behind. The
    // last one holds a proper "armature_data" member, but inside an array, and only a root object
    // is searched.
    for (const std::string& text :
         {std::string("not json"), std::string(R"({"armature_data": [{"name": "a")"), deep,
          std::string(R"({"armature_data": 5, "animation_data": {"name": "a"}, "texture_data": "t"})"),
          std::string("\xEF\xBB"), std::string(R"([{"armature_data": [{"name": "a"}]}])")}) {
        SCOPED_TRACE(text.substr(0, 40));
        readJson(text);
        EXPECT_TRUE(manager->getArmatureDatas().empty());
        EXPECT_TRUE(manager->getAnimationDatas().empty());
        EXPECT_TRUE(manager->getTextureDatas().empty());
    }

    // Values of the wrong kind read as absent; elements that are no objects make default records.
    readJson(R"({"content_scale": "big", "armature_data": [{"name": 5, "version": "new", "bone_data": [
        null, 3, {"name": "b", "x": "far", "z": 1e300, "display_data": [{"displayType": 1e300}]}]}]})");
    // The name was the number 5, which reads as no name, so the armature is stored under the empty
    // string. Its version "new" falls back to 0.1 in the same way.
    ArmatureData* armature = manager->getArmatureData("");
    ASSERT_NE(armature, nullptr);
    EXPECT_FLOAT_EQ(armature->dataVersion, 0.1f);
    BoneData* bone = armature->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    EXPECT_FLOAT_EQ(bone->x, 0.0f);
    // 1e300 is a number but fits no int, and converting it directly would be undefined behaviour,
    // so zOrder takes its default. The display kind below does the same and ends up as a sprite.
    EXPECT_EQ(bone->zOrder, 0);
    ASSERT_EQ(bone->displays.size(), 1);
    EXPECT_EQ(bone->getDisplayData(0)->displayType, DISPLAY_SPRITE);
}

// The data files are written by hand: one with a typing mistake is told once, by its name, where it
// breaks and what is wrong there; the armatures it would have defined are then not told again as
// missing (the file's warning explains them).
TEST_F(ArmatureJsonTest, ABrokenFileIsOneWarningNamingWhereItBreaks) {
    const struct {
        const char* path;
        const char* text;
        const char* warning;
    } cases[] = {
        {"chars/broken.json", "{\"armature_data\": [\n  {\"name\": \"a\"}\n  {\"name\": \"b\"}\n]}",
         "warning: ArmatureDataManager: \"chars/broken.json\" is not valid JSON: line 3, column 3: Missing a "
         "comma or ']' after an array element.\n"},
        {"chars/broken.xml", "<skeleton>\n<armatures>\n<armature name=\"a\">\n</armatures>\n</skeleton>",
         "warning: ArmatureDataManager: \"chars/broken.xml\" is not valid XML: line 3: not well-formed XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        writeText(c.path, c.text);
        bolt::LogCapture log;
        manager->addArmatureFileInfo(c.path);
        EXPECT_TRUE(manager->getArmatureDatas().empty());
        // rfind with position 0 can only match at the very start, which makes this a "begins with"
        // check. The expected XML warning is just such a beginning, without the rest of its line.
        EXPECT_EQ(log.text().rfind(c.warning, 0), 0u) << log.text();
        // The first line break must be the last character, so the log holds exactly one line. An
        // empty log would also pass, as npos equals 0 - 1, but the check above has already ruled
        // that out.
        EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << log.text();
        // The broken file counts as missing for as long as it is registered, and removing it
        // clears the mark. The second case therefore starts from a manager without one.
        EXPECT_TRUE(manager->hasMissingConfigFile());
        manager->removeArmatureFileInfo(c.path);
        EXPECT_FALSE(manager->hasMissingConfigFile());
    }
}

// Checks the two limits that keep a small file from asking for huge amounts of work: the number of
// records it may create and the largest frame index or length it may reach.
TEST_F(ArmatureJsonTest, AFileMakesOnlySoManyRecords) {
    // Armature, bone, then displays: a budget of four leaves room for two of them.
    LoadContext context;
    context.filePath = "test.json";
    // The budget is shared by the whole file and spent in reading order: "a", "b", display "1" and
    // display "2" use up all four. Display "3" is dropped, and so is the texture, although it sits
    // in another list.
    context.recordBudget = 4;
    DataReaderHelper::loadJsonContent(R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b",
        "display_data": [{"name": "1"}, {"name": "2"}, {"name": "3"}]}]}],
        "texture_data": [{"name": "t"}]})",
                                      &context);
    ASSERT_NE(manager->getArmatureData("a"), nullptr);
    EXPECT_EQ(manager->getArmatureData("a")->getBoneData("b")->displays.size(), 2);
    EXPECT_EQ(manager->getTextureData("t"), nullptr);

    // Frame lengths and indices are held to the frame count limit.
    manager->init();
    // Version 0.2 is used because there the indices are sums of "dr". Adding two lengths of
    // 2147483647 would overflow an int, so each length and the running sum are held to
    // kMaxFrameCount, and -5 counts as 0.
    readMovement("0.2", R"({"name": "b"})",
                 R"({"name": "b", "frame_data": [{"dr": 2147483647}, {"dr": 2147483647}, {"dr": -5}]})");
    ASSERT_NE(track("b"), nullptr);
    // Three frames are listed and the fourth is the closing frame this data version adds.
    ASSERT_EQ(track("b")->frames.size(), 4);
    EXPECT_EQ(track("b")->getFrameData(1)->frameIndex, DataReaderHelper::kMaxFrameCount);
    EXPECT_EQ(track("b")->getFrameData(2)->duration, 0);
    EXPECT_FLOAT_EQ(track("b")->duration, static_cast<float>(DataReaderHelper::kMaxFrameCount));
}

}  // namespace armature_json_test
}  // namespace studio
