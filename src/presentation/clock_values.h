// The clock and date values the player publishes to scripts ("CBK_Hour", "CBK_DateLong" ...),
// computed from one broken-down local time.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace kvr::presentation {

struct ClockValue {
    const char* name;
    bool isText;
    std::string text;   // text value (text kinds) or the mirror text "%d" (number kinds)
    double number = 0;  // number kinds only
};

// Every clock value in publishing order. Text values use strftime in the current LC_TIME locale;
// a text that formats empty is left out (its variable is not written).
std::vector<ClockValue> clockValues(const std::tm& local);

// Names of the clock values, in order.
const std::vector<const char*>& clockValueNames();

}  // namespace kvr::presentation
