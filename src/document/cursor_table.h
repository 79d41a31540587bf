// The cursor table: 17 entries, the player's own cursors and up to five project cursors taken
// from the embedded files "CURSOR_1.CUR" to "CURSOR_5.CUR".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "document/project.h"

namespace kvr::document {

inline constexpr int kCursorEntries = 17;

struct CursorEntry {
    enum class Source { Player, Project, Empty } source = Source::Empty;
    int32_t resource = 0;      // Player: the player's cursor resource number
    std::string embeddedName;  // Project: the embedded file's name ("CURSOR_3.CUR")
};

// The first entry of the embedded file table with this name (compared lower-cased), or null.
const EmbeddedFile* FindEmbedded(const Project& project, std::string_view name);

// Entries 0 to 10 and 16 are the player's (resources 18007, 18026-18035, 18008); entries 11 to
// 15 name the project's cursor files when the table has them, else stay empty.
std::array<CursorEntry, kCursorEntries> cursorTable(const Project& project);

// The cursor number of a page from its stored `pageCursor`: the value minus 1, 0 when 1 or less.
int32_t pageCursorNumber(int32_t storedPageCursor);
// The table entry that cursor number `n` shows (1 to 17 give entries 0 to 16); none otherwise.
std::optional<int> cursorEntryForNumber(int32_t n);

}  // namespace kvr::document
