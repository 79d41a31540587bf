// FontLibrary: face lookup through fontconfig with the Windows face substitution table.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "gfx/font.h"
#include "gfx/font_engine.h"

namespace kvr::gfx {

namespace {

struct SubstituteRow {
    const char* face;            // Windows face name (compared without regard to case)
    const char* substitutes[3];  // tried in order; nullptr ends the list
};

// Metric-compatible faces first; otherwise the closest design that is commonly installed.
constexpr SubstituteRow kSubstitutes[] = {
    {"Arial", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"Helvetica", {"Liberation Sans", "Arimo", "DejaVu Sans"}},
    {"Arial Black", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Times New Roman", {"Liberation Serif", "Tinos", "DejaVu Serif"}},
    {"Times", {"Liberation Serif", "Tinos", "DejaVu Serif"}},
    {"Courier New", {"Liberation Mono", "Cousine", "DejaVu Sans Mono"}},
    {"Courier", {"Liberation Mono", "Cousine", "DejaVu Sans Mono"}},
    {"Lucida Console", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"Fixedsys", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"Terminal", {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"Microsoft Sans Serif", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"MS Shell Dlg", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"System", {"Liberation Sans", "DejaVu Sans", nullptr}},
    {"MS Serif", {"Liberation Serif", "DejaVu Serif", nullptr}},
    {"Tahoma", {"DejaVu Sans Condensed", "Liberation Sans", nullptr}},
    {"Segoe UI", {"DejaVu Sans Condensed", "Liberation Sans", nullptr}},
    {"Verdana", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Trebuchet MS", {"DejaVu Sans", "Liberation Sans", nullptr}},
    {"Comic Sans MS", {"Comic Neue", "DejaVu Sans", "Liberation Sans"}},
    {"Georgia", {"Gelasio", "DejaVu Serif", "Liberation Serif"}},
    {"Book Antiqua", {"Liberation Serif", "DejaVu Serif", nullptr}},
    {"Garamond", {"Liberation Serif", "DejaVu Serif", nullptr}},
    {"Impact", {"DejaVu Sans Condensed", "Liberation Sans", nullptr}},
    {"Symbol", {"DejaVu Sans", nullptr, nullptr}},
    {"Wingdings", {"DejaVu Sans", nullptr, nullptr}},
};

// Cuts the name at the first NUL or at 31 characters, then right-trims it with ascii::trimRight.
// create uses this form as part of its cache key.
std::string trimmedFace(const std::string& face) {
    std::string f = face.substr(0, std::min<std::size_t>(face.find('\0'), 31));
    return std::string(ascii::trimRight(f));
}

// The generic substitute chosen by pitch and family (FF_ROMAN 0x10, FF_MODERN 0x30, fixed
// pitch 1) when the face is unknown.
std::vector<std::string> genericFor(std::uint8_t pitchAndFamily) {
    // Fixed pitch (low bits 1) or FF_MODERN picks monospaced faces, so 0x01 and 0x31 both do; 0x12
    // (FF_ROMAN) picks serif; anything else gets sans.
    const unsigned family = pitchAndFamily & 0xF0;
    if (family == 0x30 || (pitchAndFamily & 3) == 1) return {"Liberation Mono", "DejaVu Sans Mono"};
    if (family == 0x10) return {"Liberation Serif", "DejaVu Serif"};
    return {"Liberation Sans", "DejaVu Sans"};
}

}  // namespace

// The layout has five 32-bit fields at offsets 0 to 16, eight bytes at 20 to 27 and a 32-byte name
// at 28, 60 bytes in all.
bool LogFont::fromBytes(const std::uint8_t* d, std::size_t size, LogFont& out) {
    if (!d || size < kStoredSize) return false;
    auto i32 = [d](std::size_t o) {
        // Bytes are assembled unsigned and then cast, so FF FF FF EC reads as 0xFFFFFFEC, which is
        // -20, the form negative em heights take.
        return static_cast<std::int32_t>(std::uint32_t(d[o]) | std::uint32_t(d[o + 1]) << 8 |
                                         std::uint32_t(d[o + 2]) << 16 |
                                         std::uint32_t(d[o + 3]) << 24);
    };
    out.height = i32(0);
    out.width = i32(4);
    out.escapement = i32(8);
    out.orientation = i32(12);
    out.weight = i32(16);
    out.italic = d[20];
    out.underline = d[21];
    out.strikeOut = d[22];
    out.charSet = d[23];
    out.outPrecision = d[24];
    out.clipPrecision = d[25];
    out.quality = d[26];
    out.pitchAndFamily = d[27];
    const char* name = reinterpret_cast<const char*>(d + 28);
    // strnlen stops at 32 bytes even when the name has no terminator; the result is then cut to 31
    // characters.
    out.faceName.assign(name, strnlen(name, 32));
    if (out.faceName.size() > 31) out.faceName.resize(31);
    return true;
}

// Scans every row, skipping the nullptr slots; the face is compared without regard to case.
std::vector<std::string> FontLibrary::substitutesFor(const std::string& face) {
    std::vector<std::string> out;
    for (const auto& row : kSubstitutes)
        if (ascii::equalsNoCase(row.face, face))
            for (const char* s : row.substitutes)
                if (s) out.emplace_back(s);
    return out;
}

// Fonts hold the engine, and through it the decoder and the FreeType library, so both live on
// while any Font is still held elsewhere.
FontLibrary::FontLibrary(Logger logger, std::string defaultCodepage)
    : logger_(std::move(logger)), engine_(std::make_shared<FontEngine>()) {
    decoder_ = std::make_shared<CodepageDecoder>(std::move(defaultCodepage));
    engine_->decoder = decoder_;
    // With library left null, Font::open falls back to placeholder metrics and renders nothing.
    if (FT_Init_FreeType(&engine_->library) != 0) {
        engine_->library = nullptr;
        if (logger_) logger_("font: FreeType could not be initialised; text is not drawn");
    }
    config_ = FcInitLoadConfigAndFonts();
    if (!config_ && logger_)
        logger_("font: fontconfig could not be initialised; text is not drawn");
}

FontLibrary::~FontLibrary() {
    // Drops the cache's references first; fonts still held elsewhere keep the engine alive.
    fonts_.clear();
    if (config_) FcConfigDestroy(static_cast<FcConfig*>(config_));
}

bool FontLibrary::installFont(const std::string& path) {
    if (!config_ || path.empty()) return false;
    // Check that FreeType can open it before telling fontconfig about it.
    if (engine_->library) {
        FT_Face face = nullptr;
        if (FT_New_Face(engine_->library, path.c_str(), 0, &face) != 0) return false;
        FT_Done_Face(face);
    }
    const bool ok =
        FcConfigAppFontAddFile(static_cast<FcConfig*>(config_),
                               reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
    // Cached fonts may have been substitutes that the new file would now replace, so all of them
    // are dropped.
    if (ok) fonts_.clear();  // a new face may now answer earlier requests
    return ok;
}

// Asks fontconfig for the best scalable match of family, weight and slant. The best match may be
// an unrelated family, so with exactFamily it is accepted only when one of its family names equals
// the request without regard to case.
bool FontLibrary::lookup(const std::string& family, int weight, bool italic, bool exactFamily,
                         Match& out) {
    if (!config_) return false;
    auto* config = static_cast<FcConfig*>(config_);
    FcPattern* pat = FcPatternCreate();
    if (!pat) return false;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // OpenType weights are clamped to 1..1000 and converted to fontconfig's weight scale.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // The configuration and default substitutions have to be applied to the pattern before
    // FcFontMatch.
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* m = FcFontMatch(config, pat, &result);
    FcPatternDestroy(pat);
    if (!m) return false;
    bool ok = false;
    FcChar8* file = nullptr;
    if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch && file) {
        // Without exactFamily any match is accepted. The reported family is the name equal to the
        // request when there is one, otherwise the match's first family name.
        bool familyOk = !exactFamily;
        FcChar8* fam = nullptr;
        std::string first;
        for (int i = 0; FcPatternGetString(m, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
            const std::string name = reinterpret_cast<const char*>(fam);
            if (i == 0) first = name;
            if (ascii::equalsNoCase(name, family)) {
                familyOk = true;
                first = name;
            }
        }
        if (familyOk) {
            out.path = reinterpret_cast<const char*>(file);
            out.family = first;
            int idx = 0, w = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(m, FC_INDEX, 0, &idx);
            FcPatternGetInteger(m, FC_WEIGHT, 0, &w);
            FcPatternGetInteger(m, FC_SLANT, 0, &slant);
            out.index = idx;
            // Bold and italic are read from the match, so create can tell whether the face has the
            // style or it has to be simulated.
            out.bold = w >= FC_WEIGHT_DEMIBOLD;
            out.italic = slant != FC_SLANT_ROMAN;
            ok = true;
        }
    }
    FcPatternDestroy(m);
    return ok;
}

// Follows create's fallback chain at weight 400, upright, with pitch and family 0: the face, its
// substitutes, the sans generic faces, then any sans-serif. Returns empty when fontconfig is
// unusable or nothing matches.
std::string FontLibrary::resolveFamily(const std::string& rawFace) {
    const std::string face = trimmedFace(rawFace);
    Match m;
    if (!face.empty() && lookup(face, 400, false, true, m)) return m.family;
    for (const auto& s : substitutesFor(face))
        if (lookup(s, 400, false, true, m)) return m.family;
    for (const auto& s : genericFor(0))
        if (lookup(s, 400, false, true, m)) return m.family;
    if (lookup("sans-serif", 400, false, false, m)) return m.family;
    return {};
}

std::shared_ptr<const Font> FontLibrary::create(const LogFont& request) {
    LogFont lf = request;
    // Normalising the name before the cache lookup lets padded names share one entry.
    lf.faceName = trimmedFace(lf.faceName);
    if (auto it = fonts_.find(lf); it != fonts_.end()) return it->second;
    // At 256 distinct requests the whole cache is dropped; a later identical request then builds a
    // new Font.
    if (fonts_.size() >= 256) fonts_.clear();  // fonts in use stay alive through their owners

    // A weight of 0 or below means 400, and weights above 1000 are capped.
    const int weight = lf.weight <= 0 ? 400 : std::min(lf.weight, 1000);
    const bool italic = lf.italic != 0;
    Match m;
    bool found = !lf.faceName.empty() && lookup(lf.faceName, weight, italic, true, m);
    if (!found) {
        std::vector<std::string> candidates = substitutesFor(lf.faceName);
        for (const auto& g : genericFor(lf.pitchAndFamily)) candidates.push_back(g);
        for (const auto& c : candidates)
            if ((found = lookup(c, weight, italic, true, m))) break;
        if (!found) found = lookup("sans-serif", weight, italic, false, m);
        // Logged once per face name, and only when a name was given.
        if (!lf.faceName.empty() && logged_.insert(lf.faceName).second && logger_) {
            if (found)
                logger_("font: '" + lf.faceName + "' is not installed; using '" + m.family + "'");
            else
                logger_("font: '" + lf.faceName + "' is not installed and no substitute was found");
        }
    }
    // Font's constructor is private, with FontLibrary a friend, so std::make_shared cannot be used
    // here.
    auto font = std::shared_ptr<Font>(new Font());
    // A style is simulated only when it was requested and the match lacks it: weight 700 matched
    // to a regular face, or no match at all, sets simulated bold.
    const bool wantBold = weight >= 600;
    font->open(engine_, found ? m.path : std::string(), m.index, lf, wantBold && !m.bold,
               italic && !m.italic);
    // Cached even when no face opened, so an unrenderable request is not retried until the cache
    // is cleared.
    fonts_[lf] = font;
    return font;
}

}  // namespace kvr::gfx
