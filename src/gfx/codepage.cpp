/*
 * Maps LOGFONT character sets to iconv code page names and decodes byte strings into UTF-32
 * through iconv. One conversion handle is kept per code page name, opened on first use by
 * handleFor and reused afterwards. decode holds the mutex while it picks the requested handle (or
 * the default one) and converts in fixed-size passes. The constructor tests the default name by
 * opening it, so the default is either a name iconv accepted or CP1252.
 */
#include "gfx/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace kvr::gfx {

namespace {
// iconv_open signals failure with (iconv_t)-1, not null; handleFor compares against this so that
// it can store null instead.
const iconv_t kInvalid = reinterpret_cast<iconv_t>(-1);

struct CharsetRow {
    std::uint8_t charset;
    const char* codepage;
};
// LOGFONT character set -> code page. ANSI (0) and DEFAULT (1) use the default code page.
constexpr CharsetRow kCharsets[] = {
    {77, "MACINTOSH"}, {128, "CP932"},  {129, "CP949"},  {130, "JOHAB"},
    {134, "CP936"},    {136, "CP950"},  {161, "CP1253"}, {162, "CP1254"},
    {163, "CP1258"},   {177, "CP1255"}, {178, "CP1256"}, {186, "CP1257"},
    {204, "CP1251"},   {222, "CP874"},  {238, "CP1250"}, {255, "CP437"},
};
}  // namespace

CodepageDecoder::CodepageDecoder(std::string defaultCodepage)
    : default_(std::move(defaultCodepage)) {
    // CP1252 itself is not checked here, so default_ may still lack a handle; decode then copies
    // the bytes unchanged.
    if (default_.empty() || handleFor(default_) == nullptr) default_ = "CP1252";
}

CodepageDecoder::~CodepageDecoder() {
    for (auto& [name, h] : handles_)
        if (h) iconv_close(static_cast<iconv_t>(h));
}

std::string CodepageDecoder::codepageForCharset(std::uint8_t charset) const {
    // The empty name tells decode to copy each byte as its own code point.
    if (charset == 2) return "";
    for (const auto& row : kCharsets)
        if (row.charset == charset) return row.codepage;
    // ANSI, DEFAULT and any set missing from the table use the default code page.
    return default_;
}

void* CodepageDecoder::handleFor(const std::string& codepage) {
    auto it = handles_.find(codepage);
    if (it != handles_.end()) return it->second;
    iconv_t h = iconv_open("UTF-32LE", codepage.c_str());
    void* stored = (h == kInvalid) ? nullptr : static_cast<void*>(h);
    // Failures are cached too, as null, so a name iconv rejects is not reopened on every call.
    handles_[codepage] = stored;
    return stored;
}

std::u32string CodepageDecoder::decode(std::string_view bytes, const std::string& codepage) {
    std::u32string out;
    if (bytes.empty()) return out;
    if (codepage.empty()) {  // symbol set: bytes are glyph numbers
        for (unsigned char c : bytes) out.push_back(c);
        return out;
    }
    std::lock_guard lock(mutex_);
    void* hv = handleFor(codepage);
    if (!hv) hv = handleFor(default_);
    if (!hv) {
        for (unsigned char c : bytes) out.push_back(c);
        return out;
    }
    auto h = static_cast<iconv_t>(hv);
    // Resets the shift state, because the handle is shared by every call for this code page.
    iconv(h, nullptr, nullptr, nullptr, nullptr);
    out.reserve(bytes.size());
    // Room for 256 code points per pass; E2BIG only starts another pass, since in and inLeft have
    // already advanced.
    std::vector<char> buf(4 * 256);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buf.data();
        std::size_t oLeft = buf.size();
        const std::size_t r = iconv(h, &in, &inLeft, &o, &oLeft);
        // Each code point takes 4 bytes, so 12 bytes written give 3 characters, assembled
        // little-endian below.
        const std::size_t produced = (buf.size() - oLeft) / 4;
        for (std::size_t i = 0; i < produced; ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(buf.data() + 4 * i);
            out.push_back(char32_t(p[0]) | char32_t(p[1]) << 8 | char32_t(p[2]) << 16 |
                          char32_t(p[3]) << 24);
        }
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            if (errno == EINVAL) {  // truncated sequence at the end
                out.push_back(U'\uFFFD');
                break;
            }
            // EILSEQ: an undefined byte keeps its own number.
            out.push_back(static_cast<unsigned char>(*in));
            ++in;
            --inLeft;
            iconv(h, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace kvr::gfx
