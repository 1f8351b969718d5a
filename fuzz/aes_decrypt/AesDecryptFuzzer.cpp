// Input: one byte choosing the key length (16, 24, 32 or something else), the key, 16 IV bytes, then the
// ciphertext. Decryption must give the AES exception or a plaintext that fits and encrypts back to the
// same ciphertext; the encrypted-document decoder must give a value for any of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "OlvexUtility/Cipher.h"
#include "OlvexUtility/Exception.h"
#include "framework/utility/DocumentCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Olvex::Utility::AES;
    if (size < 1)
        return 0;
    static constexpr std::size_t kLengths[] = {16, 24, 32};
    const std::size_t keyLength = data[0] < 240 ? kLengths[data[0] % 3] : data[0] % 40;
    std::size_t at = 1;
    if (size < at + keyLength)
        return 0;
    std::vector<unsigned char> key(data + at, data + at + keyLength);
    at += keyLength;
    std::vector<unsigned char> iv(16, 0);
    for (std::size_t i = 0; i < 16 && at < size; ++i)
        iv[i] = data[at++];
    const std::vector<unsigned char> cipher(data + at, data + size);
    const int length = static_cast<int>(cipher.size());

    AES aes(key);
    aes.iv = iv;
    std::vector<unsigned char> plain(cipher.size() + 1, 0xA5);
    int plainLength = -1;
    bool decrypted = false;
    try {
        aes.Decrypt(cipher.data(), plain.data(), length, &plainLength);
        decrypted = true;
    } catch (const Olvex::Utility::AESDecryptException& e) {
        if (e.Line() <= 0)
            std::abort();
    }
    if (plain.back() != 0xA5)
        std::abort();  // written beyond inLen bytes
    if (decrypted) {
        if (plainLength < 0 || plainLength > length)
            std::abort();
        // Valid padding: the plaintext encrypts back to exactly this ciphertext.
        if (plainLength > 0) {
            int outLength = 0;
            std::vector<unsigned char> again(cipher.size() + 16);
            aes.Encrypt(plain.data(), again.data(), plainLength, &outLength);
            if (outLength != length || !std::equal(cipher.begin(), cipher.end(), again.begin()))
                std::abort();
        }
    }

    // The document decoder under a key text made of the key bytes.
    std::wstring keyText;
    for (unsigned char b : key)
        keyText += static_cast<wchar_t>(b);
    Json::Value value = Olvex::Utility::DecryptDocument(
        std::string_view(reinterpret_cast<const char*>(cipher.data()), cipher.size()), keyText);
    (void)value.toStyledString();
    return 0;
}
