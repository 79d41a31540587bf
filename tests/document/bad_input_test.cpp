// Damaged and hostile documents: every truncation ends cleanly, impossible sizes are refused
// before anything is allocated for them.
#include <gtest/gtest.h>

#include <functional>

#include "support/document_fixtures.h"

using namespace kvr::document;
namespace w = kvr::document::writer;

namespace {

Project smallProject() {
    Project p = kvr::testing::makeSampleProject();
    p.pages.resize(1);
    p.pages[0].objects.resize(4);  // Text, Rectangle, Bitmap, Hot spot
    p.pages[0].objects.push_back(kvr::testing::makeObject(16, "Gif"));
    p.pages[0].objects.push_back(kvr::testing::makeObject(14, "Meta"));
    return p;
}

}  // namespace

TEST(BadInput, EveryTruncationEndsCleanly) {
    for (auto envelope : {w::EnvelopeForm::Plain, w::EnvelopeForm::Compressed}) {
        w::WriteOptions options;
        options.envelope = envelope;
        std::vector<uint8_t> full = w::writeProject(smallProject(), options);
        ASSERT_FALSE(kvr::testing::readBack(full).result.failed);
        for (size_t cut = 0; cut < full.size(); ++cut) {
            std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<ptrdiff_t>(cut));
            part.shrink_to_fit();  // so that AddressSanitizer sees any read past the end
            auto back = kvr::testing::readBack(part);
            ASSERT_TRUE(back.result.failed) << "cut at " << cut;
            if (envelope == w::EnvelopeForm::Plain) {
                EXPECT_EQ(back.result.failure, ReadFailure::Truncated)
                    << "cut at " << cut << ": " << back.result.error;
                EXPECT_TRUE(back.messages.empty()) << "cut at " << cut << ": " << back.messages[0];
                EXPECT_NE(back.result.error.find("byte"), std::string::npos);
            }
        }
    }
}

TEST(BadInput, CorruptionAtEveryOffsetNeverCrashes) {
    w::WriteOptions options;
    options.envelope = w::EnvelopeForm::Plain;
    std::vector<uint8_t> full = w::writeProject(smallProject(), options);
    for (size_t at = 0; at < full.size(); ++at) {
        for (uint8_t value : {uint8_t(0xFF), uint8_t(0x80)}) {
            std::vector<uint8_t> damaged = full;
            damaged[at] = value;
            kvr::testing::readBack(damaged);  // must return; ASan checks the reads
        }
    }
}

TEST(BadInput, HostileSizesAreRefusedBeforeAllocating) {
    // Each case: a document whose body starts with hostile bytes where the title string (first
    // field of a version 7 body) or the page count is read.
    struct Case {
        const char* what;
        std::vector<uint8_t> body;
        ReadFailure failure;
    };
    // Version 6 body: title, four int32, then the page section.
    auto head = [](int32_t pageCount) {
        w::ArchiveWriter v;
        v.writeString("T");
        for (int i = 0; i < 4; ++i) v.writeInt32(0);
        v.writeInt32(pageCount);
        return v;
    };
    const std::vector<Case> cases = {
        {"4 GB title", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ReadFailure::Truncated},
        {"2 GB wide title",
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         ReadFailure::Truncated},
        {"two billion pages",
         [&] {
             auto v = head(0x7FFFFFFF);
             v.writeString("");
             return v.take();
         }(),
         ReadFailure::Truncated},
        {"two billion objects on a page",
         [&] {
             auto v = head(1);
             v.writeString("P");
             v.writeInt32(0);
             v.writeString("");
             for (int i = 0; i < 7; ++i)
                 v.writeInt32(0);  // loop, cursor, picture flags, colour, tile, flags
             v.writeInt32(0x7FFFFFFF);
             v.writeString("");
             return v.take();
         }(),
         ReadFailure::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w::ArchiveWriter doc;
        doc.writeString("Korvander6");
        doc.writeBytes(c.body);
        auto back = kvr::testing::readBack(doc.bytes());
        EXPECT_TRUE(back.result.failed);
        EXPECT_EQ(back.result.failure, c.failure) << back.result.error;
    }
}

TEST(BadInput, HostileBlockSizes) {
    // Object fields with impossible sizes, written into an otherwise good document.
    struct Case {
        const char* what;
        std::function<void(ObjectRecord&)> set;
        ReadFailure failure;
    };
    const std::vector<Case> cases = {
        {"huge point count",
         [](ObjectRecord& o) {
             o.outlinePoints.clear();
             o.name = "HUGEPOINTS";
         },
         ReadFailure::Truncated},
        {"animation size beyond the data",
         [](ObjectRecord& o) {
             o.kind = 16;
             o.gif.assign(5, 'G');
         },
         ReadFailure::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        Page page;
        ObjectRecord o = kvr::testing::makeObject(1, "X");
        c.set(o);
        page.objects.push_back(o);
        p.pages.push_back(page);
        w::WriteOptions options;
        options.envelope = w::EnvelopeForm::Plain;
        std::vector<uint8_t> bytes = w::writeProject(p, options);
        if (o.name == "HUGEPOINTS") {
            // The empty point list's count (after the picture block) becomes 0x7FFFFFFF: find the
            // pathPoints count that follows it (2 points, 40 x 30) and step back.
            const uint8_t tail[] = {2, 0, 0, 0, 1, 0, 0, 0, 1,  0, 0, 0,
                                    2, 0, 0, 0, 3, 0, 0, 0, 40, 0, 0, 0};
            auto at = std::search(bytes.begin(), bytes.end(), std::begin(tail), std::end(tail));
            ASSERT_NE(at, bytes.end());
            at[-4] = 0xFF;
            at[-3] = 0xFF;
            at[-2] = 0xFF;
            at[-1] = 0x7F;
        } else {
            // The GIF size 5 becomes 0x7FFFFFF0.
            const uint8_t size[] = {5, 0, 0, 0, 'G', 'G', 'G', 'G', 'G'};
            auto at = std::search(bytes.begin(), bytes.end(), std::begin(size), std::end(size));
            ASSERT_NE(at, bytes.end());
            at[0] = 0xF0;
            at[1] = 0xFF;
            at[2] = 0xFF;
            at[3] = 0x7F;
        }
        auto back = kvr::testing::readBack(bytes);
        EXPECT_TRUE(back.result.failed);
        EXPECT_EQ(back.result.failure, c.failure) << back.result.error;
        EXPECT_NE(back.result.error.find("page 1, object 1"), std::string::npos)
            << back.result.error;
    }
}
