/*
 * Checks the decoders that turn sound files into PCM for OpenAL. Most tests write a small file
 * with libsndfile into a scratch directory made for each test, decode it, and compare size, format
 * and rate with values worked out from the frame count. Others damage or rename the bytes of a
 * valid file to reach the refusals and the choice of reader. The helper decode() presets its
 * outputs, so a refusal that wrote to them can be told from one that did not.
 */
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bolt/audio/ios/sound/EffectDecoding.h"
#include "bolt/foundation/Log.h"
#include "tests/audio/engine/AudioTestSupport.h"

namespace bolt {
namespace {

class EffectDecodingTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = audio_test::makeScratchDir();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { audio_test::removeScratchDir(dir); }

    // A file of the given libsndfile format with a ramp of distinct samples.
    std::string write(const std::string& name, int format, int channels, int frames, int rate = 22050) {
        const std::string path = dir + "/" + name;
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded here and the path returned anyway.
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        if (!file) return path;
        std::vector<short> samples(size_t(frames * channels));
        // 997 shares no factor with 30000, so the values stay distinct for 30000 samples: -15000,
        // -14003, -13006 and so on, within -15000 to 14999. A swapped or shifted sample therefore
        // shows.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = short((int(i) * 997) % 30000 - 15000);
        sf_writef_short(file, samples.data(), frames);
        sf_close(file);
        return path;
    }
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string writeBytes(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before anyone decodes it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string dir;
};

struct Decoded {
    bool ok;
    int32_t size, format, rate;
};

Decoded decode(const std::string& path) {
    // No valid size, format or rate is -7, so finding it afterwards means the decoder left that
    // output untouched.
    Decoded d{false, -7, -7, -7};
    CDPcmData pcm = CDDecodeSoundFile(path, &d.size, &d.format, &d.rate);
    d.ok = pcm != nullptr;
    return d;
}

TEST_F(EffectDecodingTest, FormatsSizesAndRatesOfTheReadableKinds) {
    // The formats 0x1100 to 0x1103 are OpenAL's mono 8, mono 16, stereo 8 and stereo 16. Size is
    // frames * channels * bytes per decoded sample: the 8-bit stereo CAF file comes out as 100 * 2
    // * 2 = 400 bytes, twice its stored size, and the 24-bit FLAC file shrinks to 100 * 2 = 200.
    struct Case {
        const char* name;
        int format;
        int channels;
        int frames;
        int32_t alFormat;
        int32_t size;
    } cases[] = {
        {"mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 100, 0x1101, 200},
        {"stereo16.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 100, 0x1103, 400},
        {"mono8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 100, 0x1100, 100},
        {"stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 100, 0x1102, 200},
        // The coded-file decoder always gives 16-bit samples.
        {"stereo8.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_S8, 2, 100, 0x1103, 400},
        {"mono24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 1, 100, 0x1101, 200},
        {"float.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 2, 100, 0x1103, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = decode(write(c.name, c.format, c.channels, c.frames));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.format, c.alFormat);
        EXPECT_EQ(d.size, c.size);
        EXPECT_EQ(d.rate, 22050);
    }
}

TEST_F(EffectDecodingTest, OggVorbisDecodesToSixteenBitAtItsRate) {
    const std::string path = dir + "/tone.ogg";
    ASSERT_TRUE(audio_test::writeTone(path, 4410, 44100, 2, 440.0, 0.5, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    int32_t size = 0, format = 0, rate = 0;
    CDPcmData pcm = CDDecodeSoundFile(path, &size, &format, &rate);
    ASSERT_NE(pcm, nullptr);
    EXPECT_EQ(format, 0x1103);
    EXPECT_EQ(rate, 44100);
    // Four bytes per frame: two channels of 16 bits.
    EXPECT_EQ(size, 4410 * 4);
    // A real signal came out, not zeroed memory.
    const int16_t* samples = reinterpret_cast<const int16_t*>(pcm.get());
    int loud = 0;
    // Vorbis is lossy, so exact samples cannot be compared. Counting loud ones, at least 1001 of
    // the 8820, is enough to tell a tone from silence.
    for (int i = 0; i < 4410 * 2; ++i) loud += std::abs(samples[i]) > 8000;
    EXPECT_GT(loud, 1000);
}

TEST_F(EffectDecodingTest, WaveReaderCopiesEightBitSamplesAsTheyAre) {
    const std::string path = write("stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 50);
    const std::string file = bytesOf(path);
    // The samples are the last thing in this file: 50 frames * 2 channels * 1 byte = 100 bytes.
    const std::string data = file.substr(file.size() - 100);
    int32_t size = 0, format = 0, rate = 0;
    CDPcmData pcm = CDDecodeWaveFile(path, &size, &format, &rate);
    ASSERT_NE(pcm, nullptr);
    ASSERT_EQ(size, 100);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pcm.get()), 100), data);
}

TEST_F(EffectDecodingTest, SignedEightBitSamplesBecomeUnsignedForOpenAL) {
    // An AIFF without extension goes through the wave reader; its signed bytes are shifted.
    const std::string path = write("signed8", SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 1, 10);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    short expected[10];
    // libsndfile gives the reference values; reading 8-bit data as short puts each byte in the
    // upper half.
    sf_readf_short(file, expected, 10);
    sf_close(file);
    int32_t size = 0, format = 0, rate = 0;
    CDPcmData pcm = CDDecodeSoundFile(path, &size, &format, &rate);
    ASSERT_NE(pcm, nullptr);
    ASSERT_EQ(format, 0x1100);
    // The shift recovers the signed byte, and adding 128 moves -128..127 to the 0..255 that OpenAL
    // expects. The first sample, written as -15000, is stored as -59 and must come out as 69.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(int(pcm[size_t(i)]), (expected[i] >> 8) + 128) << i;
}

TEST_F(EffectDecodingTest, TheExtensionChoosesTheReader) {
    // Floating-point samples: the wave reader refuses them, the coded-file decoder converts them.
    const std::string floatWav = bytesOf(write("f.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 64));
    struct Case {
        const char* name;
        bool decoded;
    } cases[] = {
        {"upper.WAV", false}, {"no_extension", false}, {"dir.d/also_none", false},
        {"coded.caf", true},  {"coded.mp3", true},     {"coded.Wave", true},
    };
    // The directory must exist first, since opening an output stream does not create it.
    ASSERT_EQ(::mkdir((dir + "/dir.d").c_str(), 0700), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode(writeBytes(c.name, floatWav)).ok, c.decoded);
    }
    // A file URL works as a path.
    EXPECT_TRUE(decode("file://" + write("u.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 10)).ok);
}

TEST_F(EffectDecodingTest, RefusalsLeaveTheOutputsAlone) {
    // The cases cover sample types the wave reader cannot copy, channel counts other than mono or
    // stereo in both readers, content that is not sound, an empty file, missing files and, last, a
    // directory.
    const std::string cases[] = {
        write("24bit.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 10),
        write("ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 10),
        write("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 10),
        write("three.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 3, 10),
        // Big-endian 16-bit samples cannot be copied as they are.
        write("bigendian", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 10),
        writeBytes("garbage.wav", std::string(300, '\x5a')),
        writeBytes("garbage.ogg", "OggS not really"),
        writeBytes("empty.caf", ""),
        dir + "/missing.wav",
        dir + "/missing.mp3",
        dir,
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const Decoded d = decode(path);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.size, -7);
        EXPECT_EQ(d.format, -7);
        EXPECT_EQ(d.rate, -7);
    }
}

TEST_F(EffectDecodingTest, CutShortFilesAreRefusedWithALogLine) {
    std::string wav = bytesOf(write("full.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000));
    // The header still announces 2000 bytes of samples but only 1400 remain. The same bytes named
    // .caf take the cut through the coded-file decoder as well.
    wav.resize(wav.size() - 600);
    std::string flac = bytesOf(write("full.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 20000));
    flac.resize(flac.size() / 2);
    for (const std::string& path :
         {writeBytes("cut.wav", wav), writeBytes("cut.caf", wav), writeBytes("cut.flac", flac)}) {
        SCOPED_TRACE(path);
        // A fresh capture for each file, made before decoding, keeps the message of one case from
        // satisfying the next.
        LogCapture log;
        EXPECT_FALSE(decode(path).ok);
        EXPECT_TRUE(log.contains("cut short")) << log.text();
    }
}

TEST_F(EffectDecodingTest, AHeaderAnnouncingTooManyFramesIsRefusedBeforeAllocating) {
    // FLAC's stream info carries a 36-bit frame count: announce 2^36 - 1 frames.
    std::string flac = bytesOf(write("huge.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 1000));
    ASSERT_EQ(flac.compare(0, 4, "fLaC"), 0);
    // The count fills the low four bits of byte 21 and the whole of bytes 22 to 25. The high bits
    // of byte 21 belong to the sample size, hence the OR instead of an assignment.
    flac[21] = char(flac[21] | 0x0f);
    for (int i = 22; i < 26; ++i) flac[size_t(i)] = '\xff';
    LogCapture log;
    EXPECT_FALSE(decode(writeBytes("huge.flac", flac)).ok);
    // The text matters: a file that holds only 1000 frames could also be refused as cut short, but
    // only after memory for the announced length, about 137 GB at two bytes a frame, had been
    // requested.
    EXPECT_TRUE(log.contains("more than an effect may hold")) << log.text();
}

TEST_F(EffectDecodingTest, MemoryDecodingMatchesFileDecoding) {
    const std::string bytes = bytesOf(write("m.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 300));
    int32_t size = 0, format = 0, rate = 0;
    // Decodes the very bytes of the file read below, so the two results must agree in size, in
    // format and in all 300 * 2 * 2 = 1200 bytes of samples.
    CDPcmData fromMemory = CDDecodeSoundMemory(bytes.data(), bytes.size(), true, &size, &format, &rate);
    ASSERT_NE(fromMemory, nullptr);
    int32_t fileSize = 0, fileFormat = 0, fileRate = 0;
    CDPcmData fromFile = CDDecodeWaveFile(dir + "/m.wav", &fileSize, &fileFormat, &fileRate);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(size, fileSize);
    EXPECT_EQ(format, fileFormat);
    EXPECT_EQ(0, std::memcmp(fromMemory.get(), fromFile.get(), size_t(size)));
}

}  // namespace
}  // namespace bolt
