// The structural check every metafile passes before it is converted: the converter then only
// meets records whose lengths lie inside the data.
#include "image/metafile.h"

namespace kvr::image {

namespace {

constexpr std::uint32_t kHeaderRecord = 1;
constexpr std::uint32_t kEndRecord = 14;
constexpr std::uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr std::size_t kHeaderSize = 88;

std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

}  // namespace

std::string checkMetafile(std::span<const std::uint8_t> b, std::size_t* length) {
    if (b.size() > kMaxMetafileBytes) return "metafile too large";
    if (b.size() < kHeaderSize) return "too short for a metafile header";
    if (u32(b.data()) != kHeaderRecord) return "no metafile header record";
    if (u32(b.data() + 40) != kSignature) return "no metafile signature";
    std::size_t at = 0, records = 0;
    while (at + 8 <= b.size()) {
        const std::uint32_t type = u32(b.data() + at);
        const std::uint32_t size = u32(b.data() + at + 4);
        if (size < 8 || size % 4 != 0 || size > b.size() - at) return "record length out of range";
        if (at == 0 && size < kHeaderSize) return "header record too short";
        if (at != 0 && type == kHeaderRecord) return "second header record";
        if (++records > kMaxMetafileRecords) return "too many records";
        if (type == kEndRecord) {
            if (length != nullptr) *length = at + size;
            return {};
        }
        at += size;
    }
    return "no end-of-file record";
}

}  // namespace kvr::image
