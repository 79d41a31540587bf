// Turns compiled lines back into script text.
//
// The text of a line is written so that compiling it gives the same line again. A few stored
// lines have no such text (an opcode no command uses, a field holding a line break or, in a
// command's first argument, a double quote); they come out as the closest text, and
// lineRoundTrips() tells them apart.
#pragma once

#include <string>

#include "script/script_line.h"

namespace kvr::script {

// The source text of one line (no line break).
std::string decompileLine(const ScriptLine& line);
// The source of a whole block, lines separated by CR LF.
std::string decompileBlock(const ScriptBlock& block);
// Whether compiling decompileLine(line) gives `line` again (messages are discarded).
bool lineRoundTrips(const ScriptLine& line);

}  // namespace kvr::script
