// The cursor table: the player's own cursors, the project's embedded cursor files and the page
// cursor numbers.
#include "document/cursor_table.h"

#include <gtest/gtest.h>

using namespace kvr::document;

TEST(CursorTable, PlayerAndProjectCursors) {
    Project p;
    EmbeddedFile one;
    one.type = 10;
    one.entryName = "cursor_1.cur";
    EmbeddedFile five;
    five.type = 10;
    five.entryName = "CURSOR_5.CUR";
    p.embeddedFiles = {one, five};
    auto table = cursorTable(p);
    EXPECT_EQ(table[0].resource, 18007);
    EXPECT_EQ(table[1].resource, 18026);
    EXPECT_EQ(table[10].resource, 18035);
    EXPECT_EQ(table[11].source, CursorEntry::Source::Project);
    EXPECT_EQ(table[11].embeddedName, "CURSOR_1.CUR");
    EXPECT_EQ(table[13].source, CursorEntry::Source::Empty);  // no third cursor file
    EXPECT_EQ(table[15].embeddedName, "CURSOR_5.CUR");
    EXPECT_EQ(table[16].resource, 18008);
    EXPECT_EQ(pageCursorNumber(1), 0);
    EXPECT_EQ(pageCursorNumber(-4), 0);
    EXPECT_EQ(pageCursorNumber(5), 4);
    EXPECT_EQ(cursorEntryForNumber(17), 16);
    EXPECT_FALSE(cursorEntryForNumber(0));
    EXPECT_FALSE(cursorEntryForNumber(18));
}
