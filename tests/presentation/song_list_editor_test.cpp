// The song-list editor's entries and selection under its button and key operations.
#include "presentation/song_list_editor.h"

#include <gtest/gtest.h>

#include <sstream>

using kvr::presentation::SongListEditor;

namespace {

using Entries = std::vector<std::string>;

// One row of the table: the editor is built from entries and selected, the letters of ops run in
// order, and afterwards the entries must equal expected and the selection must equal selection; -1
// means no selection in both columns.
struct Case {
    const char* name;
    Entries entries;
    int selected;     // given to the constructor
    const char* ops;  // one letter each: r remove, x remove all, l load {"x", "y"}, p previous,
                      // n next
    Entries expected;
    int selection;
};

// Runs the letters up to the terminating NUL; FAIL on an unknown letter records a fatal failure
// and returns from apply, so the letters after it never run.
void apply(SongListEditor& e, const char* ops) {
    for (const char* op = ops; *op != '\0'; ++op) switch (*op) {
        case 'r': e.remove(); break;
        case 'x': e.removeAll(); break;
        // Every load gives the same two entries, which is where the {"x", "y"} in the expected
        // column comes from.
        case 'l': e.replace({"x", "y"}); break;
        case 'p': e.selectPrevious(); break;
        case 'n': e.selectNext(); break;
        default: FAIL() << "unknown operation " << *op;
        }
}

const Entries abc = {"a", "b", "c"};

// Worked rows: abc opened at 7 selects 2, the last index; "rrrr" from 0 empties the list after
// three removes, and the fourth remove finds no selection and does nothing.
const Case kCases[] = {
    {"opens on the given entry", abc, 1, "", abc, 1},
    {"a position past the end selects the last", abc, 7, "", abc, 2},
    {"nothing given selects nothing", abc, -1, "", abc, -1},
    {"an empty list selects nothing", {}, 0, "", {}, -1},
    {"remove keeps the place", abc, 1, "r", {"a", "c"}, 1},
    {"remove the last selects the new last", abc, 2, "r", {"a", "b"}, 1},
    {"remove everything one by one", abc, 0, "rrrr", {}, -1},
    {"remove without a selection does nothing", abc, -1, "r", abc, -1},
    {"remove all clears entries and selection", abc, 1, "x", {}, -1},
    {"remove all on an empty list", {}, -1, "x", {}, -1},
    {"load replaces every entry and selects nothing", abc, 2, "l", {"x", "y"}, -1},
    {"load into an empty list, then keys select", {}, -1, "ln", {"x", "y"}, 0},
    {"keys move the selection, never the entries", abc, 0, "nnp", abc, 1},
    {"previous and next stop at the ends", abc, 0, "ppnnnn", abc, 2},
    {"next without a selection takes the first", abc, -1, "n", abc, 0},
    {"previous without a selection takes the last", abc, -1, "p", abc, 2},
    {"keys on an empty list do nothing", {}, -1, "pnrx", {}, -1},
};

TEST(SongListEditor, OperationsTable) {
    for (const Case& c : kCases) {
        // All rows run in one test, so the trace puts the row's name on any failure.
        SCOPED_TRACE(c.name);
        SongListEditor e(c.entries, c.selected);
        apply(e, c.ops);
        EXPECT_EQ(e.entries(), c.expected);
        EXPECT_EQ(e.selection(), c.selection);
    }
}

// Appending skips empty names and selects the last entry added: two entries plus two real names
// leave index 3 selected, and an append of only an empty name adds nothing.
TEST(SongListEditor, DroppedFilesAppendAndEmptyNamesAreSkipped) {
    SongListEditor e({"a", "b"}, 0);
    e.append({"x.mp3", "", "y.ogg"});
    EXPECT_EQ(e.entries(), (Entries{"a", "b", "x.mp3", "y.ogg"}));
    EXPECT_EQ(e.selection(), 3);
    e.append({""});
    EXPECT_EQ(e.count(), 4);
}

// canSave follows whether any entry remains, through remove, append and removeAll alike.
TEST(SongListEditor, SaveNeedsEntries) {
    SongListEditor e({"a"}, 0);
    EXPECT_TRUE(e.canSave());
    e.remove();
    EXPECT_FALSE(e.canSave());
    e.append({"b"});
    EXPECT_TRUE(e.canSave());
    e.removeAll();
    EXPECT_FALSE(e.canSave());
}

}  // namespace
