// The text rules of the window and application commands, apart from their effects: the value
// line of a Message box, the new-window request of RunKVP and the SysCommand keywords.
#pragma once

#include <string>
#include <string_view>

namespace kvr::presentation::commands {

// A number as a Message box writes it: "%d " without a fractional part, else "%.15g ".
std::string valueWithBlank(double value);

// RunKVP's argument asks for a new player window: it is "NEW_WINDOW" (with case) alone or
// followed by "," and options.
bool isNewWindowRequest(std::string_view argument);

enum class SysKeyword {
    None,
    MoveWindow,
    ResizeWindow,
    CentreWindow,
    AlwaysOnTop,
    NotAlwaysOnTop,
    CopyFile
};
// The keyword of a lower-cased SysCommand object argument; None for an unknown word.
SysKeyword sysCommandKeyword(std::string_view lowered);

// A number truncated towards zero and clamped to the int range (NaN gives 0).
int clampToInt(double value);

}  // namespace kvr::presentation::commands
