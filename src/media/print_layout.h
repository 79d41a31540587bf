// Where the text job puts its text: the text rectangle and page number of a sheet, and the
// lines of one page laid out from a text offset. Pure arithmetic over character widths, in the
// printer's device pixels.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace kvr::media {

struct PrintRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// A sheet `width` × `height` device pixels: the text rectangle (margins of 2.5 % of each side,
// one and a half of them on the left) and where its page number starts.
struct SheetLayout {
    PrintRect text;
    int numberX = 0;
    int numberY = 0;
};
SheetLayout sheetLayout(int width, int height);

// Advance widths of the 256 character codes, the line height (the font's height plus its
// external leading) and the width of one tab.
struct PrintMetrics {
    std::array<int, 256> widths{};
    int lineHeight = 1;
    int tabWidth = 8;
};

struct LaidLine {
    size_t offset = 0;  // into the text
    size_t length = 0;  // bytes drawn (tabs included)
    int y = 0;          // top of the line
};

struct LaidPage {
    std::vector<LaidLine> lines;
    size_t next = 0;  // where the following page starts; the text's size when it is used up
};

// Lays out the page starting at `start`: lines end at CR, LF or CR…LF; each is wrapped at the
// last blank that fits (inside a word when it has none); lines go down by the line height
// until the next would pass the rectangle's bottom. At least one line is taken, so a rectangle
// lower than one line still moves on through the text.
LaidPage layoutPage(std::string_view text, size_t start, const PrintRect& rect,
                    const PrintMetrics& metrics);

// The x of each character of a laid line relative to the rectangle's left, tabs expanded.
int advanceOf(std::string_view piece, const PrintMetrics& metrics);

}  // namespace kvr::media
