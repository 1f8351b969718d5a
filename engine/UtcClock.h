// The engine's source of the current time (seconds since 1970-01-01 00:00:00 UTC), which tests replace.
#pragma once

#include <cstdint>

namespace Olvex::Engine {

using UtcSource = std::int64_t (*)();

// The system clock unless a source was set. Any thread.
std::int64_t UtcNow();

// Replaces the source; null restores the system clock. Tests only.
void SetUtcSource(UtcSource source);

}  // namespace Olvex::Engine
