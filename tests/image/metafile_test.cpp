// Enhanced metafiles: the record check that guards the converter, and drawing at a size.
#include "image/metafile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kvr::image {
namespace {

// Builds a metafile record by record.
class EmfWriter {
public:
    // The 22 header words make an 88-byte header, which is why the cases below change the first
    // record at byte 88.
    EmfWriter() {
        // Header: bounds 0,0,99,59 (pixels), frame in 0.01 mm, signature, version, sizes.
        header_ = {1,       88, 0, 0, 99, 59, 0, 0,   2646, 1588, 0x464D4520,
                   0x10000, 0,  0, 4, 0,  0,  0, 640, 480,  169,  127};
    }
    // Each record is its type, then its byte length (8 plus 4 per body word), then the body.
    EmfWriter& record(uint32_t type, std::vector<uint32_t> body) {
        records_.push_back(type);
        records_.push_back(static_cast<uint32_t>(8 + 4 * body.size()));
        records_.insert(records_.end(), body.begin(), body.end());
        ++count_;
        return *this;
    }
    // The body words are the handle, a zero, the colour and a zero.
    EmfWriter& brush(uint32_t handle, uint32_t colour) {
        return record(39, {handle, 0, colour, 0});
    }
    EmfWriter& select(uint32_t handle) { return record(37, {handle}); }
    EmfWriter& rectangle(int l, int t, int r, int b) {
        return record(43, {uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)});
    }
    EmfWriter& end() { return record(14, {0, 16, 20}); }
    std::vector<uint8_t> bytes() const {
        std::vector<uint32_t> words = header_;
        words.insert(words.end(), records_.begin(), records_.end());
        // Word 12, at byte 48, holds the file's total size. Word 13, at byte 52, holds the record
        // count, where the +1 counts the header.
        words[12] = static_cast<uint32_t>(words.size() * 4);  // total bytes
        words[13] = static_cast<uint32_t>(count_ + 1);        // records
        std::vector<uint8_t> out(words.size() * 4);
        std::memcpy(out.data(), words.data(), out.size());
        return out;
    }

private:
    std::vector<uint32_t> header_, records_;
    int count_ = 0;
};

// The red left half and blue right half of a 100 × 60 metafile.
std::vector<uint8_t> twoHalves() {
    // Brush colours are 0x00BBGGRR, so 0x0000FF fills the left half red and 0xFF0000 fills the
    // right half blue.
    return EmfWriter()
        .record(38, {2, 5, 0, 0, 0})  // pen 2: PS_NULL
        .select(2)
        .brush(1, 0x0000FF)
        .select(1)
        .rectangle(0, 0, 50, 60)
        .brush(3, 0xFF0000)
        .select(3)
        .rectangle(50, 0, 100, 60)
        .end()
        .bytes();
}

TEST(Metafile, RecordCheck) {
    const std::vector<uint8_t> good = twoHalves();
    EXPECT_EQ(checkMetafile(good), "");
    size_t length = 0;
    // Through the optional pointer, the check also reports the length it accepted, which here is
    // the whole file.
    checkMetafile(good, &length);
    EXPECT_EQ(length, good.size());

    // Overwrites one 32-bit word of a copy of the good file, leaving the good file unchanged.
    auto changed = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, 4);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } bad[] = {
        {"empty", {}},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
        {"not a header first", changed(0, 2)},
        {"no signature", changed(40, 0x12345678)},
        {"header shorter than its fields", changed(4, 16)},
        {"record length not a multiple of 4", changed(88 + 4, 22)},
        {"record length zero", changed(88 + 4, 0)},
        {"record past the end", changed(88 + 4, 0x7FFFFFF0)},
        {"second header", changed(88, 1)},
        {"no end record", std::vector<uint8_t>(good.begin(), good.end() - 20)},
    };
    for (const Case& c : bad) {
        // Every damaged file must fail both the check and the render.
        EXPECT_NE(checkMetafile(c.bytes), "") << c.name;
        EXPECT_FALSE(renderMetafile(c.bytes, 10, 10)) << c.name;
    }
}

TEST(Metafile, DrawsStretchedToTheSize) {
    std::string error;
    const auto raster = renderMetafile(twoHalves(), 40, 12, &error);
    ASSERT_TRUE(raster) << error;
    ASSERT_EQ(raster->width, 40);
    ASSERT_EQ(raster->height, 12);
    // Pixels are stored row by row, 40 to a row, as 0x00RRGGBB.
    auto at = [&](int x, int y) { return raster->pixels[static_cast<size_t>(y) * 40 + x]; };
    // The 100-unit width is scaled to 40 pixels, so x = 5 falls in the red left half and x = 34 in
    // the blue right half.
    EXPECT_EQ(at(5, 6), 0xFF0000u);  // red, as 0x00RRGGBB
    EXPECT_EQ(at(34, 6), 0x0000FFu);
    // Every pixel is either drawn in full or left alone: no smoothed edges.
    for (size_t i = 0; i < raster->drawn.size(); ++i) {
        // `drawn` marks which pixels the picture covered. Pixels it does not mark are not checked.
        if (raster->drawn[i] != 0) {
            ASSERT_TRUE(raster->pixels[i] == 0xFF0000u || raster->pixels[i] == 0x0000FFu);
        }
    }
}

TEST(Metafile, SizesOutOfRangeDrawNothing) {
    const std::vector<uint8_t> good = twoHalves();
    // A zero or negative size is refused, and so is one too large to allocate.
    EXPECT_FALSE(renderMetafile(good, 0, 10));
    EXPECT_FALSE(renderMetafile(good, 10, -1));
    EXPECT_FALSE(renderMetafile(good, 100000, 100000));
}

TEST(Metafile, EmptyPictureLeavesEverythingUndrawn) {
    // A file with only the header and the end record is valid, and its raster has no pixel marked
    // as drawn.
    const auto raster = renderMetafile(EmfWriter().end().bytes(), 8, 8);
    ASSERT_TRUE(raster);
    for (uint8_t d : raster->drawn) EXPECT_EQ(d, 0);
}

}  // namespace
}  // namespace kvr::image
