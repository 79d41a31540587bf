// Drawing rules checked pixel by pixel on the canvas, and the layer order of a page.
#include <gtest/gtest.h>

#include "harness.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

// Converts a ColorRef into the Surface's pixel format. The expectations below show that ColorRef
// keeps red in the low byte: the RGB picture (255,0,0) reads as px(0x0000FF).
gfx::Pixel px(gfx::ColorRef c) { return gfx::toPixel(c); }

// Fills the Picture fields by hand: width, height and w·h·3 packed bytes, all one colour.
document::Picture solidPicture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    document::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = r;
        p.rgb[i + 1] = g;
        p.rgb[i + 2] = b;
    }
    return p;
}

// Counts pixels in r, with right and bottom exclusive, that differ from the background; callers
// only need "some ink" or "no ink".
int inkPixels(const gfx::Surface& s, gfx::Rect r, gfx::Pixel background) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += s.at(x, y) != background;
    return n;
}

}  // namespace

// styleA picks the border: 1 raised, 2 sunken, 0 a colour1/colour2 line, and any other value (here
// 7) draws the fill only.
TEST(Render, RectangleBordersTable) {
    Harness h;
    document::Page& page = h.addPage("P");
    page.backgroundColor = 0x000000;
    auto& raised = Harness::add(page, KIND_RECTANGLE, "R", {0, 0, 10, 10});
    raised.styleA = 1;
    raised.colour1 = 0x00FF00;
    auto& line = Harness::add(page, KIND_RECTANGLE, "L", {20, 0, 30, 10});
    line.colour1 = 0x0000FF;
    line.colour2 = 0xFF0000;
    auto& sunken = Harness::add(page, KIND_RECTANGLE, "S", {40, 0, 50, 10});
    sunken.styleA = 2;
    auto& none = Harness::add(page, KIND_RECTANGLE, "N", {60, 0, 70, 10});
    none.styleA = 7;
    none.colour1 = 0x00FFFF;
    h.make();
    h.presenter->start();
    const gfx::Surface s = h.render();
    // Raised: outer highlight on row 0 / column 0, outer shadow on row 10 / column 10.
    EXPECT_EQ(s.at(5, 0), px(0xFFFFFF));
    EXPECT_EQ(s.at(0, 5), px(0xFFFFFF));
    // The shadow lies on row and column 10, one pixel beyond the 0…10 fill, so the border reaches
    // outside the rectangle.
    EXPECT_EQ(s.at(5, 10), px(0x404040));
    EXPECT_EQ(s.at(10, 5), px(0x404040));
    // The inner ring: light grey on row 1 and mid grey on column 9, inside the fill.
    EXPECT_EQ(s.at(5, 1), px(0xE0E0E0));
    EXPECT_EQ(s.at(9, 5), px(0x808080));
    EXPECT_EQ(s.at(5, 5), px(0x00FF00));
    // Line border: right and bottom lines one pixel outside the fill.
    EXPECT_EQ(s.at(25, 5), px(0x0000FF));
    EXPECT_EQ(s.at(30, 5), px(0xFF0000));
    EXPECT_EQ(s.at(25, 10), px(0xFF0000));
    // The top-left corner also shows colour2, while the interior at (25,5) keeps colour1.
    EXPECT_EQ(s.at(20, 0), px(0xFF0000));
    // Sunken: grey outside top-left, white outside bottom-right.
    EXPECT_EQ(s.at(45, 0), px(0x808080));
    EXPECT_EQ(s.at(45, 10), px(0xFFFFFF));
    // Other border values: fill only.
    EXPECT_EQ(s.at(60, 0), px(0x00FFFF));
    // No border is drawn past the right edge for style 7; the page's black shows.
    EXPECT_EQ(s.at(70, 5), px(0x000000));
}

// Line D runs from top-left to bottom-right; styleB 1 on U flips it, so its bottom-left pixel
// (20,9) is inked.
TEST(Render, LinesEllipsesAndPolygons) {
    Harness h;
    document::Page& page = h.addPage("P");
    page.backgroundColor = 0xFFFFFF;
    auto& down = Harness::add(page, KIND_LINE, "D", {0, 0, 10, 10});
    down.colour1 = 0x0000FF;
    auto& up = Harness::add(page, KIND_LINE, "U", {20, 0, 30, 10});
    up.colour1 = 0x0000FF;
    up.styleB = 1;
    auto& ellipse = Harness::add(page, KIND_ELLIPSE, "E", {40, 0, 60, 20});
    ellipse.colour1 = 0x00FF00;
    ellipse.colour2 = 0xFF0000;
    auto& poly = Harness::add(page, KIND_POLYGON, "Poly", {70, 0, 90, 20});
    poly.outlinePoints = {{0, 0}, {19, 0}, {0, 19}};
    poly.colour1 = 0xFF00FF;
    poly.colour2 = 0x000000;
    Harness::add(page, KIND_POLYGON, "Empty", {0, 0, 5, 5});  // no points: nothing
    auto& raisedEllipse = Harness::add(page, KIND_ELLIPSE, "RE", {100, 0, 130, 30});
    raisedEllipse.styleA = 1;
    raisedEllipse.colour1 = 0x00FF00;
    h.make();
    h.presenter->start();
    const gfx::Surface s = h.render();
    EXPECT_EQ(s.at(0, 0), px(0x0000FF));
    EXPECT_EQ(s.at(8, 8), px(0x0000FF));
    EXPECT_EQ(s.at(9, 9), px(0xFFFFFF));  // the last pixel is left out
    EXPECT_EQ(s.at(20, 9), px(0x0000FF));
    EXPECT_EQ(s.at(50, 10), px(0x00FF00));
    // The ellipse outline takes colour2 at the top middle and the fill takes colour1 at the
    // centre; the box corner (40,0) lies outside the curve.
    EXPECT_EQ(s.at(50, 0), px(0xFF0000));
    EXPECT_EQ(s.at(40, 0), px(0xFFFFFF));
    EXPECT_EQ(s.at(72, 2), px(0xFF00FF));
    // Polygon points are relative to the object's left and top. The vertex (0,0) lands on page
    // (70,0) in outline colour2, and (72,2) lies inside the triangle's fill.
    EXPECT_EQ(s.at(70, 0), px(0x000000));
    // Raised ellipse: highlight at the top, shadow at the bottom, fill inside.
    EXPECT_EQ(s.at(115, 0), px(0xFFFFFF));
    EXPECT_EQ(s.at(115, 29), px(0x404040));
    EXPECT_EQ(s.at(115, 15), px(0x00FF00));
}

TEST(Render, TextLinesSizeAndClone) {
    Harness h;
    document::Page& page = h.addPage("P");
    auto& t = Harness::add(page, KIND_TEXT, "T", {10, 10, 11, 11});
    // Both CRLF and the two-character backslash-n break a line, giving three lines "a", "b" and
    // "c"; drawing grows the rectangle to fit them.
    t.text = "a\r\nb\\nc";
    t.colour1 = 0x000000;
    auto& empty = Harness::add(page, KIND_TEXT, "Empty", {0, 0, 3, 4});
    (void)empty;
    auto& clone = Harness::add(page, KIND_TEXT, "C", {100, 10, 101, 11});
    clone.isClone = 1;
    clone.text = "T";
    h.make({200, 120});
    h.presenter->start();
    const gfx::Surface s = h.render();
    const document::ObjectRecord& text = page.objects[0];
    // The grown height must hold three equal line heights, each over 10 pixels.
    const int lineHeight = (text.rect.bottom - text.rect.top) / 3;
    EXPECT_GT(lineHeight, 10);
    EXPECT_EQ((text.rect.bottom - text.rect.top) % 3, 0);  // three lines
    EXPECT_GT(text.rect.right - text.rect.left, 3);
    EXPECT_EQ(text.rect.left, 10);  // the referenced object stays where it is
    EXPECT_EQ(page.objects[1].rect, (document::Rect{0, 0, 3, 4}));  // empty text: unchanged
    const document::ObjectRecord& c = page.objects[2];
    EXPECT_EQ(c.rect.right - c.rect.left, text.rect.right - text.rect.left);
    EXPECT_EQ(c.rect.bottom - c.rect.top, text.rect.bottom - text.rect.top);
    // The clone shows the same pixels at its own place.
    const gfx::Pixel white = px(0xFFFFFF);
    int diffs = 0;
    for (int y = 10; y < text.rect.bottom; ++y)
        for (int x = 10; x < text.rect.right; ++x) diffs += s.at(x, y) != s.at(x + 90, y);
    EXPECT_EQ(diffs, 0);
    EXPECT_GT(inkPixels(s, {10, 10, text.rect.right, text.rect.bottom}, white), 5);
    EXPECT_EQ(c.isClone, 1);
    EXPECT_EQ(text.isClone, 0);
}

// param1 1 selects smooth text. With white ink on black, the low byte of each pixel shows both
// full coverage (0xFF) and values in between.
TEST(Render, SmoothTextMixesInkAndBackground) {
    Harness h;
    document::Page& page = h.addPage("P");
    page.backgroundColor = 0x000000;
    auto& t = Harness::add(page, KIND_TEXT, "T", {0, 0, 1, 1});
    t.text = "Hello";
    t.param1 = 1;
    t.colour1 = 0xFFFFFF;
    h.make();
    h.presenter->start();
    const gfx::Surface s = h.render();
    bool partial = false, full = false;
    for (int y = 0; y < t.rect.bottom; ++y)
        for (int x = 0; x < t.rect.right; ++x) {
            const gfx::Pixel p = s.at(x, y) & 0xFF;
            partial |= p != 0 && p != 0xFF;
            full |= p == 0xFF;
        }
    EXPECT_TRUE(partial);  // coverage levels between background and ink
    EXPECT_TRUE(full);
}

TEST(Render, BitmapsKeysBlendAndSecondPicture) {
    Harness h;
    document::Page& page = h.addPage("P");
    page.backgroundColor = 0x000000;
    auto& keyed = Harness::add(page, KIND_BITMAP, "K", {0, 0, 4, 4});
    keyed.picture(1) = solidPicture(4, 4, 255, 255, 255);
    keyed.picture(1).rgb[0] = 255;  // first pixel red = key
    keyed.picture(1).rgb[1] = 0;
    keyed.picture(1).rgb[2] = 0;
    // transparent1 makes pixels equal to colour1 show what lies below; colour1 0x0000FF is red in
    // ColorRef order and matches the first pixel.
    keyed.transparent1 = 1;
    keyed.colour1 = 0x0000FF;
    auto& blended = Harness::add(page, KIND_BITMAP, "B", {10, 0, 14, 4});
    blended.picture(1) = solidPicture(4, 4, 255, 255, 255);
    blended.blend = 1;
    blended.opacity = 0.5;
    auto& second = Harness::add(page, KIND_BITMAP, "S", {20, 0, 24, 4});
    second.picture(1) = solidPicture(4, 4, 0, 255, 0);
    second.styleA = 1;  // no picture 2: picture 1 shows
    auto& filled = Harness::add(page, KIND_BITMAP, "F", {30, 0, 40, 10});
    filled.fillBackground = 1;
    filled.fillColour = 0x00FFFF;
    filled.picture(1) = solidPicture(2, 2, 0, 0, 255);
    // The scroll offset moves the 2×2 picture to start at (33,33), and the fill colour covers the
    // rest of the object.
    filled.scroll = {3, 3};
    Harness::add(page, KIND_BITMAP, "Missing", {50, 0, 60, 10});
    auto& masked = Harness::add(page, KIND_BITMAP, "M", {60, 0, 62, 1});
    masked.picture(1) = solidPicture(2, 1, 200, 200, 200);
    masked.picture(3) = solidPicture(1, 1, 0, 0, 0);  // mask red 0: background shows
    masked.blend = 1;
    masked.opacity = 1.0;
    h.make();
    h.presenter->start();
    const gfx::Surface s = h.render();
    EXPECT_EQ(s.at(0, 0), px(0x000000));  // keyed pixel leaves the page colour
    EXPECT_EQ(s.at(1, 0), px(0xFFFFFF));
    // 0x7F = 127 per channel, the same rounding as blendPicture at half opacity.
    EXPECT_EQ(s.at(11, 1), px(0x7F7F7F));  // half of white over black
    EXPECT_EQ(s.at(21, 1), px(0x00FF00));
    EXPECT_EQ(s.at(30, 0), px(0x00FFFF));  // filled background
    EXPECT_EQ(s.at(33, 3), px(0xFF0000));  // picture moved by its scroll offset
    // A bitmap with no picture draws nothing; the page's black stays.
    EXPECT_EQ(s.at(55, 5), px(0x000000));
    // Mask red 0 at full opacity gives zero coverage, so the picture's grey never shows.
    EXPECT_EQ(s.at(60, 0), px(0x000000));
}

TEST(Render, BitmapButtonFormsAndMatrix) {
    Harness h;
    document::Page& page = h.addPage("P");
    page.backgroundColor = 0x000000;
    auto& three = Harness::add(page, KIND_BITMAP_BUTTON, "Three", {0, 0, 4, 4});
    three.picture(1) = solidPicture(4, 4, 255, 0, 0);
    three.picture(2) = solidPicture(4, 4, 0, 255, 0);
    three.picture2Offset = {1, 1};
    auto& shaped = Harness::add(page, KIND_BITMAP_BUTTON, "Shaped", {10, 0, 12, 2});
    shaped.param2 = 1;
    shaped.picture(1) =
        solidPicture(4, 4, 0, 0, 255);  // mask quarter blue too: alpha 0 for state 0
    // The 2×2 yellow picture appears as ColorRef 0x00FFFF at (25,3) inside the matrix.
    auto& m = Harness::add(page, KIND_MATRIX, "M", {20, 0, 26, 4});
    m.styleA = 3;
    m.styleB = 2;
    m.styleD = 0x101;  // initial value: low byte 1
    m.picture(1) = solidPicture(2, 2, 255, 255, 0);
    h.make();
    h.presenter->start();
    gfx::Surface s = h.render();
    EXPECT_EQ(s.at(0, 0), px(0x0000FF));
    EXPECT_EQ(s.at(10, 0), px(0x000000));  // alpha 0: background
    EXPECT_EQ(s.at(25, 3), px(0x00FFFF));
    // pointerState 1 draws picture 2, moved by picture2Offset (1,1), so (0,0) is no longer covered
    // and shows the background.
    h.presenter->stage().runtime(page.objects[0]).pointerState = 1;
    s = h.render();
    EXPECT_EQ(s.at(0, 0), px(0x000000));
    EXPECT_EQ(s.at(1, 1), px(0x00FF00));
    h.presenter->stage().runtime(page.objects[0]).pointerState = 2;  // no picture 3: nothing
    s = h.render();
    EXPECT_EQ(s.at(1, 1), px(0x000000));
}

TEST(Render, LayerOrderBackgroundsAndTiling) {
    Harness h;
    document::Page& first = h.addPage("First");
    first.hasPicture = 1;
    first.background = solidPicture(30, 30, 0, 0, 255);
    first.tilePicture = 1;
    document::Page& second = h.addPage("Second");
    second.useFirstPageBackground = 1;
    auto& a = Harness::add(h.project.masterPage, KIND_RECTANGLE, "Under", {0, 0, 20, 20});
    a.colour1 = 0xFF0000;
    // styleA 9 is not a border value, so all three rectangles draw their fill only and the
    // overlaps show the layer order directly.
    a.styleA = 9;
    auto& b = Harness::add(second, KIND_RECTANGLE, "Mid", {10, 10, 30, 30});
    b.colour1 = 0x00FF00;
    b.styleA = 9;
    auto& c = Harness::add(h.project.masterLayer, KIND_RECTANGLE, "Over", {20, 20, 40, 40});
    c.colour1 = 0x0000FF;
    c.styleA = 9;
    h.project.settings.drawBorder = 1;
    h.make({100, 50});
    h.presenter->start();
    // The expected pixels show the second page afterwards: its "Mid" object appears and its
    // background follows the first page's setting.
    h.presenter->switchPage(-1, -1, 3, "");
    const gfx::Surface s = h.render();
    EXPECT_EQ(s.at(5, 5), px(0xFF0000));    // master page object, lowest
    EXPECT_EQ(s.at(15, 15), px(0x00FF00));  // page object above it
    EXPECT_EQ(s.at(25, 25), px(0x0000FF));  // master layer object on top
    // The first page's blue (0,0,255) background, tiled, shows through where no object lies;
    // ColorRef order makes it 0xFF0000.
    EXPECT_EQ(s.at(50, 45), px(0xFF0000));  // the first page's tiled background
    // drawBorder paints the window's outermost pixels black: the bottom-left corner and the right
    // edge of the 100×50 canvas.
    EXPECT_EQ(s.at(0, 49), px(0x000000));   // the project's border
    EXPECT_EQ(s.at(99, 10), px(0x000000));
}

TEST(Render, SmallTiledPicturesRepeatExactly) {
    // Pictures smaller than a tile the painter builds: every page pixel repeats the corner tile.
    struct Case {
        int w, h;
    } cases[] = {{3, 2}, {1, 1}, {1, 70}, {70, 1}, {64, 64}, {65, 3}};
    for (const Case& c : cases) {
        Harness h;
        document::Page& page = h.addPage("P");
        page.hasPicture = 1;
        page.tilePicture = 1;
        page.background = solidPicture(c.w, c.h, 0, 0, 0);
        for (size_t i = 0; i < page.background.rgb.size(); i += 3) {  // distinct pixels
            const size_t n = i / 3;
            page.background.rgb[i] = static_cast<uint8_t>(n * 37);
            page.background.rgb[i + 1] = static_cast<uint8_t>(n / 7);
            page.background.rgb[i + 2] = static_cast<uint8_t>(200 - n % 50);
        }
        h.make({150, 90});
        h.presenter->start();
        const gfx::Surface s = h.render();
        int wrong = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 150; ++x) wrong += s.at(x, y) != s.at(x % c.w, y % c.h);
        EXPECT_EQ(wrong, 0) << c.w << "x" << c.h;
        // The first and last tile pixels must differ, so a single-colour fill cannot pass. The
        // modulo keeps the index inside the 150×90 canvas, for example (69,0) for the 70×1 case.
        if (c.w * c.h > 1) {
            EXPECT_NE(s.at(0, 0), s.at((c.w - 1) % 150, (c.h - 1) % 90));
        }
    }
}

TEST(Render, OnlyTheInvalidAreaIsRepaintedAndHugeRectsAreSafe) {
    Harness h;
    document::Page& page = h.addPage("P");
    page.backgroundColor = 0xFFFFFF;
    auto& big =
        Harness::add(page, KIND_RECTANGLE, "Huge", {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    big.colour1 = 0x00FF00;
    auto& zero = Harness::add(page, KIND_ELLIPSE, "Zero", {5, 5, 5, 5});
    (void)zero;
    auto& text =
        Harness::add(page, KIND_TEXT, "Far", {INT32_MAX - 2, INT32_MAX - 2, INT32_MAX, INT32_MAX});
    text.text = "far away";
    auto& para = Harness::add(page, KIND_PARAGRAPH, "Para", {0, 0, 10, 3});
    para.text = "narrow paragraph with words";
    h.make({50, 50});
    h.presenter->start();
    // The frame starts filled with a raw value that no object uses, so any untouched pixel can be
    // recognised.
    gfx::Surface frame(50, 50, 0x123456);
    // clearInvalid drops the area that start() marked, so only the 10…20 square is left to
    // repaint.
    h.presenter->clearInvalid();
    h.presenter->invalidate(gfx::Rect{10, 10, 20, 20});
    // paint returns the rectangle it repainted and then empties the invalid area, so the second
    // call returns an empty rectangle.
    EXPECT_EQ(h.presenter->paint(frame), (gfx::Rect{10, 10, 20, 20}));
    EXPECT_EQ(frame.at(15, 15), px(0x00FF00));
    EXPECT_EQ(frame.at(5, 5), 0x123456u);            // outside the invalid area: untouched
    EXPECT_TRUE(h.presenter->paint(frame).empty());  // nothing left to paint
}

TEST(Render, WithoutFontsTextsDrawNothingAndKeepASize) {
    Harness h;
    document::Page& page = h.addPage("P");
    page.backgroundColor = 0xFFFFFF;
    auto& t = Harness::add(page, KIND_TEXT, "T", {5, 5, 6, 6});
    t.text = "no font";
    auto& smooth = Harness::add(page, KIND_TEXT, "S", {5, 30, 6, 31});
    smooth.text = "no font";
    smooth.param1 = 1;
    Harness::add(page, KIND_TEXT_BUTTON, "B", {5, 50, 60, 70}).text = "button";
    Harness::add(page, KIND_PARAGRAPH, "P", {70, 5, 150, 60}).text = "words without a font";
    h.make();
    // The font service is removed after make and before start, so every text is measured and drawn
    // without fonts.
    h.presenter->services().fonts = nullptr;
    h.presenter->start();
    const gfx::Surface s = h.render();
    // Lines measure 0 high, yet the rectangle still grows by 10 pixels, from top 5 to bottom 15.
    EXPECT_EQ(page.objects[0].rect.bottom, 15);  // lines measure 0 high: 10 pixels
    // The checked area covers both texts, but not the button at y 50 or the paragraph at x 70.
    EXPECT_EQ(inkPixels(s, {5, 5, 60, 45}, px(0xFFFFFF)), 0);
}

TEST(Render, MissingPluginIsShownWhateverItsVisibilityFlags) {
    // A plug-in decides about its own visibility: a library that did not load is reported in
    // the object's rectangle even when the object is hidden or not shown.
    Harness h;
    document::Page& page = h.addPage("P");
    page.backgroundColor = 0xFFFFFF;
    const document::Rect rects[] = {{0, 0, 150, 30}, {0, 40, 150, 70}, {0, 80, 150, 110}};
    for (int i = 0; i < 3; ++i) {
        auto& plugin = Harness::add(page, KIND_PLUGIN, "Plug" + std::to_string(i), rects[i]);
        plugin.text = "Plugins/missing.so";
        plugin.hidden = i == 1 ? 1 : 0;
        plugin.shown = i == 2 ? 0 : 1;
    }
    h.make({160, 120});
    h.presenter->start();
    const gfx::Surface s = h.render();
    for (const document::Rect& r : rects)
        EXPECT_GT(inkPixels(s, {r.left, r.top, r.right, r.bottom}, px(0xFFFFFF)), 20);
}
