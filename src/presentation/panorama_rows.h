// The inner loops of a panorama repaint. Output pixel (j, i) (rows from the bottom) reads the
// photograph's row `firstRow + i + shift` (from the bottom) at column `columns[j]`, where
// `shift` is that of the run of row i holding column j; it is `outside` when that row is not in
// the photograph. The fastest loops the processor offers are chosen at run time; all give the
// same pixels.
//
// The vector loops rely on what the warp looks like: a few neighbouring output columns read a
// short stretch of photograph columns (the same stretch in every row), and long runs of a row
// read the same photograph row. So a group of columns is painted by loading that stretch of
// the run's photograph row and shuffling it into place; groups whose columns lie far apart
// (strong warps, the pan's wrap) are read pixel by pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/geometry.h"

namespace kvr::presentation {

// A stretch of an output row whose pixels all read the same photograph row: it ends before
// column `end` and starts where the previous one ended (at 0 for a row's first).
struct PanoramaRun {
    int32_t end = 0;
    int32_t shift = 0;
};

// Pixels the loops may read past the photograph's last: its storage keeps this many more.
inline constexpr size_t kPanoramaPadding = 32;

struct PanoramaFrame {
    // Rows top to bottom, `photoWidth` pixels each, then `kPanoramaPadding` pixels.
    const gfx::Pixel* photo = nullptr;
    int32_t photoWidth = 0, photoHeight = 0;
    const int32_t* columns = nullptr;   // per output column, in 0 … photoWidth − 1
    const PanoramaRun* runs = nullptr;  // the runs of all rows, row after row
    const size_t* rowRuns = nullptr;    // per output row, and one more: its first run
    const int32_t* rowLeast = nullptr;  // per output row: its least and greatest shift
    const int32_t* rowGreatest = nullptr;
    int32_t width = 0, height = 0;
    int32_t firstRow = 0;  // the photograph row output row 0 reads at shift 0
    gfx::Pixel outside = 0;
    gfx::Pixel* out = nullptr;  // `height` rows of `width` pixels, top to bottom
};

// The photograph rows a group of columns of one output row reads: `first` (as a shift) for its
// first lanes and `last` for the lanes in `lastLanes` (a bit per lane); `kMixed` in `lastLanes`
// when the group reads more than two rows.
struct PanoramaGroupRows {
    int32_t first = 0, last = 0;
    uint32_t lastLanes = 0;
    static constexpr uint32_t kMixed = 1u << 31;
};

// Working memory of the loops, kept between repaints to spare work and allocations. Whatever
// depends on the rows alone is kept until `clear()` (the tables changed); what depends on the
// pan is redone at every repaint.
struct PanoramaScratch {
    std::vector<int32_t> groupStart;  // per group of columns: first photograph column, or −1
    std::vector<int32_t> groupSpan;   // per group: photograph columns it covers
    std::vector<int32_t> lanes;       // per output column: its column less its group's start
    std::vector<PanoramaGroupRows> groupRows;  // per output row, per group
    int32_t groupRowsLanes = 0;                // the group size `groupRows` was made for

    void clear() { *this = PanoramaScratch{}; }
};

struct PanoramaPainter {
    void (*paint)(const PanoramaFrame& frame, PanoramaScratch& scratch);
    const char* name;
};

// The loops this processor can run, slowest first: the plain ones for any processor, then
// shuffles of 8 pixels (AVX2) and of 16 (AVX-512) where it has them.
std::vector<PanoramaPainter> availablePanoramaPainters();
// The last of those.
PanoramaPainter fastestPanoramaPainter();

}  // namespace kvr::presentation
