#include "presentation/panorama_rows.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define KVR_PANORAMA_SHUFFLES 1
#endif

namespace kvr::presentation {

namespace {

gfx::Pixel* outputRow(const PanoramaFrame& f, int32_t i) {
    return f.out + static_cast<size_t>(f.height - 1 - i) * static_cast<size_t>(f.width);
}

// Where the photograph row of a run starts, or null when that row is not in the photograph.
const gfx::Pixel* runSource(const PanoramaFrame& f, int32_t i, const PanoramaRun& run) {
    const int64_t y = int64_t{f.firstRow} + i + run.shift;
    if (y < 0 || y >= f.photoHeight) return nullptr;
    return f.photo + (f.photoHeight - 1 - y) * f.photoWidth;
}

// Columns [from, to) of an output row, pixel by pixel, from photograph row `src`.
void paintPlain(const PanoramaFrame& f, const gfx::Pixel* src, int32_t from, int32_t to,
                gfx::Pixel* dst) {
    if (src == nullptr) {
        std::fill(dst + from, dst + to, f.outside);
        return;
    }
    const int32_t* columns = f.columns;
    for (int32_t j = from; j < to; ++j) dst[j] = src[columns[j]];
}

void paintPortable(const PanoramaFrame& f, PanoramaScratch&) {
    for (int32_t i = 0; i < f.height; ++i) {
        gfx::Pixel* dst = outputRow(f, i);
        int32_t j = 0;
        for (size_t k = f.rowRuns[i]; k < f.rowRuns[i + 1]; ++k) {
            paintPlain(f, runSource(f, i, f.runs[k]), j, f.runs[k].end, dst);
            j = f.runs[k].end;
        }
    }
}

#ifdef KVR_PANORAMA_SHUFFLES

// Splits the columns into groups of `lanes` and notes, for each, the stretch of photograph
// columns it reads; a group whose stretch is longer than two vectors is read pixel by pixel.
void prepareGroups(const PanoramaFrame& f, PanoramaScratch& s, int32_t lanes) {
    const int32_t groups = f.width / lanes;
    s.groupStart.assign(static_cast<size_t>(groups), -1);
    s.groupSpan.assign(static_cast<size_t>(groups), 0);
    s.lanes.assign(static_cast<size_t>(f.width), 0);
    for (int32_t g = 0; g < groups; ++g) {
        const int32_t* first = f.columns + g * lanes;
        const auto [least, greatest] = std::minmax_element(first, first + lanes);
        const int32_t span = *greatest - *least + 1;
        if (span > 2 * lanes) continue;
        s.groupStart[static_cast<size_t>(g)] = *least;
        s.groupSpan[static_cast<size_t>(g)] = span;
        for (int32_t k = 0; k < lanes; ++k)
            s.lanes[static_cast<size_t>(g * lanes + k)] = first[k] - *least;
    }
}

// Notes, per output row and group of `lanes` columns, the photograph rows the group reads.
void prepareGroupRows(const PanoramaFrame& f, PanoramaScratch& s, int32_t lanes) {
    if (s.groupRowsLanes == lanes) return;
    const int32_t groups = f.width / lanes;
    s.groupRows.assign(static_cast<size_t>(groups) * static_cast<size_t>(f.height), {});
    for (int32_t i = 0; i < f.height; ++i) {
        PanoramaGroupRows* rows = s.groupRows.data() + static_cast<size_t>(i) * groups;
        size_t k = f.rowRuns[i];
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t first = g * lanes, stop = first + lanes;
            while (f.runs[k].end <= first) ++k;
            PanoramaGroupRows& r = rows[g];
            r.first = r.last = f.runs[k].shift;
            if (f.runs[k].end >= stop) continue;
            const size_t second = k + 1;
            r.last = f.runs[second].shift;
            if (f.runs[second].end < stop) {
                r.lastLanes = PanoramaGroupRows::kMixed;
                continue;
            }
            for (int32_t j = f.runs[k].end; j < stop; ++j) r.lastLanes |= 1u << (j - first);
        }
    }
    s.groupRowsLanes = lanes;
}

// Columns [from, to) of output row i, pixel by pixel, run by run.
void paintColumns(const PanoramaFrame& f, int32_t i, int32_t from, int32_t to, gfx::Pixel* dst) {
    if (from >= to) return;
    const PanoramaRun* run = f.runs + f.rowRuns[i];
    while (run->end <= from) ++run;  // the row's last run ends at the width
    for (int32_t j = from; j < to; ++run) {
        const int32_t stop = std::min(run->end, to);
        paintPlain(f, runSource(f, i, *run), j, stop, dst);
        j = stop;
    }
}

// Both vector loops paint a row group by group, shuffling the stretch of the group's one or two
// photograph rows into place without a branch on the warp; groups that read more rows, those
// too scattered to shuffle and the last, partial group go pixel by pixel. A stretch is loaded
// whole, two vectors long: what lies beyond its end is the next photograph row or, after the
// last, the padding.

// Where the photograph row `y` (from the bottom) starts; for a row outside the photograph, a
// row that is inside (whose pixels are then replaced with grey).
inline const gfx::Pixel* rowOrAny(const PanoramaFrame& f, int64_t y, bool inside) {
    return f.photo + (f.photoHeight - 1 - (inside ? y : 0)) * f.photoWidth;
}

enum class RowReach { Outside, Inside, Partly };

// Whether output row i reads wholly outside the photograph, wholly inside, or both.
RowReach reach(const PanoramaFrame& f, int32_t i) {
    const int64_t row = int64_t{f.firstRow} + i;
    const int64_t lowest = row + f.rowLeast[i], highest = row + f.rowGreatest[i];
    if (highest < 0 || lowest >= f.photoHeight) return RowReach::Outside;
    return lowest >= 0 && highest < f.photoHeight ? RowReach::Inside : RowReach::Partly;
}

// Asks for the stretch two photograph rows up (what the output row after next reads) to be
// fetched: each output row starts a new stretch that the processor cannot foresee.
// A hint only: near the photograph's top the address lies before it, so it is formed as a
// number rather than by pointer arithmetic.
inline void ahead(const gfx::Pixel* src, int32_t photoWidth) {
    const uintptr_t up = reinterpret_cast<uintptr_t>(src) -
                         2 * static_cast<uintptr_t>(photoWidth) * sizeof(gfx::Pixel);
    __builtin_prefetch(reinterpret_cast<const void*>(up));
    __builtin_prefetch(reinterpret_cast<const void*>(up + 16 * sizeof(gfx::Pixel)));
}

__attribute__((target("avx512f"))) inline __m512i pick16(const gfx::Pixel* src, __m512i lane) {
    return _mm512_permutex2var_epi32(_mm512_loadu_si512(src), lane, _mm512_loadu_si512(src + 16));
}

__attribute__((target("avx512f"))) void paintAvx512(const PanoramaFrame& f, PanoramaScratch& s) {
    constexpr int32_t kLanes = 16;
    prepareGroups(f, s, kLanes);
    prepareGroupRows(f, s, kLanes);
    const int32_t groups = f.width / kLanes;
    const int32_t* starts = s.groupStart.data();
    const int32_t* lanes = s.lanes.data();
    const __m512i grey = _mm512_set1_epi32(static_cast<int>(f.outside));
    // Kept apart from the frame, which the stores could otherwise be taken to change.
    const gfx::Pixel* const photo = f.photo;
    const int64_t width = f.photoWidth, height = f.photoHeight;
    for (int32_t i = 0; i < f.height; ++i) {
        gfx::Pixel* dst = outputRow(f, i);
        const RowReach rowReach = reach(f, i);
        if (rowReach == RowReach::Outside) {
            std::fill(dst, dst + f.width, f.outside);
            continue;
        }
        const int64_t row = int64_t{f.firstRow} + i;
        // Where the photograph row at shift 0 would start (it may lie outside).
        const int64_t base = (height - 1 - row) * width;
        const PanoramaGroupRows* rows = s.groupRows.data() + static_cast<size_t>(i) * groups;
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t first = g * kLanes, start = starts[g];
            const PanoramaGroupRows r = rows[g];
            if (start < 0 || (r.lastLanes & PanoramaGroupRows::kMixed) != 0) {
                paintColumns(f, i, first, first + kLanes, dst);
                continue;
            }
            const __m512i lane = _mm512_loadu_si512(lanes + first);
            const int64_t ya = row + r.first, yb = row + r.last;
            __m512i a, b;
            if (rowReach == RowReach::Inside) {
                const gfx::Pixel* src = photo + (base - r.first * width + start);
                ahead(src, f.photoWidth);
                a = pick16(src, lane);
                if (r.lastLanes == 0) {  // most groups read one row
                    _mm512_storeu_si512(dst + first, a);
                    continue;
                }
                b = pick16(photo + (base - r.last * width + start), lane);
            } else {
                const bool inA = ya >= 0 && ya < f.photoHeight, inB = yb >= 0 && yb < f.photoHeight;
                a = _mm512_mask_mov_epi32(grey, inA ? 0xFFFF : 0,
                                          pick16(rowOrAny(f, ya, inA) + start, lane));
                b = _mm512_mask_mov_epi32(grey, inB ? 0xFFFF : 0,
                                          pick16(rowOrAny(f, yb, inB) + start, lane));
            }
            _mm512_storeu_si512(dst + first,
                                _mm512_mask_mov_epi32(a, static_cast<__mmask16>(r.lastLanes), b));
        }
        paintColumns(f, i, groups * kLanes, f.width, dst);
    }
}

__attribute__((target("avx2"))) inline __m256i pick8(const gfx::Pixel* src, __m256i lane,
                                                     __m256i upper) {
    const auto* from = reinterpret_cast<const __m256i*>(src);
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(from), lane),
                              _mm256_permutevar8x32_epi32(_mm256_loadu_si256(from + 1), lane),
                              upper);
}

__attribute__((target("avx2"))) void paintAvx2(const PanoramaFrame& f, PanoramaScratch& s) {
    constexpr int32_t kLanes = 8;
    prepareGroups(f, s, kLanes);
    prepareGroupRows(f, s, kLanes);
    const int32_t groups = f.width / kLanes;
    const int32_t* starts = s.groupStart.data();
    const int32_t* lanes = s.lanes.data();
    const __m256i grey = _mm256_set1_epi32(static_cast<int>(f.outside));
    const __m256i bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i seven = _mm256_set1_epi32(7);
    const gfx::Pixel* const photo = f.photo;
    const int64_t width = f.photoWidth, height = f.photoHeight;
    for (int32_t i = 0; i < f.height; ++i) {
        gfx::Pixel* dst = outputRow(f, i);
        const RowReach rowReach = reach(f, i);
        if (rowReach == RowReach::Outside) {
            std::fill(dst, dst + f.width, f.outside);
            continue;
        }
        const int64_t row = int64_t{f.firstRow} + i;
        const int64_t base = (height - 1 - row) * width;
        const PanoramaGroupRows* rows = s.groupRows.data() + static_cast<size_t>(i) * groups;
        for (int32_t g = 0; g < groups; ++g) {
            const int32_t first = g * kLanes, start = starts[g];
            const PanoramaGroupRows r = rows[g];
            if (start < 0 || (r.lastLanes & PanoramaGroupRows::kMixed) != 0) {
                paintColumns(f, i, first, first + kLanes, dst);
                continue;
            }
            const __m256i lane =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes + first));
            const __m256i upper = _mm256_cmpgt_epi32(lane, seven);
            const int64_t ya = row + r.first, yb = row + r.last;
            if (rowReach == RowReach::Inside) {
                const gfx::Pixel* src = photo + (base - r.first * width + start);
                ahead(src, f.photoWidth);
                if (r.lastLanes == 0) {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + first),
                                        pick8(src, lane, upper));
                    continue;
                }
            }
            const bool inA = ya >= 0 && ya < f.photoHeight, inB = yb >= 0 && yb < f.photoHeight;
            const __m256i pickedA = pick8(rowOrAny(f, ya, inA) + start, lane, upper);
            const __m256i pickedB = pick8(rowOrAny(f, yb, inB) + start, lane, upper);
            const __m256i a = inA ? pickedA : grey, b = inB ? pickedB : grey;
            const __m256i fromLast = _mm256_cmpeq_epi32(
                _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(r.lastLanes)), bits), bits);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + first),
                                _mm256_blendv_epi8(a, b, fromLast));
        }
        paintColumns(f, i, groups * kLanes, f.width, dst);
    }
}

#endif

}  // namespace

std::vector<PanoramaPainter> availablePanoramaPainters() {
    std::vector<PanoramaPainter> painters{{paintPortable, "portable"}};
#ifdef KVR_PANORAMA_SHUFFLES
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) painters.push_back({paintAvx2, "avx2"});
    if (__builtin_cpu_supports("avx512f")) painters.push_back({paintAvx512, "avx512"});
#endif
    return painters;
}

PanoramaPainter fastestPanoramaPainter() { return availablePanoramaPainters().back(); }

}  // namespace kvr::presentation
