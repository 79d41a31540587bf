/*
 * Turns one broken-down local time into the named clock values the player publishes, all driven by
 * a single thirteen-row table. Each row either formats text through strftime or computes a number
 * from the tm fields. Both clockValues and clockValueNames walk the table in order, so the table
 * order is the publishing order.
 */
#include "presentation/clock_values.h"

#include <array>

namespace kvr::presentation {

namespace {

// Each row sets exactly one of format and number; clockValues takes the text path whenever format
// is non-null and otherwise calls number.
struct ClockRow {
    const char* name;
    const char* format;  // strftime format of a text value; nullptr for numbers
    int (*number)(const std::tm&);
};

const std::array<ClockRow, 13> kClockRows{{
    {"CBK_TimeHMS", "%I:%M:%S %p", nullptr},
    {"CBK_Time24", "%H:%M:%S", nullptr},
    {"CBK_Hour", nullptr, [](const std::tm& t) { return t.tm_hour; }},
    {"CBK_Minute", nullptr, [](const std::tm& t) { return t.tm_min; }},
    {"CBK_Second", nullptr, [](const std::tm& t) { return t.tm_sec; }},
    {"CBK_Year", nullptr, [](const std::tm& t) { return t.tm_year + 1900; }},
    {"CBK_Month", "%B", nullptr},
    {"CBK_MonthNum", nullptr, [](const std::tm& t) { return t.tm_mon + 1; }},
    {"CBK_Day", "%A", nullptr},
    {"CBK_DayNum", nullptr, [](const std::tm& t) { return t.tm_wday + 1; }},
    {"CBK_DateNum", nullptr, [](const std::tm& t) { return t.tm_mday; }},
    {"CBK_DateShort", "%d/%m/%y", nullptr},
    {"CBK_DateLong", "%B %d, %Y", nullptr},
}};

}  // namespace

// Built once from the table on the first call and kept for the program's lifetime, so the returned
// reference stays valid.
const std::vector<const char*>& clockValueNames() {
    static const std::vector<const char*> names = [] {
        std::vector<const char*> out;
        for (const ClockRow& row : kClockRows) out.push_back(row.name);
        return out;
    }();
    return names;
}

std::vector<ClockValue> clockValues(const std::tm& local) {
    std::vector<ClockValue> out;
    for (const ClockRow& row : kClockRows) {
        if (row.format) {
            char buffer[128];
            const size_t n = std::strftime(buffer, sizeof buffer, row.format, &local);
            // strftime returns 0 when the result is empty or does not fit in 128 bytes; either way
            // the row is skipped and its variable is not written.
            if (n == 0) continue;
            out.push_back(ClockValue{row.name, true, std::string(buffer, n), 0});
        } else {
            // For example, tm_year 124 gives 2024, and tm_wday 0 (Sunday) gives CBK_DayNum 1; the
            // text is the plain decimal of the same number.
            const int value = row.number(local);
            out.push_back(
                ClockValue{row.name, false, std::to_string(value), static_cast<double>(value)});
        }
    }
    return out;
}

}  // namespace kvr::presentation
