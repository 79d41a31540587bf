// Cursor files: the bitmap with its mask, the hot spot, and damaged files.
#include "image/cursor_file.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kvr::image;

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A 32×32 two-colour cursor: the top-left 16×16 square is white and shows, the rest lets the
// screen through (mask bit set over black); hot spot (3, 4).
std::vector<uint8_t> twoColourCursor() {
    std::vector<uint8_t> image;
    put32(image, 40);
    put32(image, 32);
    put32(image, 64);
    put16(image, 1);
    put16(image, 1);
    for (int i = 0; i < 6; ++i) put32(image, i == 4 ? 2 : 0);
    put32(image, 0x000000);               // palette: black
    put32(image, 0xFFFFFF);               // white
    for (int pass = 0; pass < 2; ++pass)  // colour bits, then mask bits, bottom row first
        for (int row = 31; row >= 0; --row)
            for (int byte = 0; byte < 4; ++byte) {
                const bool inside = row < 16 && byte < 2;
                image.push_back(pass == 0 ? (inside ? 0xFF : 0x00) : (inside ? 0x00 : 0xFF));
            }
    std::vector<uint8_t> file;
    put16(file, 0);
    put16(file, 2);
    put16(file, 1);
    file.insert(file.end(), {32, 32, 2, 0});
    put16(file, 3);
    put16(file, 4);
    put32(file, static_cast<uint32_t>(image.size()));
    put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

}  // namespace

TEST(CursorFile, TwoColourCursorWithMaskAndHotSpot) {
    const std::vector<uint8_t> file = twoColourCursor();
    auto cursor = decodeCursor(file.data(), file.size());
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->width, 32);
    EXPECT_EQ(cursor->height, 32);
    EXPECT_EQ(cursor->hotX, 3);
    EXPECT_EQ(cursor->hotY, 4);
    EXPECT_EQ(cursor->argb[0], 0xFFFFFFFFu);             // top-left: white, shown
    EXPECT_EQ(cursor->argb[31 * 32 + 31], 0x00000000u);  // bottom-right: the screen
}

TEST(CursorFile, DamagedFilesGiveNothing) {
    const std::vector<uint8_t> file = twoColourCursor();
    for (size_t cut : {size_t{0}, size_t{5}, size_t{21}, size_t{60}, file.size() / 2}) {
        std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(cut));
        EXPECT_FALSE(decodeCursor(part.data(), part.size())) << cut;
    }
    std::vector<uint8_t> huge = file;
    huge[22 + 8] = 0xFF;  // the bitmap claims an absurd height
    huge[22 + 9] = 0xFF;
    EXPECT_FALSE(decodeCursor(huge.data(), huge.size()));
}
