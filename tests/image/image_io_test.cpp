/*
 * Tests image decoding and encoding for BMP, JPEG and PNG, plus the `Picture` buffer they all
 * produce. Fixture BMPs are assembled byte by byte, and fixture JPEGs come from libjpeg directly,
 * so each decoder is checked against files it did not write. `colours` turns a picture into a grid
 * of letters that the expected strings are compared with. Damaged, truncated and oversized input
 * is expected to return a failed result, and some cases must also supply an error message.
 */
#include "image/image_io.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kvr::image {
namespace {

// --- A small BMP writer for fixtures ---------------------------------------------------------

void le16(std::vector<std::uint8_t>& v, unsigned x) {
    // Writes the value little-endian: low byte first, then the high byte.
    v.push_back(x & 0xFF);
    v.push_back((x >> 8) & 0xFF);
}
void le32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 0xFF);
}

// Builds a BMP from a palette (BGRA quads) and the raw pixel bytes as stored.
std::vector<std::uint8_t> bmp(std::int32_t w, std::int32_t h, int bpp, std::uint32_t compression,
                              const std::vector<std::uint32_t>& palette,
                              const std::vector<std::uint8_t>& bits,
                              const std::vector<std::uint32_t>& masks = {}) {
    // Layout is a 14-byte file header, a 40-byte info header, any bit-field masks, the palette,
    // then the pixel bytes. Five palette entries put the pixels at 14 + 40 + 20 = 74.
    std::vector<std::uint8_t> v;
    const std::uint32_t offset =
        14 + 40 + 4 * static_cast<std::uint32_t>(palette.size() + masks.size());
    v.push_back('B');
    v.push_back('M');
    le32(v, offset + static_cast<std::uint32_t>(bits.size()));
    le32(v, 0);
    le32(v, offset);
    le32(v, 40);
    le32(v, static_cast<std::uint32_t>(w));
    le32(v, static_cast<std::uint32_t>(h));
    le16(v, 1);
    le16(v, static_cast<unsigned>(bpp));
    le32(v, compression);
    le32(v, static_cast<std::uint32_t>(bits.size()));
    le32(v, 2835);
    le32(v, 2835);
    le32(v, static_cast<std::uint32_t>(palette.size()));
    le32(v, 0);
    for (auto m : masks) le32(v, m);
    for (auto p : palette) le32(v, p);
    v.insert(v.end(), bits.begin(), bits.end());
    return v;
}

// `colorAt` packs a pixel's first byte lowest, so 0x0000FF is red and 0xFF0000 is blue. Any colour
// outside the five known ones appears as '?'.
std::string colours(const Picture& b) {
    std::string s;
    for (std::int32_t y = 0; y < b.height; ++y) {
        for (std::int32_t x = 0; x < b.width; ++x) {
            const std::uint32_t c = b.colorAt(x, y);
            s += c == 0x0000FF   ? 'r'
                 : c == 0x00FF00 ? 'g'
                 : c == 0xFF0000 ? 'b'
                 : c == 0        ? 'k'
                 : c == 0xFFFFFF ? 'w'
                                 : '?';
        }
        s += '\n';
    }
    return s;
}

// Each entry is a little-endian BGRA quad, so 0x00FF0000 is stored as 00 00 FF 00: blue 0, green
// 0, red 255.
const std::vector<std::uint32_t> kPal = {0x00000000, 0x00FF0000 /*r*/, 0x0000FF00 /*g*/,
                                         0x000000FF /*b*/, 0x00FFFFFF};

TEST(Bmp, BitDepthsAndCompressions) {
    struct Case {
        const char* label;
        std::vector<std::uint8_t> file;
        std::string expected;
    };
    // In the 24-bit cases, each 2-pixel row is padded from 6 to 8 bytes. Stored rows run
    // bottom-up, so red and green land on the bottom row, unless a negative height makes the first
    // stored row the top one.
    const std::vector<Case> cases = {
        {"24-bit bottom-up",
         bmp(2, 2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}), "bk\nrg\n"},
        {"24-bit top-down",
         bmp(2, -2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0}), "rg\nbk\n"},
        {"32-bit", bmp(1, 1, 32, 0, {}, {0, 255, 0, 0}), "g\n"},
        {"16-bit 555", bmp(2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00, 0, 0}), "rb\n"},
        {"16-bit 565 bit fields",
         bmp(1, 1, 16, 3, {}, {0xE0, 0x07, 0, 0}, {0xF800, 0x07E0, 0x001F}), "g\n"},
        {"8-bit palette", bmp(3, 1, 8, 0, kPal, {1, 2, 3, 0}), "rgb\n"},
        {"4-bit palette", bmp(3, 1, 4, 0, kPal, {0x12, 0x30, 0, 0}), "rgb\n"},
        {"1-bit palette", bmp(3, 1, 1, 0, {0x00000000, 0x00FFFFFF}, {0xA0, 0, 0, 0}), "wkw\n"},
        {"RLE8 runs, absolute and end of line",
         bmp(4, 2, 8, 1, kPal, {2, 1, 0, 3, 3, 2, 1, 0, 0, 0, 4, 4, 0, 1}), "wwww\nrrbg\n"},
        {"RLE8 delta leaves black", bmp(3, 1, 8, 1, kPal, {0, 2, 2, 0, 1, 3, 0, 1}), "kkb\n"},
        {"RLE4", bmp(4, 1, 4, 2, kPal, {4, 0x12, 0, 1}), "rgrg\n"},
    };
    for (const auto& c : cases) {
        const DecodeResult r = decodeBmp(c.file.data(), c.file.size());
        ASSERT_TRUE(r) << c.label << ": " << r.error;
        EXPECT_EQ(colours(*r.picture), c.expected) << c.label;
    }
}

TEST(Bmp, RefusesWhatItCannotRead) {
    const std::vector<std::uint8_t> good = bmp(1, 1, 24, 0, {}, {0, 0, 255, 0});
    // Ten bytes cannot hold the headers.
    EXPECT_FALSE(decodeBmp(good.data(), 10));
    EXPECT_FALSE(decodeBmp(nullptr, 0));
    std::vector<std::uint8_t> bad = good;
    // Byte 28 is the bits-per-pixel field: the 14-byte file header, then size, width, height and
    // planes.
    bad[28] = 7;  // 7 bits per pixel
    EXPECT_FALSE(decodeBmp(bad.data(), bad.size()));
    // The 100000 × 100000 header is refused before any pixel bytes are read, and the error must
    // say "too large".
    const auto huge = bmp(100000, 100000, 24, 0, {}, {});
    const DecodeResult r = decodeBmp(huge.data(), huge.size());
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("too large"), std::string::npos);
    // A truncated file keeps the rows it has (the rest black).
    const auto cut = bmp(1, 2, 24, 0, {}, {0, 0, 255, 0});
    const DecodeResult part = decodeBmp(cut.data(), cut.size());
    ASSERT_TRUE(part);
    EXPECT_EQ(colours(*part.picture), "k\nr\n");
}

// --- JPEG ------------------------------------------------------------------------------------

// Written with libjpeg itself, so that the decoder is checked against an encoder of its own.
std::vector<std::uint8_t> libjpegFile(const Picture& b, bool grey = false) {
    // `jpeg_mem_dest` allocates the output buffer and sets `size` when compression finishes. The
    // buffer is released with `free` after its bytes are copied.
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(b.width);
    c.image_height = static_cast<JDIMENSION>(b.height);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row;
    while (c.next_scanline < c.image_height) {
        const std::uint8_t* src = b.at(0, static_cast<std::int32_t>(c.next_scanline));
        row.clear();
        // Pictures are stored as RGB triples. A grey file takes only each pixel's first byte.
        for (std::int32_t x = 0; x < b.width; ++x)
            if (grey)
                row.push_back(src[x * 3]);
            else
                row.insert(row.end(), src + x * 3, src + x * 3 + 3);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<std::uint8_t> out(mem, mem + size);
    std::free(mem);
    return out;
}

// Red rises from 0 to 255 across the columns and green from 0 to 255 down the rows. Both `w` and
// `h` must be at least 2, because each divides by one less.
Picture gradient(int w, int h) {
    Picture b = Picture::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b.at(x, y);
            p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
            p[2] = 128;
        }
    return b;
}

TEST(Jpeg, DecodesColourAndGrey) {
    const Picture src = gradient(33, 17);
    for (bool grey : {false, true}) {
        const auto file = libjpegFile(src, grey);
        const DecodeResult r = decodeJpeg(file.data(), file.size());
        ASSERT_TRUE(r) << r.error;
        ASSERT_EQ(r.picture->width, 33);
        ASSERT_EQ(r.picture->height, 17);
        int worst = 0;
        for (std::size_t i = 0; i < src.rgb.size(); i += 3) {
            // Only the green byte is compared. For a grey file it must match the source's first
            // byte, the one that was encoded.
            const int expect = grey ? src.rgb[i] : src.rgb[i + 1];
            const int got = r.picture->rgb[i + 1];
            worst = std::max(worst, std::abs(expect - got));
        }
        // Even at quality 100, JPEG is lossy, so up to 8 levels of difference are accepted.
        EXPECT_LE(worst, 8) << (grey ? "grey" : "colour");
    }
}

TEST(Jpeg, CorruptDataFailsWithoutEndingTheProgram) {
    const auto file = libjpegFile(gradient(16, 16));
    EXPECT_FALSE(decodeJpeg(file.data(), 3));
    EXPECT_FALSE(decodeJpeg(nullptr, 0));
    std::vector<std::uint8_t> garbage(200, 0x55);
    // FF D8 is the JPEG start marker, so the decoder gets past the header check and then meets
    // corrupt data.
    garbage[0] = 0xFF;
    garbage[1] = 0xD8;
    const DecodeResult g = decodeJpeg(garbage.data(), garbage.size());
    EXPECT_FALSE(g);
    EXPECT_NE(g.error.find("JPEG"), std::string::npos);
    // A truncated file still yields its picture (the missing part is filled by the decoder).
    const DecodeResult cut = decodeJpeg(file.data(), file.size() / 2);
    // A truncated file may still decode. Only when it does must the width survive.
    if (cut) {
        EXPECT_EQ(cut.picture->width, 16);
    }
}

TEST(Jpeg, DecodesIntoAPictureWithinALimit) {
    const Picture src = gradient(20, 10);
    const auto file = encodeJpeg(src, 95);
    ASSERT_FALSE(file.empty());
    Picture out;
    // The decoder fills `out` in place.
    ASSERT_TRUE(decodeJpeg(file, out));
    EXPECT_EQ(out.width, 20);
    EXPECT_EQ(out.height, 10);
    // One byte short of the pixels' size: refused, and the picture is left empty.
    EXPECT_FALSE(decodeJpeg(file, out, 20 * 10 * 3 - 1));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decodeJpeg(file, out, 20 * 10 * 3));
    EXPECT_FALSE(decodeJpeg(std::span<const std::uint8_t>(file).first(3), out));
    EXPECT_TRUE(encodeJpeg(Picture{}).empty());
}

TEST(Png, RoundTripAndFiles) {
    const Picture src = gradient(7, 5);
    const auto bytes = encodePng(src);
    ASSERT_FALSE(bytes.empty());
    const DecodeResult back = decodePng(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back.picture, src);
    // `decodeImage` recognises the PNG from its bytes and gives the same picture as `decodePng`.
    EXPECT_EQ(*decodeImage(bytes.data(), bytes.size()).picture, src);
    const auto path = (std::filesystem::temp_directory_path() / "kvr_image_png_test.png").string();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    EXPECT_EQ(*loadPngFile(path).picture, src);
    // The size limit is one byte below the file's length, so reading fails.
    EXPECT_FALSE(readFileBytes(path, bytes.size() - 1));  // over the size limit
    std::filesystem::remove(path);
    EXPECT_TRUE(encodePng(Picture{}).empty());
    EXPECT_FALSE(decodePng(bytes.data(), bytes.size() / 2));
    EXPECT_FALSE(loadJpegFile("/nonexistent-file.jpg"));
    EXPECT_FALSE(decodeImage(bytes.data(), 4));
}

TEST(Picture, SizesAndPixelsFromThirtyTwoBits) {
    // A size too large to allocate, and a zero width, both produce an empty picture.
    EXPECT_TRUE(Picture::create(100000, 100000).empty());
    EXPECT_TRUE(Picture::create(0, 5).empty());
    EXPECT_EQ(Picture::create(2, 3).rgb.size(), 18u);
    Picture lying;
    lying.width = 2;
    lying.height = 2;
    // A 2 × 2 picture needs 12 bytes, so 11 bytes makes `empty()` true even though the width and
    // height are set.
    lying.rgb.resize(11);  // one byte short
    EXPECT_TRUE(lying.empty());
    // Two rows of two pixels, three pixels apart: the padding pixel is skipped.
    const std::uint32_t xrgb[] = {0x112233, 0xFF0000, 0xDEAD, 0x00FF00, 0x0000FF, 0xBEEF};
    // The stride is 3 words, so row 0 reads words 0 and 1 and row 1 reads words 3 and 4, skipping
    // 0xDEAD and 0xBEEF. Each word's bits 16–23 become the red byte.
    const Picture p = fromXrgb(xrgb, 2, 2, 3);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.rgb,
              (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}));
    EXPECT_EQ(p.colorAt(0, 0), 0x332211u);
    EXPECT_TRUE(fromXrgb(nullptr, 2, 2, 2).empty());
    // A width of 3 is wider than the stride of 2, so rows would overlap and the picture is
    // refused.
    EXPECT_TRUE(fromXrgb(xrgb, 3, 1, 2).empty());  // rows overlap
}

}  // namespace
}  // namespace kvr::image
