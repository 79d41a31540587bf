/*
 * Tests text drawing through the font and codepage layers and the canvas that uses them. Windows
 * face names are mapped to installed substitutes and each substitution is logged once. `LogFont`
 * heights and stored font records become the metrics and widths that `Canvas` measures with.
 * `TextFixture` pairs a `FontLibrary` that records its messages with a white surface and a canvas
 * drawing transparent text. Golden tests compare whole pictures, while behaviour tests check
 * return values, rectangles and the current position.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "gfx/canvas.h"
#include "gfx/picture.h"
#include "test_util.h"

namespace kvr::gfx {
namespace {

// Builds a `LogFont` from a face, a height in the Windows sign convention and a weight, where 400
// is the default weight and 700 is used for bold below.
LogFont face(const char* name, std::int32_t height, std::int32_t weight = 400) {
    LogFont lf;
    lf.faceName = name;
    lf.height = height;
    lf.weight = weight;
    return lf;
}

// Members are initialised in declaration order, so `log` exists before `fonts` is given the
// callback that appends to it, and `surface` is built before `canvas` binds to it.
struct TextFixture {
    std::vector<std::string> log;
    // Each message the library reports is appended to `log`, which lets tests count substitutions.
    FontLibrary fonts{[this](std::string_view m) { log.emplace_back(m); }};
    Surface surface;
    Canvas canvas;
    // Fills the surface with white (0xFFFFFF) and uses transparent background mode, so only glyph
    // pixels change unless a test switches to opaque.
    TextFixture(int w, int h) : surface(w, h, 0xFFFFFF), canvas(surface) {
        canvas.setBkMode(BkMode::Transparent);
    }
    // Creates a font from the description and selects it into the canvas, so later `textOut` and
    // `textExtent` calls use it.
    void use(const LogFont& lf) { canvas.selectFont(fonts.create(lf)); }
    image::Picture picture() const { return fromSurface(surface); }
};

// Face matching ignores case, as "times new roman" shows. An unknown face falls back to Liberation
// Sans, and a face that is already installed maps to itself.
TEST(Fonts, WindowsFacesResolveToMetricCompatibleSubstitutes) {
    FontLibrary fonts;
    EXPECT_EQ(fonts.resolveFamily("Arial"), "Liberation Sans");
    EXPECT_EQ(fonts.resolveFamily("times new roman"), "Liberation Serif");
    EXPECT_EQ(fonts.resolveFamily("Courier New"), "Liberation Mono");
    EXPECT_EQ(fonts.resolveFamily("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(fonts.resolveFamily("Verdana"), "DejaVu Sans");
    EXPECT_EQ(fonts.resolveFamily("Tahoma"), "DejaVu Sans Condensed");
    EXPECT_EQ(fonts.resolveFamily("Comic Sans MS"), "DejaVu Sans");
    EXPECT_EQ(fonts.resolveFamily("No Such Face"), "Liberation Sans");
    EXPECT_EQ(fonts.resolveFamily("DejaVu Serif"), "DejaVu Serif");  // installed faces stay
}

// Arial is created twice but logged once, and Liberation Sans needs no substitution, so the log
// holds exactly two entries: Arial first, then the missing face.
TEST(Fonts, EachSubstitutionIsLoggedOnce) {
    TextFixture t(1, 1);
    t.fonts.create(face("Arial", 20));
    t.fonts.create(face("Arial", 30));
    t.fonts.create(face("Missing Face", 12));
    t.fonts.create(face("Liberation Sans", 12));
    ASSERT_EQ(t.log.size(), 2u);
    EXPECT_NE(t.log[0].find("'Arial'"), std::string::npos);
    EXPECT_NE(t.log[0].find("Liberation Sans"), std::string::npos);
    EXPECT_NE(t.log[1].find("'Missing Face'"), std::string::npos);
}

// A positive height is the cell height, so ascent plus descent is 20. A negative height is the em
// height: 0.905 × 20 rounds to an ascent of 18 and 0.212 × 20 rounds to a descent of 4. The cell
// is then 22, which leaves an internal leading of 2. A height of 0 still gives a positive default.
TEST(Fonts, HeightFollowsTheWindowsSignConvention) {
    FontLibrary fonts;
    const auto cell = fonts.create(face("Arial", 20));
    EXPECT_EQ(cell->metrics().height, 20);
    EXPECT_EQ(cell->metrics().ascent + cell->metrics().descent, 20);
    const auto em = fonts.create(face("Arial", -20));
    // Liberation Sans: ascent 0.905 em, descent 0.212 em.
    EXPECT_EQ(em->metrics().ascent, 18);
    EXPECT_EQ(em->metrics().descent, 4);
    EXPECT_EQ(em->metrics().internalLeading, 2);
    const auto def = fonts.create(face("Arial", 0));
    EXPECT_GT(def->metrics().height, 0);
}

TEST(Fonts, WidthWeightAndStylesChangeTheRun) {
    FontLibrary fonts;
    Surface s(1, 1);
    Canvas c(s);
    // Selects the font before measuring, so every call is measured with its own description.
    auto width = [&](LogFont lf, const char* text) {
        c.selectFont(fonts.create(lf));
        return c.textExtent(text).cx;
    };
    const LogFont base = face("Arial", -16);
    LogFont wide = base;
    wide.width = 16;
    LogFont bold = base;
    bold.weight = 700;
    // A width of 16 on a 16-pixel em widens the run, and so does weight 700.
    EXPECT_GT(width(wide, "Hello"), width(base, "Hello"));
    EXPECT_GT(width(bold, "Hello"), width(base, "Hello"));
    // Courier New resolves to a monospaced face, so narrow and wide letters give the same extent.
    EXPECT_EQ(width(face("Courier New", -16), "iiii"), width(face("Courier New", -16), "MMMM"));
    EXPECT_EQ(width(base, ""), 0);
    // Extents add up across a split, so no spacing is gained or lost between "ab" and "cd".
    EXPECT_EQ(width(base, "ab") + width(base, "cd"), width(base, "abcd"));
    EXPECT_EQ(c.textExtent("x").cy, c.textMetrics().height);
}

// The stored record is read at fixed offsets: height at byte 0, weight at 16, italic at 20,
// character set at 23 and the face name from 28. A 59-byte buffer is refused, so at least 60 bytes
// are needed.
TEST(Fonts, StoredLogFontIsRead) {
    std::uint8_t raw[60] = {};
    raw[0] = 0xEC;
    raw[1] = 0xFF;
    raw[2] = 0xFF;
    raw[3] = 0xFF;  // -20
    raw[16] = 0xBC;
    raw[17] = 0x02;  // 700
    raw[20] = 1;
    raw[23] = 204;
    std::memcpy(raw + 28, "Times New Roman", 15);
    LogFont lf;
    ASSERT_TRUE(LogFont::fromBytes(raw, sizeof raw, lf));
    EXPECT_EQ(lf.height, -20);
    EXPECT_EQ(lf.weight, 700);
    EXPECT_EQ(lf.italic, 1);
    EXPECT_EQ(lf.charSet, 204);
    EXPECT_EQ(lf.faceName, "Times New Roman");
    EXPECT_FALSE(LogFont::fromBytes(raw, 59, lf));
}

// The character set picks the codepage that turns bytes into code points. Character set 1 uses the
// codepage passed to the constructor, and an unknown codepage name falls back to CP1252. A lead
// byte without its trail byte decodes to U+FFFD.
TEST(Codepages, CharacterSetSelectsTheDecoder) {
    CodepageDecoder d;
    EXPECT_EQ(d.decode("\x80", d.codepageForCharset(0)), U"\u20AC");
    EXPECT_EQ(d.decode("\x81", d.codepageForCharset(0)), U"\u0081");  // hole keeps its number
    EXPECT_EQ(d.decode("\xC0", d.codepageForCharset(204)), U"\u0410");
    EXPECT_EQ(d.decode("\xC0", d.codepageForCharset(238)), U"\u0154");
    EXPECT_EQ(d.decode("\xC1", d.codepageForCharset(161)), U"\u0391");
    EXPECT_EQ(d.decode("\xF0", d.codepageForCharset(2)), U"\u00F0");  // symbol: raw
    EXPECT_EQ(d.decode("\x82\xA0", "CP932"), U"\u3042");
    EXPECT_EQ(d.decode("\x82", "CP932"), U"\uFFFD");  // truncated
    CodepageDecoder cyr("CP1251");
    EXPECT_EQ(cyr.decode("\xC0", cyr.codepageForCharset(1)), U"\u0410");
    CodepageDecoder bogus("NOT-A-CODEPAGE");
    EXPECT_EQ(bogus.defaultCodepage(), "CP1252");
}

// The variable is set before the `FontLibrary` inside the inner scope is constructed. With only
// the directory named in this configuration visible, DejaVu Serif first resolves to Liberation
// Sans, then resolves to itself once its file is installed at run time.
TEST(Fonts, FontsInstalledAtRunTimeAreFound) {
    // A configuration that knows only the Liberation fonts.
    const auto dir = std::filesystem::temp_directory_path() / "kvr_gfx_install_test";
    std::filesystem::create_directories(dir);
    const auto conf = dir / "fonts.conf";
    {
        std::ofstream f(conf);
        f << "<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/liberation2</dir>"
             "<cachedir>/tmp/kvrplayer-test-fontcache</cachedir></fontconfig>";
    }
    // The previous value is copied into `keep` before `setenv`, because the pointer from `getenv`
    // may not stay valid once the variable changes.
    const char* old = std::getenv("FONTCONFIG_FILE");
    const std::string keep = old ? old : "";
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    {
        // The inner scope destroys the library before the environment is restored.
        FontLibrary fonts;
        EXPECT_EQ(fonts.create(face("DejaVu Serif", 20))->family(), "Liberation Sans");
        EXPECT_FALSE(fonts.installFont((dir / "missing.ttf").string()));
        ASSERT_TRUE(fonts.installFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
        EXPECT_EQ(fonts.create(face("DejaVu Serif", 20))->family(), "DejaVu Serif");
    }
    // Restores the earlier value, or removes the variable if it was unset, so later tests see the
    // original configuration.
    if (old)
        setenv("FONTCONFIG_FILE", keep.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
}

// --- Golden pictures -------------------------------------------------------------------------

TEST(TextGolden, Faces) {
    TextFixture t(260, 130);
    const char* faces[] = {"Arial",  "Times New Roman", "Courier New",  "MS Sans Serif",
                           "Tahoma", "Verdana",         "Comic Sans MS"};
    int y = 0;
    for (const char* f : faces) {
        t.use(face(f, -14));
        // Each face is drawn 18 pixels below the previous one. The two bytes above 0x7F at the end
        // also exercise the codepage path for non-ASCII bytes.
        t.canvas.textOut(2, y, (std::string(f) + ": Quick fox 0123 \xC4\xE9").c_str());
        y += 18;
    }
    test::expectGolden("text_faces", t.picture());
}

TEST(TextGolden, SizesAndWeights) {
    TextFixture t(300, 150);
    int y = 0;
    // Positive heights are cell heights and negative ones are em heights, so both conventions
    // share one picture.
    for (int h : {8, -11, 16, -24, 36}) {
        t.use(face("Arial", h));
        t.canvas.textOut(2, y, "Height Mg");
        t.use(face("Arial", h, 700));
        t.canvas.textOut(150, y, "Bold Mg");
        // The row steps by the height of the bold font, because that is the font selected last.
        y += t.canvas.textMetrics().height;
    }
    test::expectGolden("text_sizes", t.picture());
}

TEST(TextGolden, StylesAndColours) {
    TextFixture t(240, 110);
    LogFont lf = face("Times New Roman", -18);
    lf.italic = 1;
    t.use(lf);
    t.canvas.textOut(2, 0, "Italic serif");
    lf = face("Arial", -18);
    lf.underline = 1;
    t.use(lf);
    // Colours here are written as 0x00BBGGRR, so 0x0000FF draws red and 0x00FFFF is the yellow
    // opaque background behind the struck line.
    t.canvas.setTextColor(0x0000FF);
    t.canvas.textOut(2, 25, "Underlined red");
    lf.underline = 0;
    lf.strikeOut = 1;
    t.use(lf);
    t.canvas.setTextColor(0x000000);
    t.canvas.setBkMode(BkMode::Opaque);
    t.canvas.setBkColor(0x00FFFF);
    t.canvas.textOut(2, 50, "Struck, opaque");
    LogFont dejavuItalic = face("DejaVu Sans Mono", -16);
    dejavuItalic.italic = 1;
    dejavuItalic.weight = 700;
    t.use(dejavuItalic);
    t.canvas.setBkMode(BkMode::Transparent);
    t.canvas.textOut(2, 80, "Bold italic mono");
    test::expectGolden("text_styles", t.picture());
}

TEST(TextGolden, Escapement) {
    TextFixture t(200, 200);
    // Escapement is in tenths of a degree, so 450 is 45° and 2700 is 270°. All five runs start at
    // the centre point.
    for (int esc : {0, 450, 900, 1800, 2700}) {
        LogFont lf = face("Arial", -14);
        lf.escapement = esc;
        t.use(lf);
        t.canvas.textOut(100, 100, "Angle text");
    }
    test::expectGolden("text_escapement", t.picture());
}

TEST(TextGolden, Alignment) {
    TextFixture t(200, 120);
    t.use(face("Arial", -14));
    // A blue vertical line at x = 100 marks the reference x of every `textOut`.
    t.canvas.selectPen({PenStyle::Solid, 1, 0x0000FF});
    t.canvas.moveTo(100, 0);
    t.canvas.lineTo(100, 120);
    const unsigned modes[] = {ta::kLeft, ta::kCenter, ta::kRight, ta::kLeft | ta::kBaseline,
                              ta::kCenter | ta::kBottom};
    int y = 5;
    for (unsigned m : modes) {
        t.canvas.setTextAlign(m);
        // Each horizontal line marks the reference y, so the picture shows where each alignment
        // mode places the run relative to that point.
        t.canvas.moveTo(0, y);
        t.canvas.lineTo(200, y);
        t.canvas.textOut(100, y, "Aligned");
        y += 24;
    }
    test::expectGolden("text_align", t.picture());
}

TEST(TextGolden, DrawTextFlags) {
    TextFixture t(240, 160);
    t.use(face("Arial", -13));
    Rect boxes[] = {{5, 5, 115, 35},
                    {125, 5, 235, 35},
                    {5, 45, 115, 155},
                    {125, 45, 235, 75},
                    {125, 85, 235, 115}};
    // Each frame is drawn one pixel outside its box, so text that is clipped to the box never
    // covers its own frame.
    for (const Rect& r : boxes) t.canvas.frameRect(inflate(r, 1, 1), Brush::solid(0xC0C0C0));
    // Each rectangle is copied first because `drawText` takes it by reference and can change it,
    // as `kCalcRect` does below.
    Rect r0 = boxes[0];
    t.canvas.drawText("Centred", r0, dt::kCenter | dt::kVCenter | dt::kSingleLine);
    Rect r1 = boxes[1];
    // In prefix processing, '&' underlines the next letter and "&&" prints a single ampersand.
    t.canvas.drawText("&File && more", r1, dt::kRight | dt::kBottom | dt::kSingleLine);
    Rect r2 = boxes[2];
    t.canvas.drawText("Words wrap inside the box when they do not fit on one line.\nNew line.", r2,
                      dt::kWordBreak | dt::kCenter);
    Rect r3 = boxes[3];
    t.canvas.drawText("A long line that is cut with an ellipsis", r3,
                      dt::kSingleLine | dt::kEndEllipsis | dt::kNoPrefix);
    Rect r4 = boxes[4];
    // Without a break or an ellipsis flag, the long line is cut at the rectangle's right edge.
    t.canvas.drawText("Clipped to its rectangle, far too long", r4, dt::kSingleLine);
    test::expectGolden("text_drawtext", t.picture());
}

// --- Behaviour -------------------------------------------------------------------------------

TEST(DrawText, CalcRectMeasuresWithoutDrawing) {
    TextFixture t(50, 50);
    t.use(face("Arial", 20));
    Rect r{10, 10, 10, 10};
    // "\r\n" splits the text into two 20-pixel lines, so the height is 40 and the bottom becomes
    // 10 + 40 = 50. The width is that of the longer line "cdef", and no pixel is drawn.
    const int h = t.canvas.drawText("ab\r\ncdef", r, dt::kCalcRect);
    EXPECT_EQ(h, 40);
    EXPECT_EQ(r.bottom, 50);
    EXPECT_EQ(r.right - r.left, t.canvas.textExtent("cdef").cx);
    EXPECT_EQ(test::art(t.surface).find('#'), std::string::npos);
}

TEST(DrawText, ReturnsOffsetToTheBottomWhenCentred) {
    TextFixture t(50, 50);
    t.use(face("Arial", 20));
    Rect r{0, 0, 50, 40};
    // The return value is the offset of the text's bottom from the rectangle top. Centred, a
    // 20-pixel line in a 40-pixel box starts at 10 and ends at 30. Uncentred, it starts at 0 and
    // ends at 20.
    EXPECT_EQ(t.canvas.drawText("x", r, dt::kSingleLine | dt::kVCenter), 30);
    EXPECT_EQ(t.canvas.drawText("x", r, dt::kSingleLine), 20);
}

TEST(TextOut, UpdateCurrentPositionAdvancesByTheRun) {
    TextFixture t(100, 30);
    t.use(face("Arial", 20));
    // With `kUpdateCp` set, the x and y passed to `textOut` are ignored. The run starts at the
    // current position (5, 0), and the position moves right by the run's width.
    t.canvas.setTextAlign(ta::kUpdateCp);
    t.canvas.moveTo(5, 0);
    t.canvas.textOut(0, 0, "abc");
    EXPECT_EQ(t.canvas.currentPosition().x, 5 + t.canvas.textExtent("abc").cx);
}

// With no font selected, drawing leaves the white surface unchanged, and both `drawText` and
// `textExtent` return zero.
TEST(TextOut, NoFontDrawsAndMeasuresNothing) {
    Surface s(10, 10, 0xFFFFFF);
    Canvas c(s);
    c.textOut(0, 0, "text");
    Rect r{0, 0, 10, 10};
    EXPECT_EQ(c.drawText("text", r, 0), 0);
    EXPECT_EQ(c.textExtent("text"), (Size{0, 0}));
    EXPECT_EQ(test::art(s).find('#'), std::string::npos);
}

}  // namespace
}  // namespace kvr::gfx
