// The date and time of day the player shows: clock objects and the date values of scripts read
// it, and it seeds the random generator of a new project.
//
// The system clock reads the machine's time. A fixed-start clock begins at a given local date and
// moves on with an elapsed-milliseconds counter (the headless backend's virtual clock), so a run
// shows the same dates every time it is played.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace kvr::platform {

class WallClock {
public:
    virtual ~WallClock() = default;
    // The local date and time now (every field of the broken-down time is filled).
    virtual std::tm localTime() const = 0;
    // Seconds since 1 January 1970 UTC.
    virtual int64_t secondsSinceEpoch() const = 0;
};

class SystemWallClock : public WallClock {
public:
    std::tm localTime() const override;
    int64_t secondsSinceEpoch() const override;
};

// Starts at `start` (a local date and time; its weekday and day of the year are ignored) and
// adds the whole seconds of `elapsedMs()`. Local time here has no daylight saving time and no
// time zone: the same start and elapsed time give the same date on every machine.
class FixedStartClock : public WallClock {
public:
    FixedStartClock(const std::tm& start, std::function<uint64_t()> elapsedMs);
    std::tm localTime() const override;
    int64_t secondsSinceEpoch() const override;

private:
    int64_t startSeconds_;
    std::function<uint64_t()> elapsedMs_;
};

}  // namespace kvr::platform
