// The picture commands on a running page: rotation, resizing, zooming and scrolling of Bitmap
// objects (with the edge cases of hostile arguments), replacing pictures, the picture window
// and the plug-in commands without a plug-in host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gfx/surface.h"
#include "harness.h"
#include "image/image_io.h"
#include "presentation/picture_scrollbars.h"
#include "presentation/picture_window.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;
namespace fs = std::filesystem;

namespace {

document::Picture solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    document::Picture p = document::Picture::create(w, h);
    for (size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = r;
        p.rgb[i + 1] = g;
        p.rgb[i + 2] = b;
    }
    return p;
}

// A 24-bit bottom-up Windows bitmap file.
void writeBmp(const fs::path& path, const document::Picture& p) {
    const int stride = (p.width * 3 + 3) & ~3;
    const uint32_t size = 54 + static_cast<uint32_t>(stride * p.height);
    std::vector<uint8_t> out(size, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(p.width));
    put32(22, static_cast<uint32_t>(p.height));
    out[26] = 1;
    out[28] = 24;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* px = p.at(x, p.height - 1 - y);
            uint8_t* d = out.data() + 54 + static_cast<size_t>(y) * stride + x * 3;
            d[0] = px[2];
            d[1] = px[1];
            d[2] = px[0];
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), size);
}

struct PictureCommands : ::testing::Test {
    Harness h;
    fs::path temp;
    ObjectRecord* pic = nullptr;
    ObjectRecord* view = nullptr;

    void SetUp() override {
        temp = fs::temp_directory_path() /
               ("kvr_pictures_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(temp);
        fs::create_directories(temp);
        document::Page& page = h.addPage("Main");
        page.objects.reserve(8);
        pic = &Harness::add(page, KIND_BITMAP, "Pic", {100, 100, 300, 200});
        pic->picture(1) = solid(200, 100, 200, 10, 10);
        pic->stretchToFit = 1;
        view = &Harness::add(page, KIND_BITMAP, "View", {10, 10, 210, 70});
        view->picture(1) = solid(300, 60, 10, 200, 10);
        view->stretchToFit = 0;
        h.make({400, 300});
        h.presenter->enterStartPage(0);
    }
    void TearDown() override { fs::remove_all(temp); }
    gfx::Rect rect(const ObjectRecord& o) {
        return {o.rect.left, o.rect.top, o.rect.right, o.rect.bottom};
    }
    TransformState& state(ObjectRecord& o) { return h.presenter->stage().runtime(o).transform; }
};

}  // namespace

TEST_F(PictureCommands, QuarterTurnAboutTheCentre) {
    h.run("RotateImageTo(\"Pic\",\"90\")");
    EXPECT_EQ(rect(*pic), (gfx::Rect{151, 50, 251, 250}));
    ASSERT_EQ(pic->styleA, 1);
    EXPECT_EQ(pic->picture(2).width, 100);
    EXPECT_EQ(pic->picture(2).height, 200);
    EXPECT_EQ(pic->picture(2).colorAt(50, 100), 0x0A0AC8u);
    EXPECT_EQ(pic->blend, 1);
    EXPECT_EQ(pic->opacity, 1.0);
    const document::Picture& mask = pic->picture(3);
    EXPECT_TRUE(std::all_of(mask.rgb.begin(), mask.rgb.end(), [](uint8_t b) { return b == 255; }));
    EXPECT_EQ(pic->picture(1).width, 200);  // the base picture never changes
}

TEST_F(PictureCommands, RelativeTurnsRestoreAndRotationRules) {
    h.run("RotateImageRel(\"Pic\",\"-30\")");
    EXPECT_EQ(state(*pic).angle, 330);
    EXPECT_EQ(pic->blend, 1);  // the corners become transparent
    h.run("RestoreImage(\"Pic\")");
    EXPECT_EQ(state(*pic).angle, 0);
    EXPECT_EQ(rect(*pic).width(), 200);
    EXPECT_EQ(rect(*pic).height(), 100);
    // A viewer does not turn; a transformed object does not scroll.
    h.run("RotateImageTo(\"View\",\"45\")");
    EXPECT_FALSE(state(*view).initialised);
    const document::Point scrolled = pic->scroll;
    h.run("ScrollImageView(\"Pic\",\"-5,-5\")");
    EXPECT_EQ(pic->scroll, scrolled);
}

TEST_F(PictureCommands, HostileAnglesAndZoomsStayBounded) {
    const gfx::Rect before = rect(*pic);
    for (const char* angle : {"0/0", "1e300", "-1e300", "1e308*10"}) {
        SCOPED_TRACE(angle);
        h.run(std::string("RotateImageTo(\"Pic\",\"") + angle + "\")");
        const double a = state(*pic).angle;
        EXPECT_TRUE(a >= 0 && a < 360);
    }
    h.run("RotateImageTo(\"Pic\",\"0\")");
    EXPECT_EQ(rect(*pic), before);
    // Zoom 0 does nothing; 100,000 % is too large to make and leaves the object unchanged.
    h.run("ZoomImageView(\"View\",\"0\")");
    EXPECT_EQ(view->picture(2).width, 0);
    h.run("ZoomImageView(\"View\",\"100000\")");
    EXPECT_TRUE(view->picture(2).empty());
    EXPECT_EQ(rect(*view), (gfx::Rect{10, 10, 210, 70}));
    h.run("ResizeImage(\"Pic\",\"2000000000,2000000000\")");
    EXPECT_EQ(pic->picture(1).width, 200);
    h.run("ResizeImage(\"Pic\",\"-5,10\")");
    h.run("ResizeImage(\"Pic\",\"5\")");  // too few fields
    EXPECT_EQ(rect(*pic), before);
}

TEST_F(PictureCommands, ViewerScrollLimitsZoomAndBars) {
    // 300-pixel picture in a 200-pixel viewer: scroll x from −100 to 0.
    h.run("ScrollImageView(\"View\",\"-250,5\")");
    EXPECT_EQ(view->scroll.x, -100);
    EXPECT_EQ(view->scroll.y, 0);
    h.run("ScrollImageView(\"View\",\"40,0\")");
    EXPECT_EQ(view->scroll.x, 0);
    // A horizontal bar only (the heights are equal), range −100 … 199, page 200.
    PictureScrollBars& bars = h.presenter->pictureScrollBars();
    const PictureScrollBars::Bar* bar = bars.find(*view, true);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->info.minimum, -100);
    EXPECT_EQ(bar->info.maximum, 199);
    EXPECT_EQ(bar->info.page, 200);
    EXPECT_EQ(bars.find(*view, false), nullptr);
    EXPECT_EQ(bar->strip, (gfx::Rect{10, 70, 210, 86}));
    // The pointer on the bar: the right arrow scrolls one pixel, the track a page.
    EXPECT_TRUE(bars.press(*h.presenter, 205, 78));
    bars.release(*h.presenter);
    EXPECT_EQ(view->scroll.x, -1);
    EXPECT_TRUE(bars.press(*h.presenter, 150, 78));
    bars.release(*h.presenter);
    EXPECT_EQ(view->scroll.x, -100);
    EXPECT_FALSE(bars.press(*h.presenter, 5, 5));
    // Zooming to 50 % halves the picture and the scroll position; the bar range follows.
    h.run("ZoomImageView(\"View\",\"50\")");
    EXPECT_EQ(view->picture(2).width, 150);
    EXPECT_EQ(view->scroll.x, 0);  // −50 would uncover the object: kept inside 0 … 50
    EXPECT_EQ(view->zoomPercent, 50);
    bar = bars.find(*view, true);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->info.minimum, 0);
    EXPECT_EQ(bar->info.page, 150);
    // Restore goes back to the base size and turns the view's zoom off.
    h.run("RestoreImage(\"View\")");
    EXPECT_EQ(view->useZoom, 0);
    EXPECT_EQ(view->styleA, 0);
    // The bars go with the page.
    h.presenter->takeDownPage();
    EXPECT_TRUE(bars.empty());
}

TEST_F(PictureCommands, BackgroundFill) {
    h.run("UseImageBkgColor(\"Pic\",\"1\")");
    EXPECT_EQ(pic->fillBackground, 1);
    h.run("SetImageBkgColor(\"Pic\",\"258,2,3\")");
    EXPECT_EQ(pic->fillColour, 0x030202u);
    h.evaluator.variables().setText("CBK_SelColor", "1,2,3");
    h.run("SetImageBkgColor(\"Pic\",\"CBK_SelColor\")");
    EXPECT_EQ(pic->fillColour, 0x030201u);
    h.run("SetImageBkgColor(\"Pic\",\"1,2\")");
    EXPECT_EQ(pic->fillColour, 0x030201u);
}

TEST_F(PictureCommands, ReplaceImageReadersAndRemoval) {
    const document::Picture blue = solid(40, 20, 0, 0, 255);
    writeBmp(temp / "photo.BMP", blue);
    h.run("ReplaceImage(\"Pic\",\"" + (temp / "photo.BMP").string() + "\")");
    ASSERT_EQ(pic->picture(1).width, 40);
    // Transform mode: fitted to the object's rectangle.
    EXPECT_EQ(pic->picture(2).width, 200);
    EXPECT_EQ(pic->picture(2).colorAt(10, 10), 0xFF0000u);
    // A PNG file goes to the JPEG reader and fails with the message.
    const std::vector<uint8_t> png = image::encodePng(blue);
    std::ofstream(temp / "photo.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    h.run("ReplaceImage(\"Pic\",\"" + (temp / "photo.png").string() + "\")");
    ASSERT_EQ(h.messages.entries().size(), 1u);
    EXPECT_EQ(h.messages.entries()[0].request.text,
              "Cannot load image:\n" + (temp / "photo.png").string());
    // Removing the picture of an object with an outline makes it an outline hot spot.
    pic->outlinePoints = {{0, 0}, {10, 0}, {10, 10}};
    h.run("ReplaceImage(\"Pic\",\"\")");
    EXPECT_EQ(pic->kind, KIND_OUTLINE_HOT_SPOT);
    EXPECT_TRUE(pic->picture(1).empty());
    h.run("ReplaceImage(\"View\",\"\")");
    EXPECT_EQ(view->kind, KIND_HOT_SPOT);
}

TEST_F(PictureCommands, PictureWindowIsALayer) {
    writeBmp(temp / "shown.bmp", solid(20, 10, 255, 255, 0));
    h.run("ViewImage(\"" + (temp / "shown.bmp").string() + "\",\"CENTER\")");
    PictureWindow& window = h.presenter->pictureWindow();
    ASSERT_TRUE(window.shown());
    EXPECT_EQ(window.rect(), (gfx::Rect{190, 145, 210, 155}));
    gfx::Surface frame = h.render();
    h.presenter->paintLayers(frame);
    EXPECT_EQ(frame.at(200, 150), 0xFFFF00u);
    h.run("ViewImage(\"" + (temp / "shown.gif").string() + "\",\"\")");
    ASSERT_EQ(h.messages.entries().size(), 1u);
    EXPECT_EQ(h.messages.entries()[0].request.text,
              "Cannot open image " + (temp / "shown.gif").string());
    EXPECT_TRUE(window.shown());  // the earlier picture stays
}

TEST_F(PictureCommands, PluginCommandsWithoutAHostDoNothing) {
    Harness::add(h.project.pages[0], KIND_PLUGIN, "Plug", {0, 0, 10, 10});
    h.run("n = 3");
    h.run("PluginSet(\"Plug\",\"5\")");
    h.run("PluginGet(\"Plug\",\"n\")");
    h.run("PluginRun(\"Plug\",\"go\")");
    EXPECT_EQ(h.number("n"), 3);
    EXPECT_TRUE(h.messages.entries().empty());
}

TEST_F(PictureCommands, MovingAndSizingFollowThePicture) {
    // A new size refits the picture of a transformed object.
    h.run("MoveObject(\"Pic\",\"50,60,100,40\")");
    EXPECT_EQ(rect(*pic), (gfx::Rect{50, 60, 150, 100}));
    EXPECT_EQ(pic->picture(2).width, 100);
    EXPECT_EQ(pic->picture(2).height, 40);
    // A move takes the viewer's scroll bar along.
    h.run("MoveObject(\"View\",\"20,100\")");
    const PictureScrollBars::Bar* bar = h.presenter->pictureScrollBars().find(*view, true);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->strip, (gfx::Rect{20, 160, 220, 176}));
}
