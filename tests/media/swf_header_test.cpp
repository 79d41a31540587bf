// The SWF header reader: the three signatures, truncated movies and hostile length fields.
#include "media/swf_header.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "swf_test_movies.h"

namespace kvr::media {
namespace {

using test::MovieForm;

// Movies are built with the swf_test_movies helpers and fed to readSwfHeader, readSwfHeaderFile
// and swfFileVersion. SwfForms runs the same checks for each of the three signatures, pairing each
// MovieForm with the SwfCompression the reader must report; the body bytes stay identical and only
// their packing differs. Failing cases check both the empty result and a filled error text.
struct FormCase {
    MovieForm form;
    SwfCompression compression;
};

class SwfForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(SwfForms, ReadsRectangleRateAndCount) {
    // The rectangle is in twips: 11000 / 20 = 550 and 8000 / 20 = 400; the rate 0x1800 is 8.8
    // fixed point, so 0x18 gives 24 frames a second.
    const auto body = test::movieBody(15, 0, 11000, 0, 8000, 0x1800, 120);
    const auto file = test::movieFile(GetParam().form, 8, body);
    std::string error;
    const auto header = readSwfHeader(file, &error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(header->compression, GetParam().compression);
    EXPECT_EQ(header->version, 8);
    // The length counts the 8 header bytes plus the unpacked body, whatever form the file takes.
    EXPECT_EQ(header->fileLength, 8 + body.size());
    EXPECT_EQ(header->widthPixels(), 550);
    EXPECT_EQ(header->heightPixels(), 400);
    ASSERT_TRUE(header->hasFrameInfo);
    EXPECT_DOUBLE_EQ(header->framesPerSecond(), 24.0);
    EXPECT_EQ(header->frameCount, 120);
}

TEST_P(SwfForms, HostileLengthAllocatesNothing) {
    // The length field claims 4 GB; only the header's bytes are unpacked.
    const auto body = test::movieBody(31, -20, 1073741823, 0, 200, 0x0C00, 1, 4);
    const auto header = readSwfHeader(test::movieFile(GetParam().form, 10, body, 0xFFFFFFFFu));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->fileLength, 0xFFFFFFFFu);
    EXPECT_EQ(header->left, -20);
    EXPECT_EQ(header->right, 1073741823);
    EXPECT_EQ(header->widthPixels(), 53687092);
}

TEST_P(SwfForms, FromFileReadsOnlyTheHeader) {
    const auto path = (std::filesystem::temp_directory_path() / "kvr_swf_header_test.swf").string();
    test::writeFile(path, test::movieFile(GetParam().form, 6,
                                          test::movieBody(12, 0, 2000, 0, 1000, 0x0F00, 3, 5000)));
    const auto header = readSwfHeaderFile(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->version, 6);
    EXPECT_EQ(header->widthPixels(), 100);
    EXPECT_EQ(header->heightPixels(), 50);
}

INSTANTIATE_TEST_SUITE_P(Forms, SwfForms,
                         ::testing::Values(FormCase{MovieForm::Plain, SwfCompression::None},
                                           FormCase{MovieForm::Zlib, SwfCompression::Zlib},
                                           FormCase{MovieForm::Lzma, SwfCompression::Lzma}));

TEST(SwfHeader, RefusesBadAndShortInput) {
    const auto good =
        test::movieFile(MovieForm::Plain, 7, test::movieBody(15, 0, 20, 0, 20, 0, 0, 0));
    auto zlib = test::movieFile(MovieForm::Zlib, 7, test::movieBody(15, 0, 20, 0, 20, 0, 0));
    auto damaged = zlib;
    // XOR over every byte after the 8-byte header corrupts the zlib stream.
    for (size_t i = 8; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
    const std::vector<uint8_t> lzmaShort = {'Z', 'W', 'S', 13, 100, 0, 0, 0, 1, 0};
    // A dictionary of 4 GB is refused by the decoder's memory limit.
    const std::vector<uint8_t> lzmaHuge = {'Z', 'W', 'S', 13,   100,  0,    0,    0,    9,
                                           0,   0,   0,   0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"seven bytes", {'F', 'W', 'S', 7, 0, 0, 0}},
        {"unknown signature", {'X', 'W', 'S', 7, 30, 0, 0, 0, 0x78, 0, 0, 0}},
        {"GIF", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}},
        {"no rectangle", {'F', 'W', 'S', 7, 8, 0, 0, 0}},
        {"rectangle cut", std::vector<uint8_t>(good.begin(), good.begin() + 11)},
        {"zlib cut after header", std::vector<uint8_t>(zlib.begin(), zlib.begin() + 8)},
        {"zlib damaged", damaged},
        {"lzma cut", lzmaShort},
        {"lzma huge dictionary", lzmaHuge},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(readSwfHeader(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(SwfHeader, FrameInfoIsOptional) {
    // A rectangle and nothing after it still gives the version and size.
    const auto file =
        test::movieFile(MovieForm::Plain, 9, test::movieBody(15, 0, 200, 0, 100, 0, 0, 0));
    // Dropping the last 4 bytes removes the rate and count, leaving the rectangle; with no
    // padding, 200 / 20 gives width 10.
    const auto header = readSwfHeader(std::span(file).first(file.size() - 4));
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->hasFrameInfo);
    EXPECT_EQ(header->widthPixels(), 10);
}

TEST(SwfHeader, FileVersionIsMinusOneWhenUnreadable) {
    EXPECT_EQ(swfFileVersion("/nonexistent/movie.swf"), -1);
    // "/" is a folder, not a readable file.
    EXPECT_EQ(swfFileVersion("/"), -1);
}

}  // namespace
}  // namespace kvr::media
