// Ciphers and digests: AES-CBC with PKCS#7 padding, SHA-256, MD5, and upper-case hex text of bytes.
// AES and SHA-256 come from the crypto library; MD5 and the hex functions are our own.
#pragma once

#include <cstddef>
#include <vector>

#include "OlvexUtility/Api.h"

namespace Olvex::Utility {

// AES in CBC mode; the key's length chooses the cipher: 16 bytes AES-128, 24 AES-192, 32 AES-256.
// No cipher state lives between calls, so one object serves one thread at a time and different objects
// may be used on different threads at once. Failures throw AESEncryptException / AESDecryptException
// carrying the file "AES" and the line of the failing step (the kLine constants below); the output
// buffer then holds zeros or partial output and must not be used.
class OLVEX_API AES {
public:
    // Throw lines of Encrypt.
    static constexpr int kLineEncryptEmpty = 85;
    static constexpr int kLineEncryptContext = 102;
    static constexpr int kLineEncryptInit128 = 109;
    static constexpr int kLineEncryptInit192 = 114;
    static constexpr int kLineEncryptInit256 = 119;
    // A key of another length than 16, 24 or 32 bytes, or an IV that is not 16 bytes.
    static constexpr int kLineEncryptBadKey = 121;
    static constexpr int kLineEncryptUpdate = 127;
    static constexpr int kLineEncryptFinal = 132;
    // Throw lines of Decrypt.
    static constexpr int kLineDecryptEmpty = 146;
    static constexpr int kLineDecryptContext = 155;
    static constexpr int kLineDecryptInit128 = 162;
    static constexpr int kLineDecryptInit192 = 167;
    static constexpr int kLineDecryptInit256 = 172;
    static constexpr int kLineDecryptBadKey = 174;
    static constexpr int kLineDecryptUpdate = 180;
    static constexpr int kLineDecryptFinal = 185;
    static constexpr int kLineDecryptTooLong = 193;

    // The key is copied; the IV starts as 16 zero bytes.
    explicit AES(const std::vector<unsigned char>& keyBytes);
    ~AES();

    std::vector<unsigned char> GetIV() const { return iv; }

    // The ciphertext size is ((inLen >> 4) + 1) << 4 (a whole block more when inLen is already a multiple
    // of 16); it is stored in *outLen when outLen is given. With out null the call only reports the size;
    // otherwise out must hold that many bytes (zero-filled first when outLen is given).
    // Throws at line 85 for inLen 0 (or below 0, or so large that the size does not fit an int).
    void Encrypt(const unsigned char* in, unsigned char* out, int inLen, int* outLen) const;

    // out must hold inLen bytes; they are zero-filled, then hold the plaintext, whose length goes to
    // *outLen when outLen is given. A wrong key or damaged data nearly always fails the padding check at
    // the final block (line 185). Throws at line 146 for inLen 0 or below.
    void Decrypt(const unsigned char* in, unsigned char* out, int inLen, int* outLen) const;

    // Open to the owning code (the string encryption fills the IV with random bytes itself).
    std::vector<unsigned char> key;
    std::vector<unsigned char> iv;
};

// Two upper-case hexadecimal digits per byte, then a NUL. REQUIRES: out holds 2 * count + 1 characters.
OLVEX_API void HexEncode(const unsigned char* bytes, char* out, std::size_t count);

// One byte per pair of characters in[i], in[i + 1] (i = 0, 2, ... below count), read as a hexadecimal
// number of up to two digits in either letter case: a pair whose second character is no digit gives the
// value of the first alone, and a pair that does not begin with a digit leaves its byte as it was. An odd
// count reads its last character alone. REQUIRES: out holds (count + 1) / 2 bytes.
OLVEX_API void HexDecode(const char* in, unsigned char* out, std::size_t count);

// SHA-256 (FIPS 180-4) of the bytes: 32 bytes.
OLVEX_API std::vector<unsigned char> Sha256Digest(const void* data, std::size_t count);

// MD5 (RFC 1321) of the bytes: 16 bytes.
OLVEX_API std::vector<unsigned char> Md5Digest(const void* data, std::size_t count);

}  // namespace Olvex::Utility
