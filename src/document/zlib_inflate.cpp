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

namespace {

// Feeds `src` through zlib. `room(outPos)` says where the next output goes and how much of it is
// wanted there (an empty span when nothing more is); whatever the caller's rule for its output,
// the stream is judged here in one way. Returns the bytes produced, and in `ended` whether the
// stream reached its end.
template <class Room>
uint64_t inflateInto(std::span<const uint8_t> src, Room room, bool& ended) {
    ended = false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return 0;
    size_t inPos = 0;
    uint64_t outPos = 0;
    int rc = Z_OK;
    constexpr size_t kChunk = 1u << 30;
    while (true) {
        size_t inChunk = std::min(kChunk, src.size() - inPos);
        std::span<uint8_t> to = room(outPos);  // (may be empty: the trailer still reads)
        size_t outChunk = std::min(kChunk, to.size());
        uint8_t none = 0;  // zlib refuses a null output pointer even with no room
        uint8_t* next = to.empty() ? &none : to.data();
        zs.next_in = const_cast<Bytef*>(src.data() + inPos);
        zs.avail_in = static_cast<uInt>(inChunk);
        zs.next_out = next;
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
    ended = rc == Z_STREAM_END;
    return outPos;
}

}  // namespace

std::vector<uint8_t> inflateBounded(std::span<const uint8_t> src, uint64_t expected, bool& ok,
                                    bool reserveAll) {
    const uint64_t limit = std::min<uint64_t>(expected, maxInflatedSize(src.size()));
    // Room grows with what the stream really produces, so a stated size alone never reserves
    // memory; ordinary blocks fit the first allocation.
    uint64_t capacity =
        reserveAll ? limit
                   : std::min<uint64_t>(
                         limit, std::max<uint64_t>(uint64_t{1} << 20, uint64_t(src.size()) * 8));
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    auto room = [&](uint64_t outPos) {
        if (outPos == out.size() && out.size() < limit)
            out.resize(static_cast<size_t>(std::min<uint64_t>(limit, uint64_t(out.size()) * 2)));
        return std::span<uint8_t>(out).subspan(static_cast<size_t>(outPos));
    };
    bool ended = false;
    const uint64_t produced = inflateInto(src, room, ended);
    ok = ended && produced == expected;
    out.resize(static_cast<size_t>(produced));
    return out;
}

bool inflateExactly(std::span<const uint8_t> src, uint8_t* dst, uint64_t keep, uint64_t expected) {
    if (keep > expected || expected > maxInflatedSize(src.size())) return false;
    uint8_t scratch[64 * 1024];
    // Never more room than `expected` leaves, so a longer stream stops short of its end.
    auto room = [&](uint64_t outPos) {
        const uint64_t left = expected - outPos;
        if (outPos < keep)
            return std::span<uint8_t>(dst + outPos, static_cast<size_t>(keep - outPos));
        return std::span<uint8_t>(scratch,
                                  static_cast<size_t>(std::min<uint64_t>(sizeof scratch, left)));
    };
    bool ended = false;
    const uint64_t produced = inflateInto(src, room, ended);
    return ended && produced == expected;
}

bool inflateInSteps(std::span<const uint8_t> src, uint8_t* dst, uint64_t expected, uint64_t step,
                    const std::function<bool(uint64_t)>& progress) {
    if (expected > maxInflatedSize(src.size()) || step == 0) return false;
    bool stopped = false;
    uint64_t reported = 0;
    auto room = [&](uint64_t outPos) {
        if (outPos != reported) {
            reported = outPos;
            if (!progress(outPos)) stopped = true;
        }
        if (stopped) return std::span<uint8_t>();
        return std::span<uint8_t>(dst + outPos,
                                  static_cast<size_t>(std::min(step, expected - outPos)));
    };
    bool ended = false;
    const uint64_t produced = inflateInto(src, room, ended);
    if (produced != reported && !stopped) progress(produced);
    return !stopped && ended && produced == expected;
}

}  // namespace kvr::document
