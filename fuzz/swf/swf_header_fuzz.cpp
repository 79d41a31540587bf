// libFuzzer target for Flash movie headers: the input is read as the first bytes of a movie; a
// header that is read must be consistent with the bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "media/swf_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const auto header = kvr::media::readSwfHeader(std::span(data, size), &error);
    if (header) {
        if (size < 9 || header->version != data[3]) std::abort();
        if (data[1] != 'W' || data[2] != 'S') std::abort();
        (void)header->widthPixels();
        (void)header->heightPixels();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
