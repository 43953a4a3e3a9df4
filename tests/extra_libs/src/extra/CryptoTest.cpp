/*
 * Checks the script-facing crypto calls against fixed answers: AES-256 in both directions, Base64
 * and MD5. Most results come back as a ScriptBytes, whose present flag tells nil from data, so the
 * tests usually assert that flag before they compare the bytes. Binary results are turned into
 * lower-case hex so that a mismatch prints readably. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/extra_libs/src/extra/Crypto.h"

namespace bolt {
namespace {

// Passes pointer and size, so a zero byte inside the data does not end the conversion.
std::string hex(const std::string& bytes) {
    return Crypto::toLowerHex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string unhex(const std::string& text) {
    std::string out;
    // Each pair of digits becomes one byte: "ff" parses to 255 and the cast keeps its bit pattern.
    // The bound i + 1 leaves out an odd last digit, and std::stoi throws if a pair does not start
    // with a hex digit.
    for (size_t i = 0; i + 1 < text.size(); i += 2) out += static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
    return out;
}

// Answers computed with another AES-256-ECB/PKCS#7 implementation, so that the ciphertexts are
// those peers produce and accept.
TEST(CryptoAesTest, KnownAnswersWithPaddingAndKeyBuffer) {
    struct Case {
        const char* what;
        std::string plain;
        std::string key;
        const char* cipherHex;
    };
    const std::string standardKey = unhex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // PKCS#7 always adds 1 to 16 bytes. The 16-byte plaintext therefore grows to 32 bytes (64 hex
    // digits), while "hello" gains 11 and fills one block.
    const std::vector<Case> cases = {
        {"16 bytes give two blocks", unhex("00112233445566778899aabbccddeeff"), standardKey,
         "8ea2b7ca516745bfeafc49904b4960899f3b7504926f8bd36e3118e903a4cd4a"},
        {"40-byte key: its first 32 only", unhex("00112233445566778899aabbccddeeff"), standardKey + "overflow",
         "8ea2b7ca516745bfeafc49904b4960899f3b7504926f8bd36e3118e903a4cd4a"},
        {"5-byte key padded with zeros", "hello", "key12", "003f2880c74a01ceddf9148b65d14eee"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScriptBytes cipher = Crypto::encryptAES256(c.plain, static_cast<int>(c.plain.size()), c.key,
                                                         static_cast<int>(c.key.size()));
        ASSERT_TRUE(cipher.present);
        EXPECT_EQ(hex(cipher.bytes), c.cipherHex);
        // Decrypts the ciphertext just produced with the same key arguments, so both directions
        // must cut or pad the key alike.
        const ScriptBytes plain = Crypto::decryptAES256(cipher.bytes, static_cast<int>(cipher.bytes.size()), c.key,
                                                        static_cast<int>(c.key.size()));
        ASSERT_TRUE(plain.present);
        EXPECT_EQ(plain.bytes, c.plain);
    }
}

TEST(CryptoAesTest, EmptyInputIsOneBlockAndBadInputIsNil) {
    const ScriptBytes empty = Crypto::encryptAES256("", 0, "key12", 5);
    ASSERT_TRUE(empty.present);
    EXPECT_EQ(hex(empty.bytes), "496f611a3bad74fb6b69940a97022343");
    // A wrong key fails the padding check; a cut ciphertext is no whole block.
    const ScriptBytes cipher = Crypto::encryptAES256("secret message", 14, "right key", 9);
    ASSERT_TRUE(cipher.present);
    EXPECT_FALSE(Crypto::decryptAES256(cipher.bytes, 32, "wrong key", 9).present);
    // The 14-byte message was padded to 16, so a length of 15 leaves the only block incomplete.
    EXPECT_FALSE(Crypto::decryptAES256(cipher.bytes, 15, "right key", 9).present);
    // Decrypting to nothing (a ciphertext of padding alone) is nil too.
    EXPECT_FALSE(Crypto::decryptAES256(empty.bytes, 16, "key12", 5).present);
}

TEST(CryptoAesTest, ScriptLengthsAreClampedToTheStrings) {
    // A length beyond the string reads no further than the string; a negative one counts as 0.
    const ScriptBytes a = Crypto::encryptAES256("hello", 1 << 30, "key12", 1 << 30);
    ASSERT_TRUE(a.present);
    EXPECT_EQ(hex(a.bytes), "003f2880c74a01ceddf9148b65d14eee");
    // Expects the ciphertext of the empty plaintext under the same key.
    const ScriptBytes b = Crypto::encryptAES256("hello", -4, "key12", 5);
    ASSERT_TRUE(b.present);
    EXPECT_EQ(hex(b.bytes), "496f611a3bad74fb6b69940a97022343");
}

TEST(CryptoAesTest, OutputMustFitWithAByteToSpare) {
    unsigned char out[33];
    const unsigned char in[16] = {};
    const unsigned char key[1] = {'k'};
    // 16 bytes in make 32 out, yet the buffer must hold 33: a capacity of exactly 32 returns 0.
    EXPECT_EQ(Crypto::cryptAES256(Crypto::kEncrypt, in, 16, out, 33, key, 1), 32);
    EXPECT_EQ(Crypto::cryptAES256(Crypto::kEncrypt, in, 16, out, 32, key, 1), 0);
}

TEST(CryptoBase64Test, EncodeAndDecodeTable) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    // The last row needs an explicit length because its first byte is zero. Its bits split into 0,
    // 15, 63 and 62, which covers both '/' and '+'.
    const std::vector<Case> cases = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScriptBytes encoded = Crypto::encodeBase64(c.bytes, static_cast<int>(c.bytes.size()));
        ASSERT_TRUE(encoded.present);
        EXPECT_EQ(encoded.bytes, c.text);
        const ScriptBytes decoded = Crypto::decodeBase64(c.text);
        ASSERT_TRUE(decoded.present);
        EXPECT_EQ(decoded.bytes, c.bytes);
    }
    EXPECT_FALSE(Crypto::encodeBase64("", 0).present) << "an empty input is nil, not an empty text";
    EXPECT_EQ(Crypto::decodeBase64("Zm9v YmFy").bytes, "foo") << "a blank ends the text";
    // The six characters before the break carry 36 bits: four whole bytes, with the last 4 bits
    // dropped, and no '=' is needed.
    EXPECT_EQ(Crypto::decodeBase64("Zm9vYg\nFy").bytes, "foob") << "so does a line break";
    EXPECT_FALSE(Crypto::decodeBase64("=Zm9v").present) << "nothing before the first foreign character";
}

TEST(CryptoMd5Test, DigestsEveryByte) {
    EXPECT_EQ(Crypto::MD5("", false).bytes, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::MD5("abc", false).bytes, "900150983cd24fb0d6963f7d28e17f72");
    // A zero byte inside is digested like any other.
    EXPECT_EQ(Crypto::MD5(std::string("a\0b", 3), false).bytes, "70350f6027bce3713f6b76473084309b");
    const ScriptBytes raw = Crypto::MD5("abc", true);
    // With true the digest is 16 raw bytes instead of 32 hex digits.
    ASSERT_EQ(raw.bytes.size(), 16u);
    EXPECT_EQ(hex(raw.bytes), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
}  // namespace bolt
