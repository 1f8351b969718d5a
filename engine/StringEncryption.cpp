// String encryption for callers: AES-256-CBC under a fresh key made from the password, a random IV and a
// random salt, with the ciphertext and the key handed back as upper-case hex texts.
#include <openssl/rand.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "OlvexUtility/Cipher.h"
#include "OlvexUtility/StringUtil.h"
#include "engine/QXTEngineInterface.h"

namespace Utility = Olvex::Utility;

namespace {

constexpr int kIvSize = 16;

std::string HexText(const std::vector<unsigned char>& bytes) {
    std::string text(bytes.size() * 2 + 1, '\0');
    Utility::HexEncode(bytes.data(), text.data(), bytes.size());
    text.resize(bytes.size() * 2);
    return text;
}

bool IsHexDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

// The bytes of an even-length text of hexadecimal digits; false for any other text.
bool BytesOfHex(const std::wstring& hex, std::vector<unsigned char>& bytes) {
    if (hex.size() % 2 != 0)
        return false;
    for (wchar_t c : hex) {
        if (!IsHexDigit(c))
            return false;
    }
    const std::string narrow = Utility::WideToAnsiString(hex);
    bytes.assign(narrow.size() / 2, 0);
    Utility::HexDecode(narrow.data(), bytes.data(), narrow.size());
    return true;
}

}  // namespace

// The salt: 16 characters drawn uniformly from the 62 letters and digits.
std::string RandomAlnumString() {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kAlphabet)) - 2);
    std::string salt(16, '0');
    for (char& c : salt)
        c = kAlphabet[pick(generator)];
    return salt;
}

bool QXTEngineInterface::EncryptString(const std::wstring& text, const std::wstring& password,
                                       std::wstring& cipherHex, std::wstring& keyHex) {
    std::vector<unsigned char> iv(kIvSize, 0);
    if (RAND_bytes(iv.data(), kIvSize) != 1) {
        // A predictable IV would weaken every text encrypted with it, so nothing is encrypted.
        std::fputs("Error: Failed to generate random IV.\n", stderr);
        cipherHex.clear();
        keyHex.clear();
        return false;
    }
    const std::string keyText = HexText(iv) + Utility::WideToAnsiString(password) + RandomAlnumString();
    Utility::AES aes(Utility::Sha256Digest(keyText.data(), keyText.size()));
    aes.iv = iv;

    // An empty text raises AESEncryptException, which reaches the caller.
    const std::string plain = Utility::WideToAnsiString(text);
    int size = 0;
    aes.Encrypt(reinterpret_cast<const unsigned char*>(plain.data()), nullptr, static_cast<int>(plain.size()),
                &size);
    std::vector<unsigned char> data(iv);
    data.resize(kIvSize + static_cast<size_t>(size));
    aes.Encrypt(reinterpret_cast<const unsigned char*>(plain.data()), data.data() + kIvSize,
                static_cast<int>(plain.size()), &size);

    cipherHex = Utility::AnsiToWideString(HexText(data));
    keyHex = Utility::AnsiToWideString(HexText(aes.key));
    return true;
}

bool QXTEngineInterface::Reserved94(const Json::Value&, const Json::Value&, const Json::Value&) {
    return false;
}

std::wstring QXTEngineInterface::DecryptString(const std::wstring& cipherHex, const std::wstring& keyHex) {
    std::vector<unsigned char> key;
    std::vector<unsigned char> data;
    if (!BytesOfHex(keyHex, key) || !BytesOfHex(cipherHex, data))
        return std::wstring();
    if (data.size() < static_cast<size_t>(kIvSize))
        return std::wstring();
    // A key of another length than 16, 24 or 32 bytes, nothing after the IV, a wrong key or damaged data
    // raise AESDecryptException, which reaches the caller.
    Utility::AES aes(key);
    aes.iv.assign(data.begin(), data.begin() + kIvSize);
    const int cipherLen = static_cast<int>(data.size()) - kIvSize;
    std::vector<unsigned char> plain(static_cast<size_t>(cipherLen) + 1, 0);
    int plainLen = 0;
    aes.Decrypt(data.data() + kIvSize, plain.data(), cipherLen, &plainLen);
    return Utility::AnsiToWide(reinterpret_cast<const char*>(plain.data()), plainLen);
}
