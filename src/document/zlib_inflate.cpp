#include "document/zlib_inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace kvr::document {

uint64_t maxInflatedSize(uint64_t compressed) {
    if (compressed > std::numeric_limits<uint64_t>::max() / 2048) return std::numeric_limits<uint64_t>::max();
    return compressed * 1032 + 1024;
}

InflateResult inflateExact(std::span<const uint8_t> src, std::span<uint8_t> out) {
    InflateResult result;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return result;
    // zlib counts in uInt; documents stay well below 4 GB per block, but feed in pieces anyway.
    size_t inPos = 0, outPos = 0;
    int rc = Z_OK;
    constexpr size_t kChunk = 1u << 30;
    while (true) {
        size_t inChunk = std::min(kChunk, src.size() - inPos);
        size_t outChunk = std::min(kChunk, out.size() - outPos);
        zs.next_in = const_cast<Bytef*>(src.data() + inPos);
        zs.avail_in = static_cast<uInt>(inChunk);
        zs.next_out = out.data() + outPos;
        zs.avail_out = static_cast<uInt>(outChunk);
        rc = inflate(&zs, Z_FINISH);
        inPos += inChunk - zs.avail_in;
        outPos += outChunk - zs.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
        bool inputLeft = inPos < src.size();
        bool outputLeft = outPos < out.size();
        if (!(inputLeft && outputLeft)) break;
        if (zs.avail_in != 0 && zs.avail_out != 0) break;  // no progress possible
    }
    inflateEnd(&zs);
    result.produced = outPos;
    result.complete = (rc == Z_STREAM_END) && outPos == out.size();
    return result;
}

std::vector<uint8_t> inflateBounded(std::span<const uint8_t> src, uint64_t expected, bool& ok) {
    uint64_t capacity = std::min<uint64_t>(expected, maxInflatedSize(src.size()));
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    InflateResult r = inflateExact(src, out);
    ok = r.complete && capacity == expected;
    out.resize(r.produced);
    return out;
}

}  // namespace kvr::document
