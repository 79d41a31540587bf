#include <gtest/gtest.h>

#include <clocale>

#include "presentation/clock_values.h"
#include "presentation/glide_path.h"
#include "presentation/matrix_cells.h"
#include "presentation/text_lines.h"

using namespace kvr::presentation;

TEST(TextLines, BreaksTable) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\nb\\nc", {"a", "b", "c"}},
        {"", {""}},
        {"one", {"one"}},
        {"a\nb", {"a", "b"}},            // a bare line feed keeps the letter before it
        {"x\\ny\r\nz", {"x\\ny", "z"}},  // line feeds first: the backslash-n stays in line 1
        {"p\\n", {"p", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitTextLines(c.text), c.lines) << c.text;
}

TEST(Paragraph, WordsAndWrapping) {
    EXPECT_EQ(paragraphWords("a  b\tc\r\n  d"),
              (std::vector<std::string>{"a ", "b ", "c ", "\nd"}));
    const MeasureWidth tenPerChar = [](std::string_view s) {
        return static_cast<int>(s.size()) * 10;
    };
    // Area 62: x starts at 2, so 6 characters fit on a line.
    const auto lines = layoutParagraph(paragraphWords("aa bb cc dddddddddddd e"), 62, tenPerChar);
    // The over-long word is cut where it stops fitting; its trailing space is a piece of its own.
    EXPECT_EQ(lines, (std::vector<std::string>{"aa bb ", "cc ", "dddddd", "dddddd", " ", "e"}));
    // A line feed word starts a new line and loses its leading line feed.
    EXPECT_EQ(layoutParagraph(paragraphWords("a\r\nb"), 1000, tenPerChar),
              (std::vector<std::string>{"a ", "b"}));
    // A width too small for one letter still makes progress, one letter per line.
    EXPECT_EQ(layoutParagraph(paragraphWords("ab"), 0, tenPerChar),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(layoutParagraph({}, 100, tenPerChar).empty());
}

TEST(Matrix, SetGetAndPointTable) {
    MatrixCells m;
    m.ensure(3, 2, 0);
    m.set(0, 2, 1);  // whole second row
    EXPECT_EQ(m.get(1, 2), 1);
    EXPECT_EQ(m.get(3, 2), 1);
    EXPECT_EQ(m.get(1, 1), 0);
    EXPECT_EQ(m.get(4, 1), -1);
    EXPECT_EQ(m.get(0, 1), -1);
    m.set(2, 0, 7);  // whole second column
    EXPECT_EQ(m.get(2, 1), 7);
    EXPECT_EQ(m.get(2, 2), 7);
    m.set(4, 0, 9);  // outside: nothing changes
    m.set(-1, 1, 9);
    EXPECT_EQ(m.get(1, 1), 0);
    m.set(0, 0, static_cast<uint8_t>(300));  // low byte
    EXPECT_EQ(m.get(3, 1), 44);

    MatrixCells huge;
    huge.ensure(1 << 20, 1 << 20, 0);  // a damaged record gets no cells, not a huge allocation
    EXPECT_TRUE(huge.empty());
    EXPECT_EQ(huge.get(1, 1), -1);

    EXPECT_EQ(matrixCellAt(25, 5, 0, 0, 0, 0, 10, 10, 3, 2).column, 3);
    EXPECT_EQ(matrixCellAt(35, 5, 0, 0, 0, 0, 10, 10, 3, 2).column, -1);
    EXPECT_EQ(matrixCellAt(-5, 5, 0, 0, 0, 0, 10, 10, 3, 2).column, -1);
    EXPECT_EQ(matrixCellAt(5, 5, 0, 0, 0, 0, 0, 10, 3, 2).column, -1);
}

TEST(Glide, StepsAndEasing) {
    EXPECT_EQ(glideStep(50, 100, GlideEasing::Linear, 0, 0, 100, -200).left, 50);
    EXPECT_EQ(glideStep(50, 100, GlideEasing::Linear, 0, 0, 100, -200).top, -100);
    EXPECT_EQ(glideStep(100, 100, GlideEasing::EaseTo, 0, 0, 100, 0).left, 100);
    // Ease-to runs ahead of linear at the start, ease-from behind it.
    EXPECT_GT(glideStep(10, 100, GlideEasing::EaseTo, 0, 0, 100, 0).left, 10);
    EXPECT_LT(glideStep(10, 100, GlideEasing::EaseFrom, 0, 0, 100, 0).left, 10);
}

TEST(Clock, ValuesOfOneMoment) {
    std::setlocale(LC_TIME, "C");
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 13;
    t.tm_hour = 0;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_wday = 0;  // Sunday
    const auto values = clockValues(t);
    ASSERT_EQ(values.size(), 13u);
    auto find = [&](const char* name) {
        for (const auto& v : values)
            if (std::string(v.name) == name) return v;
        return ClockValue{"", false, "", -1};
    };
    EXPECT_EQ(find("CBK_TimeHMS").text, "12:05:09 AM");
    EXPECT_EQ(find("CBK_Time24").text, "00:05:09");
    EXPECT_EQ(find("CBK_Year").number, 2026);
    EXPECT_EQ(find("CBK_MonthNum").number, 12);
    EXPECT_EQ(find("CBK_DayNum").number, 1);
    EXPECT_EQ(find("CBK_DateShort").text, "13/12/26");
    EXPECT_EQ(find("CBK_DateLong").text, "December 13, 2026");
    EXPECT_EQ(find("CBK_Day").text, "Sunday");
    EXPECT_EQ(find("CBK_Second").text, "9");
}
