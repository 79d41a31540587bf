// 8-bit text of the documents, decoded from a Windows code page with iconv.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace kvr::gfx {

// Decodes 8-bit (and the multi-byte East Asian) Windows code pages into Unicode.
// One decoder serves one thread; iconv handles are opened once per code page and kept.
class CodepageDecoder {
public:
    // `defaultCodepage` is an iconv name such as "CP1252"; it is used for the ANSI and default
    // character sets. An unknown name falls back to CP1252.
    explicit CodepageDecoder(std::string defaultCodepage = "CP1252");
    ~CodepageDecoder();
    CodepageDecoder(const CodepageDecoder&) = delete;
    CodepageDecoder& operator=(const CodepageDecoder&) = delete;

    const std::string& defaultCodepage() const { return default_; }

    // The iconv name of the code page a LOGFONT character set selects ("" for the symbol set,
    // whose bytes are not text: they index the symbol font directly).
    std::string codepageForCharset(std::uint8_t charset) const;

    // Decodes `bytes` in `codepage`. Bytes the code page does not define become the Unicode
    // character with the same number (as the Windows conversion does for CP1252's holes); a
    // truncated multi-byte sequence at the end becomes U+FFFD. Never fails.
    std::u32string decode(std::string_view bytes, const std::string& codepage);

private:
    void* handleFor(const std::string& codepage);
    std::string default_;
    std::map<std::string, void*> handles_;
    std::mutex mutex_;
};

}  // namespace kvr::gfx
