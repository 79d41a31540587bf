/*
 * Builds the 17-entry cursor table from the player's resources and the project's embedded cursor
 * files, and maps stored page cursor values to table entries. FindEmbedded is the case-insensitive
 * name lookup that cursorTable uses.
 */
#include "document/cursor_table.h"

#include "base/ascii.h"

namespace kvr::document {

const EmbeddedFile* FindEmbedded(const Project& project, std::string_view name) {
    for (const EmbeddedFile& file : project.embeddedFiles)
        if (ascii::equalsNoCase(file.entryName, name)) return &file;
    return nullptr;
}

std::array<CursorEntry, kCursorEntries> cursorTable(const Project& project) {
    std::array<CursorEntry, kCursorEntries> table;
    table[0] = {CursorEntry::Source::Player, 18007, {}};
    for (int i = 1; i <= 10; ++i)
        table[static_cast<size_t>(i)] = {CursorEntry::Source::Player, 18025 + i, {}};
    for (int k = 1; k <= 5; ++k) {
        std::string name = "CURSOR_" + std::to_string(k) + ".CUR";
        // k = 3 looks for "CURSOR_3.CUR" and fills entry 13; a missing file leaves the entry
        // Empty.
        if (FindEmbedded(project, name))
            table[static_cast<size_t>(10 + k)] = {CursorEntry::Source::Project, 0, name};
    }
    table[16] = {CursorEntry::Source::Player, 18008, {}};
    return table;
}

// Stored 5 gives 4; a stored 1, 0 or negative value gives 0.
int32_t pageCursorNumber(int32_t stored) { return stored <= 1 ? 0 : stored - 1; }

std::optional<int> cursorEntryForNumber(int32_t n) {
    // n = 17 gives entry 16; 0 and 18 give none.
    if (n >= 1 && n <= kCursorEntries) return n - 1;
    return std::nullopt;
}

}  // namespace kvr::document
