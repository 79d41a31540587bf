/*
 * Pure text and number rules of the window commands, with no side effects. Message uses the value
 * formatting, RunKVP the new-window test, and SysCommand the keyword lookup and int clamping.
 */
#include "presentation/commands/window_rules.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kvr::presentation::commands {

std::string valueWithBlank(double value) {
    char text[64];
    // Integral finite values inside the int range print as integers, others with 15 significant
    // digits, always with a trailing blank: 3.0 gives "3 ", 2.5 gives "2.5 ".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 2147483648.0)
        std::snprintf(text, sizeof text, "%d ", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%.15g ", value);
    return text;
}

bool isNewWindowRequest(std::string_view argument) {
    constexpr std::string_view kWord = "NEW_WINDOW";
    if (argument.substr(0, kWord.size()) != kWord) return false;
    // Case-sensitive: "NEW_WINDOW,x" matches, but "NEW_WINDOWS" does not, because the next
    // character is not a comma.
    return argument.size() == kWord.size() || argument[kWord.size()] == ',';
}

SysKeyword sysCommandKeyword(std::string_view lowered) {
    struct Row {
        std::string_view word;
        SysKeyword keyword;
    };
    static constexpr Row kRows[] = {
        {"movewindow", SysKeyword::MoveWindow},         {"resizewindow", SysKeyword::ResizeWindow},
        {"centerwindow", SysKeyword::CentreWindow},     {"alwaysontop", SysKeyword::AlwaysOnTop},
        {"notalwaysontop", SysKeyword::NotAlwaysOnTop}, {"copyfile", SysKeyword::CopyFile},
    };
    // Exact linear match, so the caller must pass the word already lower-cased.
    for (const Row& row : kRows)
        if (row.word == lowered) return row.keyword;
    return SysKeyword::None;
}

int clampToInt(double value) {
    // NaN gives 0 and infinities clamp. Values in range truncate toward zero, so -2.7 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace kvr::presentation::commands
