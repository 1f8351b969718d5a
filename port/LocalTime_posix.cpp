// Local time from the system clock: the machine's time zone while the clock runs on its own, China
// Standard Time while a host drives it (a driven clock is the simulated market's).
#include "port/LocalTime.h"

#include <time.h>

#include "port/SystemClock.h"

namespace Olvex::Port {

LocalTime GetLocalTime() {
    const std::int64_t ms = SystemClockMilliseconds();
    const std::int64_t floorSeconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const int milliseconds = static_cast<int>(ms - floorSeconds * 1000);
    tm parts{};
    if (SystemClockIsDriven()) {
        const time_t seconds = static_cast<time_t>(floorSeconds + kChinaStandardOffsetSeconds);
        gmtime_r(&seconds, &parts);
    } else {
        const time_t seconds = static_cast<time_t>(floorSeconds);
        localtime_r(&seconds, &parts);
    }
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                     parts.tm_min,         parts.tm_sec,     milliseconds};
}

}  // namespace Olvex::Port
