// A picture of a repeating byte pattern (seeded), for drawing tests and benchmarks: no two
// neighbouring channels alike, so a pixel drawn from the wrong place shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "document/picture.h"

namespace kvr::testing {

inline document::Picture patternPicture(int width, int height, int seed) {
    document::Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = static_cast<uint8_t>(i * 7 + seed * 13);
    return p;
}

}  // namespace kvr::testing
