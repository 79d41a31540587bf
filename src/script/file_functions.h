// The script functions that read and write files (nol, strfromfile, strtofile), on host file names.
#pragma once

#include <cstdint>
#include <string>

namespace kvr::script::files {

// 1 plus the number of carriage-return/line-feed pairs in the file; 0 when it cannot be opened.
int32_t countLines(const std::string& path);

// `count` lines (or every line to the end when count is -1) from the 1-based line `first`,
// with the line breaks between them kept. Empty text when the file cannot be opened or the
// range is empty. A zero byte ends the text of the 4096-byte piece it is in.
std::string readLines(const std::string& path, int32_t first, int32_t count);

// Writes `text` to the file: truncated or created, or with `append` added at its end (preceded
// by "\r\n" when `newline` is set and the file was not empty). False when it cannot be opened.
bool writeText(const std::string& path, const std::string& text, bool append, bool newline);

}  // namespace kvr::script::files
