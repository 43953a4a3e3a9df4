/*
 * Checks the inflating side of ZipUtils: raw zlib and gzip streams, the BTZ container with its
 * 16-byte header, and the enciphered BTZp form. Inputs are made here with zlib and a hand-built
 * header, then inflated and compared with the original, or damaged in one respect to see that the
 * call fails, nulls the output pointer and logs. The cipher key is shared by the whole process, so
 * tests that set it use a fixture that resets it. The keystream test takes its expected words from
 * the XXTEA function, which has a test of its own.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/ZipUtils.h"
#include "bolt/foundation/archive/Xxtea.h"
#include "tests/support/LargestAllocation.h"

namespace bolt {
namespace zip_utils_test {

using Bytes = std::vector<unsigned char>;

// Compressible but not trivial: a repeating text with a counter in it.
Bytes sampleData(size_t size) {
    Bytes data(size);
    // The text shifts by one character value every 4096 bytes and starts over after seven steps:
    // byte 4097 is 'i' + 1, or 'j'. Samples of up to 4096 bytes are plain repetition.
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<unsigned char>("mirbolt-"[i % 8] + (i / 4096) % 7);
    return data;
}

// windowBits 15 writes a zlib stream, 31 a gzip stream.
Bytes deflateBytes(const Bytes& input, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The bound plus some slack lets a single Z_FINISH call complete the stream, which the check
    // for Z_STREAM_END relies on.
    Bytes out(deflateBound(&stream, input.size()) + 32);
    // next_in may be declared without const, but deflate only reads from it.
    stream.next_in = const_cast<unsigned char*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Lays out a BTZ file: 4 signature bytes, 16-bit type and version, four zero bytes, a 32-bit
// length and then the stream. Numbers are big-endian, so a length of 3000 is written 00 00 0B B8.
// The length is whatever the caller passes, which lets tests state a false one.
Bytes btz(const char signature[4], uint16_t type, uint16_t version, uint32_t length, const Bytes& stream) {
    Bytes out(signature, signature + 4);
    out.push_back(type >> 8);
    out.push_back(type & 0xFF);
    out.push_back(version >> 8);
    out.push_back(version & 0xFF);
    out.insert(out.end(), {0, 0, 0, 0});
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((length >> shift) & 0xFF);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

// Owns what the functions under test hand back. Starting from poison() checks that a failure
// resets the pointer rather than leaving it as it was.
struct OutBuffer {
    unsigned char* bytes = nullptr;
    unsigned char marker = 0;
    void poison() { bytes = &marker; }
    ~OutBuffer() {
        // The marker is a member, not heap memory, so it must not reach free() when a call leaves
        // the poisoned pointer in place.
        if (bytes != &marker) std::free(bytes);
    }
    // n must not exceed what was written, so callers check the returned length first.
    Bytes copy(ssize_t n) const { return Bytes(bytes, bytes + n); }
};

TEST(ZipUtils, RecognisesGZipAndBTZHeaders) {
    const unsigned char gzip[] = {0x1F, 0x8B};
    Bytes btz16 = btz("BTZ!", 0, 0, 1, {});
    Bytes btzp16 = btz("BTZp", 0, 0, 1, {});
    // One byte short of the full header, which must be refused even though the signature is right.
    Bytes btz15(btz16.begin(), btz16.end() - 1);
    Bytes other = btz("BTZx", 0, 0, 1, {});

    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzip, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gzip, 1));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 2));
    EXPECT_TRUE(ZipUtils::isBTZBuffer(btz16.data(), 16));
    EXPECT_TRUE(ZipUtils::isBTZBuffer(btzp16.data(), 16));
    EXPECT_FALSE(ZipUtils::isBTZBuffer(btz15.data(), 15));
    EXPECT_FALSE(ZipUtils::isBTZBuffer(other.data(), 16));
    EXPECT_FALSE(ZipUtils::isBTZBuffer(nullptr, 16));
}

TEST(ZipUtils, InflatesZlibAndGZipToTheSameBytesBeyondTheDefaultBuffer) {
    const Bytes original = sampleData(700 * 1024);  // more than two doublings of 256 KiB
    for (int windowBits : {15, 31}) {
        Bytes compressed = deflateBytes(original, windowBits);
        OutBuffer out;
        ssize_t length = ZipUtils::inflateMemory(compressed.data(), compressed.size(), &out.bytes);
        ASSERT_EQ(length, static_cast<ssize_t>(original.size())) << windowBits;
        EXPECT_TRUE(out.copy(length) == original) << windowBits;
    }
}

TEST(ZipUtils, SmallHintGrowsToFullOutput) {
    const Bytes original = sampleData(5000);
    Bytes compressed = deflateBytes(original, 15);
    OutBuffer out;
    // Doubling from a single byte takes 13 steps to hold 5000 bytes: 4096 is too small, 8192 fits.
    ssize_t length = ZipUtils::inflateMemoryWithHint(compressed.data(), compressed.size(), &out.bytes, 1);
    ASSERT_EQ(length, 5000);
    EXPECT_TRUE(out.copy(length) == original);
}

TEST(ZipUtils, BadStreamsGiveZeroAndNullWithALogLine) {
    const Bytes original = sampleData(300 * 1024);
    Bytes zlib = deflateBytes(original, 15);
    // Its truncated case loses 12 bytes: the 8-byte trailer with checksum and length, and the last
    // 4 bytes of deflate data.
    Bytes gzip = deflateBytes(original, 31);
    Bytes corrupt = zlib;
    // The two-byte zlib header stays intact, so the error has to be found in the compressed data.
    for (size_t i = 10; i < 40; ++i) corrupt[i] ^= 0x5A;
    Bytes garbage(64, 0x42);
    struct {
        const char* name;
        Bytes input;
        ssize_t hint;
        // Text the log must contain, so that each case fails for its own reason and not merely
        // fails.
        const char* logged;
    } cases[] = {
        // A stream cut short must end the growth loop at once, not double the buffer up to the cap.
        {"truncated zlib", Bytes(zlib.begin(), zlib.begin() + zlib.size() / 2), 1024, "truncated"},
        {"truncated gzip", Bytes(gzip.begin(), gzip.end() - 12), 1024, "truncated"},
        {"zlib header only", Bytes(zlib.begin(), zlib.begin() + 2), 256 * 1024, "truncated"},
        {"corrupt", corrupt, 256 * 1024, "invalid"},
        {"garbage", garbage, 256 * 1024, "invalid"},
        {"zero hint", zlib, 0, "zlib error"},
        {"negative hint", zlib, -5, "zlib error"},
        {"no input", Bytes(), 1024, "nothing to inflate"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        OutBuffer out;
        out.poison();
        ssize_t length = ZipUtils::inflateMemoryWithHint(c.input.data(), c.input.size(), &out.bytes, c.hint);
        EXPECT_EQ(length, 0) << c.name;
        EXPECT_EQ(out.bytes, nullptr) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name << ": " << log.text();
    }
}

TEST(ZipUtils, OutputBeyondTheCapIsRefused) {
    // A few hundred kilobytes of zeros that would inflate past the cap.
    z_stream stream{};
    ASSERT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    // The same mebibyte of zeros is fed again and again, so the oversized output never has to
    // exist in memory here.
    const Bytes zeros(1024 * 1024, 0);
    Bytes compressed(1024 * 1024);
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    // The division rounds down and the extra chunk takes the total past the cap: a cap of 10 MiB
    // would give 11 chunks.
    const size_t chunks = ZipUtils::kMaxInflatedLength / zeros.size() + 1;
    for (size_t i = 0; i < chunks; ++i) {
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = static_cast<uInt>(zeros.size());
        // Only the last chunk finishes the stream. The earlier ones must return Z_OK, which also
        // shows that the output buffer has not run out.
        ASSERT_EQ(deflate(&stream, i + 1 == chunks ? Z_FINISH : Z_NO_FLUSH),
                  i + 1 == chunks ? Z_STREAM_END : Z_OK);
    }
    compressed.resize(stream.total_out);
    deflateEnd(&stream);

    LogCapture log;
    OutBuffer out;
    EXPECT_EQ(ZipUtils::inflateMemory(compressed.data(), compressed.size(), &out.bytes), 0);
    EXPECT_EQ(out.bytes, nullptr);
    EXPECT_TRUE(log.contains("exceed"));
}

class BTZTest : public ::testing::Test {
protected:
    // The cipher key is process-wide; every test starts and ends with the default one.
    void SetUp() override { ZipUtils::setPvrEncryptionKey(0, 0, 0, 0); }
    void TearDown() override { ZipUtils::setPvrEncryptionKey(0, 0, 0, 0); }

    // Must be declared before stream, whose initialiser reads it.
    const Bytes original = sampleData(3000);
    const Bytes stream = deflateBytes(original, 15);
};

TEST_F(BTZTest, PlainVersionsInflate) {
    for (uint16_t version : {0, 1, 2}) {
        Bytes data = btz("BTZ!", 0, version, static_cast<uint32_t>(original.size()), stream);
        OutBuffer out;
        int length = ZipUtils::inflateBTZBuffer(data.data(), data.size(), &out.bytes);
        ASSERT_EQ(length, static_cast<int>(original.size())) << version;
        EXPECT_TRUE(out.copy(length) == original);
    }
}

TEST_F(BTZTest, ResultIsWhatInflateWroteNotTheHeaderLength) {
    // The header promises 8000 bytes while the stream yields 3000. A promise that is too large is
    // accepted, and the true length is returned.
    Bytes data = btz("BTZ!", 0, 0, static_cast<uint32_t>(original.size()) + 5000, stream);
    OutBuffer out;
    EXPECT_EQ(ZipUtils::inflateBTZBuffer(data.data(), data.size(), &out.bytes),
              static_cast<int>(original.size()));
    EXPECT_TRUE(out.copy(original.size()) == original);
}

// A header may promise up to the cap whatever its stream holds: the buffer is sized by what the
// stream could give (1032 bytes a byte), not by the promise, and the result is the same.
TEST_F(BTZTest, BufferIsNoLargerThanTheStreamCanFill) {
    if (!test_support::LargestAllocation::available()) GTEST_SKIP() << "no sanitizer allocator hooks";
    Bytes data = btz("BTZ!", 0, 0, 200u << 20, stream);
    OutBuffer out;
    int length = 0;
    size_t largest = 0;
    {
        test_support::LargestAllocation probe;
        length = ZipUtils::inflateBTZBuffer(data.data(), data.size(), &out.bytes);
        // Read before copy() below allocates a vector of its own, which would otherwise be
        // counted.
        largest = probe.bytes();
    }
    EXPECT_EQ(length, static_cast<int>(original.size()));
    EXPECT_TRUE(out.copy(original.size()) == original);
    // A 40-byte stream, for instance, would allow 41280 bytes, far below the 200 MiB the header
    // states.
    EXPECT_LE(largest, stream.size() * 1032);
}

TEST_F(BTZTest, RejectsBadHeadersAndStreams) {
    // The true length, so that each header case is wrong only in the field it names. With n - 1
    // the header states 2999 and the stream yields one byte more, which is an error, unlike a
    // length that is too large.
    const uint32_t n = static_cast<uint32_t>(original.size());
    Bytes corruptStream = stream;
    // Starts after the two-byte zlib header, so the stream still looks like zlib at first.
    for (size_t i = 2; i < 30; ++i) corruptStream[i] ^= 0xA5;
    struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"version 3", btz("BTZ!", 0, 3, n, stream)},
        {"compression 1", btz("BTZ!", 1, 0, n, stream)},
        {"BTZp version 2", btz("BTZp", 0, 2, n, stream)},
        {"BTZp compression 1", btz("BTZp", 1, 0, n, stream)},
        {"unknown signature", btz("BTZq", 0, 0, n, stream)},
        {"not BT", btz("XTZ!", 0, 0, n, stream)},
        {"header only, shorter than 16", Bytes({'B', 'T', 'Z', '!', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"length zero", btz("BTZ!", 0, 0, 0, stream)},
        {"length beyond cap", btz("BTZ!", 0, 0, 0xFFFFFFF0u, stream)},
        {"output larger than length", btz("BTZ!", 0, 0, n - 1, stream)},
        {"corrupt stream", btz("BTZ!", 0, 0, n, corruptStream)},
        {"truncated stream", btz("BTZ!", 0, 0, n, Bytes(stream.begin(), stream.begin() + stream.size() / 2))},
    };
    // Not const, because inflating a BTZ buffer may decipher it in place.
    for (auto& c : cases) {
        LogCapture log;
        OutBuffer out;
        out.poison();
        // Failure is -1 here, whereas inflateMemory and inflateMemoryWithHint report it as 0.
        EXPECT_EQ(ZipUtils::inflateBTZBuffer(c.data.data(), c.data.size(), &out.bytes), -1) << c.name;
        EXPECT_EQ(out.bytes, nullptr) << c.name;
        EXPECT_TRUE(log.contains("ZipUtils:")) << c.name;
    }
}

// Enciphers like the packing tool: the keystream XOR is its own inverse.
Bytes encipherBTZp(const Bytes& plain) {
    Bytes data = plain;
    // The cipher covers whole 32-bit words from offset 12, so the length field is enciphered along
    // with the stream. In a 53-byte file that is 10 words, and the last byte stays plain. The key
    // must already be set.
    std::vector<unsigned int> words((data.size() - 12) / 4);
    std::memcpy(words.data(), data.data() + 12, words.size() * 4);
    ZipUtils::decodeEncodedPvr(words.data(), words.size());
    std::memcpy(data.data() + 12, words.data(), words.size() * 4);
    return data;
}

TEST_F(BTZTest, EncipheredFormIsDecipheredInPlaceAndInflated) {
    ZipUtils::setPvrEncryptionKey(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
    Bytes plain = btz("BTZp", 0, 0, static_cast<uint32_t>(original.size()), stream);
    Bytes data = encipherBTZp(plain);
    // Guards against a cipher that does nothing, with which the rest of the test would pass as
    // well.
    ASSERT_FALSE(data == plain);
    const size_t tail = (plain.size() - 12) % 4;

    OutBuffer out;
    int length = ZipUtils::inflateBTZBuffer(data.data(), data.size(), &out.bytes);
    ASSERT_EQ(length, static_cast<int>(original.size()));
    EXPECT_TRUE(out.copy(length) == original);
    // The caller's bytes now hold the deciphered words; the plain header and the odd tail stay.
    EXPECT_TRUE(data == plain);
    EXPECT_EQ(std::memcmp(data.data(), "BTZp\0\0\0\0", 8), 0);
    // With no tail the index would lie one past the end, so that case is settled before the
    // comparison.
    EXPECT_TRUE(tail == 0 || std::memcmp(&data[data.size() - tail], &plain[plain.size() - tail], tail) == 0);
}

TEST(Xxtea, MatchesThePublishedVectorForTwoZeroWords) {
    uint32_t words[2] = {0, 0};
    const uint32_t key[4] = {0, 0, 0, 0};
    // Enciphers in place. The keystream test below takes this function's output as its expected
    // value, so it depends on the check made here.
    archive::xxteaEncipher(words, 2, key);
    EXPECT_EQ(words[0], 0x053704ABu);
    EXPECT_EQ(words[1], 0x575D8C80u);
}

TEST_F(BTZTest, KeystreamCoversTheFirst512WordsThenEvery64th) {
    const uint32_t key[4] = {11, 22, 33, 44};
    ZipUtils::setPvrEncryptionKey(key[0], key[1], key[2], key[3]);
    // The keystream is 1024 zero words enciphered as one block, so its length matters: XXTEA mixes
    // the whole block, and a shorter one would give different words.
    std::vector<uint32_t> keystream(1024, 0);
    archive::xxteaEncipher(keystream.data(), keystream.size(), key);

    // XOR with zero leaves the keystream word itself, so the buffer shows which words were touched
    // and with what.
    std::vector<unsigned int> words(1300, 0);
    ZipUtils::decodeEncodedPvr(words.data(), words.size());
    for (size_t i = 0; i < 512; ++i) ASSERT_EQ(words[i], keystream[i]) << i;
    // Past the first 512 only words 512, 576, 640, ... change, taking the following keystream words.
    size_t next = 512;
    for (size_t i = 512; i < words.size(); ++i) {
        if ((i - 512) % 64 == 0) {
            EXPECT_EQ(words[i], keystream[next++]) << i;
        } else {
            EXPECT_EQ(words[i], 0u) << i;
        }
    }

    // A new key gives a new keystream.
    ZipUtils::setPvrEncryptionKey(1, 2, 3, 4);
    std::vector<unsigned int> again(4, 0);
    ZipUtils::decodeEncodedPvr(again.data(), again.size());
    EXPECT_NE(again[0], keystream[0]);
}

}  // namespace zip_utils_test
}  // namespace bolt
