// The script compiler: turns script text into compiled lines.
//
// Each source line becomes one ScriptLine. Expressions are checked once for syntax errors in a
// scratch evaluator (no window, empty store, nothing outside touched) and then stored as text.
// Every message addresses the script's author and goes to the MessageSink as an OK box.
#pragma once

#include <string>
#include <string_view>

#include "script/script_line.h"

namespace kvr::platform {
class MessageSink;
}

namespace kvr::script {

// The blanks trimmed from script lines: space, tab, CR, LF, vertical tab, form feed.
std::string_view trimBlanks(std::string_view text);

// Classifies one source line and fills `line`. On failure a message has been shown, or the
// line failed without one (an empty line). `line.errorText` holds the last failure's text.
bool compileLine(std::string_view text, ScriptLine& line, platform::MessageSink& messages);

// Extracts the quoted arguments of a command line whose opcode and argForm are set. On failure
// `line.errorText` says what is wrong; nothing is shown.
bool splitArguments(std::string_view text, ScriptLine& line);

// Rebuilds `block` from a whole script text. Lines that fail are kept as comments beginning
// with "** Error "; the result is false when any line failed or If/End or For/Next do not
// balance, but the block is filled in every case.
bool compileScript(std::string_view text, ScriptBlock& block, platform::MessageSink& messages);

// Cuts a script text into lines the way compileScript does: at CR LF or at a lone LF (a lone CR
// does not end a line). Lines are returned untrimmed.
template <typename Fn>
void forEachScriptLine(std::string_view text, Fn&& fn) {
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            fn(text.substr(start));
            return;
        }
        size_t end = (lf > start && text[lf - 1] == '\r') ? lf - 1 : lf;
        fn(text.substr(start, end - start));
        start = lf + 1;
    }
}

}  // namespace kvr::script
