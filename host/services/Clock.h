// The clocks of the host's time service: the system's local time, and a clock that tests set and advance.
#pragma once

#include <atomic>
#include <cstdint>

namespace Olvex::Host {

// Local civil time as seconds since 1970-01-01 00:00:00 of the same local time, so that Now() / 86400 counts
// local days and Now() % 86400 is the second of the day. Now() may be called on any thread.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t Now() = 0;
};

// Seconds of the local date and time given (month 1-12, day 1-31).
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second);

class SystemClock final : public Clock {
public:
    std::int64_t Now() override;
};

// Starts at 2024-01-01 00:00:00 unless set. Set and Advance may be called on any thread.
class ManualClock final : public Clock {
public:
    std::int64_t Now() override { return now_.load(); }
    void Set(std::int64_t seconds) { now_.store(seconds); }
    void SetDateTime(int year, int month, int day, int hour, int minute, int second) {
        now_.store(LocalSeconds(year, month, day, hour, minute, second));
    }
    void Advance(std::int64_t seconds) { now_.fetch_add(seconds); }

private:
    std::atomic<std::int64_t> now_{LocalSeconds(2024, 1, 1, 0, 0, 0)};
};

}  // namespace Olvex::Host
