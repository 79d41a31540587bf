// Bounded zlib inflation: never produces (or allocates) more than the caller allows.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kvr::document {

// The most bytes a zlib stream of `compressed` bytes can inflate to (deflate's ratio is at most
// 1032:1), so a stated size beyond it can never be met.
uint64_t maxInflatedSize(uint64_t compressed);

// Inflates `src` into a buffer of at most `expected` bytes (and never more than the stream could
// give). `ok` is set when the result is exactly `expected` bytes; otherwise the result holds
// what was inflated. With `reserveAll` (pixel buffers, already checked against the picture size
// limit) the whole room is taken at once instead of growing with the output.
std::vector<uint8_t> inflateBounded(std::span<const uint8_t> src, uint64_t expected, bool& ok,
                                    bool reserveAll = false);

// The same test as inflateBounded (the stream ends after exactly `expected` bytes), writing the
// first `keep` bytes (at most `expected`) to `dst` and passing over the rest.
bool inflateExactly(std::span<const uint8_t> src, uint8_t* dst, uint64_t keep, uint64_t expected);

// The same test again, inflating into `dst` (room for `expected` bytes) and calling
// `progress(bytes so far)` after every `step` bytes or fewer; when it returns false the stream
// is left there (and the result is false).
bool inflateInSteps(std::span<const uint8_t> src, uint8_t* dst, uint64_t expected, uint64_t step,
                    const std::function<bool(uint64_t)>& progress);

}  // namespace kvr::document
