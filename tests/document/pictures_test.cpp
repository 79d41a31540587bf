// Picture blocks: JPEG pictures made with libjpeg in every place a JPEG may stand, and the size
// limits and messages of the picture forms.
#include <gtest/gtest.h>

#include <algorithm>

#include "image/image_io.h"
#include "support/document_fixtures.h"

using namespace kvr::document;
namespace w = kvr::document::writer;
using kvr::testing::makePicture;

namespace {

// Mean absolute difference of two pictures of the same size.
double meanDifference(const Picture& a, const Picture& b) {
    // A size mismatch is reported but does not stop the test. Differing byte counts or empty
    // pictures return 1e9, so any EXPECT_LT on the result fails. Otherwise the result is the
    // summed byte differences over the byte count: bytes 10, 20, 30 against 12, 20, 26 give 6 / 3
    // = 2.
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

// JPEG loses detail, so a picture read back is compared to this result rather than to its source.
// The exact comparisons need the quality the project was written with.
Picture decodedJpegOf(const Picture& p, int quality = 90) {
    Picture out;
    EXPECT_TRUE(decodeJpeg(w::encodeJpeg(p, quality), out));
    return out;
}

// A one-page project whose first object's picture 1 and page background are raw pictures with
// recognisable bytes; the tests replace those blocks with bytes of their own.
struct Fixture {
    // The two pictures are made with different arguments so that replaced can tell the object
    // block from the page block.
    Picture objectPicture = makePicture(3, 2, 77);
    Picture pagePicture = makePicture(2, 2, 78);
    std::vector<uint8_t> bytes;

    Fixture() {
        Project p;
        Page page;
        page.background = pagePicture;
        ObjectRecord o = kvr::testing::makeObject(3, "Pic");
        o.picture(1) = objectPicture;
        // Pictures 2 and 4 of the first object are emptied, which leaves picture 1 as its only
        // picture data.
        o.picture(2) = Picture{};
        o.picture(4) = Picture{};
        page.objects.push_back(o);
        // A picture-less object follows the one whose block is replaced. If it reads back whole,
        // the reader consumed exactly the bytes of the new block.
        ObjectRecord after = kvr::testing::makeObject(1, "After");
        after.pictures = {};
        page.objects.push_back(after);
        p.pages.push_back(page);
        w::WriteOptions options;
        // A plain envelope and raw picture forms leave each picture in the bytes exactly as
        // rawBlock lays it out, so std::search can find it.
        options.envelope = w::EnvelopeForm::Plain;
        options.objectPictures = w::ObjectPictureForm::Raw;
        options.pagePictures = w::PagePictureForm::Raw;
        bytes = w::writeProject(p, options);
    }

    // Raw block layout: int32 width, int32 height, then the pixel bytes with no length word.
    static std::vector<uint8_t> rawBlock(const Picture& p) {
        w::ArchiveWriter out;
        out.writeInt32(p.width);
        out.writeInt32(p.height);
        out.writeBytes(p.rgb);
        return out.take();
    }

    // Copies the document with the first occurrence of which's raw block swapped for with. The
    // bytes on either side stay as they were, so only that block differs.
    std::vector<uint8_t> replaced(const Picture& which, std::span<const uint8_t> with) const {
        std::vector<uint8_t> needle = rawBlock(which);
        auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
        EXPECT_NE(at, bytes.end());
        std::vector<uint8_t> out(bytes.begin(), at);
        out.insert(out.end(), with.begin(), with.end());
        out.insert(out.end(), at + static_cast<ptrdiff_t>(needle.size()), bytes.end());
        return out;
    }
};

// Each non-raw case block starts with the int32 600000, then width and height, and each case
// appends its own method word and data.
w::ArchiveWriter compressedHeader(int32_t width, int32_t height) {
    w::ArchiveWriter out;
    out.writeInt32(600000);
    out.writeInt32(width);
    out.writeInt32(height);
    return out;
}

}  // namespace

// The same 40 x 24 picture is written as JPEG in object picture 1, the page background and the
// backdrop. Each reads back equal to a JPEG round trip of the picture, with a mean loss under 8
// per byte.
TEST(Pictures, JpegInEveryPlace) {
    Project p = kvr::testing::makeSampleProject();
    Picture big = makePicture(40, 24, 5);
    p.pages[0].objects[2].picture(1) = big;
    p.pages[0].background = big;
    p.settings.backdropPicture = big;
    w::WriteOptions options;
    options.objectPictures = w::ObjectPictureForm::Jpeg;
    options.picture4 = w::ObjectPictureForm::Jpeg;
    options.pagePictures = w::PagePictureForm::Jpeg;
    options.backdropJpeg = true;
    auto back = kvr::testing::roundTrip(p, options);
    ASSERT_FALSE(back.result.failed) << back.result.error;
    EXPECT_TRUE(back.messages.empty());
    Picture expected = decodedJpegOf(big);
    EXPECT_EQ(back.project.pages[0].objects[2].picture(1), expected);
    EXPECT_EQ(back.project.pages[0].background, expected);
    EXPECT_EQ(back.project.settings.backdropPicture, expected);
    EXPECT_LT(meanDifference(expected, big), 8.0);
    EXPECT_EQ(back.project.pages[0].objects[0].picture(4),
              decodedJpegOf(p.pages[0].objects[0].picture(4)));
}

TEST(Pictures, BackdropJpegBringsItsOwnSize) {
    Picture backdrop = makePicture(6, 5, 3);
    std::vector<uint8_t> jpeg = w::encodeJpeg(backdrop);
    Project p;
    w::WriteOptions options;
    options.envelope = w::EnvelopeForm::Plain;
    std::vector<uint8_t> plain = w::writeProject(p, options);
    // Signature (12 bytes) and flag, then the window block of 10 int32 (no picture).
    const size_t head = 12 + 4;
    // The window block is built by hand: ten int32 values, then the JPEG's byte count and its
    // bytes. The reader takes the 6 x 5 backdrop size from the JPEG itself.
    w::ArchiveWriter window;
    for (int32_t v : {1, 2, 1, 0x112233, 100, 100, 0, 0, 0, 1}) window.writeInt32(v);
    window.writeInt32(static_cast<int32_t>(jpeg.size()));
    window.writeBytes(jpeg);
    std::vector<uint8_t> doc(plain.begin(), plain.begin() + head);
    doc.insert(doc.end(), window.bytes().begin(), window.bytes().end());
    // The written window block is 10 int32, or 40 bytes, so skipping it after head joins the rest
    // of the document onto the new block.
    doc.insert(doc.end(), plain.begin() + head + 40, plain.end());
    auto back = kvr::testing::readBack(doc);
    ASSERT_FALSE(back.result.failed) << back.result.error;
    EXPECT_EQ(back.project.settings.backdropPictureWidth, 6);
    EXPECT_EQ(back.project.settings.backdropPictureHeight, 5);
    EXPECT_EQ(back.project.settings.backdropPicture, decodedJpegOf(backdrop));
    EXPECT_EQ(back.project.settings.backdropPictureMode, 2);
}

// Each case swaps one picture block of the fixture for hand-made bytes. It then checks whether the
// read fails, the messages by prefix, whether the picture reads as three, and, when the read goes
// on, that the next object is whole.
TEST(Pictures, BlockFormsLimitsAndMessages) {
    Fixture f;
    Picture three = makePicture(3, 2, 1);
    struct Case {
        const char* what;
        bool page;  // replace the page background (else the object picture)
        std::vector<uint8_t> block;
        bool failed;
        std::vector<std::string> messages;
        bool pictureKept;  // the picture reads as `three`
    };
    auto obj = [&](auto build) {
        w::ArchiveWriter out = compressedHeader(3, 2);
        build(out);
        return out.take();
    };
    // A 3 x 2 picture has 3 * 2 * 3 = 18 pixel bytes, which is the uncompressed size the zlib
    // cases give.
    std::vector<uint8_t> z = w::zlibCompress(three.rgb);
    std::vector<uint8_t> badZ = z;
    badZ[badZ.size() - 1] ^= 0xFF;  // checksum broken
    std::vector<Case> cases = {
        {"method 2 raw",
         false,
         obj([&](w::ArchiveWriter& o) {
             // Method 2: the 18 pixel bytes follow the method word directly.
             o.writeInt32(2);
             o.writeBytes(three.rgb);
         }),
         false,
         {},
         true},
        {"method 0 stored",
         false,
         obj([&](w::ArchiveWriter& o) {
             // Method 0 with a compressed length of 0: the 18 bytes follow stored, not compressed.
             o.writeInt32(0);
             o.writeUInt32(18);
             o.writeUInt32(0);
             o.writeBytes(three.rgb);
         }),
         false,
         {},
         true},
        {"method 1 raw",
         false,
         obj([&](w::ArchiveWriter& o) {
             // Method 1 with a length of 0: the pixel bytes follow raw.
             o.writeInt32(1);
             o.writeInt32(0);
             o.writeBytes(three.rgb);
         }),
         false,
         {},
         true},
        {"method 0 zlib",
         false,
         obj([&](w::ArchiveWriter& o) {
             o.writeInt32(0);
             o.writeUInt32(18);
             o.writeUInt32(uint32_t(z.size()));
             o.writeBytes(z);
         }),
         false,
         {},
         true},
        {"method 0 with U 0",
         false,
         obj([&](w::ArchiveWriter& o) {
             // An uncompressed size of 0 leaves the picture empty with no message, and the read
             // goes on.
             o.writeInt32(0);
             o.writeUInt32(0);
         }),
         false,
         {},
         false},
        {"unknown method",
         false,
         obj([&](w::ArchiveWriter& o) { o.writeInt32(3); }),
         false,
         {"Error 1001: Corrupted File"},
         false},
        {"method 0 too long",
         false,
         obj([&](w::ArchiveWriter& o) {
             // 75,000,001 is one past the largest size taken, so the whole read fails with a
             // message.
             o.writeInt32(0);
             o.writeUInt32(75'000'001);
         }),
         true,
         {"This file is corrupted"},
         false},
        {"method 0 at the limit but short of data",
         false,
         obj([&](w::ArchiveWriter& o) {
             // 75,000,000 is taken as a size, but the data ends, so the read fails without a
             // message of its own.
             o.writeInt32(0);
             o.writeUInt32(75'000'000);
             o.writeUInt32(0);
         }),
         true,
         {},
         false},
        {"method 1 too long",
         false,
         obj([&](w::ArchiveWriter& o) {
             o.writeInt32(1);
             o.writeUInt32(75'000'001);
         }),
         true,
         {"This file is corrupted"},
         false},
        {"method 0 broken stream",
         false,
         obj([&](w::ArchiveWriter& o) {
             // A stream that does not inflate costs only this picture: one message, an empty
             // picture, and the read goes on.
             o.writeInt32(0);
             o.writeUInt32(18);
             o.writeUInt32(uint32_t(badZ.size()));
             o.writeBytes(badZ);
         }),
         false,
         {"Uncompress failed"},
         false},
        {"method 0 stream shorter than the picture",
         false,
         obj([&](w::ArchiveWriter& o) {
             // The stream inflates to 6 bytes where 3 x 2 needs 18. The message states both, and
             // ends with a byte offset that the prefix check leaves out.
             auto zz = w::zlibCompress(std::vector<uint8_t>(6, 1));
             o.writeInt32(0);
             o.writeUInt32(6);
             o.writeUInt32(uint32_t(zz.size()));
             o.writeBytes(zz);
         }),
         false,
         {"Picture data too short (6 bytes for 3 x 2) at byte"},
         false},
        {"JPEG that does not decode",
         false,
         obj([&](w::ArchiveWriter& o) {
             // Four bytes that are not a JPEG leave the picture empty with no message.
             o.writeInt32(1);
             o.writeInt32(4);
             o.writeInt32(0x12345678);
         }),
         false,
         {},
         false},
        {"raw picture above the limit",
         false,
         [] {
             // 5000 x 5001 is 25,005,000 pixels, and the page case 10000 x 2501 is 25,010,000.
             // Both fail the whole read with the same message.
             w::ArchiveWriter o;
             o.writeInt32(5000);
             o.writeInt32(5001);
             return o.take();
         }(),
         true,
         {"ERROR 0: This file cannot be loaded!"},
         false},
        {"negative width",
         false,
         [] {
             w::ArchiveWriter o;
             o.writeInt32(-3);
             o.writeInt32(2);
             return o.take();
         }(),
         true,
         {"Damaged project document: impossible picture size -3 x 2 at byte"},
         false},
        {"page zlib",
         true,
         [&] {
             // For a page background, the word 0xEE6B2800 after the header introduces a zlib
             // stream, while 0 in the next case means the raw pixel bytes follow.
             w::ArchiveWriter o = compressedHeader(3, 2);
             o.writeUInt32(0xEE6B2800);
             o.writeUInt32(uint32_t(z.size()));
             o.writeBytes(z);
             return o.take();
         }(),
         false,
         {},
         true},
        {"page raw after n 0",
         true,
         [&] {
             w::ArchiveWriter o = compressedHeader(3, 2);
             o.writeUInt32(0);
             o.writeBytes(three.rgb);
             return o.take();
         }(),
         false,
         {},
         true},
        {"page too long",
         true,
         [&] {
             // A length of 75,000,001 fails a page background just as it fails an object picture.
             w::ArchiveWriter o = compressedHeader(3, 2);
             o.writeUInt32(0xEE6B2800);
             o.writeUInt32(75'000'001);
             return o.take();
         }(),
         true,
         {"This file is corrupted"},
         false},
        {"page broken stream",
         true,
         [&] {
             w::ArchiveWriter o = compressedHeader(3, 2);
             o.writeUInt32(0xEE6B2800);
             o.writeUInt32(uint32_t(badZ.size()));
             o.writeBytes(badZ);
             return o.take();
         }(),
         false,
         {"Uncompress failed"},
         false},
        {"page raw above the limit",
         true,
         [] {
             w::ArchiveWriter o;
             o.writeInt32(10000);
             o.writeInt32(2501);
             return o.take();
         }(),
         true,
         {"ERROR 0: This file cannot be loaded!"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto back =
            kvr::testing::readBack(f.replaced(c.page ? f.pagePicture : f.objectPicture, c.block));
        EXPECT_EQ(back.result.failed, c.failed) << back.result.error;
        ASSERT_EQ(back.messages.size(), c.messages.size());
        for (size_t i = 0; i < c.messages.size(); ++i)
            EXPECT_EQ(back.messages[i].rfind(c.messages[i], 0), 0u) << back.messages[i];
        ASSERT_EQ(back.project.pages.size(), 1u);
        const Picture& got =
            c.page ? back.project.pages[0].background : back.project.pages[0].objects[0].picture(1);
        if (c.pictureKept) {
            EXPECT_EQ(got, three);
        } else {
            EXPECT_TRUE(got.empty());
        }
        // After a failed read, whether the second object was read is left unchecked.
        if (!c.failed) {
            // The read stayed in step: the next object is whole.
            ASSERT_EQ(back.project.pages[0].objects.size(), 2u);
            EXPECT_EQ(back.project.pages[0].objects[1].name, "After");
        }
    }
}
