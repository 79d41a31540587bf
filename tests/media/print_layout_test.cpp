// The text job's sheet geometry and pagination, with every character 10 units wide and lines
// 20 high, so each case can be worked out by hand.
#include "media/print_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvr::media {
namespace {

// fixedMetrics gives every case the same metrics, and linesOf turns a laid page's offset and
// length pairs back into strings so cases can compare plain text and y positions. Pagination is
// driven the way a caller would drive it: layoutPage is called from a start offset, and its next
// field becomes the following page's start until the text is used up. The loops rely on next
// always moving past start.
PrintMetrics fixedMetrics() {
    PrintMetrics m;
    m.widths.fill(10);
    m.lineHeight = 20;
    m.tabWidth = 40;
    return m;
}

// Each LaidLine indexes into the text, so this must be given the same text that was passed to
// layoutPage.
std::vector<std::string> linesOf(std::string_view text, const LaidPage& page) {
    std::vector<std::string> out;
    for (const LaidLine& l : page.lines) out.emplace_back(text.substr(l.offset, l.length));
    return out;
}

TEST(PrintSheet, MarginsAndPageNumberPlace) {
    // On a 4800 by 6000 sheet the margins come out as 180 at each side and 150 at top and bottom;
    // the number is centred at 4800 / 2 = 2400 and sits a quarter margin below the text, 37.5
    // truncated.
    const SheetLayout s = sheetLayout(4800, 6000);
    EXPECT_EQ(s.text.left, 180);
    EXPECT_EQ(s.text.right, 4680);
    EXPECT_EQ(s.text.top, 150);
    EXPECT_EQ(s.text.bottom, 5850);
    EXPECT_EQ(s.numberX, 2400);
    EXPECT_EQ(s.numberY, 5887);  // 150 * 0.25 + 5850
}

TEST(PrintLayout, WrapsAndBreaksLines) {
    struct Case {
        const char* name;
        std::string text;
        int width;
        std::vector<std::string> lines;
    };
    // Widths are in units of 10 per character: 80 fits eight, so "aaa bbb c" cannot fit and the
    // break falls at the last blank; at 50 the tab jumps from 10 to the stop at 40 and "b" ends
    // exactly at 50, while "def" after a tab at 40 would end at 70 and wraps.
    const Case cases[] = {
        {"fits", "abc def", 100, {"abc def"}},
        {"wraps at the last blank", "aaa bbb ccc", 80, {"aaa bbb", "ccc"}},
        {"blanks after a break are dropped", "aaa    bbb", 50, {"aaa  ", "bbb"}},
        {"word wider than the line", "abcdefghij", 40, {"abcd", "efgh", "ij"}},
        {"CR, CR LF, LF and runs of CR", "a\rb\r\nc\nd\r\r\ne", 100, {"a", "b", "c", "d", "e"}},
        {"empty lines keep their height", "a\n\nb", 100, {"a", "", "b"}},
        {"tab to the next stop", "a\tb", 50, {"a\tb"}},
        {"tab past the edge wraps", "abc\tdef", 50, {"abc", "def"}},
        {"narrower than one character", "ab", 5, {"a", "b"}},
    };
    for (const Case& c : cases) {
        // A rectangle 1000 high holds every case on one page, starting from offset 0.
        const LaidPage page = layoutPage(c.text, 0, {0, 0, c.width, 1000}, fixedMetrics());
        EXPECT_EQ(linesOf(c.text, page), c.lines) << c.name;
        // next equal to the size means trailing breaks and dropped blanks are consumed too.
        EXPECT_EQ(page.next, c.text.size()) << c.name;
        for (size_t i = 0; i < page.lines.size(); ++i)
            EXPECT_EQ(page.lines[i].y, static_cast<int>(i) * 20) << c.name;
    }
}

TEST(PrintLayout, PagesFollowOnWhereTheLastEnded) {
    // Three lines a page (height 65): ten lines make four pages.
    std::string text;
    for (int i = 0; i < 10; ++i) text += "line" + std::to_string(i) + "\r\n";
    // Top 5 and bottom 70 leave 65: three lines of 20 take 60, and a fourth would end at 85.
    const PrintRect rect{0, 5, 100, 70};
    std::vector<std::vector<std::string>> pages;
    size_t start = 0;
    while (start < text.size()) {
        LaidPage page = layoutPage(text, start, rect, fixedMetrics());
        // Stops the loop if a page made no progress, which would otherwise spin forever.
        ASSERT_GT(page.next, start);
        pages.push_back(linesOf(text, page));
        EXPECT_EQ(page.lines.front().y, 5);
        start = page.next;
    }
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[1], (std::vector<std::string>{"line3", "line4", "line5"}));
    EXPECT_EQ(pages[3], (std::vector<std::string>{"line9"}));
}

TEST(PrintLayout, LongTextsAndLowRectanglesAlwaysMoveOn) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "a line of text\n";
    size_t start = 0;
    int pages = 0;
    // Lower than one line: one line a page, never stuck.
    while (start < text.size() && pages < 20000) {
        // A rectangle 10 high is lower than the 20-high line, yet each call still takes one line;
        // the 20000 cap ends the loop if it did not.
        start = layoutPage(text, start, {0, 0, 1000, 10}, fixedMetrics()).next;
        ++pages;
    }
    EXPECT_EQ(pages, 10000);
}

}  // namespace
}  // namespace kvr::media
