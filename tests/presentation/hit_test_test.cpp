// The fine hit test, case by case: rectangles, shaped buttons, outlines, masks and pictures.
#include "presentation/hit_test.h"

#include <gtest/gtest.h>

#include "document/kinds.h"

using namespace kvr;
using namespace kvr::presentation;
using namespace kvr::document;

namespace {

// Appends w * h copies of the same r, g, b triple in row order.
Picture solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    Picture p;
    p.width = w;
    p.height = h;
    for (int i = 0; i < w * h; ++i) p.rgb.insert(p.rgb.end(), {r, g, b});
    return p;
}

// Every object built here is interactive unless a test clears the flag.
ObjectRecord object(int kind, Rect rect) {
    ObjectRecord o;
    o.kind = kind;
    o.rect = rect;
    o.interactive = 1;
    return o;
}

// A 4×4 shaped-button sheet whose mask quarter (bottom right) has alpha 200 for state 0 and 1
// and 5 for state 2 in its left column, and 0 everywhere in its right column.
ObjectRecord shapedButton() {
    // The rectangle covers 2×2 page pixels, while the sheet is 4×4. The loop writes only column 2
    // of rows 2 and 3, so column 3 of the mask quarter stays at 0.
    ObjectRecord o = object(KIND_BITMAP_BUTTON, {10, 10, 12, 12});
    o.param2 = 1;
    o.picture(1) = solid(4, 4, 0, 0, 0);
    for (int y = 2; y < 4; ++y) {
        uint8_t* px = o.picture(1).at(2, y);
        px[0] = 200, px[1] = 200, px[2] = 5;
    }
    return o;
}

}  // namespace

TEST(HitTest, FineTestTable) {
    // Its right edge at x = 50 lies outside the rectangle in the fine test, but a margin of 1
    // brings it inside.
    ObjectRecord reversed = object(KIND_RECTANGLE, {50, 40, 10, 20});  // stored right-to-left
    ObjectRecord triangle = object(KIND_OUTLINE_HOT_SPOT, {0, 0, 20, 20});
    triangle.outlinePoints = {{0, 0}, {19, 0}, {0, 19}};
    // The one path point is what makes the outline rule apply: noPath clears it and falls back to
    // the picture rule, which hits at (17, 17) even though that point lies outside the triangle.
    triangle.pathPoints = {{0, 0}};
    ObjectRecord noPath = triangle;
    noPath.pathPoints.clear();
    ObjectRecord filled = object(KIND_BITMAP, {0, 0, 20, 20});
    filled.fillBackground = 1;
    filled.picture(1) = solid(5, 5, 1, 2, 3);
    ObjectRecord masked = object(KIND_BITMAP, {0, 0, 20, 20});
    masked.blend = 1;
    masked.picture(1) = solid(20, 20, 9, 9, 9);
    masked.picture(3) = solid(20, 20, 0, 0, 0);
    // The red channel decides the mask: 128 at (3, 3) hits and 127 at (4, 3) misses, so the
    // threshold lies between them.
    masked.picture(3).at(3, 3)[0] = 128;
    masked.picture(3).at(4, 3)[0] = 127;
    ObjectRecord keyed = object(KIND_HOT_SPOT, {0, 0, 20, 20});
    keyed.picture(1) = solid(10, 10, 255, 0, 255);
    // Changing green to 1 makes (1, 1) the only pixel that differs from the key colour 0xFF00FF,
    // so it is the only one that hits.
    keyed.picture(1).at(1, 1)[1] = 1;
    keyed.transparent1 = 1;
    keyed.colour1 = 0xFF00FF;
    ObjectRecord scrolled = keyed;
    // Scrolling by 5 shifts the picture: page point (6, 6) lands on picture pixel (1, 1) and hits,
    // while (2, 2) lies left of the picture and misses.
    scrolled.scroll = {5, 5};
    ObjectRecord bare = object(KIND_BITMAP, {0, 0, 20, 20});
    ObjectRecord second = object(KIND_BITMAP, {0, 0, 20, 20});
    // With styleA 1 the 4×4 second picture is tested, so (10, 10) lies beyond it and misses, even
    // though the first picture covers the whole rectangle.
    second.styleA = 1;
    second.picture(1) = solid(20, 20, 1, 1, 1);
    second.picture(2) = solid(4, 4, 1, 1, 1);
    const ObjectRecord shaped = shapedButton();
    ObjectRecord thin = shapedButton();
    // A sheet one pixel wide gives a miss even at a point that hits on the full 4×4 sheet.
    thin.picture(1) = solid(1, 4, 255, 255, 255);

    struct Case {
        const char* what;
        const ObjectRecord* o;
        int state, x, y, margin;
        bool fine, hit;
    };
    const Case cases[] = {
        {"reversed rectangle, inside", &reversed, 0, 10, 20, 0, true, true},
        {"reversed rectangle, right edge excluded", &reversed, 0, 50, 30, 0, true, false},
        {"margin grows the rectangle", &reversed, 0, 50, 30, 1, false, true},
        {"shaped, state 0 over alpha 200", &shaped, 0, 10, 10, 0, true, true},
        {"shaped, state 2 over alpha 5", &shaped, 2, 10, 10, 0, true, false},
        {"shaped, alpha 0", &shaped, 0, 11, 10, 0, true, false},
        {"shaped, coarse test ignores the mask", &shaped, 0, 11, 10, 0, false, true},
        {"shaped sheet one pixel wide", &thin, 0, 10, 10, 0, true, false},
        {"outline, inside the triangle", &triangle, 0, 3, 3, 0, true, true},
        {"outline, outside the triangle", &triangle, 0, 17, 17, 0, true, false},
        {"hot spot without a path: picture rule", &noPath, 0, 17, 17, 0, true, true},
        {"filled background: rectangle", &filled, 0, 15, 15, 0, true, true},
        {"mask red 128 hits", &masked, 0, 3, 3, 0, true, true},
        {"mask red 127 misses", &masked, 0, 4, 3, 0, true, false},
        {"keyed colour misses", &keyed, 0, 0, 0, 0, true, false},
        {"other colour hits", &keyed, 0, 1, 1, 0, true, true},
        {"beyond the picture misses", &keyed, 0, 15, 15, 0, true, false},
        {"scrolled picture: left of it misses", &scrolled, 0, 2, 2, 0, true, false},
        {"scrolled picture: moved pixel hits", &scrolled, 0, 6, 6, 0, true, true},
        {"no picture: rectangle", &bare, 0, 19, 19, 0, true, true},
        {"second picture shown", &second, 0, 10, 10, 0, true, false},
    };
    // Each failing case reports its description, so the table shows which rule broke.
    for (const Case& c : cases)
        EXPECT_EQ(hitsObject(*c.o, c.state, c.x, c.y, c.margin, c.fine), c.hit) << c.what;
}

TEST(HitTest, WhoTakesPartInHitTesting) {
    ObjectRecord plain = object(KIND_TEXT, {0, 0, 5, 5});
    // Clearing interactive keeps plain text out, yet a paragraph and a draggable, unstretched
    // bitmap still take the pointer. Setting hidden excludes an object, while clearing shown does
    // not.
    plain.interactive = 0;
    ObjectRecord paragraph = plain;
    paragraph.kind = KIND_PARAGRAPH;
    ObjectRecord dragged = plain;
    dragged.kind = KIND_BITMAP;
    dragged.draggable = 1;
    dragged.stretchToFit = 0;
    dragged.centrePicture = 0;
    ObjectRecord stretched = dragged;
    stretched.stretchToFit = 1;
    ObjectRecord group = object(KIND_GROUP, {0, 0, 5, 5});
    ObjectRecord hidden = object(KIND_RECTANGLE, {0, 0, 5, 5});
    hidden.hidden = 1;
    ObjectRecord unshown = object(KIND_RECTANGLE, {0, 0, 5, 5});
    unshown.shown = 0;

    EXPECT_FALSE(takesPointer(plain));
    EXPECT_TRUE(takesPointer(paragraph));
    EXPECT_TRUE(takesPointer(dragged));
    EXPECT_FALSE(takesPointer(stretched));
    EXPECT_FALSE(takesPointer(group));
    EXPECT_FALSE(takesPointer(hidden));
    EXPECT_TRUE(takesPointer(unshown));
}
