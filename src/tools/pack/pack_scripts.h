// Scripts of a description, compiled with the player's own compiler.
#pragma once

#include <string>
#include <string_view>

#include "script/script_line.h"
#include "tools/pack/pack_context.h"

namespace kvr::pack {

// Compiles script text (already in the document's code page). Every compiler message becomes
// an error "SOURCE:LINE: message"; unbalanced If/End and For/Next name the source alone.
// Returns false when anything failed.
bool compileSource(std::string_view text, const std::string& sourceName, PackContext& ctx,
                   script::ScriptBlock& out);

// Reads the script field `key`: a string of script text, a list of lines, or {"file": "x.kvs"}.
// An absent field leaves `out` empty.
void readScript(Fields& fields, const char* key, script::ScriptBlock& out);

}  // namespace kvr::pack
