/*
 * Splits and rebuilds player command lines and extracts the start request. SplitCommandLine walks
 * the text once, keeping a quoted flag and one pending argument. JoinCommandLine writes text that
 * splits back into the same arguments. ParseStartRequest uses the two together to reduce the
 * arguments to the project argument alone when the start-page prefix is present.
 */
#include "shell/command_line.h"

#include "base/ascii.h"

namespace kvr::shell {

CommandArgs SplitCommandLine(std::string_view text) {
    CommandArgs args;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (i < text.size() && blank(text[i])) ++i;
    std::string current;
    bool quoted = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // A doubled quote adds one literal quote and leaves the quoted state unchanged; for
            // example a""b splits to a"b.
            if (i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
                continue;
            }
        } else if (blank(c) && !quoted) {
            // A blank outside quotes ends the argument; for example a "b c" gives a and b c.
            args.push_back(current);
            current.clear();
            while (i + 1 < text.size() && blank(text[i + 1])) ++i;
            continue;
        } else {
            current += c;
        }
        // Checked after each character is appended, so an argument stops at exactly 1,024
        // characters and the rest of the line is dropped.
        if (current.size() > kMaxCommandArgLength) {
            current.resize(kMaxCommandArgLength);
            break;
        }
    }
    // Trailing blanks leave current empty, so no extra argument is added.
    if (!current.empty()) args.push_back(current);
    if (args.size() > kMaxCommandArgs) args.resize(kMaxCommandArgs);
    return args;
}

std::string JoinCommandLine(const CommandArgs& args) {
    std::string out;
    for (size_t n = 0; n < args.size(); ++n) {
        const std::string& a = args[n];
        if (n) out += ' ';
        // An argument that needs quoting is wrapped in quotes, with each quote inside it doubled.
        bool needQuotes = a.empty() || a.find_first_of(" \t\"") != std::string::npos;
        if (!needQuotes) {
            out += a;
            continue;
        }
        out += '"';
        for (char c : a) {
            if (c == '"')
                out += "\"\"";
            else
                out += c;
        }
        out += '"';
    }
    return out;
}

StartRequest ParseStartRequest(std::string_view commandLine) {
    StartRequest request;
    request.args = SplitCommandLine(commandLine);
    if (!request.args.empty()) request.projectArgument = request.args[0];
    if (request.args.size() < 2) return request;
    const std::string& second = request.args[1];
    // The prefix match is case-sensitive; only the NEW_WINDOW word is compared without regard to
    // case.
    if (second.compare(0, kStartPagePrefix.size(), kStartPagePrefix) != 0) return request;

    std::string rest = second.substr(kStartPagePrefix.size());
    std::string word = rest.substr(0, kNewWindowWord.size());
    ascii::upperInPlace(word);
    // Example: ECPA|SA:new_window,Intro sets newWindow with page Intro, while ECPA|SA:NEW_WINDOWS
    // does not match the word and becomes the page name.
    bool newWindow = word == kNewWindowWord &&
                     (rest.size() == kNewWindowWord.size() || rest[kNewWindowWord.size()] == ',');
    if (newWindow) {
        request.newWindow = true;
        request.startPageName =
            rest.size() > kNewWindowWord.size() ? rest.substr(kNewWindowWord.size() + 1) : "";
    } else {
        request.startPageName = rest;
    }
    size_t first = request.startPageName.find_first_not_of(" \t");
    // Only leading blanks are removed; trailing ones stay in the page name.
    request.startPageName =
        first == std::string::npos ? std::string() : request.startPageName.substr(first);
    // The command line becomes the project argument alone (quoted, so blanks stay inside it).
    request.args = request.projectArgument.empty()
                       ? CommandArgs{}
                       : SplitCommandLine(JoinCommandLine({request.projectArgument}));
    return request;
}

}  // namespace kvr::shell
