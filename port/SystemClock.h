// The process's one system clock: the time now as milliseconds since 1970-01-01 00:00:00 UTC. It reads
// the machine's real-time clock unless a host drives it (the reference host drives it from its manual
// clock, so that every date the component gives follows the host's time). Market dates and hours are
// China Standard Time, UTC+8 with no daylight saving, computed from it.
#pragma once

#include <cstdint>

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

// A source of the time: milliseconds since the epoch (UTC). Called with the context it was set with,
// under the clock's lock, so it must be quick and must not use the clock itself.
using SystemClockSource = std::int64_t (*)(void* context);

// The time now. Any thread.
OLVEX_API std::int64_t SystemClockMilliseconds();
// The same in whole seconds (rounded down).
OLVEX_API std::int64_t SystemClockSeconds();

// Drives the clock from `source`; a null source returns it to the machine's clock. Once this returns,
// no call of an earlier source is running, so its context may go. Any thread.
OLVEX_API void SetSystemClockSource(SystemClockSource source, void* context);

// Whether a source drives the clock.
OLVEX_API bool SystemClockIsDriven();

// China Standard Time is UTC+8 all year.
inline constexpr std::int64_t kChinaStandardOffsetSeconds = 8 * 3600;

}  // namespace Olvex::Port
