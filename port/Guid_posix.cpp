// GUIDs from OpenSSL's RAND_bytes.
#include "port/Guid.h"

#include <openssl/rand.h>

namespace Olvex::Port {

// Draws sixteen random bytes, then overwrites six bits: 0xAB in byte 6 becomes 0x4B, and 0xFF in
// byte 8 becomes 0xBF.
bool NewGuid(std::array<std::uint8_t, 16>& out) {
    if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1) {
        out.fill(0);
        return false;
    }
    out[6] = static_cast<std::uint8_t>((out[6] & 0x0F) | 0x40);
    out[8] = static_cast<std::uint8_t>((out[8] & 0x3F) | 0x80);
    return true;
}

}  // namespace Olvex::Port
