/*
 * Checks how animation timelines are loaded from binary, JSON and project files, and how the
 * results are cached by name. The helpers at the top build binary files in memory; a test writes
 * one to a temporary folder, loads it through the cache and looks at the timelines and frames that
 * come back. The load calls return the cache's own object, while the create calls for binary and
 * JSON files return clones of it. The cache is a singleton shared by all tests, so the fixture
 * destroys it after each one.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "bolt/editor-support/layout/format/SlbFormat.h"
#include "bolt/editor-support/timeline/ActionTimelineCache.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/net/TempFolder.h"

namespace studio {
namespace timeline {
namespace cache_test {

using Bytes = std::vector<uint8_t>;
using flatbuffers::FlatBufferBuilder;
using flatbuffers::Offset;

// Wraps an action in a root table and copies the finished bytes out, because the builder's buffer
// dies with the builder. An offset of 0 means that the field is absent, as for the three unused
// fields here and for infos by default.
Bytes finish(FlatBufferBuilder& builder, Offset<SlbNodeAction> action,
             Offset<flatbuffers::Vector<Offset<SlbAnimationInfo>>> infos = 0) {
    builder.Finish(CreateSlbRoot(builder, builder.CreateString("1.0"), 0, 0, 0, action, infos));
    return Bytes(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
}

// The property name decides which kind of frame the loader makes, and the tag is the action tag
// the timeline carries. Strings and vectors are built before the table that refers to them, as
// FlatBuffers does not allow nesting.
Offset<SlbTimeline> timelineTable(FlatBufferBuilder& builder, const char* property, int tag,
                                  const std::vector<Offset<SlbFrame>>& frames) {
    return CreateSlbTimeline(builder, builder.CreateString(property), tag, builder.CreateVector(frames));
}

// A small action of 30 frames without a speed field: one position timeline of two frames.
Bytes smallAction() {
    // FlatBuffers does not store a scalar that equals its default, so passing 0.0f as the speed is
    // what leaves the field out.
    FlatBufferBuilder builder;
    const SlbPosition start(0, 0), end(30, 0);
    std::vector<Offset<SlbFrame>> frames{
        CreateSlbFrame(builder, CreateSlbPointFrame(builder, 0, true, &start)),
        CreateSlbFrame(builder, CreateSlbPointFrame(builder, 30, true, &end)),
    };
    auto timelines =
        builder.CreateVector(std::vector<Offset<SlbTimeline>>{timelineTable(builder, "Position", 1, frames)});
    return finish(builder, CreateSlbNodeAction(builder, 30, 0.0f, timelines));
}

// Replaces any earlier content, which the tests use to repair or change a file under the same
// name. The stream closes on return, so the bytes are on disk before the cache reads them.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test a folder for its files and a cache that starts empty.
class ActionTimelineCacheTest : public bolt::scene_test::SceneGraphTest {
protected:
    void TearDown() override {
        // The cache goes before the scene fixture is torn down, so its actions are released while
        // the engine is still up, and no entry reaches the next test.
        ActionTimelineCache::destroyInstance();
        SceneGraphTest::TearDown();
    }
    ActionTimelineCache* cache() { return ActionTimelineCache::getInstance(); }

    // Looks a frame up by its place in the lists, not by tag or frame index. The cast gives null
    // for a frame of another class, so the lookup also checks the kind.
    template <class T>
    T* frameOf(ActionTimeline* action, ssize_t timeline, ssize_t frame) {
        return dynamic_cast<T*>(action->getTimelines().at(timeline)->getFrames().at(frame));
    }

    bolt::testnet::TempFolder folder{"bolt-timeline"};
};

// Puts one timeline per property into a single file, plus three odd ones at the end, and compares
// each frame with the value written. The indices passed to frameOf follow the order of the list
// below.
TEST_F(ActionTimelineCacheTest, EveryPropertyOfABinaryFileBecomesItsFrameKind) {
    // Neither file has real content. The loader only needs them to exist, since a texture frame
    // stores a name and not an image.
    writeFile(folder.file("image.png"), Bytes{1, 2, 3});
    writeFile(folder.file("sheet.plist"), Bytes{1});
    const std::string image = folder.file("image.png");

    FlatBufferBuilder b;
    const SlbPosition position(3, 4);
    const SlbScale scale(2, 3), skew(10, 20), anchor(0, 1);
    const SlbColor color(9, 1, 2, 3);
    // Type 0 names a plain file and type 1 a frame inside the given plist.
    auto resource = [&b](const std::string& path, const std::string& plist, int type) {
        return CreateSlbResourceData(b, b.CreateString(path), b.CreateString(plist), type);
    };
    // The position of the argument selects the sub-table, so the zeros in these calls skip the
    // kinds that are not used: point, scale, colour, texture, event, int, bool, inner action.
    auto texture = [&b](Offset<SlbResourceData> file) {
        return CreateSlbFrame(b, 0, 0, 0, CreateSlbTextureFrame(b, 0, true, file));
    };
    // Fourteen timelines go in. The one with the empty property is dropped, so the unknown
    // property ends up at index 11 and the mismatched Position at index 12.
    std::vector<Offset<SlbTimeline>> timelines{
        timelineTable(b, "Position", 1,
                      {CreateSlbFrame(b, CreateSlbPointFrame(b, 0, false, &position)),
                       CreateSlbFrame(b, CreateSlbPointFrame(b, 10, true, nullptr))}),
        timelineTable(b, "Scale", 1, {CreateSlbFrame(b, 0, CreateSlbScaleFrame(b, 4, true, &scale))}),
        timelineTable(b, "RotationSkew", 1, {CreateSlbFrame(b, 0, CreateSlbScaleFrame(b, 0, true, &skew))}),
        timelineTable(b, "AnchorPoint", 1, {CreateSlbFrame(b, 0, CreateSlbScaleFrame(b, 0, true, &anchor))}),
        timelineTable(b, "CColor", 2, {CreateSlbFrame(b, 0, 0, CreateSlbColorFrame(b, 0, true, &color))}),
        timelineTable(b, "FrameEvent", 2,
                      {CreateSlbFrame(b, 0, 0, 0, 0, CreateSlbEventFrame(b, 5, true, b.CreateString("boom"))),
                       CreateSlbFrame(b, 0, 0, 0, 0, CreateSlbEventFrame(b, 6, true, b.CreateString("")))}),
        timelineTable(b, "FileData", 3,
                      {texture(resource(image, "", 0)), texture(resource(folder.file("missing.png"), "", 0)),
                       texture(resource("frame.png", folder.file("sheet.plist"), 1)),
                       texture(resource("frame.png", folder.file("missing.plist"), 1)),
                       texture(resource(image, "", 5))}),
        timelineTable(b, "Alpha", 4, {CreateSlbFrame(b, 0, 0, 0, 0, 0, CreateSlbIntFrame(b, 0, true, 300))}),
        timelineTable(b, "ZOrder", 4, {CreateSlbFrame(b, 0, 0, 0, 0, 0, CreateSlbIntFrame(b, 0, true, -5))}),
        timelineTable(b, "VisibleForFrame", 4,
                      {CreateSlbFrame(b, 0, 0, 0, 0, 0, 0, CreateSlbBoolFrame(b, 0, true, false)),
                       CreateSlbFrame(b, 0, 0, 0, 0, 0, 0, CreateSlbBoolFrame(b, 1))}),
        timelineTable(b, "ActionValue", 5,
                      {CreateSlbFrame(b, 0, 0, 0, 0, 0, 0, 0,
                                      CreateSlbInnerActionFrame(b, 2, true, 1, b.CreateString("walk"), 7))}),
        timelineTable(b, "", 6, {}),  // no property: no timeline
        // Not a property: an empty timeline; a frame without its property's sub-table: skipped.
        timelineTable(b, "Unknown", 7, {CreateSlbFrame(b)}),
        timelineTable(b, "Position", 8, {CreateSlbFrame(b, 0, CreateSlbScaleFrame(b, 0, true, &scale))}),
    };
    // Both entries have the same name on purpose: the first, 0 to 30, has to win over 5 to 6.
    auto infos = b.CreateVector(
        std::vector<Offset<SlbAnimationInfo>>{CreateSlbAnimationInfo(b, b.CreateString("walk"), 0, 30),
                                              CreateSlbAnimationInfo(b, b.CreateString("walk"), 5, 6)});
    writeFile(folder.file("all.slb"),
              finish(b, CreateSlbNodeAction(b, 60, 1.5f, b.CreateVector(timelines)), infos));

    ActionTimeline* action = cache()->loadAnimationActionWithFlatBuffersFile(folder.file("all.slb"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 60);
    EXPECT_EQ(action->getTimeSpeed(), 1.5f);
    EXPECT_EQ(action->getAnimationInfo("walk").startIndex, 0);
    EXPECT_EQ(action->getAnimationInfo("walk").endIndex, 30);
    // Stops the test here if the count is off, since every index below relies on it.
    ASSERT_EQ(action->getTimelines().size(), 13);

    auto* placed = frameOf<PositionFrame>(action, 0, 0);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->getPosition(), bolt::Vec2(3, 4));
    EXPECT_FALSE(placed->isTween());
    // The second frame was written without a point, which reads as the origin, yet it keeps its
    // own frame index of 10.
    EXPECT_EQ(frameOf<PositionFrame>(action, 0, 1)->getPosition(), bolt::Vec2(0, 0));
    EXPECT_EQ(frameOf<PositionFrame>(action, 0, 1)->getFrameIndex(), 10u);
    EXPECT_EQ(frameOf<ScaleFrame>(action, 1, 0)->getScaleY(), 3.0f);
    EXPECT_EQ(frameOf<ScaleFrame>(action, 1, 0)->getFrameIndex(), 4u);
    EXPECT_EQ(frameOf<RotationSkewFrame>(action, 2, 0)->getSkewY(), 20.0f);
    EXPECT_EQ(frameOf<AnchorPointFrame>(action, 3, 0)->getAnchorPoint(), bolt::Vec2(0, 1));
    // The first component of the stored colour, 9, is alpha and does not appear in the frame's
    // colour; the other three are red, green and blue.
    EXPECT_EQ(frameOf<ColorFrame>(action, 4, 0)->getColor(), bolt::Color3B(1, 2, 3));
    EXPECT_EQ(frameOf<EventFrame>(action, 5, 0)->getEvent(), "boom");
    EXPECT_EQ(frameOf<EventFrame>(action, 5, 1)->getEvent(), "");
    // In the order written: an existing image gives its full path, a missing one gives an empty
    // name, a frame of an existing plist keeps its name, and a missing plist or a type of 5 gives
    // an empty name. The frames themselves are kept in all five cases.
    const std::string textures[] = {bolt::FileUtils::getInstance()->fullPathForFilename(image), "",
                                    "frame.png", "", ""};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frameOf<TextureFrame>(action, 6, i)->getTextureName(), textures[i]) << i;
    // Alpha is held in eight bits, so 300 wraps to 300 - 256 = 44.
    EXPECT_EQ(frameOf<AlphaFrame>(action, 7, 0)->getAlpha(), 44);
    EXPECT_EQ(frameOf<ZOrderFrame>(action, 8, 0)->getZOrder(), -5);
    EXPECT_FALSE(frameOf<VisibleFrame>(action, 9, 0)->isVisible());
    // This frame was written with an index only, so the value left out reads as visible.
    EXPECT_TRUE(frameOf<VisibleFrame>(action, 9, 1)->isVisible());
    auto* inner = frameOf<InnerActionFrame>(action, 10, 0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getInnerActionType(), 1);
    // Nothing in the file sets this directly; it comes out true for a frame that carries an
    // animation name.
    EXPECT_TRUE(inner->isEnterWithName());
    EXPECT_EQ(inner->getAnimationName(), "walk");
    EXPECT_EQ(inner->getSingleFrameIndex(), 7);
    // The timeline is kept with its tag although its property is unknown; only its frames are
    // gone.
    EXPECT_EQ(action->getTimelines().at(11)->getActionTag(), 7);
    EXPECT_TRUE(action->getTimelines().at(11)->getFrames().empty());
    // The Position timeline held a scale sub-table and no point, so its single frame was skipped.
    EXPECT_TRUE(action->getTimelines().at(12)->getFrames().empty());
}

// Deleting the file after the first read shows where later answers come from: as long as the entry
// exists they need no disk, and once it is purged nothing is left to load.
TEST_F(ActionTimelineCacheTest, OneFileIsReadOnceAndHandedOutAsIndependentClones) {
    const std::string path = folder.file("small.slb");
    writeFile(path, smallAction());
    ActionTimeline* first = cache()->createActionWithFlatBuffersFile(path);
    std::remove(path.c_str());  // served from the cache from now on
    ActionTimeline* second = cache()->createActionWithFlatBuffersFile(path);
    ActionTimeline* cached = cache()->loadAnimationActionWithFlatBuffersFile(path);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first, cached);
    // Loading twice gives the same pointer, so a change made to this object would show in every
    // later clone.
    EXPECT_EQ(cached, cache()->loadAnimationActionWithFlatBuffersFile(path));
    // The timelines are cloned too, so two users of one file do not share frames.
    EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0));
    EXPECT_EQ(cached->getTimeSpeed(), 0.0f);  // no speed field: the action never advances
    // The general entry point finds the same cached entry for this path.
    EXPECT_EQ(cache()->createAction(path)->getDuration(), 30);

    cache()->purge();
    EXPECT_EQ(cache()->createActionWithFlatBuffersFile(path), nullptr);
}

// Layout files arrive by hot update: whatever is wrong with one gives null and one log line, and
// nothing is cached for it.
TEST_F(ActionTimelineCacheTest, AMissingOrDamagedFileAnswersNull) {
    Bytes good = smallAction();
    // Half the file keeps a plausible start but loses tables that its offsets still point to.
    Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    Bytes farRoot = good;
    // A FlatBuffer begins with the little-endian offset of its root table. With these two bytes it
    // becomes 0xFFF0, or 65520, far past the end of this small file.
    farRoot[0] = 0xF0;
    farRoot[1] = 0xFF;
    // The timeline vector's length made huge: only the verification of the nested tables sees it.
    Bytes longVector = good;
    // Reading without verification is fine here because the bytes are still the good ones. The
    // pointer to a vector addresses its 32-bit element count, so its distance from the start is
    // the place to overwrite.
    const auto* timelines = flatbuffers::GetRoot<SlbRoot>(longVector.data())->action()->timelines();
    const size_t lengthAt =
        static_cast<size_t>(reinterpret_cast<const uint8_t*>(timelines) - longVector.data());
    // Claims 16,777,215 elements while the root and the tables above the vector stay intact.
    flatbuffers::WriteScalar<uint32_t>(longVector.data() + lengthAt, 0x00FFFFFFu);
    struct Case {
        const char* name;
        bool write;
        Bytes bytes;
    };
    const Case cases[] = {
        {"missing", false, {}},
        {"empty", true, {}},
        {"garbage", true, {'n', 'o', 't', ' ', 'a', ' ', 'l', 'a', 'y', 'o', 'u', 't'}},
        {"truncated", true, truncated},
        {"root past the end", true, farRoot},
        {"vector past the end", true, longVector},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".slb");
        // The missing case skips this; the empty case does write, and leaves a file of zero bytes.
        if (c.write) writeFile(path, c.bytes);
        bolt::LogCapture log;
        EXPECT_EQ(cache()->loadAnimationActionWithFlatBuffersFile(path), nullptr);
        // A file that is not there is said to be missing; one that is there holds no timeline.
        const std::string said = c.write ? "ActionTimelineCache: no timeline in \"" + path + "\": "
                                         : "ActionTimelineCache: cannot find \"" + path + "\"\n";
        // The text is copied before the next call, so the warnings from asking again below are not
        // counted.
        const std::string text = log.text();
        // Only the start is compared, because the reason that follows differs with the kind of
        // damage.
        EXPECT_EQ(text.rfind("warning: " + said, 0), 0u) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // The other entry point has to cope with the failure as well, before the file is repaired.
        EXPECT_EQ(cache()->createActionWithFlatBuffersFile(path), nullptr);

        writeFile(path, good);  // repaired: read afresh
        EXPECT_NE(cache()->loadAnimationActionWithFlatBuffersFile(path), nullptr);
    }
}

// Follows one path through first read, cached read, purge and second read. The file changes on
// disk in between, so the duration, 30 or 40, tells which version answered.
TEST_F(ActionTimelineCacheTest, JsonFilesGiveDurationAndSpeedAndAreReadAgainAfterAPurge) {
    auto text = [](const std::string& json) { return Bytes(json.begin(), json.end()); };
    const std::string path = folder.file("layout.json");
    // Frame types have no creators in this engine: the timeline gives nothing.
    writeFile(path, text(R"({"action": {"duration": 30, "timelines": [{"frameType": "PositionFrame",
                             "actionTag": 1, "frames": [{"frameIndex": 0}]}]}})"));
    ActionTimeline* first = cache()->createAction(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getDuration(), 30);
    EXPECT_EQ(first->getTimeSpeed(), 1.0f);  // no "speed": plays at normal speed
    EXPECT_TRUE(first->getTimelines().empty());
    // The path is the cache key. Since it already has an entry, the second argument is never
    // parsed, and text that is not JSON does no harm.
    ActionTimeline* cached = cache()->loadAnimationActionWithContent(path, "ignored: the name is cached");
    EXPECT_NE(cached, first);
    EXPECT_EQ(cached->getDuration(), 30);

    writeFile(path, text(R"({"action": {"duration": 40, "speed": 0.5}})"));
    // The file already says 40, but the entry made from the old content still answers.
    EXPECT_EQ(cache()->createActionFromJson(path)->getDuration(), 30);
    cache()->purge();
    ActionTimeline* reread = cache()->createActionFromJson(path);
    EXPECT_EQ(reread->getDuration(), 40);
    EXPECT_EQ(reread->getTimeSpeed(), 0.5f);

    // Nothing at all, an object cut off in the middle and an array that is never closed. All three
    // use one file name, which works because a failed read leaves no entry behind.
    for (const char* damaged : {"", "{\"action\": {\"duration\": ", "[1, 2"}) {
        SCOPED_TRACE(damaged);
        const std::string name = folder.file("damaged.json");
        writeFile(name, text(damaged));
        bolt::LogCapture log;
        EXPECT_EQ(cache()->createActionFromJson(name), nullptr);
        EXPECT_EQ(log.text(),
                  "warning: ActionTimelineCache: no timeline in \"" + name + "\": the file is not JSON\n");
    }
    // A fresh capture for the missing file, which gets a different message from one that is there
    // but cannot be parsed.
    bolt::LogCapture log;
    EXPECT_EQ(cache()->createActionFromJson(folder.file("missing.json")), nullptr);
    EXPECT_EQ(log.text(),
              "warning: ActionTimelineCache: cannot find \"" + folder.file("missing.json") + "\"\n");
}

// The project is XML, converted on every call. A second call therefore gives another object, and
// the ordinary load finds no entry for the path.
TEST_F(ActionTimelineCacheTest, AProjectFileIsConvertedInMemoryForTheSimulatorAndNotCached) {
    // The duration of 40, the speed of 0.5, the tag of 7 and the end point (41, 2) are all looked
    // for in the result below, so they have to change together with it.
    const std::string project = R"(<GameFile><PropertyGroup Version="3.10"/>
        <Content ctype="GameProjectContent"><Content>
          <Animation Duration="40" Speed="0.5">
            <Timeline ActionTag="7" Property="Position">
              <PointFrame FrameIndex="0" X="1" Y="2"/><PointFrame FrameIndex="40" X="41" Y="2"/>
            </Timeline>
          </Animation>
          <AnimationList><AnimationInfo Name="walk" StartIndex="0" EndIndex="20"/></AnimationList>
          <ObjectData/>
        </Content></Content></GameFile>)";
    const std::string path = folder.file("scene.sld");
    writeFile(path, Bytes(project.begin(), project.end()));

    ActionTimeline* action = cache()->createActionWithFlatBuffersForSimulator(path);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->getDuration(), 40);
    EXPECT_EQ(action->getTimeSpeed(), 0.5f);
    // The animation list sits beside the Animation element and not inside it, so this checks that
    // it is carried over as well.
    EXPECT_TRUE(action->IsAnimationInfoExists("walk"));
    ASSERT_EQ(action->getTimelines().size(), 1);
    EXPECT_EQ(action->getTimelines().at(0)->getActionTag(), 7);
    EXPECT_EQ(frameOf<PositionFrame>(action, 0, 1)->getPosition(), bolt::Vec2(41, 2));
    EXPECT_NE(cache()->createActionWithFlatBuffersForSimulator(path), action);
    EXPECT_EQ(cache()->loadAnimationActionWithFlatBuffersFile(path), nullptr);  // not cached; not a .slb

    bolt::LogCapture log;
    EXPECT_EQ(cache()->createActionWithFlatBuffersForSimulator(folder.file("missing.sld")), nullptr);
    // Only a part of the message is compared here, not the full line as for the other formats.
    EXPECT_TRUE(log.contains("no timeline in project"));
}

// The reader is chosen from the text after the last dot, compared exactly; a name that matches no
// reader gives null.
TEST_F(ActionTimelineCacheTest, TheExtensionPicksTheReaderCaseSensitively) {
    // The content is valid JSON, so the upper-case extension is the only thing unusual about this
    // file.
    writeFile(folder.file("a.JSON"), Bytes{'{', '}'});
    writeFile(folder.file("a.slb"), smallAction());
    EXPECT_EQ(cache()->createAction(folder.file("a.JSON")), nullptr);
    // The last dot belongs to the folder name, so what follows it, "v2/file", must not be taken
    // for an extension.
    EXPECT_EQ(cache()->createAction(folder.path() + "/dir.v2/file"), nullptr);
    EXPECT_EQ(cache()->createAction(folder.file("noextension")), nullptr);
    // The same folder with a known extension does load, which sets the three nulls above apart
    // from a general failure.
    EXPECT_NE(cache()->createAction(folder.file("a.slb")), nullptr);
}

}  // namespace cache_test
}  // namespace timeline
}  // namespace studio
