// The player's command line as projects see it: split the way the original player split its
// process command line, the "ECPA|SA:" start-page argument, and the text handed to a running
// copy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvr::shell {

inline constexpr size_t kMaxCommandArgs = 16;
inline constexpr size_t kMaxCommandArgLength = 1024;
inline constexpr std::string_view kStartPagePrefix = "ECPA|SA:";
inline constexpr std::string_view kNewWindowWord = "NEW_WINDOW";

using CommandArgs = std::vector<std::string>;

// Blanks (space, tab) separate arguments outside double quotes; a double quote toggles quoting
// and is dropped, two in a row give one literal quote. An argument is cut at 1,024 characters
// and the rest of the line ignored; at most 16 arguments are kept.
CommandArgs SplitCommandLine(std::string_view text);

// Joins arguments into one line that SplitCommandLine splits back into the same arguments
// (arguments with blanks or quotes are quoted, quotes doubled). An empty argument has no
// form in this splitting: it comes back as one quote character.
std::string JoinCommandLine(const CommandArgs& args);

// What the start-up takes from the command line.
struct StartRequest {
    std::string projectArgument;  // first argument, or empty
    std::string startPageName;    // page to show first (from "ECPA|SA:")
    bool newWindow = false;       // "ECPA|SA:NEW_WINDOW": never hand over to a running copy
    CommandArgs args;             // the arguments the project's scripts see
};

// Splits `commandLine` and applies the "ECPA|SA:" rules of the second argument: a page name
// (leading blanks removed), or "NEW_WINDOW" optionally followed by "," and a page name. With
// the prefix, the arguments become the project argument alone.
StartRequest ParseStartRequest(std::string_view commandLine);

}  // namespace kvr::shell
