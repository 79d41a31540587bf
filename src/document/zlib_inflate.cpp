#include "document/zlib_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace kvr::document {

uint64_t maxInflatedSize(uint64_t compressed) {
    if (compressed > std::numeric_limits<uint64_t>::max() / 2048)
        return std::numeric_limits<uint64_t>::max();
    return compressed * 1032 + 1024;
}

std::vector<uint8_t> inflateBounded(std::span<const uint8_t> src, uint64_t expected, bool& ok,
                                    bool reserveAll) {
    ok = false;
    uint64_t limit = std::min<uint64_t>(expected, maxInflatedSize(src.size()));
    // Room grows with what the stream really produces, so a stated size alone never reserves
    // memory; ordinary blocks fit the first allocation.
    uint64_t capacity =
        reserveAll ? limit
                   : std::min<uint64_t>(
                         limit, std::max<uint64_t>(uint64_t{1} << 20, uint64_t(src.size()) * 8));
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return {};
    size_t inPos = 0, outPos = 0;
    int rc = Z_OK;
    constexpr size_t kChunk = 1u << 30;
    while (true) {
        if (outPos == out.size() && out.size() < limit)
            out.resize(static_cast<size_t>(std::min<uint64_t>(limit, uint64_t(out.size()) * 2)));
        size_t inChunk = std::min(kChunk, src.size() - inPos);
        size_t outChunk = std::min(kChunk, out.size() - outPos);
        zs.next_in = const_cast<Bytef*>(src.data() + inPos);
        zs.avail_in = static_cast<uInt>(inChunk);
        zs.next_out = out.data() + outPos;  // (may have no room left: the trailer still reads)
        zs.avail_out = static_cast<uInt>(outChunk);
        rc = inflate(&zs, Z_NO_FLUSH);
        size_t consumed = inChunk - zs.avail_in;
        size_t produced = outChunk - zs.avail_out;
        inPos += consumed;
        outPos += produced;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (consumed == 0 && produced == 0) break;  // no progress: input exhausted or output full
    }
    inflateEnd(&zs);
    ok = rc == Z_STREAM_END && outPos == expected;
    out.resize(outPos);
    return out;
}

bool inflateExactly(std::span<const uint8_t> src, uint8_t* dst, uint64_t keep, uint64_t expected) {
    if (keep > expected || expected > maxInflatedSize(src.size())) return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    uint8_t scratch[64 * 1024];
    size_t inPos = 0;
    uint64_t outPos = 0;
    int rc = Z_OK;
    constexpr size_t kChunk = 1u << 30;
    while (true) {
        size_t inChunk = std::min(kChunk, src.size() - inPos);
        // Never more room than `expected` leaves, so a longer stream stops short of its end.
        uint8_t* to = outPos < keep ? dst + outPos : scratch;
        const uint64_t room = outPos < keep ? keep - outPos : sizeof scratch;
        size_t outChunk =
            static_cast<size_t>(std::min<uint64_t>({kChunk, room, expected - outPos}));
        zs.next_in = const_cast<Bytef*>(src.data() + inPos);
        zs.avail_in = static_cast<uInt>(inChunk);
        zs.next_out = to;
        zs.avail_out = static_cast<uInt>(outChunk);
        rc = inflate(&zs, Z_NO_FLUSH);
        size_t consumed = inChunk - zs.avail_in;
        size_t produced = outChunk - zs.avail_out;
        inPos += consumed;
        outPos += produced;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        if (consumed == 0 && produced == 0) break;
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END && outPos == expected;
}

}  // namespace kvr::document
