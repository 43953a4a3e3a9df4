/*
 * Drives a scene data audio component through a real tone file for the music and one for the
 * effect, against simulated audio hardware. Entries are built as JSON text or as a binary image,
 * read with readComponentData, and then judged by the component's name, file, loop flag and
 * playing state. Sound goes through one engine shared by the whole program, so music started by
 * one component shows in another. For that reason the fixture ends and configures the audio
 * manager around each test, and tests stop music before they look at the next component.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <iterator>
#include <string>
#include <vector>

#include "bolt/audio/ios/manager/CDAudioManager.h"
#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/editor-support/components/ComponentSource.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/nodes/Node.h"
#include "sim/AudioOutput.h"
#include "sim/AudioSession.h"
#include "tests/audio/engine/AudioTestSupport.h"
#include "tests/editor-support/layout/json/BJsonTestWriter.h"
#include "tests/foundation/FileTestFolders.h"

namespace studio {
namespace {

constexpr unsigned kRefusedSound = 267312043u;  // the engine's id for a file it cannot load

// A failed ASSERT in SetUp keeps the test body from running, so the bodies may rely on both sound
// files being there.
class ComAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::AudioSession::reset();
        // An earlier test of the same program may have left the engine facade over the manager:
        // end it first, so that it does not keep the manager ended below.
        SimpleSound::SimpleAudioEngine::end();
        bolt::CDAudioManager::end();
        // The mode is set after the old manager has ended and before a test plays anything.
        bolt::CDAudioManager::configure(bolt::EFFECTS_AND_MUSIC);
        // Scene data names files below the search paths: the sounds are in the bundle.
        music = folders.bundle + "music.wav";
        effect = folders.bundle + "effect.wav";
        ASSERT_TRUE(bolt::audio_test::writeTone(music, 44100, 44100, 1));
        ASSERT_TRUE(bolt::audio_test::writeTone(effect, 4410, 44100, 1));
    }
    void TearDown() override {
        // The pool goes first, so that the autoreleased components are let go while the engine
        // still exists. The facade then ends before the manager under it, in the same order as in
        // SetUp.
        pool.clear();
        SimpleSound::SimpleAudioEngine::end();
        bolt::CDAudioManager::end();
        sim::AudioSession::reset();
    }
    // The document and the source live only until this returns, so whatever a test reads from the
    // component afterwards must have been stored by it. A parse error is reported without
    // stopping, and the read still gives its result.
    static bool serializeJson(ComAudio* component, const char* text) {
        rapidjson::Document document;
        document.Parse(text);
        EXPECT_FALSE(document.HasParseError()) << text;
        ComponentSource source;
        source.json = &document;
        return component->readComponentData(&source);
    }
    // Pastes its arguments in unescaped, so a quote or backslash in them would break the JSON. For
    // "BTComAudio", "effect.wav", 0 and 1 the file data is {"path": "effect.wav", "resourceType":
    // 0} and "loop" is 1; the name is "sound" in any case.
    std::string entry(const std::string& className, const std::string& path, int resourceType, int loop) {
        return R"({"classname": ")" + className + R"(", "name": "sound", "fileData": {"path": ")" + path +
               R"(", "resourceType": )" + std::to_string(resourceType) + R"(}, "loop": )" +
               std::to_string(loop) + "}";
    }

    // Declared before the pool, and so destroyed after it.
    bolt::file_test_folders::TempFolders folders;
    bolt::AutoreleasePool pool{"com-audio-test"};
    std::string music, effect;  // full paths
    // The same two files as scene data must name them: relative to the bundle, without a folder.
    const std::string musicName = "music.wav", effectName = "effect.wav";
};

// The class name in the entry decides: reading the background class starts the music, while the
// other class waits for a play call.
TEST_F(ComAudioTest, BackgroundAudioPlaysAtOnceInALoopAndAnEffectIsOnlyPreloaded) {
    ComAudio* background = ComAudio::create();
    ASSERT_TRUE(serializeJson(background, entry("BTBackgroundAudio", musicName, 0, 1).c_str()));
    EXPECT_EQ(background->getName(), "sound");
    EXPECT_TRUE(background->isLoop());
    EXPECT_EQ(background->getFile(), bolt::FileUtils::getInstance()->fullPathForFilename(music));
    EXPECT_TRUE(background->isBackgroundMusicPlaying());
    // Needed before the second half: the playing state is the shared engine's, so music left
    // running would make the new component report it as its own.
    background->stopBackgroundMusic();

    ComAudio* sound = ComAudio::create();
    ASSERT_TRUE(serializeJson(sound, entry("BTComAudio", effectName, 0, 1).c_str()));
    // The entry asked for a loop with 1, but preloading an effect resets the flag to false.
    EXPECT_FALSE(sound->isLoop());
    EXPECT_EQ(sound->getFile(), bolt::FileUtils::getInstance()->fullPathForFilename(effect));
    EXPECT_FALSE(sound->isBackgroundMusicPlaying());
    // An id other than the refusal shows that the path stored by the read leads to a file that
    // loads.
    EXPECT_NE(sound->playEffect(), kRefusedSound);
}

TEST_F(ComAudioTest, SceneDataThatIsIncompleteOrNotPlainFilesIsRefused) {
    // Only the last row is accepted. It has neither name nor loop, so those two are optional,
    // while class, path and resource type are not. A resource type of 1 is refused even though the
    // file exists.
    const struct {
        std::string json;
        bool accepted;
    } cases[] = {
        {entry("BTComAudio", "", 0, 0), false},  // JSON data must name a file
        {entry("BTComAudio", "effect.wav", 1, 0), false},
        {entry("BTOther", "effect.wav", 0, 0), false},
        // Only files below the search paths.
        {entry("BTComAudio", effect, 0, 0), false},
        {entry("BTComAudio", "../bundle/effect.wav", 0, 0), false},
        {R"({"classname": "BTComAudio", "fileData": {"path": "effect.wav"}})", false},
        {R"({"classname": "BTComAudio", "fileData": {"path": null, "resourceType": 0}})", false},
        {R"({"classname": "BTComAudio", "fileData": null})", false},
        {R"({"fileData": {"path": "effect.wav", "resourceType": 0}})", false},
        {R"({"classname": "BTComAudio", "fileData": {"path": "effect.wav", "resourceType": 0}})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(serializeJson(ComAudio::create(), c.json.c_str()), c.accepted);
    }
    // A null source is answered with false.
    EXPECT_FALSE(ComAudio::create()->serialize(nullptr));
    // Without a name the component takes the class name.
    ComAudio* unnamed = ComAudio::create();
    // Relies on the accepted entry staying the last row; a new row belongs above it.
    ASSERT_TRUE(serializeJson(unnamed, cases[std::size(cases) - 1].json.c_str()));
    EXPECT_EQ(unnamed->getName(), "BTComAudio");
}

TEST_F(ComAudioTest, BinaryEntriesAreReadByPositionAndMayNameNoFile) {
    // Binary data is more lenient than JSON: an empty path or an unknown class is accepted, with
    // no file stored. A file that is named for a known class must still pass the checks on
    // resource type and search paths.
    const struct {
        const char* className;
        std::string path;
        const char* resourceType;
        const char* loop;
        int childCount;  // of the entry: positions past it are absent
        bool accepted;
        std::string file;
        bool loops;
    } cases[] = {
        {"BTComAudio", "", "0", "1", 6, true, "", false},
        {"BTOther", "", "0", "0", 6, true, "", false},
        {"BTOther", effectName, "0", "0", 6, true, "", false},
        {"BTBackgroundAudio", musicName, "0", "1", 6, true, musicName, true},
        {"BTBackgroundAudio", musicName, "0", "1", 5, true, musicName, false},  // no loop position
        {"BTComAudio", effectName, "1", "0", 6, false, "", false},
        {"BTComAudio", effectName, "0", "0", 4, false, "", false},  // no file data
        {"BTComAudio", effect, "0", "0", 6, false, "", false},      // outside the search paths
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " '" + c.path + "' children " + std::to_string(c.childCount));
        bjson_test::BJsonWriter w;
        // Node 0 is the entry and its children start at node 1, so position p is node p + 1. With
        // a count of 5 the last position is 4, and the loop at position 5 is out of reach although
        // its leaf is written below.
        w.array(0, "components", 1, static_cast<uint8_t>(c.childCount));
        // By position: 1 is the class, 2 the name, 4 the file data and 5 the loop.
        const char* values[] = {"", c.className, "null", "", "", c.loop};
        for (int i = 0; i < 6; ++i) w.leaf(1 + i, "key", 5, values[i]);
        // Node 5, which is position 4, becomes the file data; its own three children are nodes 7
        // to 9, behind the entry's.
        w.array(5, "fileData", 7, 3);
        w.leaf(7, "path", 5, c.path);
        w.leaf(8, "plistFile", 5, "");
        w.leaf(9, "resourceType", 6, c.resourceType);
        // Declared before the loader, so the bytes outlive it.
        std::vector<char> image = w.image();
        BJsonLoader loader;
        ASSERT_TRUE(loader.loadBinaryData(image.data(), image.size()));
        ComponentSource source;
        source.children = loader.getRootNode()->getChildren(&loader);
        source.childCount = loader.getRootNode()->getChildCount();
        source.loader = &loader;

        ComAudio* component = ComAudio::create();
        EXPECT_EQ(component->readComponentData(&source), c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(component->getName(), c.className);  // the name "null" reads as no name
        EXPECT_EQ(component->getFile(),
                  c.file.empty() ? c.file : bolt::FileUtils::getInstance()->fullPathForFilename(c.file));
        EXPECT_EQ(component->isLoop(), c.loops);
        // The background rows start music on the shared engine, which must not run on into the
        // next row.
        component->stopBackgroundMusic();
    }
}

TEST_F(ComAudioTest, StoredFileAndLoopServeTheArgumentlessFormsAndOnlyPreloadsChangeThem) {
    ComAudio* component = ComAudio::create();
    EXPECT_EQ(component->getName(), "BTComAudio");
    EXPECT_STREQ(component->getFile(), "");
    EXPECT_FALSE(component->isLoop());
    EXPECT_EQ(component->playEffect(), kRefusedSound);  // the empty path

    component->setFile(music.c_str());
    component->setLoop(true);
    // A path passed in is used for this call only; the stored music and loop flag checked next are
    // unchanged.
    component->playBackgroundMusic(effect.c_str());
    EXPECT_EQ(component->getFile(), music);
    EXPECT_TRUE(component->isLoop());
    component->playBackgroundMusic();
    EXPECT_TRUE(component->isBackgroundMusicPlaying());
    component->stopBackgroundMusic(true);
    EXPECT_FALSE(component->isBackgroundMusicPlaying());

    component->preloadEffect(effect.c_str());
    EXPECT_EQ(component->getFile(), effect);
    EXPECT_FALSE(component->isLoop());
    const unsigned id = component->playEffect(effect.c_str(), true);
    EXPECT_NE(id, kRefusedSound);
    // Set to true again, so that the false below can only come from the second preload.
    component->setLoop(true);
    component->preloadBackgroundMusic(music.c_str());
    EXPECT_EQ(component->getFile(), music);
    EXPECT_FALSE(component->isLoop());

    component->setEffectsVolume(0.25f);
    // Volumes end at 1: 2.0 reads back as 1.0, while 0.25 is kept as it is.
    component->setBackgroundMusicVolume(2.0f);
    EXPECT_FLOAT_EQ(component->getEffectsVolume(), 0.25f);
    EXPECT_FLOAT_EQ(component->getBackgroundMusicVolume(), 1.0f);
}

TEST_F(ComAudioTest, RemovalFromItsNodeStopsTheSharedMusic) {
    bolt::Ref* made = bolt::ObjectFactory::getInstance()->createObject("ComAudio");  // autoreleased
    ASSERT_NE(dynamic_cast<ComAudio*>(made), nullptr);
    ComAudio* component = ComAudio::create();
    bolt::Node* node = bolt::Node::create();
    ASSERT_TRUE(node->addComponent(component));
    // The node finds a component by its name, here the default one.
    EXPECT_EQ(node->getComponent("BTComAudio"), component);
    EXPECT_EQ(component->getOwner(), node);

    // Another player's music stops too: the engine is shared.
    SimpleSound::SimpleAudioEngine::getInstance()->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(component->isBackgroundMusicPlaying());
    ASSERT_TRUE(node->removeComponent(component));
    EXPECT_FALSE(component->isBackgroundMusicPlaying());

    // The component still plays after it has lost its owner. Its end() silences the shared engine
    // as well, so the engine itself is asked.
    component->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(component->isBackgroundMusicPlaying());
    component->end();
    EXPECT_FALSE(SimpleSound::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
}

}  // namespace
}  // namespace studio
