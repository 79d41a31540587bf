// Objects of older documents are brought to the current meaning of their fields.
#include <gtest/gtest.h>

#include "document/kinds.h"
#include "support/document_fixtures.h"

using namespace kvr::document;
namespace w = kvr::document::writer;

namespace {

// Wraps one object in a one-page project and writes it at the given format version. It reads the
// project back through the fixture and returns the object, so each test sees only the conversions
// the reader applies for that version. A failed read is recorded as a test failure. If no page or
// object comes back, a default ObjectRecord is returned, so later expectations fail on field
// values instead of indexing past the end.
ObjectRecord readSingle(const ObjectRecord& o, int32_t version) {
    Project p;
    Page page;
    page.objects.push_back(o);
    p.pages.push_back(page);
    w::WriteOptions options;
    options.version = version;
    auto back = kvr::testing::roundTrip(p, options);
    EXPECT_FALSE(back.result.failed) << back.result.error;
    if (back.project.pages.empty() || back.project.pages[0].objects.empty()) return {};
    return back.project.pages[0].objects[0];
}

}  // namespace

TEST(OldDocuments, LineRectangles) {
    ObjectRecord line = kvr::testing::makeObject(KIND_LINE, "L");
    line.rect = {10, 20, 110, 70};
    struct Case {
        int32_t version;
        Rect rect;
    };
    // A worked trace from {10, 20, 110, 70}. Version 24 moves every side in by 4, giving 14, 24,
    // 106, 66, and then moves right and bottom out by 1, giving 107 and 67. Version 25 only adds 1
    // to right and bottom, giving 111 and 71. Versions 26 and 27 keep the rectangle exactly as
    // written.
    const Case cases[] = {
        {24, {14, 24, 107, 67}},  // shrunk by 4, then right and bottom out by 1
        {25, {10, 20, 111, 71}},  // only moved out by 1
        {26, {10, 20, 110, 70}},
        {27, {10, 20, 110, 70}},
    };
    // The streamed version number tells which row of the table failed.
    for (const Case& c : cases) EXPECT_EQ(readSingle(line, c.version).rect, c.rect) << c.version;
}

// At version 23, a text button's colour3 and colour4 come back as fixed values whatever was
// written, while version 24 keeps the written ones.
TEST(OldDocuments, TextButtonAndListBox) {
    ObjectRecord button = kvr::testing::makeObject(KIND_TEXT_BUTTON, "B");
    ObjectRecord b23 = readSingle(button, 23);
    EXPECT_EQ(b23.colour3, 0x800000u);
    EXPECT_EQ(b23.colour4, 0xFFFFFFu);
    ObjectRecord b24 = readSingle(button, 24);
    EXPECT_EQ(b24.colour3, button.colour3);
    EXPECT_EQ(b24.colour4, button.colour4);

    ObjectRecord list = kvr::testing::makeObject(KIND_LIST_BOX, "List");
    // A list box's param6 of 0 reads back as 1 at version 24 and as 0 at version 25.
    list.param6 = 0;
    EXPECT_EQ(readSingle(list, 24).param6, 1);
    EXPECT_EQ(readSingle(list, 25).param6, 0);
}

TEST(OldDocuments, VideoObjects) {
    ObjectRecord video = kvr::testing::makeObject(KIND_VIDEO, "V");
    video.styleA = 7;
    video.styleB = 8;
    video.styleD = 9;
    video.blend = 5;
    // The third picture of an old Video holds one grey byte per pixel.
    Picture mask = kvr::testing::makePicture(2, 2, 3);
    video.picture(3) = mask;
    video.script = kvr::testing::makeBlock({kvr::testing::makeLine(99, "", "x=1")});

    // At version 21 the styles move to param4 to param6 and styleA is cleared. The written blend
    // moves to param2 while blend becomes 1 and opacity 1.0. The script moves to scriptD and the
    // outline comes from the pictures.
    ObjectRecord v21 = readSingle(video, 21);
    EXPECT_EQ(v21.param4, 7);
    EXPECT_EQ(v21.param5, 8);
    EXPECT_EQ(v21.param6, 9);
    EXPECT_EQ(v21.styleA, 0);
    EXPECT_EQ(v21.param2, 5);
    EXPECT_EQ(v21.blend, 1);
    EXPECT_EQ(v21.opacity, 1.0);
    EXPECT_EQ(v21.scriptD, video.script);
    EXPECT_TRUE(v21.script.empty());
    EXPECT_TRUE(v21.outlineFromPictures);
    // The mask is expanded to three bytes per pixel with each grey inverted. Pixel i lands at byte
    // i*3 and repeats 255 minus mask byte i three times, so a mask byte of 0 becomes 255, 255,
    // 255.
    for (size_t i = 0; i < 4; ++i) {
        uint8_t grey = static_cast<uint8_t>(255 - mask.rgb[i]);
        EXPECT_EQ(v21.picture(3).rgb[i * 3], grey);
        EXPECT_EQ(v21.picture(3).rgb[i * 3 + 1], grey);
        EXPECT_EQ(v21.picture(3).rgb[i * 3 + 2], grey);
    }

    // At version 23 the mask, styles and script stay as written, yet blend is still forced to 1
    // and the outline flag is still set.
    ObjectRecord v23 = readSingle(video, 23);  // only the last conversion applies
    EXPECT_EQ(v23.picture(3), mask);
    EXPECT_EQ(v23.styleA, 7);
    EXPECT_EQ(v23.blend, 1);
    EXPECT_TRUE(v23.outlineFromPictures);
    EXPECT_EQ(v23.script, video.script);

    // With an empty third picture, version 21 sets blend to 0 instead of 1 but still moves the
    // written 5 into param2. Version 23 then leaves blend and the outline flag alone, so that step
    // depends on the mask being present.
    ObjectRecord noMask = video;
    noMask.picture(3) = Picture{};
    ObjectRecord n21 = readSingle(noMask, 21);
    EXPECT_EQ(n21.blend, 0);
    EXPECT_EQ(n21.param2, 5);
    ObjectRecord n23 = readSingle(noMask, 23);
    EXPECT_EQ(n23.blend, 5);
    EXPECT_FALSE(n23.outlineFromPictures);

    // Version 27 applies no conversion: blend keeps 5 and the outline flag stays off.
    ObjectRecord v27 = readSingle(video, 27);
    EXPECT_EQ(v27.blend, 5);
    EXPECT_FALSE(v27.outlineFromPictures);
}

TEST(OldDocuments, BitmapOutlines) {
    ObjectRecord bitmap = kvr::testing::makeObject(KIND_BITMAP, "B");
    // Bitmaps take their outline from the pictures at version 20 but not at version 21.
    EXPECT_TRUE(readSingle(bitmap, 20).outlineFromPictures);
    EXPECT_FALSE(readSingle(bitmap, 21).outlineFromPictures);
}

// At version 27 a face name of 32 characters falls back to "Arial" while 31 characters survive, so
// the limit lies between the two lengths.
TEST(OldDocuments, FaceNameLongerThan31CharactersKeepsTheDefault) {
    ObjectRecord text = kvr::testing::makeObject(KIND_TEXT, "T");
    text.font.faceName = std::string(32, 'F');
    EXPECT_EQ(readSingle(text, 27).font.faceName, "Arial");
    text.font.faceName = std::string(31, 'F');
    EXPECT_EQ(readSingle(text, 27).font.faceName, std::string(31, 'F'));
}
