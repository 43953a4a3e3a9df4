/*
 * Checks that the binary form of an armature file is read into the right bones, displays,
 * movements and textures. Each case is written as JSON, turned into a binary image, and either
 * handed straight to the reader or saved as a .slb file and loaded through the manager. The direct
 * way lets a test set the record budget or pass a damaged image; the file way is used where
 * sheets, listed paths or the file's record matter. Results are read back from the manager, so a
 * test that destroys it must fetch the new instance before going on.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "bolt/editor-support/layout/json/BJsonWriter.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"

namespace studio {
namespace armature_binary_test {

using StringList = std::vector<std::string>;

// The binary image of a JSON document (an object or an array).
std::string binaryOf(const std::string& json) {
    rapidjson::Document document;
    // Members stay in the order they are written and repeated keys are kept. The tests rely on
    // both: many records are read by position, and one document holds "armature_data" twice.
    document.Parse(json.c_str(), json.size());
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_FALSE(document.HasParseError()) << json;
    std::vector<char> image;
    std::string error;
    EXPECT_TRUE(BJsonWriter::write(document, &image, &error)) << error;
    // Built from the whole range, not from a C string, so zero bytes inside the image do not cut
    // it short.
    return std::string(image.begin(), image.end());
}

// The test character in the JSON form, version 1.2: colours by key, frame indices from "fi".
std::string characterJson() {
    // Order matters as much as the keys: an armature gives its version second and its bones
    // fourth, and a display gives its name, kind and skin list first. Moving a member for tidiness
    // can change what is read. The odd entries are deliberate: "hand" has a colour without blue
    // and display kind 7, and the first frame carries a "dr" of 99 that this version ignores.
    return R"({
  "content_scale": 1,
  "armature_data": [{
    "strVersion": "1.2", "version": 1.2, "name": "hero",
    "bone_data": [
      {"name": "body", "parent": "", "x": 1.5, "y": 2, "z": 1, "kX": 0.25, "cX": 2,
       "display_data": [{"name": "body.png", "displayType": 0, "skin_data": [{"x": 3, "y": 4, "cY": 0.5}]}]},
      {"name": "arm", "parent": "body", "z": 2, "color": {"a": 128, "r": 255, "g": 10, "b": 20},
       "display_data": [
         {"name": "arm.png", "displayType": 0, "skin_data": [{"kY": 0.5}]},
         {"name": "sword", "displayType": 1, "skin_data": [{}]},
         {"name": "", "displayType": 2, "skin_data": [{}], "plist": "fire.plist"}]},
      {"name": "hand", "parent": "arm", "color": {"a": 10, "r": 20, "g": 30},
       "display_data": [{"name": "hand.png", "displayType": 7, "skin_data": [{}]}]}]
  }],
  "animation_data": [{"name": "hero", "mov_data": [
    {"name": "walk", "dr": 6, "to": 4, "drTW": 12, "lp": true, "sc": 0.5, "twE": 2, "mov_bone_data": [
      {"name": "body", "dl": 1.5, "frame_data": [
        {"x": 0, "y": 10, "fi": 0, "dr": 99, "twE": -1, "twEP": [0.1, 0.2, 0.9, 1.0], "evt": "step",
         "bd_src": 770, "bd_dst": 1, "tweenFrame": false},
        {"x": 4, "fi": 3, "kX": 6.0, "dI": 1, "color": {"a": 1, "r": 2, "g": 3, "b": 4}}]}]},
    {"name": "idle", "lp": false, "mov_bone_data": []}]}],
  "texture_data": [{"name": "body", "width": 40, "height": 60, "pX": 0.25, "pY": 0.75,
    "contour_data": [{"vertex": [{"x": 0, "y": 0}, {"x": 40, "y": 5}, {"x": 20, "y": 60}]}]}],
  "config_file_path": ["sheets/parts.png", "fire.png"]
})";
}

class ArmatureBinaryTest : public armature_test::ArmatureFilesTest {
protected:
    // Reads the document as the binary file "chars/test.slb" would be read.
    void readBinary(const std::string& json, std::size_t recordBudget = DataReaderHelper::kMaxRecordsPerFile) {
        readImage(binaryOf(json), recordBudget);
    }
    void readImage(const std::string& image, std::size_t recordBudget = DataReaderHelper::kMaxRecordsPerFile) {
        // Stands in for the context a real load would have. The path need not exist on disk,
        // because the bytes come from the image; the base path is the folder that names in the
        // document are resolved against.
        LoadContext context;
        context.filePath = "chars/test.slb";
        context.baseFilePath = "chars/";
        context.recordBudget = recordBudget;
        // The size is passed along with the pointer, so a truncated image is seen with exactly the
        // bytes it has left.
        DataReaderHelper::loadBinaryContent(reinterpret_cast<const unsigned char*>(image.data()), image.size(),
                                            &context);
    }
    // An armature "a" of the given version and bones, then an animation "a" of the given movements.
    void readArmatureFile(const std::string& version, const std::string& bones, const std::string& movements) {
        // The version is pasted in as a bare JSON number, and the bones and movements as the
        // insides of arrays, so an empty string gives an empty list. "strVersion" is there only to
        // keep the version in second place.
        readBinary(R"({"armature_data": [{"strVersion": "", "version": )" + version +
                   R"(, "name": "a", "bone_data": [)" + bones + R"(]}], "animation_data": [{"name": "a", "mov_data": [)" +
                   movements + "]}]}");
    }
    // Looks the animation up on each call instead of keeping a pointer, so it stays usable after a
    // test has replaced the manager. Null when either the animation "a" or the movement is absent.
    MovementData* movement(const std::string& name) {
        AnimationData* animation = manager->getAnimationData("a");
        return animation ? animation->getMovement(name) : nullptr;
    }
};

TEST_F(ArmatureBinaryTest, ACharacterFileBecomesItsDefinitionsAndLoadsItsSheets) {
    // The sheets must be on disk before the load, at the places the document's relative names lead
    // to: "sheets/parts.png" listed in chars/hero.slb means chars/sheets/parts.plist.
    writePng("chars/sheets/parts.png", 32, 32);
    bolt::ValueMap frameMap;
    frameMap["body.png"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{16,16}}"));
    writePlist("chars/sheets/parts.plist", bolt::sprite_frame_test::sheet(2, frameMap, "parts.png"));
    // A particle system's settings rather than a list of frames, because the document names
    // "fire.png" among its sheets and "fire.plist" as a display.
    bolt::ValueMap particle;
    particle["particleLifespan"] = bolt::Value(2.0);
    writePlist("chars/fire.plist", particle);
    writeText("chars/hero.slb", binaryOf(characterJson()));
    manager->addArmatureFileInfo("chars/hero.slb");

    ArmatureData* armature = manager->getArmatureData("hero");
    ASSERT_NE(armature, nullptr);
    EXPECT_FLOAT_EQ(armature->dataVersion, 1.2f);
    EXPECT_EQ(armature->bones.size(), 3);
    BoneData* body = armature->getBoneData("body");
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->x, 1.5f);
    EXPECT_FLOAT_EQ(body->y, 2.0f);  // not negated
    EXPECT_EQ(body->zOrder, 1);
    EXPECT_FLOAT_EQ(body->skewX, 0.25f);  // radians as they stand
    EXPECT_FLOAT_EQ(body->scaleX, 2.0f);
    EXPECT_FLOAT_EQ(body->scaleY, 1.0f);
    EXPECT_FALSE(body->hasColor);
    ASSERT_EQ(body->displays.size(), 1);
    // The cast checks the concrete class of the record as well as its kind number; it gives null
    // if the reader made another class.
    auto* skin = dynamic_cast<SpriteDisplayData*>(body->getDisplayData(0));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->displayName, "body.png");
    EXPECT_FLOAT_EQ(skin->skinTransform.x, 3.0f);
    EXPECT_FLOAT_EQ(skin->skinTransform.y, 4.0f);
    EXPECT_FLOAT_EQ(skin->skinTransform.scaleY, 0.5f);
    // The skin entry names no skew, so it keeps the default of 0, while the scale it does name,
    // "cY", is 0.5.
    EXPECT_FLOAT_EQ(skin->skinTransform.skewX, 0.0f);

    BoneData* arm = armature->getBoneData("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->parentName, "body");
    EXPECT_TRUE(arm->hasColor);
    EXPECT_EQ((std::vector<int>{arm->alpha, arm->red, arm->green, arm->blue}), (std::vector<int>{128, 255, 10, 20}));
    ASSERT_EQ(arm->displays.size(), 3);
    EXPECT_EQ(arm->getDisplayData(0)->displayType, DISPLAY_SPRITE);
    EXPECT_FLOAT_EQ(dynamic_cast<SpriteDisplayData*>(arm->getDisplayData(0))->skinTransform.skewY, 0.5f);
    EXPECT_NE(dynamic_cast<ArmatureDisplayData*>(arm->getDisplayData(1)), nullptr);
    EXPECT_EQ(arm->getDisplayData(1)->displayName, "sword");
    EXPECT_NE(dynamic_cast<ParticleDisplayData*>(arm->getDisplayData(2)), nullptr);
    // A particle display has an empty name in the file; its "plist" entry, placed beside the file,
    // becomes the name instead.
    EXPECT_EQ(arm->getDisplayData(2)->displayName, "chars/fire.plist");

    // A colour without all four channels is a colour that keeps every channel whole.
    BoneData* hand = armature->getBoneData("hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_TRUE(hand->hasColor);
    EXPECT_EQ((std::vector<int>{hand->alpha, hand->red, hand->green, hand->blue}),
              (std::vector<int>{255, 255, 255, 255}));
    // Another kind number: a sprite record without a name that keeps the number.
    ASSERT_EQ(hand->displays.size(), 1);
    EXPECT_NE(dynamic_cast<SpriteDisplayData*>(hand->getDisplayData(0)), nullptr);
    EXPECT_EQ(hand->getDisplayData(0)->displayType, 7);
    EXPECT_TRUE(hand->getDisplayData(0)->displayName.empty());

    AnimationData* animation = manager->getAnimationData("hero");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->movementNames, (StringList{"walk", "idle"}));
    MovementData* walk = animation->getMovement("walk");
    EXPECT_EQ(walk->duration, 6);
    // Three separate counts that are easy to swap: "dr" is the movement's own length, "to" the
    // frames to blend into it, and "drTW" the length it is stretched to.
    EXPECT_EQ(walk->durationTo, 4);
    EXPECT_EQ(walk->durationTween, 12);
    EXPECT_TRUE(walk->loop);
    EXPECT_FLOAT_EQ(walk->scale, 0.5f);
    EXPECT_EQ(walk->easingType, 2);  // not remapped
    EXPECT_FALSE(animation->getMovement("idle")->loop);

    // From 0.3 on: frame indices from "fi", durations ignored, no closing frame, skews as read.
    MovementBoneData* track = walk->getMovementBoneData("body");
    ASSERT_NE(track, nullptr);
    EXPECT_FLOAT_EQ(track->delay, 1.5f);
    // Zero although the first frame says "dr": 99, since nothing is summed up for this version.
    // That frame's own duration stays at 1 for the same reason.
    EXPECT_FLOAT_EQ(track->duration, 0.0f);
    ASSERT_EQ(track->frames.size(), 2);
    FrameData* first = track->getFrameData(0);
    FrameData* second = track->getFrameData(1);
    EXPECT_EQ(first->frameIndex, 0);
    EXPECT_EQ(second->frameIndex, 3);
    EXPECT_EQ(first->duration, 1);
    EXPECT_FLOAT_EQ(first->y, 10.0f);
    EXPECT_FLOAT_EQ(first->skewX, 0.0f);
    // 6.0 is more than half a turn away from the 0 before it, yet both stay as written. The same
    // pair in a version 0.2 file has its first skew moved, as the test of older files shows.
    EXPECT_FLOAT_EQ(second->skewX, 6.0f);
    EXPECT_EQ(first->easingType, -1);
    // The count comes from the length of the "twEP" list; a frame without the list has a count of
    // 0.
    ASSERT_EQ(first->easingParamCount, 4);
    EXPECT_FLOAT_EQ(first->easingParams[2], 0.9f);
    EXPECT_EQ(second->easingParamCount, 0);
    EXPECT_EQ(first->eventName, "step");
    EXPECT_EQ(first->blendFunc.src, 770u);
    EXPECT_EQ(first->blendFunc.dst, 1u);
    EXPECT_FALSE(first->tweened);
    // Tweening is on unless the frame turns it off: the second frame has no "tweenFrame" member
    // and still tweens.
    EXPECT_TRUE(second->tweened);
    EXPECT_EQ(second->displayIndex, 1);
    EXPECT_TRUE(second->hasColor);
    EXPECT_EQ((std::vector<int>{second->alpha, second->red, second->green, second->blue}),
              (std::vector<int>{1, 2, 3, 4}));

    // Pivots as stored; vertices in the reverse of the file's order, unscaled and not negated.
    TextureData* texture = manager->getTextureData("body");
    ASSERT_NE(texture, nullptr);
    EXPECT_FLOAT_EQ(texture->width, 40.0f);
    EXPECT_FLOAT_EQ(texture->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.75f);
    ASSERT_EQ(texture->contours.size(), 1);
    const std::vector<bolt::Vec2>& vertices = texture->getContourData(0)->vertices;
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[0], bolt::Vec2(20, 60));
    EXPECT_EQ(vertices[1], bolt::Vec2(40, 5));
    EXPECT_EQ(vertices[2], bolt::Vec2(0, 0));

    // Every listed sheet is loaded beside the file, a particle system's list included.
    const ConfigFileRecord* record = manager->getConfigFileRecord("chars/hero.slb");
    ASSERT_NE(record, nullptr);
    // The extension is swapped for .plist and the file's folder put in front, in the order of the
    // list: "fire.png" becomes "chars/fire.plist".
    EXPECT_EQ(record->plistFiles, (StringList{"chars/sheets/parts.plist", "chars/fire.plist"}));
    EXPECT_NE(frames->getSpriteFrameByName("body.png"), nullptr);
    EXPECT_EQ(record->armatureNames, StringList{"hero"});
    EXPECT_EQ(record->textureNames, StringList{"body"});
}

TEST_F(ArmatureBinaryTest, SheetsAreNotLoadedWhenTheCallerNamesItsOwn) {
    writePng("chars/sheets/parts.png", 32, 32);
    bolt::ValueMap frameMap;
    frameMap["body.png"] = bolt::Value(bolt::sprite_frame_test::frame2("{{0,0},{16,16}}"));
    writePlist("chars/sheets/parts.plist", bolt::sprite_frame_test::sheet(2, frameMap, "parts.png"));
    writeText("chars/hero.slb", binaryOf(characterJson()));
    // The same document lists "fire.png" too, so a record holding only the caller's sheet shows
    // that the document's own list was passed over.
    manager->addArmatureFileInfo("chars/sheets/parts.png", "chars/sheets/parts.plist", "chars/hero.slb");
    ASSERT_NE(manager->getArmatureData("hero"), nullptr);
    EXPECT_EQ(manager->getConfigFileRecord("chars/hero.slb")->plistFiles, StringList{"chars/sheets/parts.plist"});
}

TEST_F(ArmatureBinaryTest, OlderFilesCarryDurationsColoursFirstAndClosingFrames) {
    // Version 0.2: durations give the frame indices, "fi" is ignored, a skew more than half a turn
    // from the next one is brought near it, and a node's colour is its first child ("color" is
    // an ordinary key then).
    readArmatureFile("0.2", R"({"c": {"a": 5, "r": 6, "g": 7, "b": 8}, "name": "b"})",
                     R"({"name": "m", "mov_bone_data": [{"name": "b", "frame_data": [
                          {"x": 1, "dr": 2, "fi": 40, "kX": 0, "color": {"a": 1, "r": 1, "g": 1, "b": 1}},
                          {"colour": {"a": 1, "r": 2, "g": 3, "b": 4}, "x": 2, "dr": 3, "kX": 6.0},
                          {"x": 3, "dr": 1, "kX": 6.0}]}]})");
    BoneData* bone = manager->getArmatureData("a") ? manager->getArmatureData("a")->getBoneData("b") : nullptr;
    ASSERT_NE(bone, nullptr);
    EXPECT_TRUE(bone->hasColor);
    EXPECT_EQ((std::vector<int>{bone->alpha, bone->red, bone->green, bone->blue}), (std::vector<int>{5, 6, 7, 8}));

    ASSERT_NE(movement("m"), nullptr);
    MovementBoneData* track = movement("m")->getMovementBoneData("b");
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->frames.size(), 4);
    // Durations 2, 3 and 1 add up to starts of 0, 2 and 5, and the closing frame begins where the
    // last one ends, at 6. The "fi" of 40 on the first frame has no effect.
    const int starts[] = {0, 2, 5, 6};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(track->getFrameData(i)->frameIndex, starts[i]) << i;
    EXPECT_FLOAT_EQ(track->duration, 6.0f);
    // The first frame does have a "color" member, but it comes last, so it is not taken. The
    // second frame's colour counts although its key is spelt "colour", because only its place
    // matters.
    EXPECT_FALSE(track->getFrameData(0)->hasColor);
    EXPECT_TRUE(track->getFrameData(1)->hasColor);
    EXPECT_EQ(track->getFrameData(1)->blue, 4);
    // 6.0 - 0 is more than pi, so the first skew gains a full turn: 0 becomes about 6.283, which
    // is only 0.283 away from the next frame's 6.0. Tweening then takes the short way round.
    EXPECT_NEAR(track->getFrameData(0)->skewX, 2 * M_PI, 1e-5);
    // The closing frame is a copy of the last, not the last itself.
    FrameData* last = track->getFrameData(2);
    FrameData* closing = track->getFrameData(3);
    // Were they the same object, setting the closing frame's index to 6 would also move the last
    // frame away from 5.
    EXPECT_NE(closing, last);
    EXPECT_FLOAT_EQ(closing->x, 3.0f);
    EXPECT_EQ(last->frameIndex, 5);

    // From 1.1 on the first child is no colour.
    ArmatureDataManager::destroyInstance();
    manager = ArmatureDataManager::getInstance();
    readArmatureFile("1.1", R"({"c": {"a": 5, "r": 6, "g": 7, "b": 8}, "name": "b"})", "");
    ASSERT_NE(manager->getArmatureData("a"), nullptr);
    // The bone is the same as in the 0.2 file above; only the version differs, so the version
    // alone decides whether a leading child is a colour.
    EXPECT_FALSE(manager->getArmatureData("a")->getBoneData("b")->hasColor);
}

TEST_F(ArmatureBinaryTest, ContentScaleScalesWhatFollowsIt) {
    // The scale takes effect where it stands in the document, which is why "armature_data" is
    // written once before and once after it. With a scale of 2, the same bone position (2, 3)
    // stays as it is in "a" and becomes (4, 6) in "b".
    readBinary(R"({"armature_data": [{"s": "", "version": 1.2, "name": "a", "bone_data": [
                     {"name": "early", "x": 2, "y": 3}]}],
                   "content_scale": 2,
                   "armature_data": [{"s": "", "version": 1.2, "name": "b", "bone_data": [
                     {"name": "late", "x": 2, "y": 3,
                      "display_data": [{"name": "s", "displayType": 0, "skin_data": [{"x": 4, "y": 5}]}]}]}],
                   "animation_data": [{"name": "b", "mov_data": [{"name": "m", "mov_bone_data": [
                     {"name": "late", "frame_data": [{"x": 1, "y": -1}]}]}]}],
                   "texture_data": [{"name": "t", "pX": 3, "contour_data": [{"vertex": [{"x": 7, "y": 8}]}]}]})");
    ASSERT_NE(manager->getArmatureData("a"), nullptr);
    BoneData* early = manager->getArmatureData("a")->getBoneData("early");
    EXPECT_EQ(bolt::Vec2(early->x, early->y), bolt::Vec2(2, 3));
    ASSERT_NE(manager->getArmatureData("b"), nullptr);
    BoneData* late = manager->getArmatureData("b")->getBoneData("late");
    EXPECT_EQ(bolt::Vec2(late->x, late->y), bolt::Vec2(4, 6));
    const BaseData& skin = dynamic_cast<SpriteDisplayData*>(late->getDisplayData(0))->skinTransform;
    EXPECT_EQ(bolt::Vec2(skin.x, skin.y), bolt::Vec2(8, 10));
    AnimationData* animation = manager->getAnimationData("b");
    ASSERT_NE(animation, nullptr);
    FrameData* frame = animation->getMovement("m")->getMovementBoneData("late")->getFrameData(0);
    // Frame offsets are scaled with their sign kept: (1, -1) becomes (2, -2).
    EXPECT_EQ(bolt::Vec2(frame->x, frame->y), bolt::Vec2(2, -2));
    TextureData* texture = manager->getTextureData("t");
    ASSERT_NE(texture, nullptr);
    // Textures come after the scale too, yet neither their pivots nor their contour points are
    // multiplied.
    EXPECT_FLOAT_EQ(texture->pivotX, 3.0f);
    EXPECT_EQ(texture->getContourData(0)->vertices, std::vector<bolt::Vec2>{bolt::Vec2(7, 8)});
}

TEST_F(ArmatureBinaryTest, MovementFlagsAndScale) {
    // Each row fills in part of one movement. A movement without "lp" loops and one without "sc"
    // has a scale of 1. The number 1 counts as true, but a string never does here, not even
    // "true".
    const struct {
        const char* members;
        bool loop;
        float scale;
    } cases[] = {
        {R"("lp": true)", true, 1.0f},   {R"("lp": 1)", true, 1.0f},      {R"("lp": false)", false, 1.0f},
        {R"("lp": "true")", false, 1.0f}, {R"("lp": "0")", false, 1.0f},  {R"("sc": 2)", true, 2.0f},
        {R"("dr": 4, "sc": 0.5)", true, 0.5f},
    };
    for (const auto& c : cases) {
        // Every case defines the same names "a" and "m", so the manager is replaced to keep an
        // earlier movement from answering for one that failed to load. The old pointer is no
        // longer valid, hence the new getInstance.
        ArmatureDataManager::destroyInstance();
        manager = ArmatureDataManager::getInstance();
        readArmatureFile("1.2", "", std::string(R"({"name": "m", )") + c.members + "}");
        ASSERT_NE(movement("m"), nullptr) << c.members;
        EXPECT_EQ(movement("m")->loop, c.loop) << c.members;
        EXPECT_FLOAT_EQ(movement("m")->scale, c.scale) << c.members;
    }
}

TEST_F(ArmatureBinaryTest, RecordsMissingTheirPositionalChildrenAreSkipped) {
    // Displays: a wrong key at the kind's place, too few children, a sprite skin list without an
    // element; the bone keeps its good displays in order. A vertex needs both coordinates.
    readBinary(R"({"armature_data": [
        {"s": "", "version": 1.2, "name": "short"},
        {"s": "", "version": 1.2, "name": "a", "bone_data": [{"name": "b", "display_data": [
          {"name": "first", "displayType": 0, "skin_data": [{}]},
          {"name": "wrong", "type": 0, "skin_data": [{}]},
          {"name": "two", "displayType": 0},
          {"name": "bare", "displayType": 0, "skin_data": []},
          [],
          {"name": "last", "displayType": 1, "skin_data": []}]}]}],
      "texture_data": [{"name": "t", "contour_data": [{"vertex": [{"x": 1}, {"x": 2, "y": 3}, [4, 5]]}, {}, 9]}]})");
    // Only three members, so there is nothing in the fourth place where the bones belong, and the
    // armature is not added at all rather than added empty.
    EXPECT_EQ(manager->getArmatureData("short"), nullptr);
    ASSERT_NE(manager->getArmatureData("a"), nullptr);
    BoneData* bone = manager->getArmatureData("a")->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    StringList names;
    for (DisplayData* display : bone->displays) names.push_back(display->displayName);
    // "last" has an empty skin list just like "bare", but it is an armature display, which needs
    // no skin element. Only the sprite is dropped for that.
    EXPECT_EQ(names, (StringList{"first", "last"}));
    TextureData* texture = manager->getTextureData("t");
    ASSERT_NE(texture, nullptr);
    // The empty object and the bare number 9 still count as contours, without vertices, so the
    // contours after a bad entry would keep their indices.
    ASSERT_EQ(texture->contours.size(), 3);
    // The first vertex lacks a y and is left out. The plain array [4, 5] is accepted because the
    // coordinates are read by place, and it comes first because the order is reversed.
    EXPECT_EQ(texture->getContourData(0)->vertices, (std::vector<bolt::Vec2>{bolt::Vec2(4, 5), bolt::Vec2(2, 3)}));
    EXPECT_TRUE(texture->getContourData(1)->vertices.empty());
}

TEST_F(ArmatureBinaryTest, DamagedAndHostileFilesAreBounded) {
    // No image, a root array, every truncation of a good file: nothing is added, nothing is read
    // past the bytes (the sanitizer watches an exact-size copy).
    readImage("");
    // A well-formed image whose root is an array: the reader expects an object there, so the
    // armature list inside is not reached.
    readBinary(R"([{"armature_data": []}])");
    const std::string image = binaryOf(characterJson());
    // Stops one byte short of the full size, since the complete image would load and fill the
    // manager. The manager is not replaced between attempts, so the two checks below cover them
    // all.
    for (std::size_t size = 0; size < image.size(); ++size) readImage(image.substr(0, size));
    EXPECT_TRUE(manager->getArmatureDatas().empty());
    EXPECT_TRUE(manager->getAnimationDatas().empty());

    // Counts far past any clip and numbers past a float are held.
    readArmatureFile("0.2", R"({"name": "b", "z": 99999999999, "x": 1e300})",
                     R"({"name": "m", "dr": 99999999999, "mov_bone_data": [{"name": "b", "frame_data": [
                          {"dr": 2147483647}, {"dr": 2147483647}, {"dr": -5}]}]})");
    BoneData* bone = manager->getArmatureData("a")->getBoneData("b");
    // The number is held at the edge of the type instead of wrapping, and the position below
    // becomes the largest float rather than infinity.
    EXPECT_EQ(bone->zOrder, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(bone->x, std::numeric_limits<float>::max());
    EXPECT_EQ(movement("m")->duration, DataReaderHelper::kMaxFrameCount);
    MovementBoneData* track = movement("m")->getMovementBoneData("b");
    // The first duration is cut to the cap, so the second frame starts there. Adding the second
    // duration, just as large, would overflow an int, yet the track's total still ends at the cap.
    // The negative duration counts as 0.
    EXPECT_EQ(track->getFrameData(1)->frameIndex, DataReaderHelper::kMaxFrameCount);
    EXPECT_EQ(track->getFrameData(2)->duration, 0);
    EXPECT_FLOAT_EQ(track->duration, static_cast<float>(DataReaderHelper::kMaxFrameCount));

    // A file may make only so many records: what lies beyond the budget is not read.
    ArmatureDataManager::destroyInstance();
    manager = ArmatureDataManager::getInstance();
    readBinary(R"({"armature_data": [{"s": "", "version": 1.2, "name": "a", "bone_data": [
                                       {"name": "1"}, {"name": "2"}, {"name": "3"}, {"name": "4"}]},
                                     {"s": "", "version": 1.2, "name": "b", "bone_data": []}]})",
               3);
    ASSERT_NE(manager->getArmatureData("a"), nullptr);
    // A budget of 3 is spent on the armature itself and its first two bones. Bones "3" and "4" are
    // left out and so is the armature "b", but what was read before the budget ran out is kept.
    EXPECT_EQ(manager->getArmatureData("a")->bones.size(), 2);
    EXPECT_EQ(manager->getArmatureData("b"), nullptr);
}

TEST_F(ArmatureBinaryTest, ListedFilesStayInsideTheBundle) {
    writeText("chars/out.slb", binaryOf(R"({
      "armature_data": [{"s": "", "version": 1.2, "name": "a", "bone_data": [{"name": "b", "display_data": [
        {"name": "", "displayType": 2, "skin_data": [], "plist": "../../secret.plist"}]}]}],
      "config_file_path": ["../up.png", "/etc/abs.png", "sub/../../up.png", "", "noextension"]})"));
    // Loaded through the manager and not by readBinary, because the check at the end needs the
    // record of sheets that were asked for.
    manager->addArmatureFileInfo("chars/out.slb");
    BoneData* bone = manager->getArmatureData("a") ? manager->getArmatureData("a")->getBoneData("b") : nullptr;
    ASSERT_NE(bone, nullptr);
    // The display survives with its kind although its plist climbs out of the folder; only the
    // name is left empty, so nothing can be loaded by it.
    ASSERT_EQ(bone->displays.size(), 1);
    EXPECT_EQ(bone->getDisplayData(0)->displayType, DISPLAY_PARTICLE);
    EXPECT_TRUE(bone->getDisplayData(0)->displayName.empty());
    // A name without an extension is taken whole.
    EXPECT_EQ(manager->getConfigFileRecord("chars/out.slb")->plistFiles, StringList{"chars/noextension.plist"});
}

}  // namespace armature_binary_test
}  // namespace studio
