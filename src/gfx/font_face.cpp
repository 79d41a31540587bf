// A Font: one FreeType face at one size, its Windows-style metrics and its glyph cache.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

#include "gfx/font.h"
#include "gfx/font_engine.h"

namespace kvr::gfx {

namespace {
// Heights beyond ±1000 are clamped to this in open, and width requests are capped at it too.
constexpr std::int32_t kMaxPixelSize = 1000;  // larger requests are drawn at this size
// glyph clears the whole cache at this size, so a Glyph reference it returned stays valid only
// until a later glyph call misses the cache.
constexpr std::size_t kMaxCachedGlyphs = 4096;
constexpr double kPi = 3.14159265358979323846;

std::int32_t roundTo(double v) { return static_cast<std::int32_t>(std::lround(v)); }
}  // namespace

Font::~Font() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

// Fills every metric from lf and the face file. Returns false only when no face was loaded; a
// loaded face that is not scalable still returns true, with the placeholder metrics.
bool Font::open(std::shared_ptr<FontEngine> engine, const std::string& path, int index,
                const LogFont& lf, bool fakeBold, bool fakeItalic) {
    engine_ = std::move(engine);
    log_ = lf;
    path_ = path;
    fakeBold_ = fakeBold;
    fakeItalic_ = fakeItalic;
    codepage_ = engine_->decoder->codepageForCharset(lf.charSet);

    std::int64_t h = lf.height;
    // Height 0 is taken as a 16-pixel cell.
    if (h == 0) h = 16;
    h = std::clamp<std::int64_t>(h, -kMaxPixelSize, kMaxPixelSize);

    FT_Face face = nullptr;
    // An empty path or a missing FreeType library leaves face null, which leads to the placeholder
    // metrics.
    if (!path.empty() && engine_->library &&
        FT_New_Face(engine_->library, path.c_str(), index, &face) != 0)
        face = nullptr;
    face_ = face;

    if (!face || !FT_IS_SCALABLE(face)) {
        // Nothing renderable: keep sensible metrics so layout still works.
        const std::int32_t cell = static_cast<std::int32_t>(h > 0 ? h : -h * 115 / 100);
        metrics_.height = std::max(1, cell);
        metrics_.ascent = metrics_.height * 4 / 5;
        metrics_.descent = metrics_.height - metrics_.ascent;
        metrics_.aveCharWidth = std::max(1, metrics_.height / 2);
        metrics_.maxCharWidth = metrics_.height;
        metrics_.weight = lf.weight ? lf.weight : 400;
        metrics_.italic = lf.italic != 0;
        return face != nullptr;
    }

    family_ = face->family_name ? face->family_name : "";
    const double upem = face->units_per_EM ? face->units_per_EM : 2048;
    const auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    // The OS/2 usWin values are used when present; otherwise the face's ascender and descender are
    // used, the descender being negative in FreeType.
    double winAsc = face->ascender, winDesc = -face->descender;
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
        winAsc = os2->usWinAscent;
        winDesc = os2->usWinDescent;
    }
    // Guards the divisions below when both extents are zero.
    if (winAsc + winDesc <= 0) winAsc = upem, winDesc = 0;

    double ppem;
    // A positive height fixes the cell, so ppem scales winAsc+winDesc to h: with upem 2048, a sum
    // of 2300 and h 23, ppem is 20.48. A negative height is the em size itself, and the cell
    // follows from it.
    if (h > 0) {
        ppem = static_cast<double>(h) * upem / (winAsc + winDesc);
        metrics_.height = static_cast<std::int32_t>(h);
        metrics_.ascent = roundTo(winAsc * h / (winAsc + winDesc));
        metrics_.descent = metrics_.height - metrics_.ascent;
    } else {
        ppem = static_cast<double>(-h);
        metrics_.ascent = roundTo(winAsc * ppem / upem);
        metrics_.descent = roundTo(winDesc * ppem / upem);
        metrics_.height = metrics_.ascent + metrics_.descent;
    }
    const FT_UInt yppem = static_cast<FT_UInt>(std::max(1, roundTo(ppem)));
    const double avgUnits =
        (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) ? os2->xAvgCharWidth : upem / 2;
    FT_UInt xppem = yppem;
    // Scales the horizontal size so that the face's average width matches the request. With yppem
    // 20 and an average of 1000 of 2048 units, the average is 9.77 px; width 8 gives xppem
    // round(20*8/9.77) = 16. The 0.01 floor avoids dividing by zero.
    if (lf.width != 0) {
        const double want =
            std::min<double>(std::abs(static_cast<double>(lf.width)), kMaxPixelSize);
        const double avgAtY = avgUnits * yppem / upem;
        xppem = static_cast<FT_UInt>(
            std::clamp(roundTo(yppem * want / std::max(avgAtY, 0.01)), 1, kMaxPixelSize * 4));
    }
    FT_Set_Pixel_Sizes(face, xppem, yppem);

    // This is the part of the cell above the em size, never negative.
    metrics_.internalLeading = std::max(0, metrics_.height - static_cast<std::int32_t>(yppem));
    if (hhea) {
        // The hhea line gap, less any excess of the Windows extent over the hhea extent (Descender
        // is negative there), clamped at 0.
        const double gap =
            hhea->Line_Gap - ((winAsc + winDesc) - (hhea->Ascender - hhea->Descender));
        metrics_.externalLeading = std::max(0, roundTo(gap * yppem / upem));
    }
    metrics_.aveCharWidth = std::max(1, roundTo(avgUnits * xppem / upem));
    metrics_.maxCharWidth =
        std::max(1, roundTo(static_cast<double>(face->bbox.xMax - face->bbox.xMin) * xppem / upem));
    metrics_.weight = lf.weight ? lf.weight : 400;
    metrics_.italic = lf.italic != 0;

    if (post && post->underlineThickness > 0) {
        // The post table measures with y up, negative below the baseline; negating it gives the
        // positive offset below the baseline that underlinePosition reports.
        underlinePos_ = std::max(1, roundTo(-post->underlinePosition * yppem / upem));
        underlineThick_ = std::max(1, roundTo(post->underlineThickness * yppem / upem));
    } else {
        underlinePos_ = std::max(1, metrics_.descent / 2);
        underlineThick_ = std::max(1, static_cast<std::int32_t>(yppem) / 14);
    }
    if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
        // The OS/2 position lies above the baseline with y up, so it is negated to match the
        // 'below the baseline' convention of the accessors.
        strikePos_ = -roundTo(os2->yStrikeoutPosition * yppem / upem);
        strikeThick_ = std::max(1, roundTo(os2->yStrikeoutSize * yppem / upem));
    } else {
        strikePos_ = -metrics_.ascent / 3;
        strikeThick_ = underlineThick_;
    }

    // Tenths of a degree, reduced modulo one turn: 900 becomes pi/2.
    angle_ = (lf.escapement % 3600) * kPi / 1800.0;
    // A transform is set only when rotation or simulated italic needs one.
    transformed_ = lf.escapement % 3600 != 0 || fakeItalic_;
    if (transformed_) {
        const double c = std::cos(angle_), s = std::sin(angle_);
        const double shear = fakeItalic_ ? 0.2 : 0.0;
        // Rotation (y up) times a shear that slants upright glyphs to the right.
        FT_Matrix m;
        // The matrix is in 16.16 fixed point: rotation [c -s; s c] times shear [1 0.2; 0 1], so
        // the slant is applied before the rotation.
        m.xx = static_cast<FT_Fixed>(std::lround(c * 65536));
        m.xy = static_cast<FT_Fixed>(std::lround((c * shear - s) * 65536));
        m.yx = static_cast<FT_Fixed>(std::lround(s * 65536));
        m.yy = static_cast<FT_Fixed>(std::lround((s * shear + c) * 65536));
        FT_Set_Transform(face, &m, nullptr);
    }
    return true;
}

std::u32string Font::decode(std::string_view bytes) const {
    return engine_->decoder->decode(bytes, codepage_);
}

const Glyph& Font::glyph(char32_t ch) const {
    auto it = cache_.find(ch);
    if (it != cache_.end()) return it->second;
    if (cache_.size() >= kMaxCachedGlyphs) cache_.clear();
    Glyph& g = cache_[ch];
    auto face = static_cast<FT_Face>(face_);
    // Without a face the cached entry stays empty, with zero advance.
    if (!face) return g;
    FT_UInt index = FT_Get_Char_Index(face, ch);
    // For the symbol set, a character below 0x100 that has no glyph is retried at U+F000 plus its
    // value, so 0x41 is tried at U+F041.
    if (index == 0 && log_.charSet == 2 && ch < 0x100) index = FT_Get_Char_Index(face, 0xF000 + ch);
    // A glyph that fails to load or render stays cached empty and is not retried.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) return g;
    FT_GlyphSlot slot = face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& bm = slot->bitmap;
    g.advanceX = slot->advance.x;
    // advance.y points up in FreeType; negating it makes a counter-clockwise baseline give a
    // negative advanceY.
    g.advanceY = -slot->advance.y;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    const int extra = fakeBold_ ? 1 : 0;  // simulated bold: the glyph struck twice, 1 pixel apart
    if (bm.width > 0 && bm.rows > 0) {
        // Simulated bold adds one column, so that each lit pixel can also light its right
        // neighbour within the row.
        g.width = static_cast<std::int32_t>(bm.width) + extra;
        g.height = static_cast<std::int32_t>(bm.rows);
        g.mask.assign(static_cast<std::size_t>(g.width) * g.height, 0);
        for (unsigned y = 0; y < bm.rows; ++y) {
            const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
            std::uint8_t* dst = g.mask.data() + static_cast<std::size_t>(y) * g.width;
            for (unsigned x = 0; x < bm.width; ++x) {
                bool on = false;
                // Mono bitmaps pack 8 pixels per byte, most significant bit first; grey bitmaps
                // are thresholded at half coverage.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    on = (src[x >> 3] >> (7 - (x & 7))) & 1;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    on = src[x] >= 128;
                if (on) {
                    dst[x] = 255;
                    if (extra) dst[x + 1] = 255;
                }
            }
        }
    }
    if (fakeBold_) {
        // Simulated bold lengthens the advance by one pixel (64 units) along the rotated baseline.
        g.advanceX += std::lround(64 * std::cos(angle_));
        g.advanceY -= std::lround(64 * std::sin(angle_));
    }
    return g;
}

std::int64_t Font::advanceOf(const std::u32string& text) const {
    std::int64_t sum = 0;
    for (char32_t c : text) sum += glyph(c).advanceX;
    // Rounds 1/64-pixel units to the nearest pixel: a sum of 1000 gives 1032>>6 = 16.
    return (sum + 32) >> 6;
}

}  // namespace kvr::gfx
