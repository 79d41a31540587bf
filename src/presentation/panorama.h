// A 360-degree panorama seen through a window: the photograph is warped through two lookup
// tables computed once per picture (one offset per column, one row per output pixel), so that
// every repaint is a plain table-driven copy. Pan turns without end; tilt stays within the
// limit the tables give. Rows are counted from the bottom, as the tables are defined.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/surface.h"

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
    bool loaded() const { return photo_.valid(); }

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
    int32_t photoWidth() const { return photo_.width(); }
    int32_t photoHeight() const { return photo_.height(); }
    int32_t columnSource(int32_t column) const { return columns_[static_cast<size_t>(column)]; }
    int32_t rowSource(int32_t column, int32_t rowFromBottom) const {
        return rows_[static_cast<size_t>(rowFromBottom) * static_cast<size_t>(width_) +
                     static_cast<size_t>(column)];
    }

private:
    void computeTables(int32_t fieldOfView);

    gfx::Surface photo_;
    int32_t width_ = 0, height_ = 0;
    int32_t amplitude_ = 0;  // horizontal warp
    int32_t bend_ = 0;       // vertical warp: a quarter of the height
    int32_t pan_ = 0, tilt_ = 0, limit_ = 0, offset_ = 0;
    std::vector<int32_t> columns_;  // per output column: the photograph's column at pan 0
    std::vector<int32_t> rows_;     // per output pixel: the photograph's row (from the bottom)
    // For repaints: per output pixel, where its photograph row starts at tilt 0 (row from the
    // top times the width); per output row, the lowest and highest photograph row it reads and
    // whether its starts fit the table (rows that reach far outside take the careful path).
    std::vector<int32_t> rowStarts_;
    std::vector<int32_t> rowLowest_, rowHighest_;
    std::vector<uint8_t> rowFits_;
    mutable std::vector<int64_t> columnStarts_;  // scratch of paint(): column less tilt shift
};

// `value` brought into 0 … modulus − 1.
int32_t wrapColumn(int64_t value, int32_t modulus);

}  // namespace kvr::presentation
