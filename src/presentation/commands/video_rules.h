// The text rules of the video and MCI commands, apart from any object: the ",RELATIVE" suffix,
// the VideoParam settings, "<This>" in command strings and the numeric reading of an MCI answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvr::presentation::commands {

struct RelativeArgument {
    std::string number;  // the text without the suffix
    bool relative = false;
};
// A text whose last 9 characters are ",RELATIVE" is relative; they are not part of the number.
RelativeArgument splitRelative(const std::string& text);

// A number truncated toward zero into the integer range.
int64_t truncateValue(double value);

struct VideoSetting {
    int operation = -1;  // 12 to 15, or -1 for a text that names no setting
    bool flag = false;
    bool toggle = false;  // full screen without "=": the state is inverted
};
// VideoParam's text: lower-cased and trimmed on the left, then "fullscreen[=on|off]",
// "loop=on|off", "mute=on|off", "time" or "frame".
VideoSetting parseVideoSetting(std::string_view text);

// Every "<This>" replaced by `handle`.
std::string replaceThis(std::string text, const std::string& handle);

// What MCICommand stores in "MCIResult" for an answer text: -2 for "playing", minutes × 60 +
// seconds for "m:ss", -1 for "stopped", else the text read as a decimal integer (0 when empty).
double mciResultValue(const std::string& text);

}  // namespace kvr::presentation::commands
