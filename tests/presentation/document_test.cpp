// A project written by the document writer and read back by the reader plays the same: its
// first page draws the same pixels as the project it was written from, and its stored scripts
// switch pages and hide objects.
#include <gtest/gtest.h>

#include "document/document_reader.h"
#include "document/writer/project_writer.h"
#include "harness.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

void fill(Harness& h) {
    document::Page& first = h.addPage("Start");
    first.backgroundColor = 0xF0E0D0;
    auto& title = Harness::add(first, KIND_TEXT, "Title", {10, 10, 11, 11});
    title.text = "Welcome";
    title.colour1 = 0x000000;
    auto& box = Harness::add(first, KIND_RECTANGLE, "Box", {10, 50, 90, 80});
    box.styleA = 1;
    box.colour1 = 0x00C000;
    auto& pic = Harness::add(first, KIND_BITMAP, "Pic", {100, 50, 116, 66});
    pic.picture(1).width = 16;
    pic.picture(1).height = 16;
    pic.picture(1).rgb.assign(16 * 16 * 3, 0x40);
    first.enterScript = h.compile("Hide(\"Box\")\nvisits = visits + 1");
    document::Page& second = h.addPage("Next");
    second.enterScript = h.compile("arrived = 1");
}

}  // namespace

TEST(DocumentToScreen, WrittenProjectReadsBackAndPlaysTheSame) {
    Harness original;
    fill(original);
    original.make({160, 100});
    const std::vector<uint8_t> bytes = document::writer::writeProject(original.project);

    Harness loaded;
    document::ReadOptions options;
    options.messages = &loaded.messages;
    const document::ReadResult result = document::ReadDocument(bytes, options, loaded.project);
    ASSERT_FALSE(result.failed) << result.error;
    ASSERT_EQ(loaded.project.pages.size(), 2u);
    loaded.make({160, 100});

    original.presenter->start();
    loaded.presenter->start();
    EXPECT_EQ(loaded.number("visits"), 1);
    EXPECT_EQ(loaded.project.pages[0].objects[1].hidden, 1);  // the stored entry script ran
    const gfx::Surface a = original.render();
    const gfx::Surface b = loaded.render();
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x) differing += a.at(x, y) != b.at(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_NE(b.at(105, 55), gfx::toPixel(0xF0E0D0));  // the bitmap is there

    loaded.run("NextPage()");
    EXPECT_EQ(loaded.currentPageName(), "Next");
    EXPECT_EQ(loaded.number("arrived"), 1);
}
