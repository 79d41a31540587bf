// Golden pictures: one page holding every drawing rule, compared pixel for pixel with a PNG
// (fonts pinned by the test fontconfig file). KVR_UPDATE_GOLDEN=1 rewrites a missing or
// differing picture after it has been checked by eye.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gfx/picture.h"
#include "harness.h"
#include "image/image_io.h"
#include "platform/atomic_file.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

// Red rises from 0 at the left column to 255 at the right, green does the same from top to bottom,
// and blue stays at 128; for w = 24, x = 23 gives 23 * 255 / 23 = 255. The std::max keeps a
// one-pixel-wide or one-pixel-high picture from dividing by zero, so every pixel of it gets 0.
document::Picture gradient(int w, int h) {
    document::Picture p;
    p.width = w;
    p.height = h;
    // The width is cast to size_t before multiplying, so the product of the three factors is
    // computed in size_t rather than int.
    p.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels are packed row by row, three bytes each, so pixel (x, y) starts at byte (y *
            // w + x) * 3.
            uint8_t* px = &p.rgb[(static_cast<size_t>(y) * w + x) * 3];
            px[0] = static_cast<uint8_t>(x * 255 / std::max(1, w - 1));
            px[1] = static_cast<uint8_t>(y * 255 / std::max(1, h - 1));
            px[2] = 128;
        }
    return p;
}

// Loads the stored PNG for the name and compares it with the rendered frame. In update mode it
// writes the frame in place of a missing or differing picture and returns without comparing.
// Otherwise a missing file or a size mismatch stops the test, and any pixel difference fails it.
void expectGolden(const gfx::Surface& frame, const std::string& name) {
    const std::string path = std::string(KVR_TEST_DATA_DIR) + "/presentation/golden/" + name;
    const image::Picture actual = gfx::fromSurface(frame);
    image::DecodeResult expected = image::loadPngFile(path);
    // Only the presence of the variable is checked, so any value, even "0", turns updating on.
    const bool update = std::getenv("KVR_UPDATE_GOLDEN") != nullptr;
    // A stored picture that already equals the frame is left untouched, and the test goes on to
    // the comparison.
    if (update && (!expected || !(*expected.picture == actual))) {
        // The assertion expects an empty string back from the write; any other result fails the
        // test.
        ASSERT_EQ(platform::writeFileAtomically(path, image::encodePng(actual)), "");
        return;
    }
    ASSERT_TRUE(expected) << "missing golden picture " << path << " (run with KVR_UPDATE_GOLDEN=1)";
    ASSERT_EQ(expected.picture->width, actual.width);
    ASSERT_EQ(expected.picture->height, actual.height);
    // Every differing pixel is counted rather than stopping at the first one, so the failure
    // message reports how much changed.
    int differing = 0;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x)
            differing += actual.colorAt(x, y) != expected.picture->colorAt(x, y);
    EXPECT_EQ(differing, 0) << name;
}

}  // namespace

// Fills one page with the tiled gradient background and at least one object of each drawing kind,
// with their style variants. It then starts the presenter, changes state through a script and
// through one runtime field, and compares a 320×240 render with page_rules.png.
TEST(Golden, EveryDrawingRuleOnOnePage) {
    Harness h;
    document::Page& page = h.addPage("Rules");
    page.hasPicture = 1;
    page.tilePicture = 1;
    page.background = gradient(24, 24);
    auto add = [&](int kind, const std::string& name, document::Rect r) -> document::ObjectRecord& {
        return Harness::add(page, kind, name, r);
    };
    auto& text = add(KIND_TEXT, "Plain", {8, 4, 9, 5});
    text.text = "Plain text\r\nsecond line";
    text.colour1 = 0x000080;
    auto& smooth = add(KIND_TEXT, "Smooth", {150, 4, 151, 5});
    smooth.text = "Smooth";
    smooth.param1 = 1;
    smooth.colour1 = 0x800000;
    auto& centred = add(KIND_TEXT, "Centred", {8, 44, 140, 60});
    centred.text = "centred";
    centred.styleA = 1;
    centred.styleD = 1;
    // Three rectangles, one for each styleA value from 0 to 2, set 40 pixels apart: their left
    // edges are at 8, 48 and 88.
    for (int b = 0; b < 3; ++b) {
        auto& r = add(KIND_RECTANGLE, "R" + std::to_string(b), {8 + b * 40, 70, 40 + b * 40, 95});
        r.styleA = b;
        r.colour1 = 0xC0C0C0;
        r.colour2 = 0x0000FF;
    }
    for (int b = 0; b < 3; ++b) {
        auto& e = add(KIND_ELLIPSE, "E" + std::to_string(b), {130 + b * 40, 70, 162 + b * 40, 95});
        e.styleA = b;
        e.colour1 = 0x00C0C0;
        e.colour2 = 0x000000;
    }
    auto& line = add(KIND_LINE, "Line", {250, 70, 300, 95});
    line.colour1 = 0xFF0000;
    auto& poly = add(KIND_POLYGON, "Poly", {8, 100, 60, 140});
    poly.outlinePoints = {{0, 0}, {50, 10}, {20, 38}};
    poly.colour1 = 0x00FF00;
    // Three text buttons: the first two share the same text, and the third has styleB 1 and the
    // text "Flat".
    for (int s = 0; s < 3; ++s) {
        auto& b =
            add(KIND_TEXT_BUTTON, "B" + std::to_string(s), {70 + s * 70, 100, 135 + s * 70, 125});
        b.text = s == 2 ? "Flat" : "Button";
        b.colour1 = 0xC0C0C0;
        b.colour2 = 0x000000;
        b.colour3 = 0x800000;
        b.colour4 = 0xFFFFFF;
        b.styleB = s == 2 ? 1 : 0;
    }
    auto& para = add(KIND_PARAGRAPH, "Para", {8, 150, 120, 200});
    para.text =
        "A paragraph wraps its words into lines and shows a scroll bar when they do not fit.";
    para.colour1 = 0x000000;
    auto& bmp = add(KIND_BITMAP, "Bitmap", {130, 150, 170, 190});
    bmp.picture(1) = gradient(40, 40);
    auto& blended = add(KIND_BITMAP, "Blended", {150, 160, 190, 200});
    blended.picture(1) = gradient(40, 40);
    blended.picture(3) = gradient(8, 8);
    blended.blend = 1;
    blended.opacity = 0.8;
    auto& pushed = add(KIND_BITMAP_BUTTON, "PushPic", {200, 150, 210, 160});
    pushed.param1 = 1;
    pushed.picture(1) = gradient(20, 20);
    auto& matrix = add(KIND_MATRIX, "Matrix", {240, 150, 300, 190});
    matrix.styleA = 4;
    matrix.styleB = 3;
    matrix.styleD = 1;
    matrix.picture(1) = gradient(10, 10);
    auto& plugin = add(KIND_PLUGIN, "Plug", {8, 205, 150, 235});
    plugin.text = "Plugins/clock.so";
    auto& panel = add(KIND_APPLICATION_WINDOW, "Panel", {160, 205, 230, 235});
    panel.param3 = 1;
    panel.transparent2 = 1;
    auto& edit = add(KIND_EDIT_BOX, "Edit", {240, 205, 310, 225});
    edit.text = "edit";
    edit.transparent1 = 1;
    edit.transparent2 = 1;
    edit.colour1 = 0x000000;
    edit.colour2 = 0xFFFFFF;
    // Its text names R1, the second rectangle added above.
    auto& clone = add(KIND_RECTANGLE, "CloneOfR1", {280, 4, 281, 5});
    clone.isClone = 1;
    clone.text = "R1";
    // The presenter is made only after the page is filled, because make builds it from the project
    // as it stands then.
    h.make({320, 240});
    h.presenter->start();
    // These steps run after start, so the picture shows the page in the state they leave it in.
    h.run("MatrixSet(\"Matrix[2,0]\",\"0\")\nShow(\"B1\")");
    // The runtime state of B1 is set directly rather than through a script or input event.
    h.presenter->stage().runtime(*Stage::findObjectOnPage(page, "B1", false)).pointerState = 2;
    expectGolden(h.render(), "page_rules.png");
}
