/*
 * Drives voice recording, AMR conversion, duration measuring and playback through script calls,
 * then checks the answers, the files left in the voice folder and the log. ask() makes a call and
 * reads the script global v; record() builds on it and feeds a generated tone to the simulated
 * microphone. A message passes through a fixed chain: initAudioManager, startRecord, stopRecord,
 * which writes the .amr, getVoiceDuration, which decodes it to a .wav beside it, and playVoice,
 * which needs that .wav. The manager's state outlives a single test, so the fixture resets it on
 * both sides.
 */
#include <gtest/gtest.h>

#include <AL/alc.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "ServiceConsole.h"
#include "sim/AudioSession.h"
#include "ServiceTestSupport.h"
#include "services/voice/AudioRecordManager.h"
#include "services/voice/WavAmrConverter.h"

namespace mirbolt {
namespace service_test {

namespace voice_test_detail {
// Each byte goes through uint8_t first, because a signed char of 0x80 or more would otherwise
// spread its sign over the higher bytes. The bytes 40 1F 00 00 give 0x1F40, or 8000. The caller
// must ensure that at + 3 is inside the string.
uint32_t le32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// Root mean square of the 16-bit samples from byte `from` on.
double rms(const std::string& b, size_t from) {
    double sum = 0;
    size_t n = 0;
    // Testing i + 1 leaves out an odd last byte instead of reading past the end.
    for (size_t i = from; i + 1 < b.size(); i += 2, ++n) {
        // The low byte comes first, and the cast of the joined value restores the sign: FF FF is
        // 65535 and becomes -1.
        const double s = static_cast<int16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8);
        sum += s * s;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
}
}  // namespace voice_test_detail

using voice_test_detail::le32;
using voice_test_detail::rms;

class AudioRecordManagerTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        AudioRecordManager::resetState();
        AudioRecordManager::registerNativeClass();
        voice = documents + "voice/";
        ASSERT_TRUE(sim::Paths::makeDirectories(voice));
        run("ended = 0; function onPlayVoiceCallback() ended = ended + 1 end");
    }
    void TearDown() override {
        AudioRecordManager::resetState();
        // The manager lets go of the context before it is destroyed, and the context goes before
        // the device, since alcCloseDevice fails while a device still has contexts.
        AudioRecordManager::setOutputContext(nullptr);
        sim::AudioSession::reset();
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
        sim::NativeClasses::unregisterClass(AudioRecordManager::kClassName);
        ServiceTest::TearDown();
    }
    int ask(const std::string& method, const std::string& arguments = "nil") {
        call("AudioRecordManager", method, arguments);
        return static_cast<int>(number("v"));
    }
    // Returns what startRecord answered and leaves the recording running, so the caller has to
    // stop it. With 0 milliseconds no tone is fed and the recording stays empty.
    int record(const std::string& playerId, int milliseconds) {
        const int started = ask("startRecord", "{playerId = '" + playerId + "', voicePath = '" + voice + "'}");
        if (milliseconds > 0) runPlatformCommand("mic tone " + std::to_string(milliseconds));
        return started;
    }
    // A silent output: OpenAL's null backend, so playback runs without a sound card.
    void openOutput() {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        // The driver variable must be set before this call to have an effect. Its last argument,
        // 0, keeps a value the environment already has.
        device = alcOpenDevice(nullptr);
        ASSERT_NE(device, nullptr);
        context = alcCreateContext(device, nullptr);
        ASSERT_NE(context, nullptr);
        AudioRecordManager::setOutputContext(context);
    }
    std::string voice;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

TEST_F(AudioRecordManagerTest, RecordingBecomesAmrAndDecodesBackWithItsDuration) {
    ask("initAudioManager");
    EXPECT_EQ(record("42", 2900), 1);
    EXPECT_EQ(sim::AudioSession::category(), "PlayAndRecord");
    EXPECT_EQ(ask("stopRecord"), 1);

    // 2.9 s = 145 frames of 20 ms, each 32 bytes at 12.2 kbit/s.
    const std::string amr = readFile(voice + "42.amr");
    // The file starts with the 6-byte mark "#!AMR\n", so the expected size is 6 + 4640 = 4646
    // bytes.
    ASSERT_EQ(amr.size(), 6u + 145u * 32u);
    EXPECT_EQ(amr.substr(0, 6), "#!AMR\n");
    // The frame type sits in bits 3 to 6: 0x3c shifted right by 3 is 7.
    EXPECT_EQ(static_cast<uint8_t>(amr[6]), 0x3c) << "a mode-7 frame header";
    const std::string recorded = readFile(voice + "42.wav");
    // 8000 samples a second at 2 bytes each are 16 bytes per millisecond, so 2900 ms give 46400
    // bytes after a 44-byte header.
    ASSERT_EQ(recorded.size(), 44u + 2900u * 16u);

    // Whole seconds, rounded down: 2.9 becomes 2. The call also replaces the recorded 42.wav with
    // the decoded one, so the recording had to be read before it.
    EXPECT_EQ(ask("getVoiceDuration", "{voiceFile = '" + voice + "42.amr'}"), 2);
    const std::string decoded = readFile(voice + "42.wav");
    // One 20 ms frame decodes to 160 samples, or 320 bytes. The header is 48 bytes here, because
    // its format chunk holds 20 bytes where the usual PCM one holds 16.
    ASSERT_EQ(decoded.size(), 48u + 145u * 320u);
    EXPECT_EQ(decoded.substr(0, 4), "RIFF");
    // The RIFF size leaves out the first 8 bytes: 46400 + 48 - 8 = 46440.
    EXPECT_EQ(le32(decoded, 4), 145u * 320u + 40u);
    EXPECT_EQ(decoded.substr(12, 4), "fmt ");
    EXPECT_EQ(le32(decoded, 16), 20u);
    EXPECT_EQ(le32(decoded, 24), 8000u);
    EXPECT_EQ(le32(decoded, 28), 16000u);
    EXPECT_EQ(decoded.substr(40, 4), "data");
    EXPECT_EQ(le32(decoded, 44), 145u * 320u);
    // Really coded: the tone comes back with about its loudness.
    const double in = rms(recorded, 44);
    // AMR is lossy, so the samples differ and only the loudness is compared, within half of the
    // original either way. The start offsets follow the two header sizes, 44 and 48.
    const double out = rms(decoded, 48);
    EXPECT_GT(out, in * 0.5);
    EXPECT_LT(out, in * 1.5);

    // Each call decodes anew.
    std::remove((voice + "42.wav").c_str());
    EXPECT_EQ(ask("getVoiceDuration", "{voiceFile = '" + voice + "42.amr'}"), 2);
    EXPECT_EQ(readFile(voice + "42.wav"), decoded);
}

TEST_F(AudioRecordManagerTest, FailedRecordingsAndConversionsAreReported) {
    EXPECT_EQ(record("42", 0), 0) << "before initAudioManager nothing works";
    ask("initAudioManager");
    bolt::LogCapture log;
    EXPECT_EQ(ask("stopRecord"), 0);
    // With no recording running, stopRecord must return before the conversion step, whose failure
    // text below begins with these words.
    EXPECT_FALSE(log.contains("wav转amr"));

    // Nothing heard: the empty recording makes no message, and the script is told.
    EXPECT_EQ(record("42", 0), 1);
    EXPECT_EQ(ask("stopRecord"), 0);
    EXPECT_TRUE(log.contains("wav转amr失败" + voice + "42.wav"));
    EXPECT_NE(::access((voice + "42.amr").c_str(), F_OK), 0);

    // No microphone; files that would leave the writable folder.
    runPlatformCommand("mic off");
    EXPECT_EQ(record("42", 0), 0);
    runPlatformCommand("mic on");
    EXPECT_EQ(record("../42", 0), 0);
    EXPECT_EQ(ask("startRecord", "{playerId = '42', voicePath = '/tmp/'}"), 0);
    // Each refused start has to leave no recorder behind.
    EXPECT_EQ(sim::AudioRecorder::recordingCount(), 0);
}

TEST_F(AudioRecordManagerTest, BadMessagesMeasureZero) {
    ask("initAudioManager");
    // One complete frame: a header byte and 31 data bytes after the mark, 38 bytes in all. The
    // "cut" case drops 5 of them, so its only frame is incomplete; the "badtype" header 0x5c
    // carries type 11.
    const std::string good = std::string("#!AMR\n") + std::string(1, '\x3c') + std::string(31, '\0');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain.amr", "not a voice message"},
        {"cut.amr", good.substr(0, good.size() - 5)},
        {"badtype.amr", std::string("#!AMR\n") + std::string(1, '\x5c') + std::string(40, '\0')},
        {"sound.wav", good},  // not a message name: its sibling would be itself
    };
    for (const auto& c : cases) {
        std::ofstream(voice + c.name, std::ios::binary) << c.bytes;
        EXPECT_EQ(ask("getVoiceDuration", "{voiceFile = '" + voice + c.name + "'}"), 0) << c.name;
    }
    // The refused .wav input must be left as it was, not overwritten by a decoded copy.
    EXPECT_EQ(readFile(voice + "sound.wav"), good);
    EXPECT_EQ(ask("getVoiceDuration", "{voiceFile = '/etc/passwd.amr'}"), 0);

    // A message that is gone takes its stale decoded copy with it, and the log says which is gone.
    std::ofstream(voice + "missing.wav", std::ios::binary) << "RIFF stale";
    bolt::LogCapture log;
    EXPECT_EQ(ask("getVoiceDuration", "{voiceFile = '" + voice + "missing.amr'}"), 0);
    EXPECT_NE(::access((voice + "missing.wav").c_str(), F_OK), 0) << "the stale copy stayed";
    EXPECT_TRUE(log.contains("getVoiceDuration: there is no voice message \"" + voice + "missing.amr\""))
        << log.text();

    // Small in bytes, hours in sound: one-byte "no data" frames past ten minutes are refused
    // before anything is decoded.
    std::ofstream(voice + "long.amr", std::ios::binary) << "#!AMR\n" << std::string(600 * 50 + 1, '\x7c');
    // 50 frames make a second, so the 30001 frames written above last 600.02 s, one frame over the
    // limit. Clearing the log ties the next match to this call.
    log.clear();
    EXPECT_EQ(ask("getVoiceDuration", "{voiceFile = '" + voice + "long.amr'}"), 0);
    EXPECT_TRUE(log.contains("decodes to more than ten minutes of sound")) << log.text();
    EXPECT_NE(::access((voice + "long.wav").c_str(), F_OK), 0);
    // A whole frame is one 20 ms frame: under a second.
    std::ofstream(voice + "one.amr", std::ios::binary) << good;
    // 0 is also the answer for a bad message, so the size of the decoded file, 368 bytes, is what
    // shows that this one was accepted.
    EXPECT_EQ(ask("getVoiceDuration", "{voiceFile = '" + voice + "one.amr'}"), 0);
    EXPECT_EQ(readFile(voice + "one.wav").size(), 48u + 320u);
}

TEST_F(AudioRecordManagerTest, PlaybackStartsEndsAndRecoversFromAFailedStart) {
    openOutput();
    ask("initAudioManager");
    ask("setRecordConfig", "{voicePath = '" + voice + "'}");
    EXPECT_EQ(record("7", 300), 1);
    EXPECT_EQ(ask("stopRecord"), 1);
    // stopRecord leaves the recorded .wav in place; removing it makes playVoice find only the
    // .amr.
    std::remove((voice + "7.wav").c_str());
    const std::string message = "{voiceFile = '" + voice + "7.amr'}";

    // Not decoded yet: nothing plays, and the state says so.
    EXPECT_EQ(ask("playVoice", message), 0);
    EXPECT_EQ(ask("getMediaPlayerSate"), 0);

    // 0 is no failure here: 300 ms rounds down to 0 seconds, but the decoded file is written, so
    // the same playVoice call now succeeds.
    EXPECT_EQ(ask("getVoiceDuration", message), 0);
    EXPECT_EQ(ask("playVoice", message), 1);
    EXPECT_EQ(ask("getMediaPlayerSate"), 1);
    EXPECT_EQ(sim::AudioSession::category(), "Ambient");
    ask("stopPlayVoice");
    EXPECT_EQ(ask("getMediaPlayerSate"), 0);

    // Played to its end: the script global hears of it once; a stop never calls it.
    EXPECT_EQ(ask("playVoice", message), 1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (number("ended") == 0 && std::chrono::steady_clock::now() < deadline) {
        // The end of playback reaches the script through the main run loop, so the test has to
        // turn it. A turn that returns 0 is followed by a 10 ms sleep to avoid spinning.
        if (sim::RunLoop::main().runOnce() == 0) usleep(10000);
    }
    EXPECT_EQ(number("ended"), 1);
    EXPECT_EQ(ask("getMediaPlayerSate"), 0);
}

}  // namespace service_test
}  // namespace mirbolt
