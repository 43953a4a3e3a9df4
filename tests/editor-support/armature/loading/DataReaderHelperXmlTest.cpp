/*
 * Checks how armature data in XML form is read into ArmatureDataManager. The XML path does more
 * conversion than the JSON one: angles come in degrees, y is flipped, colours are built from
 * percentages and offsets, and a child bone's frames are made relative to its parent's. Most tests
 * build a short text, pass it to loadXmlContent and look the result up by name, while tests about
 * whole files go through addArmatureFileInfo. Where a test needs an empty manager halfway through,
 * it destroys the singleton and must fetch the pointer again before going on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"

namespace studio {
namespace armature_xml_test {

// One degree in radians, pi / 180, so that expected angles can be written in degrees, the unit the
// XML uses.
constexpr float kDegree = 0.017453292f;

// Adds text-based helpers to the shared file fixture. They need no files on disk, and readXml also
// lets a test lower the record budget to a number small enough to count by hand.
class ArmatureXmlTest : public armature_test::ArmatureFilesTest {
protected:
    // Reads the text as the XML file "test.xml" would be read.
    void readXml(const std::string& text, std::size_t recordBudget = DataReaderHelper::kMaxRecordsPerFile) {
        // No base path is set, since the texts read through this helper list no files that would
        // have to be found.
        LoadContext context;
        context.filePath = "test.xml";
        context.recordBudget = recordBudget;
        DataReaderHelper::loadXmlContent(text, &context);
    }
    // An armature "a" with the given bones and an animation of one movement "m" holding `tracks`.
    void readMovement(const std::string& bones, const std::string& tracks, const std::string& version = "1.5") {
        // The version belongs to the root element and so applies to armatures and animations
        // alike. The default of 1.5 lies below 2.0, where positions still come from plain "x" and
        // "y".
        readXml(R"(<s version=")" + version + R"("><armatures><armature name="a">)" + bones +
                R"(</armature></armatures><animations><animation name="a"><mov name="m" dr="9">)" + tracks +
                "</mov></animation></animations></s>");
    }
    // Gives null if the animation, the movement or the track is absent, so a test needs a single
    // check before it reads frames.
    MovementBoneData* track(const std::string& boneName) {
        AnimationData* animation = manager->getAnimationData("a");
        if (!animation || !animation->getMovement("m")) return nullptr;
        return animation->getMovement("m")->getMovementBoneData(boneName);
    }
};

TEST_F(ArmatureXmlTest, ACharacterFileBecomesItsDefinitions) {
    // Going through a real file tests the choice of reader by extension along with the parsing.
    writeText("chars/hero.xml", armature_test::characterXml("hero"));
    manager->addArmatureFileInfo("chars/hero.xml");

    armature_test::expectCharacterShape(manager, "hero");
    // An ASSERT that fails in the helper does not end this test by itself, and the lines below
    // read through pointers the helper has checked.
    if (HasFatalFailure()) return;
    EXPECT_FLOAT_EQ(manager->getArmatureData("hero")->dataVersion, 0.1f);
    AnimationData* animation = manager->getAnimationData("hero");
    MovementData* walk = animation->getMovement("walk");
    EXPECT_EQ(walk->easingType, 0);  // "NaN"
    MovementBoneData* body = walk->getMovementBoneData("body");
    EXPECT_FLOAT_EQ(body->getFrameData(1)->y, -10.0f);
    // 0.5236 radians is 30 degrees. The tolerance allows for rounding in the conversion from
    // degrees, which the JSON values do not go through.
    EXPECT_NEAR(body->getFrameData(1)->skewY, -0.5236f, 1e-4);
    // The reader appends this frame after the last listed one to mark the end of the track. It
    // must not repeat the event or sound name, or they would be attached to two frames.
    FrameData* closing = body->getFrameData(3);
    EXPECT_EQ(closing->duration, 1);
    EXPECT_TRUE(closing->eventName.empty());  // the names stay with the frame they belong to
    EXPECT_EQ(body->getFrameData(2)->eventName, "land");
    EXPECT_EQ(body->getFrameData(2)->soundName, "thud");

    MovementBoneData* armTrack = walk->getMovementBoneData("arm");
    ASSERT_NE(armTrack, nullptr);
    EXPECT_FLOAT_EQ(armTrack->delay, 0.5f);  // "dl" 1.5, one frame off
    EXPECT_EQ(armTrack->getFrameData(0)->easingType, 3);  // the editor's 2
    EXPECT_NEAR(armTrack->getFrameData(0)->x, 1.0f, 1e-6);  // relative to the body's frame at 0

    // Colour: percentages of 255 plus offsets; an absent blue pair keeps the whole channel.
    FrameData* hand = animation->getMovement("attack")->getMovementBoneData("hand")->getFrameData(0);
    EXPECT_TRUE(hand->hasColor);
    EXPECT_EQ(hand->alpha, 127);
    EXPECT_EQ(hand->red, 255);
    EXPECT_EQ(hand->green, 40);
    EXPECT_EQ(hand->blue, 255);
    EXPECT_EQ(hand->blendFunc, bolt::BlendFunc::ADDITIVE);
    EXPECT_FALSE(body->getFrameData(0)->hasColor);

    TextureData* texture = manager->getTextureData("body");
    ASSERT_NE(texture, nullptr);
    EXPECT_FLOAT_EQ(texture->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.5f);
    EXPECT_EQ(texture->width, 0.0f);
    ASSERT_EQ(texture->contours.size(), 1);
    const std::vector<bolt::Vec2>& vertices = texture->getContourData(0)->vertices;
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_FLOAT_EQ(vertices[1].x, 40.0f);
    EXPECT_FLOAT_EQ(vertices[1].y, -5.0f);
}

// Each channel is its percentage of 255 plus its offset, with 100 and 0 for absent parts. So aM 50
// gives 127.5, cut to 127; b -20 gives 255 - 20 = 235; rM 20 with r 1 gives 51 + 1 = 52; and gM
// 100 with g -255 gives 0.
TEST_F(ArmatureXmlTest, ColourTransformsTakeOffsetsAndPercentages) {
    const struct {
        const char* attributes;
        int alpha, red, green, blue;
    } cases[] = {
        {R"(aM="50" a="0")", 127, 255, 255, 255},
        {R"(b="-20")", 255, 255, 255, 235},
        {R"(bM="0")", 255, 255, 255, 0},
        {R"(rM="20" r="1" gM="100" g="-255")", 255, 52, 0, 255},
        // Out of any sensible range: held to the integer range, never undefined.
        {R"(a="2147483647" aM="2147483647" r="-2147483648" rM="-2147483648")", 2147483647, -2147483647 - 1, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        // destroyInstance ends the life of the manager the fixture points to, so the pointer has
        // to be fetched again. The fresh manager keeps the colour of one case from being taken for
        // that of the next.
        ArmatureDataManager::destroyInstance();
        manager = ArmatureDataManager::getInstance();
        readMovement(R"(<b name="bone"/>)", std::string(R"(<b name="bone"><f dr="1"><colorTransform )") +
                                                c.attributes + "/></f></b>");
        ASSERT_NE(track("bone"), nullptr);
        FrameData* frame = track("bone")->getFrameData(0);
        EXPECT_EQ(frame->alpha, c.alpha);
        EXPECT_EQ(frame->red, c.red);
        EXPECT_EQ(frame->green, c.green);
        EXPECT_EQ(frame->blue, c.blue);
    }
}

// Neighbouring skews may differ by at most half a turn, and the later frame is the fixed one. The
// closing frame repeats -120. Going back, 120 is 240 above -120 and becomes 120 - 360 = -240; then
// 0 is 240 above that and becomes -360. Working from the front would give other values, so the
// order matters.
TEST_F(ArmatureXmlTest, SkewsAreNormalisedFromTheLastFrameBack) {
    readMovement(R"(<b name="bone"/>)", R"(<b name="bone"><f kX="0" dr="1"/><f kX="120" dr="1"/><f kX="-120" dr="1"/></b>)");
    MovementBoneData* bone = track("bone");
    ASSERT_NE(bone, nullptr);
    // Three listed frames and the closing one.
    ASSERT_EQ(bone->frames.size(), 4);
    const float expected[] = {-360, -240, -120, -120};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(bone->getFrameData(i)->skewX, expected[i] * kDegree, 1e-4) << i;
}

// Only positions are given, with no rotation or scale, so making a frame relative is a plain
// subtraction. At times 0 and 1 that is 15 - 10 = 5. From time 2 on it is 15 - 20 = -5, and y is 0
// - (-4) = 4 because the parent's 4 was flipped to -4 first. The child's track stands before the
// parent's in the text, so the result may not depend on their order.
TEST_F(ArmatureXmlTest, ChildFramesAreReadRelativeToTheParentFrameOfTheirTime) {
    // Parent frames span 0-1 (x 10) and 2-5 (x 20, y 4); each child frame sits at x 15, y 0.
    readMovement(R"(<b name="p"/><b name="c" parent="p"/>)",
                 R"(<b name="c"><f x="15" dr="1"/><f x="15" dr="1"/><f x="15" dr="1"/><f x="15" dr="3"/></b>
                    <b name="p"><f x="10" dr="2"/><f x="20" y="4" dr="4"/></b>)");
    MovementBoneData* child = track("c");
    ASSERT_NE(child, nullptr);
    // Four listed frames starting at 0, 1, 2 and 3, plus the closing frame, which repeats the last
    // position.
    ASSERT_EQ(child->frames.size(), 5);
    const struct {
        float x, y;
    } expected[] = {{5, 0}, {5, 0}, {-5, 4}, {-5, 4}, {-5, 4}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(child->getFrameData(i)->x, expected[i].x, 1e-5) << i;
        EXPECT_NEAR(child->getFrameData(i)->y, expected[i].y, 1e-5) << i;
    }

    // From tool version 2.0 positions come from the prefixed keys, parents' too.
    ArmatureDataManager::destroyInstance();
    manager = ArmatureDataManager::getInstance();
    // Plain and prefixed keys are both present with different values, so using the wrong one
    // shows: the prefixed pair gives 15 - 10 = 5, while the plain pair would give 99 - 50 = 49.
    readMovement(R"(<b name="p"/><b name="c" parent="p"/>)",
                 R"(<b name="c"><f x="99" bolt_x="15" bolt_y="2" dr="1"/></b><b name="p"><f bolt_x="10" x="50" dr="1"/></b>)",
                 "2.0");
    ASSERT_NE(track("c"), nullptr);
    EXPECT_NEAR(track("c")->getFrameData(0)->x, 5, 1e-5);
    EXPECT_NEAR(track("c")->getFrameData(0)->y, -2, 1e-5);
}

// Puts many irregular elements into one text to show which are dropped, which are kept and which
// of two equal names wins. Armatures and tracks differ here: the later armature "a" replaces the
// earlier one, but the first track of a bone within a movement stays.
TEST_F(ArmatureXmlTest, RepeatedNamesAndIncompleteElements) {
    readXml(R"(<s version="2.0">
      <armatures>
        <armature name="a"><b name="first"/></armature>
        <armature name="a"><b name="second"/><b/><b name="third"><d/><d isArmature="0" name="x.png"/></b></armature>
        <armature><b name="nameless"/></armature>
      </armatures>
      <animations>
        <animation name="a">
          <mov name="m">
            <b name="second"><f bolt_x="1"/></b>
            <b name="second"><f bolt_x="2"/></b>
            <b name="third"/>
            <b name="missing"><f x="3"/></b>
          </mov>
          <mov><b name="second"><f/></b></mov>
        </animation>
        <animation name="nobody"><mov name="m"><b name="second"><f/></b></mov></animation>
      </animations>
      <TextureAtlas><SubTexture name="t" bolt_pX="5" bolt_pY="5" pX="1" width="10" height="0"/><SubTexture/></TextureAtlas>
    </s>)");
    ArmatureData* armature = manager->getArmatureData("a");
    ASSERT_NE(armature, nullptr);
    // Replaced means replaced as a whole: the bones of the two armatures are not merged.
    EXPECT_EQ(armature->getBoneData("first"), nullptr);
    EXPECT_EQ(armature->bones.size(), 2);  // the nameless bone is left out
    ASSERT_NE(armature->getBoneData("third"), nullptr);
    EXPECT_EQ(armature->getBoneData("third")->displays.size(), 2);
    EXPECT_EQ(armature->getBoneData("third")->getDisplayData(1)->displayType, DISPLAY_SPRITE);
    // The nameless armature is left out, unlike the nameless sub-texture further down.
    EXPECT_EQ(manager->getArmatureDatas().size(), 1);

    AnimationData* animation = manager->getAnimationData("a");
    ASSERT_NE(animation, nullptr);
    // The second movement has no name and is not stored, even though its track is for a known
    // bone.
    EXPECT_EQ(animation->getMovementCount(), 1);
    MovementData* movement = animation->getMovement("m");
    ASSERT_NE(movement, nullptr);
    EXPECT_EQ(movement->boneMovements.size(), 1);  // no frames, no bone: no track
    // The second track for the same bone, with x 2, does not overwrite the first.
    EXPECT_FLOAT_EQ(movement->getMovementBoneData("second")->getFrameData(0)->x, 1.0f);
    // An animation of no loaded armature has movements without tracks.
    ASSERT_NE(manager->getAnimationData("nobody"), nullptr);
    EXPECT_EQ(manager->getAnimationData("nobody")->getMovement("m")->boneMovements.size(), 0);

    // Without a size the pivot stays at the centre; a nameless sub-texture is stored under "".
    ASSERT_NE(manager->getTextureData("t"), nullptr);
    EXPECT_FLOAT_EQ(manager->getTextureData("t")->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(manager->getTextureData("t")->pivotY, 0.5f);
    EXPECT_NE(manager->getTextureData(""), nullptr);
}

// A failed attempt is remembered just like a successful load, so a bad or absent file is not read
// from disk again each time it is asked for. Only removing it allows another try.
TEST_F(ArmatureXmlTest, FilesThatCannotBeReadAddNothingAndAreNotTriedAgain) {
    // Extensions are matched with their case, so ".XML" is not taken for XML. The ".slb" file
    // counts as binary by its name, and the XML text inside it is not looked at.
    writeText("upper.XML", armature_test::characterXml("upper"));
    writeText("binary.slb", armature_test::characterXml("binary"));
    writeText("broken.xml", "<s><armatures><armature name=\"broken\">");
    writeText("empty.xml", "");
    // The literal contains a zero byte, so its length has to come from sizeof, less one for the
    // terminator. Building the string from the pointer alone would stop at the zero and lose the
    // junk this case is about.
    const char zeroText[] = "<s><armatures><armature name=\"cut\"/></armatures></s>\0<junk";
    writeText("zero.xml", std::string(zeroText, sizeof zeroText - 1));
    // A valid file, padded past the size a data file may have.
    std::string large = armature_test::characterXml("large");
    // One byte over the limit is enough. The padding is blanks after the root element, which
    // leaves the XML valid, so size is the only reason to refuse it.
    large.resize(DataReaderHelper::kMaxFileBytes + 1, ' ');
    writeText("large.xml", large);
    for (const char* path :
         {"upper.XML", "binary.slb", "broken.xml", "empty.xml", "missing.xml", "zero.xml", "large.xml"}) {
        SCOPED_TRACE(path);
        manager->addArmatureFileInfo(path);
        EXPECT_TRUE(DataReaderHelper::isLoadedFile(path));
        EXPECT_NE(manager->getConfigFileRecord(path), nullptr);
    }
    EXPECT_EQ(manager->getArmatureData("upper"), nullptr);
    EXPECT_EQ(manager->getArmatureData("binary"), nullptr);
    EXPECT_EQ(manager->getArmatureData("broken"), nullptr);
    EXPECT_EQ(manager->getArmatureData("large"), nullptr);
    // The text ends at its first zero byte.
    EXPECT_NE(manager->getArmatureData("cut"), nullptr);

    // The missing file appears: the earlier attempt still counts until the file is removed.
    writeText("missing.xml", armature_test::characterXml("late"));
    // This call changes nothing, because the path already counts as loaded. The definitions appear
    // only after removeArmatureFileInfo has cleared that state.
    manager->addArmatureFileInfo("missing.xml");
    EXPECT_EQ(manager->getArmatureData("late"), nullptr);
    manager->removeArmatureFileInfo("missing.xml");
    manager->addArmatureFileInfo("missing.xml");
    EXPECT_NE(manager->getArmatureData("late"), nullptr);
}

// Covers frame lengths and record counts, the two numbers by which a short text could demand far
// more than its size suggests.
TEST_F(ArmatureXmlTest, HostileCountsAreBounded) {
    // Durations far beyond any clip are held, so running frame sums cannot overflow.
    readMovement(R"(<b name="bone"/>)",
                 R"(<b name="bone"><f dr="2147483647"/><f dr="2147483647"/><f dr="-5"/></b>)");
    MovementBoneData* bone = track("bone");
    ASSERT_NE(bone, nullptr);
    // The first length is held to the limit, so the second frame starts exactly there. The sum
    // does not grow past it, which is why the track's duration comes to the same value.
    EXPECT_EQ(bone->getFrameData(1)->frameIndex, DataReaderHelper::kMaxFrameCount);
    EXPECT_EQ(bone->getFrameData(2)->duration, 0);
    EXPECT_FLOAT_EQ(bone->duration, static_cast<float>(DataReaderHelper::kMaxFrameCount));

    // A file may make only so many records: what lies beyond the budget is not read.
    ArmatureDataManager::destroyInstance();
    manager = ArmatureDataManager::getInstance();
    // With a budget of 3, the armature and bones "1" and "2" use it up. Bones "3" and "4" and the
    // whole second armature are left unread, while what was made before stays usable.
    readXml(R"(<s><armatures><armature name="a"><b name="1"/><b name="2"/><b name="3"/><b name="4"/></armature>
               <armature name="b"/></armatures></s>)",
            3);
    ASSERT_NE(manager->getArmatureData("a"), nullptr);
    EXPECT_EQ(manager->getArmatureData("a")->bones.size(), 2);
    EXPECT_EQ(manager->getArmatureData("b"), nullptr);
}

// Uses no fixture, as these helpers work on path text alone and need neither the manager nor
// files.
TEST(ArmatureFileNames, KindsBasePathsAndListedFiles) {
    // The kind depends on the exact extension of the last path part: "ExportJson" is known and
    // "exportjson" is not, and the dot in the folder "dir.xml" does not count. The base path keeps
    // its trailing slash, so a listed name can be appended directly, and is empty for a bare file
    // name.
    const struct {
        const char* path;
        ArmatureFileKind kind;
        const char* base;
    } cases[] = {
        {"a/b/hero.xml", ArmatureFileKind::XML, "a/b/"},
        {"hero.json", ArmatureFileKind::JSON, ""},
        {"/abs/hero.ExportJson", ArmatureFileKind::JSON, "/abs/"},
        {"hero.exportjson", ArmatureFileKind::NONE, ""},
        {"hero.slb", ArmatureFileKind::BINARY, ""},
        {"dir.xml/hero", ArmatureFileKind::NONE, "dir.xml/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataReaderHelper::fileKind(c.path), c.kind) << c.path;
        EXPECT_EQ(DataReaderHelper::baseFilePathOf(c.path), c.base) << c.path;
    }

    LoadContext context;
    context.baseFilePath = "chars/";
    std::string path;
    EXPECT_TRUE(DataReaderHelper::listedFilePath("sheets/hero0.plist", context, &path));
    EXPECT_EQ(path, "chars/sheets/hero0.plist");
    // In "a/../../b.plist" the first ".." only undoes "a" and the second climbs out of the file's
    // folder, so looking at the start of the name would not be enough. The path still holds the
    // accepted name from above when the loop begins, so the emptiness check proves that a refusal
    // clears it.
    for (const char* refused : {"../hero0.plist", "/etc/hero0.plist", "a/../../b.plist", ""}) {
        EXPECT_FALSE(DataReaderHelper::listedFilePath(refused, context, &path)) << refused;
        EXPECT_TRUE(path.empty());
    }
}

}  // namespace armature_xml_test
}  // namespace studio
