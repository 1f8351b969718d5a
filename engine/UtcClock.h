// The engine's source of the current time (seconds since 1970-01-01 00:00:00 UTC), which tests replace.
#pragma once

#include <cstdint>

namespace Olvex::Engine {

using UtcSource = std::int64_t (*)();

// The process's system clock (port/SystemClock.h, which a host may drive) unless a source was set. Any
// thread.
std::int64_t UtcNow();

// Replaces the source; null restores the system clock. Tests only.
void SetUtcSource(UtcSource source);

}  // namespace Olvex::Engine
