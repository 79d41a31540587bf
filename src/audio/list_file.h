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
#include <cstdint>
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

// ---- List box objects ----
// A List box reads the same files into items of three texts. Its format comes from the name
// alone ("PLS", "M3U", "M3L" after the last "."; any other file is plain text lines), and PLS
// paths are kept as written, where the song list puts the list's folder in front.

// One line of what a List box list file holds: a finished item (PLS, M3U and plain text), or a
// media file (an M3L line) that the List box measures itself for its title and time.
struct ListBoxFileEntry {
    bool mediaFile = false;
    std::string title, path, time;
    bool operator==(const ListBoxFileEntry&) const = default;
};

// A time as a List box shows it: "%d:%02d:%02d" from an hour on, else "%02d:%02d"; with
// `unknownBelowOne` less than a second is "unkn.". Negative seconds count as 0.
std::string listBoxTime(int64_t seconds, bool unknownBelowOne);

// The format of a List box list file by its name; false when the name holds no "." at all.
bool listBoxFormatFor(std::string_view fileName, ListFormat& format);

// The entries of a List box list file's text (at most kMaxListFileBytes, the caller checks).
// `folder` (with its trailing separator) goes in front of relative M3U paths.
std::vector<ListBoxFileEntry> parseListBoxFile(std::string_view bytes, ListFormat format,
                                               std::string_view folder);

}  // namespace kvr::audio
