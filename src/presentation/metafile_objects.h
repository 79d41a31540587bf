// Metafile objects: the object's enhanced metafile played into its rectangle, stretched and,
// by `styleB`, mirrored (1 upside down, 2 left to right, 3 both).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/metafile.h"
#include "presentation/painters.h"

namespace kvr::presentation {

// The metafile as last drawn, kept while its bytes, size and mirroring stay the same.
class MetafileView {
public:
    const uint8_t* data = nullptr;
    size_t size = 0;
    int32_t width = 0, height = 0;
    bool mirrorX = false, mirrorY = false;
    std::optional<image::MetafileRaster> raster;  // nothing: the metafile does not draw
};

void paintMetafile(PaintContext& pc, DrawTarget& t);

}  // namespace kvr::presentation
