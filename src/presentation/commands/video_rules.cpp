/*
 * Pure text helpers for the video and MCI commands: they strip a trailing ",RELATIVE", clamp a
 * double into the int64 range, map VideoParam text to an operation code with a flag or toggle,
 * substitute "<This>", and turn an MCI answer into a number. None of them touches objects or
 * shared state, so the command handlers call them on already-resolved text.
 */
#include "presentation/commands/video_rules.h"

#include <cmath>
#include <cstdlib>

#include "base/ascii.h"

namespace kvr::presentation::commands {

RelativeArgument splitRelative(const std::string& text) {
    constexpr std::string_view kSuffix = ",RELATIVE";
    // The comparison is case-sensitive, so "5,relative" is not split and the whole text stays the
    // number.
    if (text.size() >= kSuffix.size() &&
        std::string_view(text).substr(text.size() - kSuffix.size()) == kSuffix)
        return {text.substr(0, text.size() - kSuffix.size()), true};
    return {text, false};
}

int64_t truncateValue(double value) {
    // NaN and infinities give 0, and values beyond about ±9.2e18 are pinned to the limits, because
    // casting an out-of-range double to int64_t is undefined.
    if (!std::isfinite(value)) return 0;
    if (value >= 9.2e18) return INT64_MAX;
    if (value <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(value);
}

VideoSetting parseVideoSetting(std::string_view raw) {
    const std::string text = ascii::lower(ascii::trimLeft(raw));
    // Any text ending in "on" sets the flag, e.g. "loop=on" gives true and "loop=off" gives false.
    const bool endsOn = text.size() >= 2 && text.compare(text.size() - 2, 2, "on") == 0;
    VideoSetting s;
    // "fullscreen" with no "=" only toggles, leaving the caller to invert the current state;
    // "fullscreen=off" sets the flag to false.
    if (text.rfind("fullscreen", 0) == 0) {
        s.operation = 12;
        const size_t eq = text.find('=');
        if (eq == std::string::npos || eq < 10)
            s.toggle = true;
        else
            s.flag = endsOn;
    } else if (text.rfind("loop", 0) == 0) {
        s.operation = 13;
        s.flag = endsOn;
    } else if (text.rfind("mute", 0) == 0) {
        s.operation = 14;
        s.flag = endsOn;
    } else if (text.rfind("time", 0) == 0) {
        // "time" and "frame" share operation 15, and the flag tells them apart (false for time,
        // true for frame).
        s.operation = 15;
        s.flag = false;
    } else if (text.rfind("frame", 0) == 0) {
        s.operation = 15;
        s.flag = true;
    }
    return s;
}

std::string replaceThis(std::string text, const std::string& handle) {
    constexpr std::string_view kThis = "<This>";
    size_t at = 0;
    while ((at = text.find(kThis, at)) != std::string::npos) {
        text.replace(at, kThis.size(), handle);
        // Resuming after the inserted handle keeps a handle that itself contains "<This>" from
        // being replaced again in a loop.
        at += handle.size();
    }
    return text;
}

double mciResultValue(const std::string& text) {
    if (text == "playing") return -2;
    const size_t colon = text.find(':');
    // "1:05" gives 1 × 60 + 5 = 65, and only two characters after the colon are read, so "1:05.7"
    // is also 65; a colon in first place is skipped, so ":30" falls through to strtol and gives 0.
    if (colon != std::string::npos && colon >= 1) {
        const long minutes = std::strtol(text.substr(0, colon).c_str(), nullptr, 10);
        const long seconds = std::strtol(text.substr(colon + 1, 2).c_str(), nullptr, 10);
        return static_cast<double>(minutes) * 60 + static_cast<double>(seconds);
    }
    if (text == "stopped") return -1;
    return static_cast<double>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace kvr::presentation::commands
