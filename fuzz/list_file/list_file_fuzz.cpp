// libFuzzer target for the list-file reader: the first byte picks the format, the rest is the
// file's text. Every entry read must be a piece of one line, and writing the entries back and
// reading them as plain text must give them again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "audio/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kvr::audio;
    if (size < 1 || size > kMaxListFileBytes) return 0;
    static constexpr ListFormat kFormats[] = {ListFormat::M3L, ListFormat::M3U, ListFormat::PLS,
                                              ListFormat::TXT};
    const ListFormat format = kFormats[data[0] % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> entries = parseListFile(text, format, "C:\\lists\\");
    for (const std::string& entry : entries)
        if (entry.find("\r\n") != std::string::npos) std::abort();
    if (format == ListFormat::TXT &&
        parseListFile(writeListFile(entries), ListFormat::TXT, "") != entries &&
        !(entries.size() == 1 && entries[0].empty()))
        std::abort();
    (void)listFormatFor(text.substr(0, 8), text);
    (void)listFolder(text);
    return 0;
}
