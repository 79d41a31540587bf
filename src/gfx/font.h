// Fonts: a LOGFONTA-like description, looked up through fontconfig and rendered aliased with
// FreeType, with metric-compatible substitutes for the usual Windows faces.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gfx/codepage.h"

namespace kvr::gfx {

// A font request with the fields and meanings of the Windows LOGFONTA.
struct LogFont {
    // > 0: cell height (ascent + descent) in pixels; < 0: character (em) height; 0: default.
    std::int32_t height = 0;
    // Average character width in pixels; 0 keeps the face's own proportions.
    std::int32_t width = 0;
    // Angle of the baseline in tenths of a degree, counter-clockwise.
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    // 100..900; 700 is bold. 0 means 400.
    std::int32_t weight = 400;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    // Character set: 0 ANSI, 1 default, 2 symbol, 204 Cyrillic, 238 Central European...
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    // Face name, at most 31 characters (longer names are cut, as the stored form holds 32 bytes).
    std::string faceName;

    // Size of the stored form.
    static constexpr std::size_t kStoredSize = 60;
    // Reads the 60-byte little-endian stored form; nothing when fewer bytes are given.
    static bool fromBytes(const std::uint8_t* data, std::size_t size, LogFont& out);

    friend bool operator==(const LogFont&, const LogFont&) = default;
    friend auto operator<=>(const LogFont&, const LogFont&) = default;
};

// Text metrics in pixels, as GetTextMetrics reports them.
struct TextMetrics {
    std::int32_t height = 0;  // ascent + descent
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t internalLeading = 0;
    std::int32_t externalLeading = 0;
    std::int32_t aveCharWidth = 0;
    std::int32_t maxCharWidth = 0;
    std::int32_t weight = 400;
    bool italic = false;
};

// One rendered glyph: a coverage mask (1 byte per pixel, 0 or 255) and its placement relative
// to the pen position on the baseline (left = x offset, top = pixels above the baseline).
struct Glyph {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Pen advance in 1/64 pixel, along the (possibly rotated) baseline.
    std::int64_t advanceX = 0;
    std::int64_t advanceY = 0;
    std::vector<std::uint8_t> mask;
};

using Logger = std::function<void(std::string_view message)>;

class FontLibrary;
struct FontEngine;  // FreeType state shared by a library and the fonts it made

// A font ready to render: one face file at one size and style. Created by FontLibrary;
// cheap to share. Glyphs are rendered on first use and cached.
class Font {
public:
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const LogFont& logFont() const { return log_; }
    const TextMetrics& metrics() const { return metrics_; }
    // The family actually used (e.g. "Liberation Sans" for "Arial").
    const std::string& family() const { return family_; }
    const std::string& filePath() const { return path_; }
    // Code page of the font's character set (iconv name; "" for the symbol set).
    const std::string& codepage() const { return codepage_; }

    // 8-bit text to Unicode in the font's code page (CP1252 unless the character set says).
    std::u32string decode(std::string_view bytes) const;
    // The glyph for a character (the face's missing-glyph box when it has none).
    const Glyph& glyph(char32_t ch) const;
    // Sum of the advances, in whole pixels along the baseline, of an unrotated run.
    std::int64_t advanceOf(const std::u32string& text) const;

    // Underline and strike-out lines: offset below the baseline (negative: above) and thickness.
    std::int32_t underlinePosition() const { return underlinePos_; }
    std::int32_t underlineThickness() const { return underlineThick_; }
    std::int32_t strikeoutPosition() const { return strikePos_; }
    std::int32_t strikeoutThickness() const { return strikeThick_; }
    // Baseline angle in radians (counter-clockwise).
    double angle() const { return angle_; }
    // True when bold or italic had to be simulated (the face has no such style).
    bool simulatedBold() const { return fakeBold_; }
    bool simulatedItalic() const { return fakeItalic_; }

private:
    friend class FontLibrary;
    Font() = default;
    bool open(std::shared_ptr<FontEngine> engine, const std::string& path, int index,
              const LogFont& lf, bool fakeBold, bool fakeItalic);

    std::shared_ptr<FontEngine> engine_;
    void* face_ = nullptr;  // FT_Face
    LogFont log_;
    TextMetrics metrics_;
    std::string family_, path_, codepage_;
    std::int32_t underlinePos_ = 0, underlineThick_ = 1, strikePos_ = 0, strikeThick_ = 1;
    double angle_ = 0;
    bool fakeBold_ = false, fakeItalic_ = false, transformed_ = false;
    mutable std::unordered_map<char32_t, Glyph> cache_;
};

// Looks fonts up and creates them. Holds the fontconfig configuration (which honours
// FONTCONFIG_FILE), the FreeType library and the code page decoder. Not a singleton: the
// player makes one and passes it to whoever draws text.
class FontLibrary {
public:
    // `logger` receives one line per substituted face name (once per name).
    explicit FontLibrary(Logger logger = {}, std::string defaultCodepage = "CP1252");
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // A font for the request. Never null: an unknown face falls back to a substitute and, when
    // no font at all can be opened, to nothing renderable (every glyph empty, metrics from the
    // requested height). Identical requests share one Font.
    std::shared_ptr<const Font> create(const LogFont& lf);

    // Makes the font file available to later lookups (fonts a project installs while running).
    // False when the file cannot be read as a font.
    bool installFont(const std::string& path);

    // The family fontconfig will use for a Windows face name (after substitution).
    std::string resolveFamily(const std::string& face);

    CodepageDecoder& decoder() { return *decoder_; }

    // The substitute family list for a Windows face, or empty when the face has none.
    static std::vector<std::string> substitutesFor(const std::string& face);

private:
    struct Match {
        std::string path, family;
        int index = 0;
        bool bold = false, italic = false;
    };
    bool lookup(const std::string& family, int weight, bool italic, bool exactFamily, Match& out);

    Logger logger_;
    std::shared_ptr<FontEngine> engine_;
    std::shared_ptr<CodepageDecoder> decoder_;
    void* config_ = nullptr;  // FcConfig
    std::map<LogFont, std::shared_ptr<const Font>> fonts_;
    std::set<std::string> logged_;
};

}  // namespace kvr::gfx
