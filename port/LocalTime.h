// The local time of the machine, with milliseconds.
#pragma once

#include "OlvexUtility/Api.h"

namespace Olvex::Port {

struct LocalTime {
    int year;    // four digits
    int month;   // 1-12
    int day;     // 1-31
    int hour;    // 0-23
    int minute;  // 0-59
    int second;  // 0-60
    int milliseconds;
};

// The time now of the system clock (port/SystemClock.h) in the machine's time zone, or in China
// Standard Time while a host drives the clock. Thread-safe.
OLVEX_API LocalTime GetLocalTime();

}  // namespace Olvex::Port
