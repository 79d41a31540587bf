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

// The parts the header points at (the description text, and in the longer header the pixel
// format) lie inside the header record. The converter reads a description whenever its offset
// is set, up to its length or, without one, up to a terminating zero: that zero must be there.
bool headerPartsInside(const std::uint8_t* header, std::uint32_t size) {
    const std::uint64_t descriptionChars = u32(header + 60), descriptionAt = u32(header + 64);
    if (descriptionAt != 0 || descriptionChars != 0) {
        if (descriptionAt < kHeaderSize || descriptionAt + 2 * descriptionChars > size)
            return false;
        if (descriptionChars == 0) {
            bool terminated = false;
            for (std::uint64_t at = descriptionAt; at + 2 <= size && !terminated; at += 2)
                terminated = header[at] == 0 && header[at + 1] == 0;
            if (!terminated) return false;
        }
    }
    if (size >= kHeaderSize + 8) {
        const std::uint64_t formatBytes = u32(header + 88), formatAt = u32(header + 92);
        if (formatBytes != 0 && (formatAt < kHeaderSize || formatAt + formatBytes > size))
            return false;
    }
    return true;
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
        if (at == 0 && !headerPartsInside(b.data(), size)) return "header description out of range";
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
