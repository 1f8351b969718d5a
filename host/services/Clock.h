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
    // The same scale in milliseconds; a clock that only counts seconds answers the start of its second.
    virtual std::int64_t NowMs() { return Now() * 1000; }
};

// Seconds of the local date and time given (month 1-12, day 1-31).
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second);

class SystemClock final : public Clock {
public:
    std::int64_t Now() override;
};

// Starts at 2024-01-01 00:00:00 unless set; keeps milliseconds, and Now() answers the whole seconds (a
// time before 1970 rounds down too). Set and Advance may be called on any thread.
class ManualClock final : public Clock {
public:
    std::int64_t Now() override {
        const std::int64_t ms = nowMs_.load();
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    }
    std::int64_t NowMs() override { return nowMs_.load(); }
    void Set(std::int64_t seconds) { nowMs_.store(seconds * 1000); }
    void SetDateTime(int year, int month, int day, int hour, int minute, int second) {
        nowMs_.store(LocalSeconds(year, month, day, hour, minute, second) * 1000);
    }
    void Advance(std::int64_t seconds) { nowMs_.fetch_add(seconds * 1000); }
    void AdvanceMs(std::int64_t ms) { nowMs_.fetch_add(ms); }

private:
    std::atomic<std::int64_t> nowMs_{LocalSeconds(2024, 1, 1, 0, 0, 0) * 1000};
};

}  // namespace Olvex::Host
