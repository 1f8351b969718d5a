// AES-CBC and SHA-256 over the crypto library's EVP interface, and the hex texts of bytes.
#include "OlvexUtility/Cipher.h"

#include <openssl/evp.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "OlvexUtility/Exception.h"

namespace Olvex::Utility {
namespace {

constexpr const wchar_t* kAesFile = L"AES";
constexpr std::size_t kBlock = 16;

struct ContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// The cipher of the key's length, or null; `line` becomes the throw line of its initialisation.
const EVP_CIPHER* CipherFor(std::size_t keyLength, int line128, int line192, int line256, int& line) {
    switch (keyLength) {
        case 16:
            line = line128;
            return EVP_aes_128_cbc();
        case 24:
            line = line192;
            return EVP_aes_192_cbc();
        case 32:
            line = line256;
            return EVP_aes_256_cbc();
        default:
            return nullptr;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

AES::AES(const std::vector<unsigned char>& keyBytes) : key(keyBytes), iv(kBlock, 0) {}

AES::~AES() = default;

void AES::Encrypt(const unsigned char* in, unsigned char* out, int inLen, int* outLen) const {
    if (inLen <= 0)
        throw AESEncryptException(kAesFile, kLineEncryptEmpty);
    const std::int64_t wide = ((static_cast<std::int64_t>(inLen) >> 4) + 1) << 4;
    if (wide > INT_MAX)
        throw AESEncryptException(kAesFile, kLineEncryptEmpty);
    const int size = static_cast<int>(wide);
    if (outLen != nullptr)
        *outLen = size;
    if (out == nullptr)
        return;
    if (outLen != nullptr)
        std::memset(out, 0, static_cast<std::size_t>(size));

    Context context(EVP_CIPHER_CTX_new());
    if (!context)
        throw AESEncryptException(kAesFile, kLineEncryptContext);
    int initLine = kLineEncryptBadKey;
    const EVP_CIPHER* cipher =
        CipherFor(key.size(), kLineEncryptInit128, kLineEncryptInit192, kLineEncryptInit256, initLine);
    // EVP reads 16 IV bytes whatever the vector holds, so a short IV is refused like a bad key.
    if (cipher == nullptr || iv.size() != kBlock)
        throw AESEncryptException(kAesFile, kLineEncryptBadKey);
    if (EVP_EncryptInit_ex(context.get(), cipher, nullptr, key.data(), iv.data()) != 1)
        throw AESEncryptException(kAesFile, initLine);

    // One update on a fresh context writes whole blocks only, and the final block completes the padded
    // size, so nothing is written beyond `size` bytes.
    int written = 0;
    if (EVP_EncryptUpdate(context.get(), out, &written, in, inLen) != 1)
        throw AESEncryptException(kAesFile, kLineEncryptUpdate);
    int last = 0;
    if (EVP_EncryptFinal_ex(context.get(), out + written, &last) != 1)
        throw AESEncryptException(kAesFile, kLineEncryptFinal);
}

void AES::Decrypt(const unsigned char* in, unsigned char* out, int inLen, int* outLen) const {
    if (inLen <= 0)
        throw AESDecryptException(kAesFile, kLineDecryptEmpty);
    std::memset(out, 0, static_cast<std::size_t>(inLen));

    Context context(EVP_CIPHER_CTX_new());
    if (!context)
        throw AESDecryptException(kAesFile, kLineDecryptContext);
    int initLine = kLineDecryptBadKey;
    const EVP_CIPHER* cipher =
        CipherFor(key.size(), kLineDecryptInit128, kLineDecryptInit192, kLineDecryptInit256, initLine);
    if (cipher == nullptr || iv.size() != kBlock)
        throw AESDecryptException(kAesFile, kLineDecryptBadKey);
    if (EVP_DecryptInit_ex(context.get(), cipher, nullptr, key.data(), iv.data()) != 1)
        throw AESDecryptException(kAesFile, initLine);

    // The cipher may hold back and then release up to a block, so it works in a buffer of its own with that
    // room; only a plaintext that fits the caller's inLen bytes is copied out.
    std::vector<unsigned char> plain(static_cast<std::size_t>(inLen) + kBlock);
    int written = 0;
    if (EVP_DecryptUpdate(context.get(), plain.data(), &written, in, inLen) != 1)
        throw AESDecryptException(kAesFile, kLineDecryptUpdate);
    int last = 0;
    if (EVP_DecryptFinal_ex(context.get(), plain.data() + written, &last) != 1)
        throw AESDecryptException(kAesFile, kLineDecryptFinal);
    const std::int64_t total = static_cast<std::int64_t>(written) + last;
    if (total > inLen)
        throw AESDecryptException(kAesFile, kLineDecryptTooLong);
    std::memcpy(out, plain.data(), static_cast<std::size_t>(total));
    if (outLen != nullptr)
        *outLen = static_cast<int>(total);
}

void HexEncode(const unsigned char* bytes, char* out, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    out[2 * count] = '\0';
}

void HexDecode(const char* in, unsigned char* out, std::size_t count) {
    for (std::size_t i = 0; i < count; i += 2) {
        const int high = HexDigit(in[i]);
        if (high < 0)
            continue;
        const int low = i + 1 < count ? HexDigit(in[i + 1]) : -1;
        out[i / 2] = static_cast<unsigned char>(low < 0 ? high : high * 16 + low);
    }
}

std::vector<unsigned char> Sha256Digest(const void* data, std::size_t count) {
    std::vector<unsigned char> digest(32, 0);
    unsigned int length = 0;
    EVP_Digest(data, count, digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

}  // namespace Olvex::Utility
