/*
 * Exercises sound sources, property modifiers and interrupt target groups, through their reported
 * state, raw OpenAL queries and, for one fade, the rendered mix. The engine tests load a tone
 * first, then obtain a source with take(), which adds the test's own reference; that reference has
 * to be released by hand, and the autorelease pool cleared as well, before a source can go back to
 * the engine. Modifiers are stepped by calling modify() with a position from 0 to 1, so their
 * results do not depend on a clock. The interpolator and target group tests need no engine and run
 * without the fixture.
 */
#include <set>

#include "bolt/audio/ios/sound/CDAudioInterrupt.h"
#include "bolt/audio/ios/sound/CDPropertyModifier.h"
#include "bolt/audio/ios/sound/CDSoundSource.h"
#include "tests/audio/sound/SoundTestSupport.h"

namespace bolt {
namespace sound_test {
namespace {

TEST(CDFloatInterpolatorTest, CurvesAndTheirEnds) {
    struct Case {
        int type;
        float start, end, t, expected;
    } cases[] = {
        {CDFloatInterpolator::LINEAR, 0, 1, 0.5f, 0.5f},
        {CDFloatInterpolator::LINEAR, 2, -2, 0.25f, 1.0f},
        {CDFloatInterpolator::SMOOTHSTEP, 0, 1, 0.25f, 0.15625f},
        {CDFloatInterpolator::SMOOTHSTEP, 0, 1, 0.5f, 0.5f},
        {CDFloatInterpolator::EXPONENTIAL, 0, 1, 0.0f, 0.0f},
        {CDFloatInterpolator::EXPONENTIAL, 0, 1, 0.9f, 0.499f},
        {CDFloatInterpolator::EXPONENTIAL, 1, 0, 0.1f, 0.5f},
        {CDFloatInterpolator::EXPONENTIAL, 1, 1, 0.3f, 1.0f},
        {7, 3, 4, 0.5f, 0.0f},  // an unknown curve
        // At or beyond 1, the end for every type, the unknown one included.
        {CDFloatInterpolator::LINEAR, 0, 3, 1.0f, 3.0f},
        {CDFloatInterpolator::SMOOTHSTEP, 0, 3, 1.5f, 3.0f},
        {CDFloatInterpolator::EXPONENTIAL, 5, 3, 1.0f, 3.0f},
        {7, 5, 3, 2.0f, 3.0f},
    };
    for (const Case& c : cases) {
        // The trace names the failing row, since all rows share one expectation.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " t " << c.t);
        CDFloatInterpolator interpolator;
        interpolator.init(c.type, c.start, c.end);
        EXPECT_NEAR(interpolator.interpolate(c.t), c.expected, 1e-6);
    }
}

class CDSoundSourceTest : public SoundEngineFixture {
protected:
    // A sound source on sound 0, retained by the test.
    CDSoundSource* take(int group = 0) {
        // The engine may return null when no source can be had, so the retain is conditional and
        // callers check the result before using it.
        CDSoundSource* source = engine->soundSourceForSound(0, group);
        if (source) source->retain();
        return source;
    }
};

// A source handed out as an object is locked: playSound must not pick it until its last reference
// is gone. The test collects the OpenAL names that playSound returns and looks for the locked one
// among them.
TEST_F(CDSoundSourceTest, ALockedSourceStaysOutOfTheRotationUntilReleased) {
    ASSERT_TRUE(load(0, 1.0));
    CDSoundSource* source = take();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->soundId(), 0);
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FLOAT_EQ(source->pan(), 0.0f);
    EXPECT_FALSE(source->looping());
    std::set<ALuint> played;
    // Twice as many plays as there are sources make the rotation wrap, so every source that is
    // free to be used turns up in the set and only the locked one is left out.
    for (int i = 0; i < 2 * CD_SOURCE_LIMIT; ++i) played.insert(engine->playSound(0, 0, 1, 0, 1, false));
    EXPECT_EQ(played.size(), size_t(CD_SOURCE_LIMIT - 1));
    EXPECT_EQ(played.count(source->sourceId()), 0u);
    // Redefining the groups keeps it locked.
    const int counts[] = {16, 16};
    ASSERT_TRUE(engine->defineSourceGroups(counts, 2));
    played.clear();
    // Alternating i % 2 sends CD_SOURCE_LIMIT plays to each of the two groups of 16, enough to go
    // round both, whichever one the locked source now belongs to.
    for (int i = 0; i < 2 * CD_SOURCE_LIMIT; ++i) played.insert(engine->playSound(0, i % 2, 1, 0, 1, false));
    EXPECT_EQ(played.count(source->sourceId()), 0u);

    // The name is copied first because the object may be gone once it is released and the pool
    // cleared. Both steps are needed: the pool's reference alone would keep the source locked.
    const ALuint name = source->sourceId();
    source->release();
    pool.clear();
    played.clear();
    for (int i = 0; i < 2 * CD_SOURCE_LIMIT; ++i) played.insert(engine->playSound(0, i % 2, 1, 0, 1, false));
    EXPECT_EQ(played.count(name), 1u);
}

TEST_F(CDSoundSourceTest, NoSourceForAnUnknownSoundOrAFullNonInterruptibleGroup) {
    ASSERT_TRUE(load(0, 1.0));
    EXPECT_EQ(engine->soundSourceForSound(-1, 0), nullptr);
    EXPECT_EQ(engine->soundSourceForSound(4096, 0), nullptr);
    engine->setSourceGroupNonInterruptible(0, true);
    // The sounds loop, so none of them ends and frees a source before the request below. With the
    // group non-interruptible, none can be taken over either.
    for (int i = 0; i < CD_SOURCE_LIMIT; ++i) engine->playSound(0, 0, 1, 0, 1, true);
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
}

TEST_F(CDSoundSourceTest, PropertiesMuteAndEnabling) {
    ASSERT_TRUE(load(0, 1.0));
    ASSERT_TRUE(load(1, 0.5, 2));
    CDSoundSource* source = take();
    ASSERT_NE(source, nullptr);
    source->setPitch(1.5f);
    source->setPan(-0.5f);
    source->setLooping(true);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    EXPECT_TRUE(source->looping());
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);
    // The duration is that of the sound data, not of the playback: at pitch 1.5 it still reads
    // 1.0, not 0.67.
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 1.0f);
    // Sound 1 is half a second of stereo, so the new duration shows that the source really changed
    // its buffer.
    source->setSoundId(1);
    EXPECT_EQ(source->soundId(), 1);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.5f);

    ASSERT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    source->setMute(true);
    // A gain set while muted is remembered but not passed to OpenAL. gain() reports the remembered
    // 0.3, the OpenAL source stays at 0, and unmuting needs no second setGain.
    source->setGain(0.3f);
    EXPECT_FLOAT_EQ(source->gain(), 0.3f);
    {
        // Raw al calls act on the current context, so the engine's context is made current for
        // this block. The initial -1 keeps a query that wrote nothing from passing as silence.
        CDContextScope scope(engine->openALContext());
        ALfloat heard = -1.0f;
        alGetSourcef(source->sourceId(), AL_GAIN, &heard);
        EXPECT_EQ(heard, 0.0f) << "muted stays silent";
    }
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.3f);

    EXPECT_TRUE(source->pause());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->rewind());
    EXPECT_EQ(stateOf(source->sourceId()), AL_INITIAL);
    ASSERT_TRUE(source->play());
    // Disabling stops a playing source and makes play() fail. Enabling does not resume it; it only
    // lets the next play() succeed.
    source->setEnabled(false);
    EXPECT_EQ(stateOf(source->sourceId()), AL_STOPPED);
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
    source->setEnabled(true);
    EXPECT_TRUE(source->play());
    source->release();
}

TEST_F(CDSoundSourceTest, ASourceOutlivingItsEngineFailsQuietly) {
    ASSERT_TRUE(load(0, 0.5));
    CDSoundSource* source = take();
    ASSERT_NE(source, nullptr);
    // The pool is cleared while the engine still exists, so that afterwards the test's own
    // reference is what keeps the source alive.
    pool.clear();
    closeEngine();
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
    // With no engine to ask, the duration is -1, which cannot be mistaken for that of a real
    // sound.
    EXPECT_EQ(source->durationInSeconds(), -1.0f);
    source->release();
}

TEST_F(CDSoundSourceTest, ModifiersDriveTheirPropertyAndStopAtTheEnd) {
    ASSERT_TRUE(load(0, 1.0));
    CDSoundSource* source = take();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->play());

    auto* fader = new CDSoundSourceFader();
    ASSERT_TRUE(fader->init(source, CDFloatInterpolator::LINEAR, 1.0f, 0.2f));
    EXPECT_FALSE(fader->stopTargetWhenComplete());
    fader->modify(0.5f);
    // From 1.0 to 0.2, halfway is 1.0 - 0.8 * 0.5 = 0.6.
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.2f);
    EXPECT_TRUE(source->isPlaying());
    // A new end value keeps the start of 1.0, so halfway to 0 is now 0.5. The stop flag acts only
    // when modify() reaches 1: the earlier run to 1.0, without the flag, left the source playing.
    fader->setEndValue(0.0f);
    fader->setStopTargetWhenComplete(true);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    fader->modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());

    auto* panner = new CDSoundSourcePanner();
    ASSERT_TRUE(panner->init(source, CDFloatInterpolator::SMOOTHSTEP, -1.0f, 1.0f));
    panner->modify(0.25f);
    EXPECT_NEAR(source->pan(), -1.0f + 2.0f * 0.15625f, 1e-6);
    auto* bender = new CDSoundSourcePitchBender();
    ASSERT_TRUE(bender->init(source, CDFloatInterpolator::LINEAR, 1.0f, 2.0f));
    // The curve can be changed after init without losing the target or the two ends.
    bender->setInterpolationType(CDFloatInterpolator::EXPONENTIAL);
    EXPECT_EQ(bender->interpolationType(), CDFloatInterpolator::EXPONENTIAL);
    bender->modify(0.0f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    bender->modify(1.0f);
    EXPECT_FLOAT_EQ(source->pitch(), 2.0f);

    auto* engineFader = new CDSoundEngineFader();
    ASSERT_TRUE(engineFader->init(engine, CDFloatInterpolator::LINEAR, 1.0f, 0.0f));
    engineFader->setStopTargetWhenComplete(true);
    // This sound loops, so finding it stopped below is due to the fader and not to the tone
    // running out.
    const ALuint id = engine->playSound(0, 0, 1, 0, 1, true);
    engineFader->modify(0.75f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.25f);
    EXPECT_EQ(stateOf(id), AL_PLAYING);
    engineFader->modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    EXPECT_EQ(stateOf(id), AL_STOPPED);

    // A modifier drives only its own kind of target.
    auto* wrong = new CDSoundEngineFader();
    EXPECT_FALSE(wrong->init(source, CDFloatInterpolator::LINEAR, 0, 1));
    EXPECT_FALSE(wrong->init(nullptr, CDFloatInterpolator::LINEAR, 0, 1));
    wrong->modify(0.5f);  // nothing to drive, nothing happens
    // A refused init leaves the fader's earlier target in place; the reference count below relies
    // on that.
    EXPECT_FALSE(fader->init(engine, CDFloatInterpolator::LINEAR, 0, 1));

    // Modifiers keep their targets alive.
    const unsigned count = source->getReferenceCount();
    for (CDPropertyModifier* modifier :
         {static_cast<CDPropertyModifier*>(fader), static_cast<CDPropertyModifier*>(panner),
          static_cast<CDPropertyModifier*>(bender), static_cast<CDPropertyModifier*>(engineFader),
          static_cast<CDPropertyModifier*>(wrong)}) {
        modifier->release();
    }
    // The three references given back are those of the fader, the panner and the bender. The
    // engine faders never held this source.
    EXPECT_EQ(source->getReferenceCount(), count - 3);
    source->release();
}

TEST_F(CDSoundSourceTest, AFadeReachesItsTargetInTheMix) {
    ASSERT_TRUE(load(0, 0.2));
    CDSoundSource* source = take();
    ASSERT_NE(source, nullptr);
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    sleepFor(0.15);
    auto* fader = new CDSoundSourceFader();
    ASSERT_TRUE(fader->init(source, CDFloatInterpolator::LINEAR, 1.0f, 0.0f));
    fader->setStopTargetWhenComplete(true);
    // 21 steps of about 10 ms take the gain from 1 to 0 in 0.05 decrements, giving a fade of
    // roughly 0.2 s after the 0.15 s of steady sound.
    for (int step = 0; step <= 20; ++step) {
        fader->modify(float(step) / 20.0f);
        sleepFor(0.01);
    }
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    sleepFor(0.12);
    fader->release();
    source->release();
    pool.clear();
    closeEngine();

    // The mix can be read only now, because closing the engine completes the rendered file.
    const audio_test::Mix mix = audio_test::readMix();
    const std::vector<Stretch> loud = loudStretches(mix);
    ASSERT_EQ(loud.size(), 1u);
    const Stretch& s = loud[0];
    // Steady, then falling, then silence for good.
    const double steady = mix.rms(s.from + 0.02, s.from + 0.12);
    EXPECT_GT(steady, 0.2);
    EXPECT_LT(mix.rms(s.to - 0.04, s.to), steady * 0.5);
    EXPECT_LT(mix.rms(s.to + 0.03, mix.seconds()), 0.005);
}

TEST(CDAudioInterruptTargetGroupTest, TargetsFollowTheGroup) {
    // Counts the setter calls, so that a repeated, redundant call shows up even when the values
    // stay the same.
    struct Target : Ref, CDAudioInterruptProtocol {
        bool muted = false, on = true;
        int calls = 0;
        bool mute() const override { return muted; }
        void setMute(bool m) override { muted = m, ++calls; }
        bool enabled() const override { return on; }
        void setEnabled(bool e) override { on = e, ++calls; }
    };
    auto* group = new CDAudioInterruptTargetGroup();
    auto* first = new Target();
    group->addAudioInterruptTarget(first);
    group->setMute(true);
    EXPECT_TRUE(first->muted);
    auto* late = new Target();
    group->addAudioInterruptTarget(late);  // joins a muted group muted
    EXPECT_TRUE(late->muted);
    EXPECT_TRUE(late->on);
    group->setEnabled(false);
    EXPECT_FALSE(first->on);
    EXPECT_FALSE(late->on);
    const int calls = first->calls;
    group->setEnabled(false);  // unchanged: not passed on
    EXPECT_EQ(first->calls, calls);

    // Groups nest; objects without the switches are left out.
    auto* outer = new CDAudioInterruptTargetGroup();
    // Joining takes on the outer group's state in both directions: the outer group is not muted,
    // so the muted inner group is unmuted, and it hands that on to its own targets.
    outer->addAudioInterruptTarget(group);
    EXPECT_FALSE(group->mute());
    EXPECT_FALSE(first->muted);
    auto* plain = new CDFloatInterpolator();
    outer->addAudioInterruptTarget(plain);
    EXPECT_EQ(outer->targetCount(), 1);

    group->removeAudioInterruptTarget(first);
    // Only the test's own reference is left, so the group keeps none after removal, and later
    // changes no longer reach this target.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    group->setMute(true);
    EXPECT_FALSE(first->muted);
    EXPECT_TRUE(late->muted);
    for (Ref* r : std::initializer_list<Ref*>{first, late, group, outer, plain}) r->release();
}

}  // namespace
}  // namespace sound_test
}  // namespace bolt
