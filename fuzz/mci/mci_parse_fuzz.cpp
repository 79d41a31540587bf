// libFuzzer target for MCI command strings: the input is parsed; a parsed command's error text is
// formed, and every text the parser returns must come from the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "video/mci_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kvr::video::MciParseResult r = kvr::video::parseMci(text);
    const std::string message = kvr::video::mciErrorText(r.error, r.word);
    if ((r.error == kvr::video::MciError::None) != message.empty()) std::abort();
    if (r.error == kvr::video::MciError::None) {
        // The device is a word of the input.
        if (r.command.device.empty() && text.find("\"\"") == std::string_view::npos) std::abort();
        if (!r.command.device.empty() && text.find(r.command.device) == std::string_view::npos)
            std::abort();
    }
    return 0;
}
