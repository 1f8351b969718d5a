// String encryption: the layout of the outputs, round trips, decryption of texts encrypted by the crypto
// library directly, and the refusals.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cctype>
#include <string>
#include <vector>

#include "OlvexUtility/Exception.h"
#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"

namespace {

namespace Utility = Olvex::Utility;
using Bytes = std::vector<unsigned char>;

// The engine needs no platform for these operations.
class EngineHolder {
public:
    // The pointer stays owned by the holder and must not be kept beyond it.
    QXTEngineInterface* operator->() const { return engine_.get(); }

private:
    // Each holder makes its own engine, so the tests share no engine state.
    Olvex::Utility::Handle<QXTEngineInterface> engine_{new QXTEngineInterface};
};

// Written apart from the engine's own hex routine, so that a mistake there cannot cancel itself
// out in a test.
std::wstring Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::wstring text;
    for (unsigned char b : bytes) {
        // The high half of the byte comes first: 0xA5 gives A, then 5.
        text += static_cast<wchar_t>(digits[b >> 4]);
        text += static_cast<wchar_t>(digits[b & 15]);
    }
    return text;
}

// The reverse of Hex, in either letter case: 0AFF gives the bytes 10 and 255.
Bytes Unhex(const std::wstring& text) {
    Bytes bytes;
    // The bound i + 1 drops a last digit that has no partner instead of reading a short pair.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(
            static_cast<unsigned char>(std::stoi(Utility::WideToUtf8(text.substr(i, 2)), nullptr, 16)));
    return bytes;
}

// Every size other than 16 and 24 selects AES-256, so callers must then supply 32 bytes of key.
const EVP_CIPHER* CipherOf(size_t keySize) {
    return keySize == 16 ? EVP_aes_128_cbc() : keySize == 24 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
}

// AES-CBC with PKCS#7 straight from the crypto library; false when it refuses.
bool Crypt(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in, Bytes& out) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // Padding adds between 1 and 16 bytes when encrypting, so 32 spare bytes are enough: 16 bytes
    // of input become 32, in a buffer of 48.
    out.assign(in.size() + 32, 0);
    int length = 0;
    int last = 0;
    // The chain stops at the first step that fails. The final step writes behind the bytes already
    // produced, and when decrypting it is the one that rejects bad padding.
    bool ok = EVP_CipherInit_ex(context, CipherOf(key.size()), nullptr, key.data(), iv.data(),
                                encrypt ? 1 : 0) == 1 &&
              EVP_CipherUpdate(context, out.data(), &length, in.data(), static_cast<int>(in.size())) == 1 &&
              EVP_CipherFinal_ex(context, out.data() + length, &last) == 1;
    // Reached on success and on refusal alike, since the chain above never returns early.
    EVP_CIPHER_CTX_free(context);
    // Cuts the buffer to the bytes really written, or to none on refusal, so a caller never sees
    // half-decrypted data.
    out.resize(ok ? static_cast<size_t>(length + last) : 0);
    return ok;
}

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// An empty text passes, so the lengths have to be checked separately.
bool IsUpperHex(const std::wstring& text) {
    for (wchar_t c : text)
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F')))
            return false;
    return true;
}

TEST(StringEncryptionTest, OutputsAndRoundTrips) {
    EngineHolder engine;
    // The lengths 15, 16 and 17 lie around the 16-byte AES block, and the Chinese text has
    // characters that take more than one byte each when narrowed.
    const std::vector<std::wstring> texts = {
        L"a",
        std::wstring(15, L'x'),
        std::wstring(16, L'y'),
        std::wstring(17, L'z'),
        std::wstring(1000, L'q'),
        L"委托价格 12.5",
        L"line\r\nnext\ttab",
    };
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(Utility::WideToUtf8(text.substr(0, 20)));
        std::wstring cipherHex, keyHex;
        ASSERT_TRUE(engine->EncryptString(text, L"secret", cipherHex, keyHex));
        // Counted in narrow bytes, because those are what is encrypted; for the Chinese text this
        // is more than its number of wide characters.
        const size_t n = Utility::WideToAnsiString(text).size();
        // The IV takes 32 digits and each padded block another 32. For n = 17 that is 32 + 2 * 32
        // = 96, and for n = 1000, with 63 blocks, 2048.
        EXPECT_EQ(cipherHex.size(), 32 + 2 * (16 * (n / 16 + 1)));
        // 64 digits are the 32 bytes of a SHA-256 digest, which serves as the AES-256 key.
        EXPECT_EQ(keyHex.size(), 64u);
        EXPECT_TRUE(IsUpperHex(cipherHex));
        EXPECT_TRUE(IsUpperHex(keyHex));
        EXPECT_EQ(engine->DecryptString(cipherHex, keyHex), text);
        // Encryption writes upper case only, but decryption must take either case.
        std::wstring lower = cipherHex;
        for (wchar_t& c : lower)
            c = (c >= L'A' && c <= L'F') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
        EXPECT_EQ(engine->DecryptString(lower, keyHex), text);

        // The crypto library reads it the same way: the IV first, then AES-256-CBC under the key.
        const Bytes data = Unhex(cipherHex);
        // The IV travels in front of the ciphertext, so a reader needs nothing but the two hex
        // texts.
        const Bytes iv(data.begin(), data.begin() + 16);
        Bytes plain;
        ASSERT_TRUE(Crypt(false, Unhex(keyHex), iv, Bytes(data.begin() + 16, data.end()), plain));
        EXPECT_EQ(plain, BytesOf(Utility::WideToAnsiString(text)));
    }
}

TEST(StringEncryptionTest, LengthsAtTheBlockBoundary) {
    EngineHolder engine;
    std::wstring cipherHex, keyHex;
    // 15 bytes leave room for one padding byte, so one block follows the IV: 2 * (16 + 16) = 64
    // digits.
    engine->EncryptString(std::wstring(15, L'a'), L"p", cipherHex, keyHex);
    EXPECT_EQ(cipherHex.size(), 64u);
    // A full block still needs padding, which takes a block of its own: 2 * (16 + 32) = 96 digits.
    engine->EncryptString(std::wstring(16, L'a'), L"p", cipherHex, keyHex);
    EXPECT_EQ(cipherHex.size(), 96u);
}

TEST(StringEncryptionTest, EveryEncryptionIsFresh) {
    EngineHolder engine;
    std::wstring cipher1, key1, cipher2, key2;
    engine->EncryptString(L"same text", L"same password", cipher1, key1);
    engine->EncryptString(L"same text", L"same password", cipher2, key2);
    EXPECT_NE(cipher1, cipher2);
    EXPECT_NE(key1, key2);
    // The first 32 digits are the IV. A new IV already changes the ciphertext and the key, so it
    // is compared by itself too.
    EXPECT_NE(cipher1.substr(0, 32), cipher2.substr(0, 32));
}

// Texts encrypted by the crypto library with keys of the three sizes.
TEST(StringEncryptionTest, DecryptsKnownCiphertexts) {
    EngineHolder engine;
    // Fixed keys and a fixed IV make the ciphertexts the same on every run.
    const Bytes iv = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    for (size_t keySize : {16u, 24u, 32u}) {
        SCOPED_TRACE(keySize);
        Bytes key(keySize);
        for (size_t i = 0; i < keySize; ++i)
            key[i] = static_cast<unsigned char>(0xA0 + i);
        // One text is shorter than a block, one fills it exactly and one is not ASCII.
        for (const std::string& text : {std::string("k"), std::string(16, 'b'), std::string("价格")}) {
            Bytes cipher;
            ASSERT_TRUE(Crypt(true, key, iv, BytesOf(text), cipher));
            // Builds the layout DecryptString expects, with the IV in front.
            Bytes data = iv;
            data.insert(data.end(), cipher.begin(), cipher.end());
            EXPECT_EQ(engine->DecryptString(Hex(data), Hex(key)), Utility::AnsiToWideString(text));
        }
    }
}

TEST(StringEncryptionTest, TextsThatAreNoHexGiveTheEmptyText) {
    EngineHolder engine;
    std::wstring cipherHex, keyHex;
    engine->EncryptString(L"text", L"p", cipherHex, keyHex);
    struct Case {
        std::wstring cipher;
        std::wstring key;
    };
    // The first three ciphers are proper hex but hold 0, 2 and 15 bytes, fewer than an IV. The
    // others have an odd number of digits or a character that is no digit; the last key keeps its
    // 64 characters, so only the digit check can refuse it.
    const std::vector<Case> cases = {
        {.cipher = L"", .key = keyHex},
        {.cipher = L"00FF", .key = keyHex},
        {.cipher = cipherHex.substr(0, 30), .key = keyHex},
        {.cipher = cipherHex + L"0", .key = keyHex},
        {.cipher = L"zz" + cipherHex.substr(2), .key = keyHex},
        {.cipher = cipherHex.substr(0, 40) + L" " + cipherHex.substr(41), .key = keyHex},
        {.cipher = cipherHex, .key = keyHex.substr(1)},
        {.cipher = cipherHex, .key = L"G" + keyHex.substr(1)},
        {.cipher = cipherHex, .key = keyHex.substr(0, 62) + L"\x00E9" + L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utility::WideToUtf8(c.cipher.substr(0, 8) + L" / " + c.key.substr(0, 8)));
        // The refusal comes before the cipher is set up, so these cases give an empty text and not
        // an exception.
        EXPECT_EQ(engine->DecryptString(c.cipher, c.key), L"");
    }
}

TEST(StringEncryptionTest, CipherRefusalsReachTheCaller) {
    EngineHolder engine;
    std::wstring cipherHex = L"unchanged";
    std::wstring keyHex = L"unchanged";
    // The exception leaves before the outputs are assigned, which is why cipherHex keeps its old
    // value.
    EXPECT_THROW(engine->EncryptString(L"", L"p", cipherHex, keyHex), Utility::AESEncryptException);
    EXPECT_EQ(cipherHex, L"unchanged");

    engine->EncryptString(L"text", L"p", cipherHex, keyHex);
    // Only the IV: nothing to decrypt.
    EXPECT_THROW(engine->DecryptString(cipherHex.substr(0, 32), keyHex), Utility::AESDecryptException);
    // A key of another size.
    EXPECT_THROW(engine->DecryptString(cipherHex, keyHex.substr(0, 40)), Utility::AESDecryptException);
    // An empty key is valid hex of zero bytes, so it passes the hex check and is refused by the
    // cipher for its length.
    EXPECT_THROW(engine->DecryptString(cipherHex, L""), Utility::AESDecryptException);

    // A wrong key that fails the padding check (checked against the crypto library first).
    const Bytes key(32, 0x11);
    // A wrong key can produce valid padding by chance, roughly once in 256 tries. Fixed bytes,
    // confirmed below to fail, keep the outcome the same on every run.
    const Bytes wrongKey(32, 0x22);
    const Bytes iv(16, 0x33);
    Bytes cipher;
    ASSERT_TRUE(Crypt(true, key, iv, BytesOf("secret text"), cipher));
    Bytes ignored;
    ASSERT_FALSE(Crypt(false, wrongKey, iv, cipher, ignored));
    Bytes data = iv;
    data.insert(data.end(), cipher.begin(), cipher.end());
    EXPECT_THROW(engine->DecryptString(Hex(data), Hex(wrongKey)), Utility::AESDecryptException);
}

TEST(StringEncryptionTest, Reserved94IsFalse) {
    EngineHolder engine;
    EXPECT_FALSE(engine->Reserved94(Json::Value(), Json::Value(), Json::Value()));
    // Values of other types change nothing, since the arguments are not read.
    EXPECT_FALSE(engine->Reserved94(Json::Value(1), Json::Value(L"x"), Json::Value(true)));
}

TEST(StringEncryptionTest, SaltIsSixteenLettersOrDigits) {
    const std::string first = RandomAlnumString();
    const std::string second = RandomAlnumString();
    EXPECT_EQ(first.size(), 16u);
    // The cast matters: std::isalnum is undefined for a negative char.
    for (char c : first + second)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
    // Two equal salts are possible in principle, but with 62 to the power of 16 choices the chance
    // is negligible.
    EXPECT_NE(first, second);
}

}  // namespace
