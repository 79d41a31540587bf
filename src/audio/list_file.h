// List files: the play-list texts the song list and List box objects load and save. Four
// formats, all 8-bit text with lines ended by "\r\n"; entries are kept as written (paths with
// path macros, or the word "loop"), never converted.
//
//   M3L  every non-empty line
//   M3U  the line after each line containing "#EXTINF:" (a file without one is read as M3L)
//   PLS  in each line containing "File", the text after the first "=" that follows it
//   TXT  every line, empty ones included
//
// Pure functions over bytes: the caller reads and writes the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::audio {

enum class ListFormat { M3L, M3U, PLS, TXT };

// Files longer than this are refused ("The list file is too big").
inline constexpr size_t kMaxListFileBytes = 0xFFFFF;
inline constexpr const char* kListFileTooBig = "The list file is too big";

// The format a load asks for: the format name ("M3L", "M3U", "PLS", "TXT", any letter case), else
// the first three characters after the file name's last "." ("PLS", "M3U", "M3L"), else TXT.
ListFormat listFormatFor(std::string_view formatName, std::string_view fileName);

// The folder of a list file as written, up to and including its last "\" or "/"; empty without
// one. Relative entries of M3L, M3U and PLS files get it in front.
std::string listFolder(std::string_view listFileName);

// The entries of a list file's text. `folder` is put in front of every M3L, M3U and PLS entry that
// contains no ":" (TXT entries stay as they are).
std::vector<std::string> parseListFile(std::string_view bytes, ListFormat format,
                                       std::string_view folder);

// The entries joined by "\r\n"; with `lineEndAfterLast` every entry, the last one included, is
// followed by "\r\n".
std::string writeListFile(const std::vector<std::string>& entries, bool lineEndAfterLast = false);

}  // namespace kvr::audio
