// The demo project packs cleanly, reads back, and every page draws and runs its scripts.
// With KVR_DEMO_SNAPSHOTS=DIR the pages are also written there as PNG (the README's picture).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "document/document_reader.h"
#include "gfx/picture.h"
#include "image/image_io.h"
#include "platform/atomic_file.h"
#include "presentation/harness.h"
#include "tools/pack/pack.h"

namespace kvr::pack {
namespace {

TEST(Demo, PacksReadsBackAndEveryPageDraws) {
    PackResult packed =
        buildProjectFile(std::string(KVR_SOURCE_DIR) + "/examples/demo/project.json");
    for (const std::string& e : packed.errors) ADD_FAILURE() << e;
    ASSERT_TRUE(packed.ok);

    presentation::testing::Harness h;
    std::vector<uint8_t> bytes = document::writer::writeProject(packed.project, packed.options);
    document::ReadOptions options;
    options.messages = &h.messages;
    document::ReadResult read = document::ReadDocument(bytes, options, h.project);
    ASSERT_FALSE(read.failed) << read.error;
    ASSERT_EQ(h.project.pages.size(), 5u);

    presentation::Presenter& p = h.make({640, 480});
    p.start();
    EXPECT_EQ(h.number("smallSum"), 15);  // the welcome page's loop
    EXPECT_EQ(h.number("large"), 5);

    const char* snapshots = std::getenv("KVR_DEMO_SNAPSHOTS");
    for (const char* page : {"Welcome", "Shapes", "Pictures", "Scripts"}) {
        SCOPED_TRACE(page);
        h.run(std::string("Page(\"") + page + "\")");
        ASSERT_EQ(h.currentPageName(), page);
        image::Picture frame = gfx::fromSurface(h.render());
        std::set<uint32_t> colours;
        for (int y = 0; y < frame.height; y += 2)
            for (int x = 0; x < frame.width; x += 2) colours.insert(frame.colorAt(x, y));
        EXPECT_GT(colours.size(), 6u);  // more than a background, a header and a bar
        if (snapshots)
            platform::writeFileAtomically(std::string(snapshots) + "/demo-" + page + ".png",
                                          image::encodePng(frame));
    }

    // The Scripts page: its entry script filled in the squares; the Count button counts its
    // clicks and starts again after the fifth.
    ASSERT_NE(p.findTarget("Squares"), nullptr);
    EXPECT_EQ(p.findTarget("Squares")->text, " 1 4 9 16 25 36");
    document::ObjectRecord* count = p.findTarget("Count");
    ASSERT_NE(count, nullptr);
    for (int i = 0; i < 3; ++i) p.runObjectScript(*count);
    EXPECT_EQ(p.findTarget("Clicks")->text, "3");
    for (int i = 0; i < 2; ++i) p.runObjectScript(*count);
    EXPECT_EQ(h.number("clicks"), 0);
}

}  // namespace
}  // namespace kvr::pack
