// The archive primitives: every string-length escape, wide strings, numbers, the end of data.
#include <gtest/gtest.h>

#include "document/archive_reader.h"
#include "document/codepage.h"
#include "document/writer/archive_writer.h"

using namespace kvr::document;
using kvr::document::writer::ArchiveWriter;
using kvr::document::writer::StringForm;

// Lengths 0 to 254 need one prefix byte; from 255 to 0xFFFD an escape plus a 16-bit length makes
// 3; from 0xFFFE a further 32-bit length makes 7. Either escape form can also be forced for a
// short string.
TEST(ArchivePrimitives, StringLengthEscapes) {
    struct Case {
        const char* what;
        size_t length;
        StringForm form;
        size_t prefixBytes;
    };
    const Case cases[] = {
        {"empty", 0, StringForm::Auto, 1},
        {"one byte", 254, StringForm::Auto, 1},
        {"16-bit at 255", 255, StringForm::Auto, 3},
        {"16-bit at 0xFFFD", 0xFFFD, StringForm::Auto, 3},
        {"32-bit at 0xFFFE", 0xFFFE, StringForm::Auto, 7},
        {"32-bit escape for a short string", 3, StringForm::Escape32, 7},
        {"16-bit escape for a short string", 3, StringForm::Escape16, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveWriter w;
        std::string text(c.length, 'a');
        // A non-ASCII first byte shows that plain strings come back byte for byte, without
        // code-page conversion.
        if (!text.empty()) text[0] = '\xE9';
        w.writeString(text, c.form);
        w.writeInt32(-7);
        // The trailing int32 shows the reader consumed exactly the prefix and the text: for
        // 0xFFFE, 7 + 65534 + 4 bytes.
        EXPECT_EQ(w.size(), c.prefixBytes + c.length + 4);
        ArchiveReader r(w.bytes());
        EXPECT_EQ(r.readString(), text);
        EXPECT_EQ(r.readInt32(), -7);
        EXPECT_EQ(r.remaining(), 0u);
    }
}

TEST(ArchivePrimitives, WideStringsBecomeTheCodePage) {
    struct Case {
        const char* utf8;
        const char* codepage;
        std::string expected;
        StringForm form;
    };
    // A wide string is converted into the reader's code page, and a character the code page lacks
    // becomes '?'.
    const Case cases[] = {
        {"Caf\xC3\xA9", "CP1252", "Caf\xE9", StringForm::Auto},
        {"\xE2\x82\xAC"
         "5",
         "CP1252",
         "\x80"
         "5",
         StringForm::Escape16},                                // euro sign
        {"\xD0\x96", "CP1251", "\xC6", StringForm::Escape32},  // Cyrillic Zhe
        {"\xE6\x97\xA5", "CP1252", "?", StringForm::Auto},     // not in the code page
        {"", "CP1252", "", StringForm::Auto},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        ArchiveWriter w;
        w.writeWideString(utf8ToUtf16le(c.utf8), c.form);
        ArchiveReader r(w.bytes(), c.codepage);
        EXPECT_EQ(r.readString(), c.expected);
        EXPECT_EQ(r.remaining(), 0u);
    }
    // A lone surrogate is replaced, and reading goes on after it.
    ArchiveWriter w;
    // In UTF-16LE these bytes are an unpaired high surrogate 0xD800 followed by 'A'.
    w.writeWideString(
        std::string("\x00\xD8"
                    "A\x00",
                    4));
    w.writeByte(9);
    ArchiveReader r(w.bytes());
    EXPECT_EQ(r.readString(), "?A");
    EXPECT_EQ(r.readByte(), 9);
}

TEST(ArchivePrimitives, NumbersAreLittleEndian) {
    ArchiveWriter w;
    w.writeInt32(-2);
    w.writeColour(0x00112233);
    w.writeDouble(0.5);
    w.writeUInt16(0xBEEF);
    // Each value is written low byte first: -2 becomes FE FF FF FF, the colour becomes 33 22 11
    // 00, the double 0.5 (0x3FE0000000000000) is stored reversed, and 0xBEEF becomes EF BE.
    const uint8_t expected[] = {0xFE, 0xFF, 0xFF, 0xFF, 0x33, 0x22, 0x11, 0x00, 0,
                                0,    0,    0,    0,    0,    0xE0, 0x3F, 0xEF, 0xBE};
    ASSERT_EQ(w.size(), sizeof expected);
    EXPECT_TRUE(std::equal(w.bytes().begin(), w.bytes().end(), expected));
    ArchiveReader r(w.bytes());
    EXPECT_EQ(r.readInt32(), -2);
    EXPECT_EQ(r.readColour(), 0x00112233u);
    EXPECT_EQ(r.readDouble(), 0.5);
    EXPECT_EQ(r.readUInt16(), 0xBEEF);
}

TEST(ArchivePrimitives, EndOfDataNamesTheOffset) {
    // A 32-bit string length of 4 GB with three bytes behind it: refused before allocating.
    const uint8_t hostile[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'};
    // The thrown ArchiveEnd reports offset 0, where the string begins.
    ArchiveReader r(hostile);
    try {
        r.readString();
        FAIL() << "no end of data";
    } catch (const ArchiveEnd& e) {
        EXPECT_EQ(e.offset, 0u);
    }
    const uint8_t wide[] = {0xFF, 0xFE, 0xFF, 0x05, 'a', 0};
    ArchiveReader rw(wide);
    // A wide string that claims more characters than the bytes that follow also throws.
    EXPECT_THROW(rw.readString(), ArchiveEnd);
    const uint8_t three[] = {1, 2, 3};
    ArchiveReader ri(three);
    EXPECT_THROW(ri.readInt32(), ArchiveEnd);
    // A failed readInt32 leaves the offset at 0, so nothing is consumed.
    EXPECT_EQ(ri.offset(), 0u);
}
