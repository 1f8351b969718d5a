// The system clock over clock_gettime, or over the source a host set.
#include "port/SystemClock.h"

#include <time.h>

#include <mutex>

namespace Olvex::Port {
namespace {

// Gives the time from the host's source when one is set, else from the real-time clock. One mutex
// guards the source and its context as a pair, and the source runs while it is held, so replacing
// a source waits for a running call to finish.
std::mutex& ClockMutex() {
    static std::mutex mutex;
    return mutex;
}

SystemClockSource g_source = nullptr;  // guarded by ClockMutex()
void* g_context = nullptr;             // guarded by ClockMutex()

}  // namespace

std::int64_t SystemClockMilliseconds() {
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        if (g_source != nullptr)
            return g_source(g_context);
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t SystemClockSeconds() {
    const std::int64_t ms = SystemClockMilliseconds();
    // Integer division truncates toward zero, so negative times are rounded by hand: -1 ms gives
    // -(1000 / 1000) = -1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void SetSystemClockSource(SystemClockSource source, void* context) {
    std::lock_guard<std::mutex> lock(ClockMutex());
    g_source = source;
    g_context = source != nullptr ? context : nullptr;
}

bool SystemClockIsDriven() {
    std::lock_guard<std::mutex> lock(ClockMutex());
    return g_source != nullptr;
}

}  // namespace Olvex::Port
