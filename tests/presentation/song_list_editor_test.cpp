// The song-list editor's entries and selection under its button and key operations.
#include "presentation/song_list_editor.h"

#include <gtest/gtest.h>

#include <sstream>

using kvr::presentation::SongListEditor;

namespace {

using Entries = std::vector<std::string>;

struct Case {
    const char* name;
    Entries entries;
    int selected;     // given to the constructor
    const char* ops;  // one letter each: a add "new", r remove, u up, d down, p previous, n next
    Entries expected;
    int selection;
};

void apply(SongListEditor& e, const char* ops) {
    for (const char* op = ops; *op != '\0'; ++op) switch (*op) {
        case 'a': e.add("new"); break;
        case 'r': e.remove(); break;
        case 'u': e.moveUp(); break;
        case 'd': e.moveDown(); break;
        case 'p': e.selectPrevious(); break;
        case 'n': e.selectNext(); break;
        default: FAIL() << "unknown operation " << *op;
        }
}

const Entries abc = {"a", "b", "c"};

const Case kCases[] = {
    {"opens on the given entry", abc, 1, "", abc, 1},
    {"a position past the end selects the last", abc, 7, "", abc, 2},
    {"nothing given selects nothing", abc, -1, "", abc, -1},
    {"an empty list selects nothing", {}, 0, "", {}, -1},
    {"add goes after the selection", abc, 0, "a", {"a", "new", "b", "c"}, 1},
    {"add without a selection appends", abc, -1, "a", {"a", "b", "c", "new"}, 3},
    {"add to an empty list", {}, -1, "a", {"new"}, 0},
    {"remove keeps the place", abc, 1, "r", {"a", "c"}, 1},
    {"remove the last selects the new last", abc, 2, "r", {"a", "b"}, 1},
    {"remove everything", abc, 0, "rrrr", {}, -1},
    {"remove without a selection does nothing", abc, -1, "r", abc, -1},
    {"up swaps with the one before", abc, 2, "u", {"a", "c", "b"}, 1},
    {"up at the top does nothing", abc, 0, "u", abc, 0},
    {"down swaps with the one after", abc, 0, "d", {"b", "a", "c"}, 1},
    {"down at the bottom does nothing", abc, 2, "d", abc, 2},
    {"down twice carries the entry to the end", abc, 0, "dd", {"b", "c", "a"}, 2},
    {"up and down without a selection do nothing", abc, -1, "ud", abc, -1},
    {"previous and next stop at the ends", abc, 0, "ppnnnn", abc, 2},
    {"next without a selection takes the first", abc, -1, "n", abc, 0},
    {"previous without a selection takes the last", abc, -1, "p", abc, 2},
    {"keys on an empty list do nothing", {}, -1, "pnrud", {}, -1},
};

TEST(SongListEditor, OperationsTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SongListEditor e(c.entries, c.selected);
        apply(e, c.ops);
        EXPECT_EQ(e.entries(), c.expected);
        EXPECT_EQ(e.selection(), c.selection);
    }
}

TEST(SongListEditor, DroppedFilesAppendAndEmptyNamesAreSkipped) {
    SongListEditor e({"a", "b"}, 0);
    e.append({"x.mp3", "", "y.ogg"});
    EXPECT_EQ(e.entries(), (Entries{"a", "b", "x.mp3", "y.ogg"}));
    EXPECT_EQ(e.selection(), 3);
    e.add("");
    EXPECT_EQ(e.count(), 4);
}

}  // namespace
