// The two inflaters must judge every stream alike: the parallel picture read trusts a worker's
// inflateExactly only because it agrees with the inflateBounded of the one-thread read.
#include "document/zlib_inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kvr::document {
namespace {

// Compresses with zlib's compress into a buffer of compressBound size, then trims the buffer to
// the written length. EXPECT is used rather than ASSERT because the helper returns a value.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(data.size());
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, data.data(), data.size()), Z_OK);
    out.resize(size);
    return out;
}

// Produces bytes that vary along the input: i = 1 gives 7, and i = 256 gives (1792 ^ 1) & 0xFF =
// 1.
std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7) ^ (i >> 8));
    return v;
}

// inflateBounded judges every stream and returns its bytes and verdict. inflateExactly and
// inflateInSteps must give the same verdict and, on success, the same bytes. The cases cover a
// stated size that is exact, too large or too small, empty data, a cut stream, one damaged byte,
// non-zlib input, no input and an impossible size.
TEST(ZlibInflate, BothInflatersAgreeOnEveryStream) {
    const std::vector<uint8_t> big = pattern(300'000);  // beyond the 64 KiB scratch and 1 MiB start
    std::vector<uint8_t> truncated = deflated(big);
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> damaged = deflated(big);
    damaged[damaged.size() / 2] ^= 0x55;
    struct Case {
        const char* label;
        std::vector<uint8_t> stream;
        uint64_t expected;
        bool ok;
    };
    const Case cases[] = {
        {"exact size", deflated(big), big.size(), true},
        {"stream longer than stated", deflated(big), big.size() - 1, false},
        {"stream shorter than stated", deflated(big), big.size() + 1, false},
        {"empty data, stated empty", deflated({}), 0, true},
        {"empty data, stated one byte", deflated({}), 1, false},
        {"cut in the middle", truncated, big.size(), false},
        {"a byte flipped", damaged, big.size(), false},
        {"not zlib at all", {'h', 'e', 'l', 'l', 'o'}, 5, false},
        {"no input", {}, 0, false},
        {"stated size beyond any inflation", deflated({1, 2, 3}), uint64_t{1} << 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        bool ok = false;
        std::vector<uint8_t> bounded = inflateBounded(c.stream, c.expected, ok);
        EXPECT_EQ(ok, c.ok);
        // Keep everything, part of it, or nothing: the verdict never depends on what is kept.
        for (uint64_t keep : {c.expected, c.expected / 3, uint64_t{0}}) {
            // Destinations above 16 MiB are never allocated, so for the 2^40 case only keep = 0
            // runs.
            if (keep > (uint64_t{1} << 24)) continue;
            std::vector<uint8_t> dst(static_cast<size_t>(keep));
            EXPECT_EQ(inflateExactly(c.stream, dst.data(), keep, c.expected), c.ok) << keep;
            if (c.ok) {
                EXPECT_EQ(std::vector<uint8_t>(bounded.begin(), bounded.begin() + keep), dst);
            }
        }
        // Inflating in steps gives the same verdict and bytes, and reports every step in order.
        if (c.expected > (uint64_t{1} << 24)) {
            EXPECT_FALSE(
                inflateInSteps(c.stream, nullptr, c.expected, 1000, [](uint64_t) { return true; }));
            continue;
        }
        std::vector<uint8_t> steps(static_cast<size_t>(c.expected));
        uint64_t last = 0;
        bool inOrder = true;
        const bool stepsOk =
            inflateInSteps(c.stream, steps.data(), c.expected, 4096, [&](uint64_t filled) {
                // Each report must be larger than the last, at most one 4096-byte step further on,
                // and within the stated size.
                inOrder = inOrder && filled > last && filled - last <= 4096 && filled <= c.expected;
                last = filled;
                return true;
            });
        EXPECT_EQ(stepsOk, c.ok);
        EXPECT_TRUE(inOrder);
        if (c.ok) {
            EXPECT_EQ(last, c.expected);
            EXPECT_EQ(steps, bounded);
        }
    }
}

// The callback refuses on its third call, so inflation stops with false after two full 1000-byte
// steps. Those steps must already hold the first 2000 input bytes.
TEST(ZlibInflate, StepsStopWhenAsked) {
    const std::vector<uint8_t> big = pattern(300'000);
    std::vector<uint8_t> dst(big.size());
    int calls = 0;
    EXPECT_FALSE(inflateInSteps(deflated(big), dst.data(), big.size(), 1000,
                                [&](uint64_t) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(std::equal(dst.begin(), dst.begin() + 2000, big.begin()));
}

}  // namespace
}  // namespace kvr::document
