// New GUIDs from the cryptographic random source.
#pragma once

#include <array>
#include <cstdint>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// Fills `out` with a random version-4 GUID in its byte form (variant bits set as RFC 4122 says).
// Returns false, with `out` zeroed, when the random source fails.
OLVEX_API bool NewGuid(std::array<std::uint8_t, 16>& out);

}  // namespace Olvex::Port
