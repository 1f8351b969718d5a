// MD5 (RFC 1321): the key digest of encrypted documents. Our own, as the crypto library's MD5 may be
// switched off by its configuration.
#include <cstdint>
#include <cstring>

#include "OlvexUtility/Cipher.h"

namespace Olvex::Utility {
namespace {

// floor(abs(sin(i + 1)) * 2^32), i = 0..63.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must be 1 to 31, as shifting a 32-bit value by 32 is undefined. The table's amounts run from 4
// to 23.
std::uint32_t RotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// One object serves one message: any number of Update calls, then Finish once. Finish pads through
// Update and so changes the state, and nothing resets it.
class Md5 {
public:
    void Update(const unsigned char* data, std::size_t count) {
        // The fill of buffer_ is not stored but derived from the bit count: after 70 bytes it is
        // 560 / 8 = 70, and 70 & 63 = 6.
        std::size_t used = static_cast<std::size_t>((bitCount_ >> 3) & 63);
        bitCount_ += static_cast<std::uint64_t>(count) << 3;
        std::size_t room = 64 - used;
        std::size_t i = 0;
        // With 60 bytes held and 100 coming, 4 complete the buffer, the next 64 are compressed
        // straight from data, and the last 32 start the buffer anew.
        if (count >= room) {
            std::memcpy(buffer_ + used, data, room);
            Compress(buffer_);
            for (i = room; i + 63 < count; i += 64)
                Compress(data + i);
            used = 0;
        }
        // Fewer bytes are left than the buffer has room for, so it is never full between calls.
        std::memcpy(buffer_ + used, data + i, count - i);
    }

    std::vector<unsigned char> Finish() {
        // Taken before the padding, because the Update calls below add to bitCount_. Lowest byte
        // first.
        unsigned char length[8];
        for (int i = 0; i < 8; ++i)
            length[i] = static_cast<unsigned char>(bitCount_ >> (8 * i));
        // One 0x80, then zeros up to 56 bytes modulo 64, then the bit count as it stood before padding.
        static const unsigned char kPadding[64] = {0x80};
        const std::size_t used = static_cast<std::size_t>((bitCount_ >> 3) & 63);
        // Adds 1 to 64 bytes, so the 0x80 always fits: 53 when 3 bytes are held, 64 when 56 are.
        Update(kPadding, used < 56 ? 56 - used : 120 - used);
        // These 8 bytes fill the block exactly, which makes Update compress it and leaves nothing
        // behind.
        Update(length, 8);
        std::vector<unsigned char> digest(16);
        for (int word = 0; word < 4; ++word) {
            for (int b = 0; b < 4; ++b)
                digest[4 * word + b] = static_cast<unsigned char>(state_[word] >> (8 * b));
        }
        return digest;
    }

private:
    void Compress(const unsigned char* block) {
        std::uint32_t m[16];
        for (int i = 0; i < 16; ++i) {
            // Built by shifts, so the words are the same on any byte order and block needs no
            // alignment.
            m[i] = static_cast<std::uint32_t>(block[4 * i]) |
                   static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
                   static_cast<std::uint32_t>(block[4 * i + 2]) << 16 |
                   static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
        }
        std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        for (int i = 0; i < 64; ++i) {
            const int round = i / 16;
            std::uint32_t f;
            int g;
            switch (round) {
                case 0:
                    f = (b & c) | (~b & d);
                    g = i;
                    break;
                case 1:
                    f = (d & b) | (~d & c);
                    // Each round takes all 16 words once, in its own order. This one starts 1, 6,
                    // 11, as 5 * 16 + 1 = 81 and 81 % 16 = 1.
                    g = (5 * i + 1) % 16;
                    break;
                case 2:
                    f = b ^ c ^ d;
                    g = (3 * i + 5) % 16;
                    break;
                default:
                    f = c ^ (b | ~d);
                    g = (7 * i) % 16;
                    break;
            }
            // The sums are meant to wrap modulo 2^32, which unsigned arithmetic guarantees.
            const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + m[g], kShift[round][i % 4]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        // Adding to the old state, rather than replacing it, chains each block to those before it.
        state_[0] += a;
        state_[1] += b;
        state_[2] += c;
        state_[3] += d;
    }

    std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::uint64_t bitCount_ = 0;
    unsigned char buffer_[64] = {};
};

}  // namespace

std::vector<unsigned char> Md5Digest(const void* data, std::size_t count) {
    Md5 md5;
    // Keeps a null pointer with a count of 0 away from memcpy. The empty message still gets its
    // digest, from the padding block alone.
    if (count > 0)
        md5.Update(static_cast<const unsigned char*>(data), count);
    return md5.Finish();
}

}  // namespace Olvex::Utility
