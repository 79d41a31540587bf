// Repaints that cost what they touch must draw what a full repaint draws: a small invalid area
// gives the full repaint's pixels inside it, and what drawing keeps between repaints (the lines
// of a Text object) follows every change of the object.
#include <gtest/gtest.h>

#include <functional>

#include "harness.h"
#include "support/pattern_picture.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;
using kvr::testing::patternPicture;

namespace {

// The first pixel at which two frames differ, as text (empty when they are equal).
std::string firstDifference(const gfx::Surface& a, const gfx::Surface& b, gfx::Rect area) {
    if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (a.at(x, y) != b.at(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

// A page where texts, shapes, pictures, buttons and master objects overlap.
void fillBusyPage(Harness& h) {
    document::Page& page = h.addPage("Busy");
    page.hasPicture = 1;
    page.background = patternPicture(150, 110, 1);  // smaller than the window: colour around it
    page.backgroundColor = 0x405060;
    // References to objects stay valid while the pages are filled.
    page.objects.reserve(32);
    h.project.masterPage.objects.reserve(8);
    h.project.masterLayer.objects.reserve(8);
    auto add = [](document::Page& p, int kind, const std::string& name, document::Rect r) {
        return std::ref(Harness::add(p, kind, name, r));
    };
    document::ObjectRecord& text = add(page, KIND_TEXT, "Text", {10, 10, 20, 20});
    text.text = "Plain text\r\nsecond line";
    text.font.height = 16;
    document::ObjectRecord& smooth = add(page, KIND_TEXT, "Smooth", {60, 70, 70, 80});
    smooth.text = "Smooth";
    smooth.font.height = 20;
    smooth.param1 = 1;
    document::ObjectRecord& fixed = add(page, KIND_TEXT, "Fixed", {100, 20, 180, 60});
    fixed.text = "Centred";
    fixed.styleA = 1;
    fixed.styleD = 1;
    const int shapes[4] = {KIND_RECTANGLE, KIND_ELLIPSE, KIND_LINE, KIND_POLYGON};
    for (int i = 0; i < 12; ++i) {
        document::ObjectRecord& s = add(
            page, shapes[i % 4], "Shape" + std::to_string(i),
            {15 + (i % 6) * 30, 30 + (i / 6) * 50, 15 + (i % 6) * 30 + 45, 30 + (i / 6) * 50 + 35});
        s.styleA = i % 4;
        s.styleB = i % 2;
        s.colour1 = 0x2040A0 + i * 0x0B0907;
        s.colour2 = 0xA04020 + i * 0x030507;
        s.outlinePoints = {{0, 0}, {45, 8}, {18, 35}, {30, 12}};
    }
    document::ObjectRecord& opaque = add(page, KIND_BITMAP, "Opaque", {120, 90, 160, 130});
    opaque.picture(1) = patternPicture(40, 40, 2);
    document::ObjectRecord& keyed = add(page, KIND_BITMAP, "Keyed", {30, 100, 70, 140});
    keyed.picture(1) = patternPicture(40, 40, 3);
    keyed.transparent1 = 1;
    keyed.colour1 = 0x342a20;
    document::ObjectRecord& blended = add(page, KIND_BITMAP, "Blended", {80, 40, 130, 100});
    blended.picture(1) = patternPicture(50, 60, 4);
    blended.picture(3) = patternPicture(13, 11, 5);
    blended.blend = 1;
    blended.opacity = 0.6;
    document::ObjectRecord& button = add(page, KIND_TEXT_BUTTON, "Button", {140, 120, 200, 145});
    button.text = "Press";
    button.colour1 = 0xC0C0C0;

    document::ObjectRecord& masterText =
        add(h.project.masterPage, KIND_TEXT, "MasterText", {5, 120, 10, 125});
    masterText.text = "Master page";
    document::ObjectRecord& masterShape =
        add(h.project.masterPage, KIND_ELLIPSE, "MasterShape", {40, 5, 150, 90});
    masterShape.styleA = 2;
    masterShape.colour1 = 0x10C030;
    document::ObjectRecord& layerShape =
        add(h.project.masterLayer, KIND_RECTANGLE, "LayerShape", {90, 60, 125, 95});
    layerShape.styleA = 1;
    layerShape.colour1 = 0x8010A0;
    document::ObjectRecord& layerPicture =
        add(h.project.masterLayer, KIND_BITMAP, "LayerPicture", {150, 5, 190, 45});
    layerPicture.picture(1) = patternPicture(40, 40, 6);
    layerPicture.blend = 1;
    layerPicture.opacity = 0.35;
    document::ObjectRecord& layerText =
        add(h.project.masterLayer, KIND_TEXT, "LayerText", {95, 62, 100, 70});
    layerText.text = "On top";
}

}  // namespace

TEST(Repaint, SmallAreasGiveTheFullRepaintsPixels) {
    Harness h;
    fillBusyPage(h);
    h.make({200, 150});
    h.presenter->start();
    h.render();  // texts size themselves on the first drawing
    const gfx::Surface full = h.render();
    const gfx::Rect areas[] = {
        {0, 0, 200, 150},      // everything
        {0, 0, 1, 1},          // one pixel
        {12, 12, 40, 30},      // inside the first text, over shapes
        {45, 35, 110, 95},     // master ellipse, blended picture, master layer rectangle
        {59, 69, 75, 90},      // the smooth text's edge
        {100, 55, 101, 150},   // a one-pixel column across everything
        {0, 100, 200, 101},    // a one-pixel row across everything
        {145, 0, 200, 150},    // the background picture's right edge, layer picture, button
        {-50, -50, 30, 30},    // partly outside the window
        {190, 140, 400, 400},  // the bottom right corner and beyond
        {149, 109, 151, 111},  // the corner of the background picture
        {33, 103, 37, 107},    // inside the keyed picture
    };
    for (const gfx::Rect& area : areas) {
        gfx::Surface frame(200, 150, 0x123456);
        h.presenter->invalidate(area);
        const gfx::Rect painted = h.presenter->paint(frame);
        const gfx::Rect inside = gfx::intersect(area, full.bounds());
        EXPECT_EQ(painted, inside);
        EXPECT_EQ(firstDifference(frame, full, inside), "")
            << area.left << "," << area.top << "," << area.right << "," << area.bottom;
        // Nothing outside the area is touched.
        int touched = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x)
                if (!inside.contains(x, y)) touched += frame.at(x, y) != 0x123456;
        EXPECT_EQ(touched, 0) << area.left << "," << area.top;
    }
}

// Each change is made on a page that was drawn before (so the object's lines were kept) and
// the repaint is compared with a fresh player that draws the changed object for the first time.
TEST(Repaint, TextLinesFollowChangesOfTextFontAndSize) {
    struct Change {
        const char* what;
        const char* script;                                // run on the drawn page
        std::function<void(document::ObjectRecord&)> set;  // the same change made directly
    };
    const Change changes[] = {
        {"DisplayValue", "DisplayValue(\"T\",\"s$\")",
         [](document::ObjectRecord& o) { o.text = "a longer text than before"; }},
        {"LoadText", "LoadText(\"T\",\"STRING:two\\nlines\")",
         [](document::ObjectRecord& o) { o.text = "two\\nlines"; }},
        {"MoveObject with a size", "MoveObject(\"F\",\"20,60,170,30\")",
         [](document::ObjectRecord& o) {
             o.rect = {20, 60, 190, 90};
         }},
        {"font size", nullptr, [](document::ObjectRecord& o) { o.font.height = 28; }},
        {"font style", nullptr,
         [](document::ObjectRecord& o) {
             o.font.weight = 700;
             o.font.italic = 1;
         }},
        {"font face", nullptr, [](document::ObjectRecord& o) { o.font.faceName = "Courier New"; }},
    };
    auto build = [](Harness& h) {
        document::Page& page = h.addPage("P");
        page.backgroundColor = 0xFFFFFF;
        document::ObjectRecord& t = Harness::add(page, KIND_TEXT, "T", {5, 5, 6, 6});
        t.text = "first";
        t.font.height = 16;
        t.colour1 = 0x000000;
        document::ObjectRecord& f = Harness::add(page, KIND_TEXT, "F", {20, 60, 100, 90});
        f.text = "centred";
        f.styleA = 1;  // centred in its fixed width
        f.styleD = 1;
        f.font.height = 16;
        f.colour1 = 0x000000;
        h.make({200, 100});
        h.presenter->start();
        h.evaluator.variables().setText("s$", "a longer text than before");
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const bool onFixed = std::string(change.what).rfind("MoveObject", 0) == 0;
        Harness drawn;
        build(drawn);
        const gfx::Surface before = drawn.render();
        document::ObjectRecord& target = drawn.project.pages[0].objects[onFixed ? 1 : 0];
        if (change.script != nullptr)
            drawn.run(change.script);
        else
            change.set(target);
        const gfx::Surface after = drawn.render();

        Harness fresh;
        build(fresh);
        change.set(fresh.project.pages[0].objects[onFixed ? 1 : 0]);
        const gfx::Surface expected = fresh.render();
        EXPECT_NE(firstDifference(before, after, after.bounds()), "");  // the picture changed
        EXPECT_EQ(firstDifference(after, expected, after.bounds()), "");
        // The object took the size of its new text, as a first drawing gives it.
        EXPECT_EQ(target.rect, fresh.project.pages[0].objects[onFixed ? 1 : 0].rect);
    }
}
