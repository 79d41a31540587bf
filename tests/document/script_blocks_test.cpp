// Stored script blocks: the exact byte layout, empty blocks, reserved fields.
#include "document/script_blocks.h"

#include <gtest/gtest.h>

#include "document/archive_reader.h"
#include "document/writer/project_writer.h"
#include "support/document_fixtures.h"

using namespace kvr::document;
using kvr::script::ScriptBlock;
using kvr::script::ScriptLine;

// A block holding one line is written as 39 bytes: four before the line, the 31-byte line and four
// after it. The line bytes between offsets 4 and 35 are compared with the table. The block is then
// read back equal, with nothing left over.
TEST(ScriptBlocks, IfLineIsTheDocumented31Bytes) {
    writer::ArchiveWriter w;
    ScriptBlock block = kvr::testing::makeBlock({kvr::testing::makeLine(100, "", "i=1")});
    writer::writeScriptBlock(w, block);
    const std::vector<uint8_t> line = {0x64, 0, 0, 0, 0, 3,    'i',  '=',  '1', 0, 0,
                                       0,    0, 0, 0, 0, 0,    0,    0,    0,   0, 0,
                                       0,    0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(w.size(), 4 + 31 + 4u);
    EXPECT_EQ(std::vector<uint8_t>(w.bytes().begin() + 4, w.bytes().begin() + 35), line);
    ArchiveReader r(w.bytes());
    ScriptBlock back;
    readScriptBlock(r, back);
    EXPECT_EQ(back, block);
    EXPECT_EQ(r.remaining(), 0u);
}

// Reading an empty block into a block that already holds a line leaves it empty, so reading
// replaces the held lines instead of adding to them.
TEST(ScriptBlocks, EmptyBlockReplacesHeldLines) {
    const uint8_t empty[] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ScriptBlock block = kvr::testing::makeBlock({kvr::testing::makeLine(99, "", "a=1")});
    ArchiveReader r(empty);
    readScriptBlock(r, block);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(r.remaining(), 0u);
}

// The reserved string, integer and eight-value spare fields survive a write and a read.
TEST(ScriptBlocks, ReservedFieldsAndUnknownOpcodesAreKept) {
    ScriptLine line = kvr::testing::makeLine(4711, "Obj", "arg", "lim", 2);
    line.spare = "spare";
    line.spareInt = 9;
    line.spareReal = {1, 2, 3, 4, 5, 6, 7, 8};
    ScriptBlock block;
    block.append(line);
    block.append(kvr::testing::makeLine(79, "EditBox", "STRING:Link$", "", 2));
    writer::ArchiveWriter w;
    writer::writeScriptBlock(w, block);
    ArchiveReader r(w.bytes());
    // The target already holds a line, so equality shows that the read replaced it with exactly
    // the two written lines.
    ScriptBlock back = kvr::testing::makeBlock({kvr::testing::makeLine(1, "x", "y")});
    readScriptBlock(r, back);
    EXPECT_EQ(back, block);
}
