// Timelines of builder files: the timeline actions, the sequence records, and the animation
// manager playing sequences on the virtual clock with callback and sound channels, chaining,
// tweens, easing, nested files, and nodes that scripts remove while the manager knows them.

#include <gtest/gtest.h>

#include "bolt/audio/ios/manager/CDAudioManager.h"
#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "bolt/audio/ios/sound/CDSoundEngine.h"
#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/editor-support/builder/BTBActions.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/nodes/Component.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "sim/AudioSession.h"
#include "sim/Clock.h"
#include "tests/audio/engine/AudioTestSupport.h"
#include "tests/editor-support/builder/BuilderTestSupport.h"

namespace builder {
namespace btbi_animation_test {

using namespace btbi_writer;

// Steps an action by hand: started on the node, then updated with the given progress.
void startAndUpdate(bolt::ActionInterval* action, bolt::Node* node, float progress) {
    action->startWithTarget(node);
    action->update(progress);
}

using BtbiActionTest = bolt::scene_test::SceneGraphTest;

TEST_F(BtbiActionTest, RotationsTakeThePlainDifferenceAndHaveNoReverse) {
    struct RotateCase {
        bolt::ActionInterval* action;
        float (*angle)(bolt::Node*);
        void (*set)(bolt::Node*, float);
    };
    const RotateCase cases[] = {
        {BTBRotateTo::create(1.0f, 350), [](bolt::Node* n) { return n->getRotation(); },
         [](bolt::Node* n, float a) { n->setRotation(a); }},
        {BTBRotateXTo::create(1.0f, 350), [](bolt::Node* n) { return n->getRotationSkewX(); },
         [](bolt::Node* n, float a) { n->setRotationSkewX(a); }},
        {BTBRotateYTo::create(1.0f, 350), [](bolt::Node* n) { return n->getRotationSkewY(); },
         [](bolt::Node* n, float a) { n->setRotationSkewY(a); }},
    };
    for (const RotateCase& c : cases) {
        bolt::Node* node = bolt::Node::create();
        c.set(node, 10);
        startAndUpdate(c.action, node, 0.5f);
        EXPECT_FLOAT_EQ(c.angle(node), 180.0f);
        EXPECT_EQ(c.action->reverse(), nullptr);
        bolt::ActionInterval* copy = c.action->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*c.action));
        EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
    }
}

TEST_F(BtbiActionTest, AnInstantEaseShowsTheEndOnTheFirstFrameAndItsCloneDrivesItsOwnInnerAction) {
    bolt::Node* node = bolt::Node::create();
    BTBEaseInstant* ease = BTBEaseInstant::create(bolt::MoveTo::create(1.0f, bolt::Vec2(100, 50)));
    ASSERT_NE(ease, nullptr);
    startAndUpdate(ease, node, 0.0f);
    EXPECT_EQ(node->getPosition(), bolt::Vec2(100, 50));

    // Two running copies of one segment (two nodes animated from one track) must not share the
    // inner action: its start position and target belong to one node.
    BTBEaseInstant* copy = ease->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getInnerAction(), ease->getInnerAction());
    bolt::Node* other = bolt::Node::create();
    startAndUpdate(copy, other, 0.0f);
    ease->update(0.0f);
    EXPECT_EQ(other->getPosition(), bolt::Vec2(100, 50));
    EXPECT_EQ(node->getPosition(), bolt::Vec2(100, 50));

    BTBEaseInstant* reversed = ease->reverse();
    ASSERT_EQ(reversed, nullptr);  // a move-to has no reverse
    EXPECT_EQ(BTBEaseInstant::create(nullptr), nullptr);
}

TEST_F(BtbiActionTest, SetSpriteFrameRetainsItsFrameOncePerInstance) {
    bolt::SpriteFrame* frame = bolt::SpriteFrame::create("frame.png", bolt::Rect(0, 0, 4, 4));
    frame->retain();
    bolt::scene_test::drainAutoreleasePool();
    const unsigned before = frame->getReferenceCount();
    BTBSetSpriteFrame* action = BTBSetSpriteFrame::create(frame);
    EXPECT_EQ(frame->getReferenceCount(), before + 1);
    BTBSetSpriteFrame* copy = action->clone();
    EXPECT_EQ(frame->getReferenceCount(), before + 2);
    EXPECT_EQ(copy->getSpriteFrame(), frame);
    bolt::Sprite* sprite = bolt::Sprite::create();
    action->startWithTarget(sprite);
    action->update(1.0f);
    EXPECT_EQ(sprite->getSpriteFrame()->getRect(), frame->getRect());
    bolt::scene_test::drainAutoreleasePool();
    EXPECT_EQ(frame->getReferenceCount(), before);
    frame->release();
}

TEST(BtbiRecordTest, SettingTheHeldObjectKeepsIt) {
    bolt::scene_test::director();
    auto* keyframe = new BTBKeyframe();
    bolt::Node* node = bolt::Node::create();
    node->retain();
    bolt::scene_test::drainAutoreleasePool();
    keyframe->setObject(node);
    keyframe->setObject(node);
    EXPECT_EQ(node->getReferenceCount(), 2u);
    node->release();
    EXPECT_EQ(keyframe->getObject(), node);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    keyframe->release();
}

class BtbiTimelineTest : public builder_test::BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        sim::AudioSession::reset();
        SimpleSound::SimpleAudioEngine::end();
        bolt::CDAudioManager::end();
        bolt::CDAudioManager::configure(bolt::EFFECTS_AND_MUSIC);
    }
    void TearDown() override {
        for (bolt::Node* root : running) {
            root->onExit();
            root->cleanup();
            root->release();
        }
        running.clear();
        SimpleSound::SimpleAudioEngine::end();
        bolt::CDAudioManager::end();
        sim::AudioSession::reset();
        BuilderTest::TearDown();
    }
    // The root as a running scene would hold it: its actions step.
    bolt::Node* start(bolt::Node* root) {
        if (!root) return nullptr;
        root->retain();
        root->onEnter();
        running.push_back(root);
        return root;
    }
    // Frames of 1/60 s on the virtual clock until the seconds have passed.
    void play(double seconds) {
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            clock.advance(1.0 / 60.0);
            bolt::Director::getInstance()->getScheduler()->runFrame(1.0f / 60.0f);
        }
    }
    BTBAnimationManager* manager() { return reader()->getAnimationManager(); }

    sim::ScopedVirtualClock clock{100.0};
    std::vector<bolt::Node*> running;
};

// A root with one child moved from (0, 0) to (60, 30) over sequence 0 ("walk", 1 s), rotated in
// sequence 1 ("spin", 0.5 s); the child's base position is (5, 5).
File walkFile() {
    File file;
    file.sequences = {Sequence{1.0f, "walk", 0, -1, {}, {}}, Sequence{0.5f, "spin", 1, -1, {}, {}}};
    file.root = Node("BTNode");
    Node child("BTNode");
    child.properties = {prop::position("position", 5, 5), prop::degrees("rotation", 0)};
    child.animated = {
        AnimatedSequence{
            0,
            {AnimatedProperty{"position",
                              kPosition,
                              {Keyframe{0, 1, 0, {F(0), F(0)}}, Keyframe{1, 1, 0, {F(60), F(30)}}}}}},
        AnimatedSequence{
            1,
            {AnimatedProperty{
                "rotation", kDegrees, {Keyframe{0, 1, 0, {F(0)}}, Keyframe{0.5f, 1, 0, {F(90)}}}}}}};
    file.root.children = {child};
    return file;
}

TEST_F(BtbiTimelineTest, AutoplayRunsAtOnceAndAnotherSequencePutsUnanimatedPropertiesBack) {
    File file = walkFile();
    file.autoPlaySequenceId = 0;
    bolt::Node* root = start(load(file));
    ASSERT_NE(root, nullptr);
    bolt::Node* child = root->getChildren()[0];
    EXPECT_EQ(child->getPosition(), bolt::Vec2(0, 0));  // the first keyframe, at once
    EXPECT_STREQ(manager()->getRunningSequenceName(), "walk");
    play(0.5);
    EXPECT_NEAR(child->getPosition().x, 30, 1.0f);
    EXPECT_NEAR(child->getPosition().y, 15, 0.5f);

    manager()->runAnimationsForSequenceNamed("spin");
    // "spin" does not animate the position: it is back at its base value, and the walk stopped.
    EXPECT_EQ(child->getPosition(), bolt::Vec2(5, 5));
    play(0.25);
    // An interval's first frame is its start: positions trail the clock by one frame at most.
    EXPECT_NEAR(child->getRotation(), 45, 3.5f);
    EXPECT_EQ(child->getPosition(), bolt::Vec2(5, 5));
    play(0.35);
    EXPECT_FLOAT_EQ(child->getRotation(), 90.0f);
    EXPECT_EQ(manager()->getRunningSequenceName(), nullptr);
    EXPECT_EQ(manager()->getLastCompletedSequenceName(), "spin");
}

TEST_F(BtbiTimelineTest, AnUnknownSequenceNameChangesNothing) {
    File file = walkFile();
    file.autoPlaySequenceId = 0;
    bolt::Node* root = start(load(file));
    ASSERT_NE(root, nullptr);
    play(0.5);
    const bolt::Vec2 halfway = root->getChildren()[0]->getPosition();
    EXPECT_EQ(manager()->getSequenceId("nothing"), -1);
    EXPECT_EQ(manager()->getSequenceDuration("nothing"), 0.0f);
    manager()->runAnimationsForSequenceNamed("nothing");
    EXPECT_TRUE(log.contains("no sequence with id -1")) << log.text();
    EXPECT_STREQ(manager()->getRunningSequenceName(), "walk");
    EXPECT_EQ(root->getChildren()[0]->getPosition(), halfway);
    play(0.6);
    EXPECT_EQ(root->getChildren()[0]->getPosition(), bolt::Vec2(60, 30));
    EXPECT_EQ(manager()->getLastCompletedSequenceName(), "walk");
}

TEST_F(BtbiTimelineTest, ASequenceChainedToAnotherStartsItWhenItEnds) {
    File file = walkFile();
    file.sequences[0].chainedId = 1;
    file.autoPlaySequenceId = 0;
    bolt::Node* root = start(load(file));
    ASSERT_NE(root, nullptr);
    play(1.1);
    EXPECT_EQ(manager()->getLastCompletedSequenceName(), "walk");
    EXPECT_STREQ(manager()->getRunningSequenceName(), "spin");
}

TEST_F(BtbiTimelineTest, ATweenReachesTheFirstFrameFirstAndDelaysEverything) {
    File file = walkFile();
    bolt::Node* root = start(load(file));
    ASSERT_NE(root, nullptr);
    bolt::Node* child = root->getChildren()[0];
    child->setPosition(100, 100);
    manager()->runAnimationsForSequenceNamedTweenDuration("walk", 0.5f);
    play(0.25);
    // Halfway from (100, 100) to the first frame, trailing the clock by a frame at most.
    EXPECT_NEAR(child->getPosition().x, 50, 3.5f);
    play(0.25 + 1.0 / 60.0);
    EXPECT_NEAR(child->getPosition().x, 0, 0.01f);
    EXPECT_NEAR(child->getPosition().y, 0, 0.01f);
    play(0.5);
    EXPECT_NEAR(child->getPosition().x, 30, 1.5f);
    EXPECT_STREQ(manager()->getRunningSequenceName(), "walk");
    play(0.55);
    EXPECT_EQ(manager()->getLastCompletedSequenceName(), "walk");
}

TEST_F(BtbiTimelineTest, ScaleKeyframesOfTheResolutionScaledTypeAndEasings) {
    BTBReader::setResolutionScale(2.0f);
    File file;
    file.sequences = {Sequence{1.0f, "grow", 0, -1, {}, {}}};
    file.autoPlaySequenceId = 0;
    file.root = Node("BTNode");
    Node grow("BTNode");
    grow.properties = {prop::scale("scale", 1, 1, 1), prop::flag("visible", true)};
    grow.animated = {AnimatedSequence{
        0,
        {AnimatedProperty{
             "scale", kLockedScale, {Keyframe{0, 1, 0, {F(1), F(1)}}, Keyframe{1, 1, 0, {F(2), F(3)}}}},
         // A visibility segment asks for an ease-out: it is not eased, and switches at its end.
         AnimatedProperty{
             "visible", kFlag, {Keyframe{0, 3, 2.0f, {Flag(true)}}, Keyframe{0.5f, 1, 0, {Flag(false)}}}},
         AnimatedProperty{"rotation", kDegrees, {Keyframe{0, 14, 0, {F(0)}}, Keyframe{1, 1, 0, {F(10)}}}}}}};
    file.root.children = {grow};
    bolt::Node* root = start(load(file));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.contains("BTBReader: Unknown easing type 14")) << log.text();
    bolt::Node* node = root->getChildren()[0];
    play(0.45);
    EXPECT_TRUE(node->isVisible());
    play(0.6);
    EXPECT_FALSE(node->isVisible());
    EXPECT_FLOAT_EQ(node->getScaleX(), 4.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 6.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 10.0f);  // the unknown easing ran linear to its end
}

TEST_F(BtbiTimelineTest, ScriptControlledCallbackKeyframesCallWhatWasRegisteredUnderTheirKey) {
    File file = walkFile();
    file.scriptControlled = true;
    file.sequences[0].callbacks = {
        {0.0f, "onStart", 1}, {0.0f, "onStartToo", 1}, {0.5f, "onHalf", 2}, {0.75f, "onNobody", 1}};
    bolt::Node* root = start(load(file));
    ASSERT_NE(root, nullptr);
    const bolt::ValueVector keys = {bolt::Value("1:onStart"), bolt::Value("1:onStartToo"),
                                    bolt::Value("2:onHalf"), bolt::Value("1:onNobody")};
    EXPECT_EQ(manager()->getKeyframeCallbacks(), keys);
    std::vector<std::string> calls;
    double startedAt = 0;
    manager()->setCallFuncForLuaCallbackNamed(bolt::CallFunc::create([&] { calls.push_back("start"); }),
                                              "1:onStart");
    manager()->setCallFuncForLuaCallbackNamed(bolt::CallFunc::create([&] { calls.push_back("start too"); }),
                                              "1:onStartToo");
    manager()->setCallFuncForLuaCallbackNamed(bolt::CallFunc::create([&] { calls.push_back("half"); }),
                                              "2:onHalf");
    (void)startedAt;
    manager()->runAnimationsForSequenceNamed("walk");
    play(1.0 / 60.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "start too"}));
    play(0.4);
    EXPECT_EQ(calls.size(), 2u);
    play(0.2);
    EXPECT_EQ(calls, (std::vector<std::string>{"start", "start too", "half"}));
    play(0.5);
    EXPECT_EQ(manager()->getLastCompletedSequenceName(), "walk");
}

TEST_F(BtbiTimelineTest, SoundKeyframesPlayThroughTheSimpleAudioEngineAtTheirTime) {
    const std::string first = scratch.file("first.wav");
    const std::string second = scratch.file("second.wav");
    ASSERT_TRUE(bolt::audio_test::writeTone(first, 4410, 44100, 1));
    ASSERT_TRUE(bolt::audio_test::writeTone(second, 8820, 44100, 1));
    File file = walkFile();
    file.sequences[0].sounds = {{0.25f, first, 2.0f, -1.0f, 0.5f}, {0.5f, second}};
    file.autoPlaySequenceId = 0;
    bolt::Node* root = start(load(file));
    ASSERT_NE(root, nullptr);
    // The engine gives buffers ids in the order files are first played: 0, then 1.
    bolt::CDSoundEngine* engine = bolt::CDAudioManager::sharedManager()->soundEngine();
    ASSERT_NE(engine, nullptr);
    play(0.2);
    EXPECT_LT(engine->bufferDurationInSeconds(0), 0.0f);
    play(0.1);
    EXPECT_NEAR(engine->bufferDurationInSeconds(0), 0.1f, 0.01f);
    EXPECT_LT(engine->bufferDurationInSeconds(1), 0.0f);
    play(0.25);
    EXPECT_NEAR(engine->bufferDurationInSeconds(1), 0.2f, 0.01f);
}

TEST_F(BtbiTimelineTest, ANodeRemovedByAScriptIsForgottenAndNeverTouchedAgain) {
    File file = walkFile();
    file.autoPlaySequenceId = 0;
    bolt::Node* root = start(load(file));
    ASSERT_NE(root, nullptr);
    bolt::Node* child = root->getChildren()[0];
    EXPECT_TRUE(manager()->knowsNode(child));
    play(0.25);
    child->removeFromParent();
    bolt::scene_test::drainAutoreleasePool();  // the child is gone
    EXPECT_FALSE(manager()->knowsNode(child));
    // Running sequences visits every node the manager knows: the removed one must not be among them.
    manager()->runAnimationsForSequenceNamed("spin");
    manager()->runAnimationsForSequenceNamedTweenDuration("walk", 0.25f);
    play(1.5);
    EXPECT_EQ(manager()->getLastCompletedSequenceName(), "walk");
}

TEST_F(BtbiTimelineTest, TheManagerLetsGoOfItsNodesWatchesWhenItGoesFirst) {
    bolt::Node* root = load(walkFile());
    ASSERT_NE(root, nullptr);
    root->retain();
    bolt::Node* child = root->getChildren()[0];
    // The reader and the root's user object hold the manager; both let go.
    root->setUserObject(nullptr);
    newReader();
    bolt::scene_test::drainAutoreleasePool();
    // The child's watch must not call the manager that is gone.
    child->removeFromParent();
    root->release();
    bolt::scene_test::drainAutoreleasePool();
}

// The manager hears of a node's end through a component on the node. A script can keep that
// component past the node, strip it, or take its name first: the manager must still never keep
// (and later stop the actions of) a node that is gone.
TEST_F(BtbiTimelineTest, TheManagerForgetsItsRootWhateverAScriptDidToTheWatch) {
    enum class Script { KeepsTheWatch, StripsTheComponents, TookTheName };
    for (Script script : {Script::KeepsTheWatch, Script::StripsTheComponents, Script::TookTheName}) {
        SCOPED_TRACE(static_cast<int>(script));
        auto* manager = new BTBAnimationManager();
        bolt::Node* node = bolt::Node::create();
        node->retain();
        bolt::Component* kept = nullptr;
        if (script == Script::TookTheName) {
            bolt::Component* own = bolt::Component::create();
            own->setName("btb.animationWatch");
            ASSERT_TRUE(node->addComponent(own));
        }
        manager->setRootNode(node);
        if (script == Script::KeepsTheWatch) {
            kept = node->getComponent("btb.animationWatch");
            ASSERT_NE(kept, nullptr);
            kept->retain();
        }
        if (script == Script::StripsTheComponents) {
            node->removeAllComponents();
            EXPECT_EQ(manager->getRootNode(), nullptr);
        }
        if (script == Script::TookTheName) EXPECT_EQ(manager->getRootNode(), nullptr);
        node->release();
        bolt::scene_test::drainAutoreleasePool();  // the node is gone
        EXPECT_EQ(manager->getRootNode(), nullptr);
        manager->release();  // stops the actions of its root, if it still had one
        if (kept) kept->release();
    }
}

TEST_F(BtbiTimelineTest, ANestedFileTakesThePlaceholdersPlaceTransformAndChildren) {
    File inner;
    inner.sequences = {Sequence{1.0f, "innerLoop", 0, 0, {}, {}}};
    inner.autoPlaySequenceId = 0;
    inner.root = Node("BTLayer");
    // The nested root declares "skew" as an extra property its placeholders may set.
    inner.root.extraProperties = {prop::floatPair("skew", 0, 0)};
    writeFile("sub.btbi", inner);

    File outer;
    outer.root = Node("BTNode");
    Node holder("BTBFile");
    holder.properties = {prop::position("position", 10, 20), prop::degrees("rotation", 30),
                         prop::scale("scale", 2, 3),         prop::integer("tag", 7),
                         prop::flag("visible", false),       prop::nestedFile("btbFile", "sub.btb")};
    holder.extraProperties = {prop::floatPair("skew", 3, 4), prop::point("anchorPoint", 0.25f, 0.25f)};
    holder.children = {Node("BTSprite")};
    Node self("BTBFile");
    self.properties = {prop::nestedFile("btbFile", "outer")};
    outer.root.children = {holder, self};
    writeFile("outer.btbi", outer);

    BTBReader* r = newReader();
    r->setBTBRootPath(scratch.path() + "/");
    bolt::Node* root = start(r->load(scratch.file("outer")));
    ASSERT_NE(root, nullptr);
    // The self-nesting placeholder gives nothing; the load goes on.
    EXPECT_TRUE(log.contains("contains itself")) << log.text();
    ASSERT_EQ(root->getChildren().size(), 1u);
    bolt::Node* nested = root->getChildren()[0];
    EXPECT_NE(dynamic_cast<bolt::Layer*>(nested), nullptr);
    EXPECT_EQ(nested->getPosition(), bolt::Vec2(10, 20));
    EXPECT_FLOAT_EQ(nested->getRotation(), 30.0f);
    EXPECT_FLOAT_EQ(nested->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(nested->getScaleY(), 3.0f);
    EXPECT_EQ(nested->getTag(), 7);
    EXPECT_TRUE(nested->isVisible());
    ASSERT_EQ(nested->getChildren().size(), 1u);
    EXPECT_NE(dynamic_cast<bolt::Sprite*>(nested->getChildren()[0]), nullptr);
    // Each document root carries its own manager; the nested one autoplays its loop.
    auto* nestedManager = dynamic_cast<BTBAnimationManager*>(nested->getUserObject());
    ASSERT_NE(nestedManager, nullptr);
    EXPECT_NE(nestedManager, r->getAnimationManager());
    EXPECT_EQ(root->getUserObject(), r->getAnimationManager());
    EXPECT_STREQ(nestedManager->getRunningSequenceName(), "innerLoop");
    play(2.1);
    EXPECT_STREQ(nestedManager->getRunningSequenceName(), "innerLoop");
    // The declared extra property reaches the nested root; the undeclared one is read and dropped.
    EXPECT_FLOAT_EQ(nested->getSkewX(), 3.0f);
    EXPECT_FLOAT_EQ(nested->getSkewY(), 4.0f);
    EXPECT_NE(nested->getAnchorPoint(), bolt::Vec2(0.25f, 0.25f));
    // The lists of declared names are gone after the load: the roots hold their managers.
    EXPECT_EQ(nested->getUserObject(), nestedManager);
}

TEST_F(BtbiTimelineTest, FilesNestedInACycleOfTwoStopAtTheRepeat) {
    File a;
    a.root = Node("BTNode");
    Node toB("BTBFile");
    toB.properties = {prop::nestedFile("btbFile", "b")};
    a.root.children = {toB};
    File b = a;
    b.root.children[0].properties = {prop::nestedFile("btbFile", "a")};
    writeFile("a.btbi", a);
    writeFile("b.btbi", b);
    BTBReader* r = newReader();
    r->setBTBRootPath(scratch.path() + "/");
    bolt::Node* root = r->load(scratch.file("a"));
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.contains("contains itself")) << log.text();
    // a holds b; b's placeholder for a gives nothing.
    ASSERT_EQ(root->getChildren().size(), 1u);
    EXPECT_TRUE(root->getChildren()[0]->getChildren().empty());
}

}  // namespace btbi_animation_test
}  // namespace builder
