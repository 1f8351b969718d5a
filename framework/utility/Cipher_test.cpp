// AES-CBC against published and crypto-library-computed answers, the throw lines of every refusal, the
// hex texts and SHA-256.
#include "OlvexUtility/Cipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "OlvexUtility/Exception.h"

namespace Olvex::Utility {
namespace {

using Bytes = std::vector<unsigned char>;

// Checks the AES object, the hex functions and SHA-256 by comparing their output with fixed texts
// or with OpenSSL's EVP calls. Keys, IVs and plain texts come from hex strings or from a seeded
// generator, so a failing case repeats exactly. Two helpers wrap the cipher's pointer interface:
// one asks for the size before encrypting, the other trims the output to the reported length.
// Refusals are checked by the line number the exception carries, which tells apart the places in
// the cipher that throw the same type.
Bytes FromHex(const std::string& hex) {
    // The text must have an even length: HexDecode also writes a byte for a lone last character,
    // so "1f7" would need two bytes where 3 / 2 gives one.
    Bytes bytes(hex.size() / 2);
    HexDecode(hex.data(), bytes.data(), hex.size());
    return bytes;
}

std::string ToHex(const Bytes& bytes) {
    // HexEncode writes a NUL after the digits, so the string needs one character more than the
    // text and drops it afterwards: 3 bytes take 7 characters and leave 6.
    std::string text(bytes.size() * 2 + 1, '\0');
    HexEncode(bytes.data(), text.data(), bytes.size());
    text.pop_back();
    return text;
}

// Keeps the low 8 bits of each generator output. The standard fixes the mt19937 sequence, so a
// seed gives the same bytes on every platform.
Bytes Sequence(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (unsigned char& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

// The reference: the crypto library's one-shot CBC encryption with PKCS#7, independent of AES.
Bytes ReferenceEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain) {
    // The key length picks the cipher, and any length other than 16 or 24 falls to AES-256, which
    // reads 32 key bytes. Callers must pass 16, 24 or 32.
    const EVP_CIPHER* cipher = key.size() == 16   ? EVP_aes_128_cbc()
                               : key.size() == 24 ? EVP_aes_192_cbc()
                                                  : EVP_aes_256_cbc();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // Padding adds at most 16 bytes, so 32 spare bytes hold whatever the update and final calls
    // write.
    Bytes out(plain.size() + 32);
    int n = 0, last = 0;
    EVP_EncryptInit_ex(context, cipher, nullptr, key.data(), iv.data());
    EVP_EncryptUpdate(context, out.data(), &n, plain.data(), static_cast<int>(plain.size()));
    // The final call writes the padded last block behind the n bytes already there, so both counts
    // make up the size. For 17 plain bytes the update gives 16 and the final call another 16,
    // together 32.
    EVP_EncryptFinal_ex(context, out.data() + n, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<std::size_t>(n + last));
    return out;
}

// Runs the cipher twice: the call with a null output only reports the padded size, and the second
// fills a buffer of exactly that size. 20 plain bytes report 32.
Bytes Encrypt(const AES& aes, const Bytes& plain) {
    int size = 0;
    aes.Encrypt(plain.data(), nullptr, static_cast<int>(plain.size()), &size);
    Bytes out(static_cast<std::size_t>(size));
    aes.Encrypt(plain.data(), out.data(), static_cast<int>(plain.size()), &size);
    return out;
}

Bytes Decrypt(const AES& aes, const Bytes& cipher) {
    // The plain text is shorter than its padded ciphertext, so a buffer of the ciphertext's size
    // is enough.
    Bytes out(cipher.size());
    // Starting at -1 makes an unset length show: the cast turns it into a huge size and resize
    // throws.
    int length = -1;
    aes.Decrypt(cipher.data(), out.data(), static_cast<int>(cipher.size()), &length);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// The line of the exception that `run` throws, or 0 when it throws none.
template <typename ExceptionType, typename Run>
int ThrownLine(Run run) {
    // Only the named type is caught. An exception of another type leaves the helper and fails the
    // test instead of passing for "none thrown".
    try {
        run();
    } catch (const ExceptionType& e) {
        EXPECT_STREQ(e.File(), L"AES");
        return e.Line();
    }
    return 0;
}

// With a null output the input pointer may be null too, as only the length counts. The size is (in
// / 16 + 1) * 16, so a full block gains a whole block of padding: 16 gives 32, and 1000 gives 62 *
// 16 + 16 = 1008.
TEST(AES, ReportsThePaddedSize) {
    const struct {
        int in;
        int size;
    } cases[] = {{1, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}, {1000, 1008}};
    AES aes(Bytes(16, 1));
    for (const auto& c : cases) {
        int size = -1;
        aes.Encrypt(nullptr, nullptr, c.in, &size);
        EXPECT_EQ(size, c.size) << c.in;
    }
}

TEST(AES, NewObjectHasZeroIvAndCopiesTheKey) {
    Bytes key = Sequence(24, 5);
    AES aes(key);
    // Changing the caller's key after construction shows whether the object holds its own bytes;
    // with a shared buffer the two would still be equal below.
    key[0] ^= 0xFF;
    EXPECT_EQ(aes.GetIV(), Bytes(16, 0));
    EXPECT_NE(aes.key, key);
    Bytes iv = aes.GetIV();
    iv[3] = 9;
    EXPECT_EQ(aes.iv, Bytes(16, 0));  // a copy
}

// NIST SP 800-38A, F.2.1, F.2.3 and F.2.5: the four CBC blocks; our output adds one block of padding.
TEST(AES, MatchesThePublishedCbcVectors) {
    const std::string iv = "000102030405060708090a0b0c0d0e0f";
    const std::string plain =
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
    const struct {
        const char* key;
        const char* cipher;
    } cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "7649ABAC8119B246CEE98E9B12E9197D5086CB9B507219EE95DB113A917678B2"
         "73BED6B8E3C1743B7116E69E222295163FF1CAA1681FAC09120ECA307586E1A7"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "4F021DB243BC633D7178183A9FA071E8B4D9ADA9AD7DEDF4E5E738763F69145A"
         "571B242012FB7AE07FA9BAAC3DF102E008B0E27988598881D920A9E64F5615CD"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D"
         "39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B"},
    };
    for (const auto& c : cases) {
        AES aes(FromHex(c.key));
        // A new object starts with a zero IV, so the published one has to be set before
        // encrypting.
        aes.iv = FromHex(iv);
        const Bytes out = Encrypt(aes, FromHex(plain));
        // An ASSERT rather than an EXPECT, because the next line takes 64 bytes from the output
        // and must not run on a shorter one. The 64 plain bytes plus one padding block make 80.
        ASSERT_EQ(out.size(), 80u);
        // The expected texts are in upper case because HexEncode writes upper case and the
        // comparison is exact.
        EXPECT_EQ(ToHex(Bytes(out.begin(), out.begin() + 64)), c.cipher) << c.key;
        EXPECT_EQ(Decrypt(aes, out), FromHex(plain)) << c.key;
    }
}

// Every key length and the lengths around the block size, against the crypto library computed here, and
// back again.
TEST(AES, MatchesTheCryptoLibraryAndRoundTrips) {
    for (std::size_t keyLength : {16u, 24u, 32u}) {
        for (std::size_t length : {1u, 15u, 16u, 17u, 1000u}) {
            const Bytes key = Sequence(keyLength, static_cast<unsigned>(keyLength));
            const Bytes iv = Sequence(16, 77);
            const Bytes plain = Sequence(length, static_cast<unsigned>(length));
            // The zero-IV round leaves the object's IV untouched, so it also proves that the
            // initial IV encrypts like 16 explicit zero bytes.
            for (bool zeroIv : {true, false}) {
                AES aes(key);
                if (!zeroIv)
                    aes.iv = iv;
                const Bytes cipher = Encrypt(aes, plain);
                EXPECT_EQ(cipher, ReferenceEncrypt(key, zeroIv ? Bytes(16, 0) : iv, plain))
                    << keyLength << "/" << length << "/" << zeroIv;
                EXPECT_EQ(cipher.size(), (length / 16 + 1) * 16);
                // Decrypts with the object that has just encrypted, so this would fail if
                // encrypting left a changed IV behind.
                EXPECT_EQ(Decrypt(aes, cipher), plain) << keyLength << "/" << length << "/" << zeroIv;
            }
        }
    }
}

TEST(AES, WithoutOutLengthStillEncryptsAndDecrypts) {
    AES aes(Bytes(32, 3));
    const Bytes plain = Sequence(20, 1);
    // 20 plain bytes pad to 32, so the buffer is exactly full. The 0xEE fill makes bytes that were
    // not written show up in the comparison.
    Bytes cipher(32, 0xEE);
    aes.Encrypt(plain.data(), cipher.data(), 20, nullptr);
    EXPECT_EQ(cipher, ReferenceEncrypt(aes.key, aes.iv, plain));
    // The same fill proves that the 12 zero bytes checked last were written by Decrypt and were
    // not there from the start.
    Bytes back(32, 0xEE);
    aes.Decrypt(cipher.data(), back.data(), 32, nullptr);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 20), plain);
    EXPECT_EQ(Bytes(back.begin() + 20, back.end()), Bytes(12, 0));  // zero-filled beyond the plaintext
}

// Each case breaks one condition and keeps the others valid, so the line reported belongs to that
// condition. The two length cases have a good key and IV, and the key and IV cases pass a full
// 16-byte block.
TEST(AES, RefusalsCarryTheirLines) {
    unsigned char buffer[64] = {};
    const Bytes block = Sequence(16, 2);
    const struct {
        const char* name;
        Bytes key;
        Bytes iv;
        int inLen;
        int encryptLine;
        int decryptLine;
    } cases[] = {
        {"empty input", Bytes(16, 1), Bytes(16, 0), 0, AES::kLineEncryptEmpty, AES::kLineDecryptEmpty},
        {"negative length", Bytes(16, 1), Bytes(16, 0), -5, AES::kLineEncryptEmpty, AES::kLineDecryptEmpty},
        {"key of 0 bytes", Bytes(), Bytes(16, 0), 16, AES::kLineEncryptBadKey, AES::kLineDecryptBadKey},
        {"key of 15 bytes", Bytes(15, 1), Bytes(16, 0), 16, AES::kLineEncryptBadKey, AES::kLineDecryptBadKey},
        {"key of 33 bytes", Bytes(33, 1), Bytes(16, 0), 16, AES::kLineEncryptBadKey, AES::kLineDecryptBadKey},
        {"IV of 8 bytes", Bytes(16, 1), Bytes(8, 0), 16, AES::kLineEncryptBadKey, AES::kLineDecryptBadKey},
    };
    for (const auto& c : cases) {
        AES aes(c.key);
        aes.iv = c.iv;
        int size = 0;
        EXPECT_EQ(ThrownLine<AESEncryptException>([&] { aes.Encrypt(block.data(), buffer, c.inLen, &size); }),
                  c.encryptLine)
            << c.name;
        EXPECT_EQ(ThrownLine<AESDecryptException>([&] { aes.Decrypt(block.data(), buffer, c.inLen, &size); }),
                  c.decryptLine)
            << c.name;
    }
    // The cases above compare with the constants themselves and would follow a changed value;
    // these literals pin the numbers.
    EXPECT_EQ(AES::kLineEncryptEmpty, 85);
    EXPECT_EQ(AES::kLineDecryptEmpty, 146);
    EXPECT_EQ(AES::kLineDecryptFinal, 185);
}

// 0x7FFFFFF8 would pad up to 0x80000000, one more than an int can hold. Null buffers suffice
// because the refusal comes before any data is read.
TEST(AES, SizeThatDoesNotFitIsRefused) {
    AES aes(Bytes(16, 1));
    int size = 0;
    EXPECT_EQ(ThrownLine<AESEncryptException>([&] { aes.Encrypt(nullptr, nullptr, 0x7FFFFFF8, &size); }),
              AES::kLineEncryptEmpty);
}

// 40 plain bytes encrypt to 48. The first 17 of them are one block and one stray byte, and the
// other case has no full block at all. Both pass the length check, which refuses empty input, and
// fail only when the final block is processed.
TEST(AES, DamagedDataFailsAtTheFinalBlock) {
    AES aes(Bytes(16, 7));
    const Bytes cipher = Encrypt(aes, Sequence(40, 3));
    const struct {
        const char* name;
        Bytes data;
    } cases[] = {
        {"not whole blocks", Bytes(cipher.begin(), cipher.begin() + 17)},
        {"one byte", Bytes(1, 0x42)},
    };
    for (const auto& c : cases) {
        Bytes out(c.data.size());
        EXPECT_EQ(ThrownLine<AESDecryptException>([&] {
                      aes.Decrypt(c.data.data(), out.data(), static_cast<int>(c.data.size()), nullptr);
                  }),
                  AES::kLineDecryptFinal)
            << c.name;
    }
}

// A wrong key gives bad padding nearly always; when the padding happens to pass, the text is not the
// original.
TEST(AES, WrongKeyFailsAtTheFinalBlockNearlyAlways) {
    const Bytes plain = Sequence(100, 11);
    AES right(Sequence(16, 12));
    const Bytes cipher = Encrypt(right, plain);
    // Random last blocks pass the padding check about once in 256, mostly by ending in 0x01, so
    // 200 keys let through about one. The bound of 180 leaves ample room, and the fixed seeds give
    // the same count on each run.
    int atFinal = 0;
    constexpr int kKeys = 200;
    for (int i = 0; i < kKeys; ++i) {
        AES wrong(Sequence(16, 1000 + static_cast<unsigned>(i)));
        Bytes out(cipher.size());
        int length = 0;
        try {
            wrong.Decrypt(cipher.data(), out.data(), static_cast<int>(cipher.size()), &length);
            out.resize(static_cast<std::size_t>(length));
            EXPECT_NE(out, plain);
        } catch (const AESDecryptException& e) {
            EXPECT_EQ(e.Line(), AES::kLineDecryptFinal);
            ++atFinal;
        }
    }
    EXPECT_GE(atFinal, kKeys * 9 / 10);
}

TEST(Hex, EncodesUpperCaseWithNul) {
    const struct {
        Bytes bytes;
        std::string text;
    } cases[] = {{{}, ""}, {{0x00, 0xAB, 0x7F}, "00AB7F"}, {{0xFF, 0x10, 0x09}, "FF1009"}};
    for (const auto& c : cases) {
        // Two characters beyond the digits: one for the NUL and one as a guard. For 3 bytes that
        // is 8 characters, with the NUL at index 6 and the untouched 'x' at 7; for no bytes the
        // NUL is at index 0.
        std::string out(c.bytes.size() * 2 + 2, 'x');
        HexEncode(c.bytes.data(), out.data(), c.bytes.size());
        EXPECT_EQ(out.substr(0, c.text.size()), c.text);
        EXPECT_EQ(out[c.text.size()], '\0');
        EXPECT_EQ(out[c.text.size() + 1], 'x');  // nothing written beyond the NUL
    }
}

// A single digit becomes the low half of its byte, so "Az" gives 0x0A and not 0xA0. A pair that
// starts with no digit still uses up its place in the output, so the 0x10 after "zz" lands in the
// second byte.
TEST(Hex, DecodesPairsInEitherCase) {
    const struct {
        const char* name;
        std::string text;
        Bytes expected;  // the output starts as 0x55 bytes
    } cases[] = {
        {"lower case", "00ab7f", {0x00, 0xAB, 0x7F}},
        {"upper case", "00AB7F", {0x00, 0xAB, 0x7F}},
        {"pair not starting with a digit keeps its byte", "zz10", {0x55, 0x10}},
        {"second character not a digit: first alone", "Az10", {0x0A, 0x10}},
        {"odd count: last character alone", "1f7", {0x1F, 0x07}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        // The extra byte at the end is a guard that must still be 0x55 after decoding, for the odd
        // count as well.
        Bytes out(c.expected.size() + 1, 0x55);
        HexDecode(c.text.data(), out.data(), c.text.size());
        EXPECT_EQ(Bytes(out.begin(), out.end() - 1), c.expected) << c.name;
        EXPECT_EQ(out.back(), 0x55) << c.name;
    }
}

TEST(Sha256, GivesTheFipsTestValues) {
    // The 56-character message matters because SHA-256 appends a marker byte and an 8-byte length:
    // 56 + 9 = 65 does not fit in a 64-byte block, so a second block is hashed.
    const struct {
        std::string data;
        const char* digest;
    } cases[] = {
        {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
        {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToHex(Sha256Digest(c.data.data(), c.data.size())), c.digest) << c.data;
}

}  // namespace
}  // namespace Olvex::Utility
