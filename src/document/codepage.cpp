#include "document/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace kvr::document {
namespace {

// Runs iconv over `in`, replacing input it cannot convert with `replacement` and skipping
// `skip` input bytes for each such place.
std::string convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, size_t skip) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Unknown code page: fall back to the bytes as they are.
        return std::string(in);
    }
    std::vector<char> buffer(in.size() * 4 + 16);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), buffer.size() - outLeft);
        if (rc != static_cast<size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL: replace and move on.
        out.append(replacement);
        size_t step = skip < inLeft ? skip : inLeft;
        inPtr += step;
        inLeft -= step;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string utf16leToCodepage(std::span<const uint8_t> units, const std::string& codepage) {
    std::string_view in(reinterpret_cast<const char*>(units.data()), units.size() & ~size_t{1});
    return convert(codepage.c_str(), "UTF-16LE", in, "?", 2);
}

std::string codepageToUtf8(std::string_view text, const std::string& codepage) {
    bool ascii = true;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) return std::string(text);
    return convert("UTF-8", codepage.c_str(), text, "\xEF\xBF\xBD", 1);
}

std::string utf8ToCodepage(std::string_view text, const std::string& codepage) {
    return convert(codepage.c_str(), "UTF-8", text, "?", 1);
}

std::string utf8ToUtf16le(std::string_view text) {
    return convert("UTF-16LE", "UTF-8", text, "?\0", 1);
}

}  // namespace kvr::document
