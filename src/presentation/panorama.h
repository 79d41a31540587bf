// A 360-degree panorama seen through a window: the photograph is warped through two lookup
// tables computed once per picture (one column per output column, one row per output pixel),
// so that every repaint is a plain table-driven copy. Pan turns without end; tilt stays within the
// limit the tables give. Rows are counted from the bottom, as the tables are defined.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/surface.h"
#include "presentation/panorama_rows.h"

namespace kvr::presentation {

class Panorama {
public:
    // The grey of output pixels above or below the photograph.
    static constexpr gfx::Pixel kOutside = 0x808080;

    // Takes `photo` (rows top to bottom, as decoded) for a window of `width` × `height`, a field
    // of view of `fieldOfView` degrees and a horizontal warp of `amplitude` pixels (0: a quarter
    // of the width). Pan and tilt start at 0. False, keeping nothing, for an empty photograph or
    // window.
    bool load(gfx::Surface photo, int32_t width, int32_t height, int32_t fieldOfView,
              int32_t amplitude);
    bool loaded() const { return !photo_.empty(); }

    // Draws the view into `out` (resized to the window when it differs).
    void paint(gfx::Surface& out) const;

    // One step of the turning timer: the pan moves by `dx`, the tilt by `dy`. The pan starts
    // over at 0 when it reaches the width and at the last column below 0; the tilt stays within
    // the limit. False when both speeds are 0 (nothing changes).
    bool turn(int32_t dx, int32_t dy);

    int32_t pan() const { return pan_; }
    int32_t tilt() const { return tilt_; }
    int32_t tiltLimit() const { return limit_; }
    int32_t verticalOffset() const { return offset_; }
    int32_t photoWidth() const { return photoWidth_; }
    int32_t photoHeight() const { return photoHeight_; }
    int32_t columnSource(int32_t column) const { return columns_[static_cast<size_t>(column)]; }
    int32_t rowSource(int32_t column, int32_t rowFromBottom) const;
    // The loops repaints use: the fastest this processor runs unless told otherwise.
    const PanoramaPainter& painter() const { return painter_; }
    void usePainter(const PanoramaPainter& painter) {
        painter_ = painter;
        scratch_.clear();
    }

private:
    void computeTables(int32_t fieldOfView);

    // The photograph's pixels, rows top to bottom, followed by the padding the loops may read.
    std::vector<gfx::Pixel> photo_;
    int32_t photoWidth_ = 0, photoHeight_ = 0;
    int32_t width_ = 0, height_ = 0;
    int32_t amplitude_ = 0;  // horizontal warp
    int32_t bend_ = 0;       // vertical warp: a quarter of the height
    int32_t pan_ = 0, tilt_ = 0, limit_ = 0, offset_ = 0;
    std::vector<int32_t> columns_;  // per output column: the photograph's column at pan 0
    // The row table, kept as runs: per output row (from the bottom), the stretches of columns
    // that read the same photograph row, as rows above the unwarped one (offset + row). The
    // warp bends rows gently, so a row holds a few dozen runs rather than a value per pixel.
    std::vector<PanoramaRun> runs_;
    std::vector<size_t> rowRuns_;                  // per output row, and one more: its first run
    std::vector<int32_t> rowLeast_, rowGreatest_;  // per output row: its least, greatest shift
    PanoramaPainter painter_ = fastestPanoramaPainter();
    mutable std::vector<int32_t> panColumns_;  // scratch of paint(): columns at the pan
    mutable PanoramaScratch scratch_;
};

// `value` brought into 0 … modulus − 1.
int32_t wrapColumn(int64_t value, int32_t modulus);

}  // namespace kvr::presentation
