// The wall clocks: the system's, and the fixed-start clock of headless runs.
#include "platform/wall_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"

using namespace kvr::platform;

namespace {

// tm_year counts from 1900 and tm_mon from 0, hence the offsets. Weekday and day of year are
// printed so that the tests check they are worked out and not just copied.
std::string stamp(const std::tm& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d wday %d yday %d",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  t.tm_wday, t.tm_yday);
    return text;
}

// Sets TZ for the life of the object and puts the previous value back.
class ZoneScope {
public:
    // tzset makes the C library's time functions take the new TZ. The optional tells an unset TZ
    // apart from one set to an empty string.
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> previous_;
};

}  // namespace

// The clock reads `elapsed` through the lambda on each call, so changing the variable moves the
// clock. 1999 ms after 23:59:58 is still 23:59:59, since part seconds are dropped; 2000 ms reaches
// the new year.
TEST(FixedStartClock, MovesWithTheElapsedTimeAndIgnoresTheTimeZone) {
    uint64_t elapsed = 0;
    std::tm start{};
    start.tm_year = 2001 - 1900;
    start.tm_mon = 11;  // 31 December 2001, 23:59:58: the year rolls over
    start.tm_mday = 31;
    start.tm_hour = 23;
    start.tm_min = 59;
    start.tm_sec = 58;
    start.tm_wday = 3;  // wrong on purpose: worked out again
    FixedStartClock clock(start, [&] { return elapsed; });
    struct Case {
        uint64_t ms;
        const char* zone;
        const char* expected;
    } cases[] = {
        {0, "UTC0", "2001-12-31 23:59:58 wday 1 yday 364"},
        {1999, "UTC0", "2001-12-31 23:59:59 wday 1 yday 364"},
        {2000, "UTC0", "2002-01-01 00:00:00 wday 2 yday 0"},
        // Zones and daylight saving time do not move the date.
        {2000, "EST5EDT", "2002-01-01 00:00:00 wday 2 yday 0"},
        {2000, "NZST-12NZDT", "2002-01-01 00:00:00 wday 2 yday 0"},
        {86400000ull * 181, "CET-1CEST,M3.5.0,M10.5.0/3", "2002-06-30 23:59:58 wday 0 yday 180"},
    };
    for (const Case& c : cases) {
        ZoneScope zone(c.zone);
        elapsed = c.ms;
        EXPECT_EQ(stamp(clock.localTime()), c.expected) << c.ms << " " << c.zone;
        EXPECT_EQ(clock.localTime().tm_isdst, 0);
    }
    elapsed = 0;
    // 1009843198 is the start date counted as UTC. With 61500 ms elapsed only 61 seconds are
    // added, as the half second is dropped.
    EXPECT_EQ(clock.secondsSinceEpoch(), 1009843198);
    elapsed = 61500;
    EXPECT_EQ(clock.secondsSinceEpoch(), 1009843198 + 61);
}

TEST(SystemWallClock, ReadsTheMachinesTime) {
    SystemWallClock clock;
    // The clock is read after `before`, so it must not be earlier, and five seconds allows for a
    // slow machine.
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t now = clock.secondsSinceEpoch();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
    const std::time_t seconds = static_cast<std::time_t>(now);
    std::tm expected{};
    localtime_r(&seconds, &expected);
    EXPECT_EQ(clock.localTime().tm_year, expected.tm_year);
}

TEST(HeadlessBackend, WallClockStartsAtTheFixedDateAndFollowsVirtualTime) {
    Platform platform;
    std::string error;
    // Empty options give the headless defaults, including the fixed start date.
    ASSERT_TRUE(headless::initHeadless({}, platform, error));
    ASSERT_NE(platform.clock, nullptr);
    EXPECT_EQ(stamp(platform.clock->localTime()), "2001-02-03 04:05:06 wday 6 yday 33");
    EXPECT_EQ(stamp(headless::headlessStartDate()), "2001-02-03 04:05:06 wday 6 yday 33");
    auto* loop = static_cast<headless::HeadlessLoop*>(platform.loop.get());
    // 25 hours and 999 ms move the clock one day and one hour; the 999 ms is not enough for
    // another second. The weekday wraps from 6 to 0.
    loop->advance(25 * 3600 * 1000 + 999);
    EXPECT_EQ(stamp(platform.clock->localTime()), "2001-02-04 05:05:06 wday 0 yday 34");
}
