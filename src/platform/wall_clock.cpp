#include "platform/wall_clock.h"

namespace kvr::platform {

std::tm SystemWallClock::localTime() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

int64_t SystemWallClock::secondsSinceEpoch() const {
    return static_cast<int64_t>(std::time(nullptr));
}

FixedStartClock::FixedStartClock(const std::tm& start, std::function<uint64_t()> elapsedMs)
    : elapsedMs_(std::move(elapsedMs)) {
    std::tm copy = start;
    copy.tm_isdst = 0;
    startSeconds_ = static_cast<int64_t>(timegm(&copy));
}

int64_t FixedStartClock::secondsSinceEpoch() const {
    const uint64_t elapsed = elapsedMs_ ? elapsedMs_() / 1000 : 0;
    return startSeconds_ + static_cast<int64_t>(elapsed);
}

std::tm FixedStartClock::localTime() const {
    // The date is worked out as if local time were UTC, so the machine's zone plays no part.
    const std::time_t seconds = static_cast<std::time_t>(secondsSinceEpoch());
    std::tm local{};
    gmtime_r(&seconds, &local);
    local.tm_isdst = 0;
    return local;
}

}  // namespace kvr::platform
