// Loading stored script blocks: int32 line count, that many lines, int32 end mark.
#pragma once

#include "document/archive_reader.h"
#include "script/script_line.h"

namespace kvr::document {

// Replaces the lines of `block` with the stored ones.
void readScriptBlock(ArchiveReader& in, script::ScriptBlock& block);
void readScriptLine(ArchiveReader& in, script::ScriptLine& line);

}  // namespace kvr::document
