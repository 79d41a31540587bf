// ASCII case mapping, trimming and case-insensitive comparison: only A-Z and a-z change case,
// bytes of 0x80 and above pass through, and the process locale makes no difference.
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace kvr;

namespace {

// A row holds an input together with its expected lower-case and upper-case forms.
struct CaseRow {
    std::string text;
    std::string lower;
    std::string upper;
};

// "\xC4" is A-umlaut and "\xE4" a-umlaut in Windows-1252; "\xC3\x84" is A-umlaut in UTF-8.
const CaseRow kCaseRows[] = {
    {"", "", ""},
    {"Master Page 000", "master page 000", "MASTER PAGE 000"},
    {"@[`{", "@[`{", "@[`{"},  // the neighbours of A-Z and a-z
    {"\xC4\xE4Zz", "\xC4\xE4zz", "\xC4\xE4ZZ"},
    {"\xC3\x84rger", "\xC3\x84rger", "\xC3\x84RGER"},
    {std::string("a\0B", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
    {"\xFF\x80\x7F", "\xFF\x80\x7F", "\xFF\x80\x7F"},
};

// The plain test and the locale test share this table, so it must pass under whichever locale is
// active.
void expectCaseTable() {
    for (const CaseRow& row : kCaseRows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ascii::lower(row.text), row.lower);
        EXPECT_EQ(ascii::upper(row.text), row.upper);
        EXPECT_TRUE(ascii::equalsNoCase(row.text, row.upper));
        EXPECT_TRUE(ascii::equalsNoCase(row.lower, row.upper));
    }
    // Windows-1252 A-umlaut and a-umlaut are not folded together, because only A-Z and a-z change
    // case.
    EXPECT_FALSE(ascii::equalsNoCase("\xC4", "\xE4"));
    EXPECT_LT(ascii::compareNoCase("a", "\xE4"), 0);  // bytes compare as unsigned values
}

}  // namespace

TEST(Ascii, CaseMappingTable) { expectCaseTable(); }

TEST(Ascii, CaseMappingIgnoresTheLocale) {
    // The name is copied into a string because the next setlocale call may overwrite the buffer it
    // returned.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    bool switched = false;
    // The candidates are tried in turn, and the table runs under the first locale the system
    // accepts; the break keeps it to one run.
    for (const char* name : {"de_DE.ISO-8859-1", "en_US.ISO-8859-1", "de_DE.UTF-8", "C.UTF-8"}) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            switched = true;
            SCOPED_TRACE(name);
            expectCaseTable();
            break;
        }
    }
    // The saved locale is restored before the skip, so later tests run under the original one.
    std::setlocale(LC_ALL, previous.c_str());
    if (!switched) GTEST_SKIP() << "no locale other than C is installed";
}

TEST(Ascii, Compare) {
    struct Row {
        const char* a;
        const char* b;
        int sign;
    };
    const Row rows[] = {
        {"abc", "ABC", 0}, {"abc", "abd", -1}, {"ABD", "abc", 1}, {"ab", "abc", -1},
        {"abc", "AB", 1},  {"", "", 0},        {"_", "a", -1},    {"_", "A", -1},  // '_' < 'a'
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        const int c = ascii::compareNoCase(r.a, r.b);
        // compareNoCase may return any magnitude, so (c>0)-(c<0) reduces it to -1, 0 or 1. For
        // example, '_' (0x5F) is above 'A' (0x41), yet "_" sorts before "A" because 'A' is
        // compared as 'a'.
        EXPECT_EQ((c > 0) - (c < 0), r.sign);
        EXPECT_EQ(ascii::equalsNoCase(r.a, r.b), r.sign == 0);
    }
}

TEST(Ascii, StartsWithAndFind) {
    EXPECT_TRUE(ascii::startsWithNoCase("Ctrl+C", "ctrl"));
    // An empty prefix matches any text, and a text shorter than the prefix never matches.
    EXPECT_TRUE(ascii::startsWithNoCase("x", ""));
    EXPECT_FALSE(ascii::startsWithNoCase("ct", "ctrl"));

    struct Row {
        const char* haystack;
        const char* needle;
        size_t from;
        size_t expected;
    };
    // ".MP3" starts at index 13 of the path; from 2, the match at 1 is skipped and 5 is found; an
    // empty needle is found at from while from is at most the size, so from 4 on "abc" gives npos;
    // "\xE4" does not match "\xC4".
    const Row rows[] = {
        {"C:\\Music\\Song.MP3", ".mp3", 0, 13},
        {"a.mp3.MP3", ".mp3", 2, 5},
        {"abc", "", 1, 1},
        {"abc", "", 3, 3},
        {"abc", "", 4, std::string::npos},
        {"ab", "abc", 0, std::string::npos},
        {"abc", "c", 3, std::string::npos},
        {"\xC4rger", "\xE4", 0, std::string::npos},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.haystack) + " / " + r.needle);
        EXPECT_EQ(ascii::findNoCase(r.haystack, r.needle, r.from), r.expected);
    }
}

TEST(Ascii, Trim) {
    struct Row {
        const char* text;
        const char* all;    // kSpaces
        const char* lines;  // kLineBlanks
        const char* left;
        const char* right;
    };
    // kLineBlanks strips " ", "\t", "\r" and "\n" but keeps "\v" and "\f", while kSpaces strips
    // all of them; trimLeft and trimRight use kSpaces.
    const Row rows[] = {
        {"", "", "", "", ""},
        {" \t ", "", "", "", ""},
        {"  a b  ", "a b", "a b", "a b  ", "  a b"},
        {"\v\fx\r\n", "x", "\v\fx", "x\r\n", "\v\fx"},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0"},  // no-break space stays
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ascii::trim(r.text), r.all);
        EXPECT_EQ(ascii::trimCopy(r.text, ascii::kLineBlanks), r.lines);
        EXPECT_EQ(ascii::trimLeft(r.text), r.left);
        EXPECT_EQ(ascii::trimRight(r.text), r.right);
    }
}
