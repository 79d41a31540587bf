// Pixel kernels of the page transitions (see transition_kernels.h).
#include "presentation/transition_kernels.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace kvr::presentation {

namespace {

void copyRows(TransitionPicture& to, int32_t toRow, const TransitionPicture& from, int32_t fromRow,
              int32_t rows) {
    // Copies rows × width pixels as one block, which relies on the rows lying back to back.
    if (rows <= 0) return;
    std::memcpy(to.row(toRow), from.row(fromRow),
                static_cast<size_t>(rows) * static_cast<size_t>(to.width) * sizeof(uint32_t));
}

void copyAll(TransitionPicture& to, const TransitionPicture& from) {
    copyRows(to, 0, from, 0, to.height);
}

int32_t clampCount(int64_t value, int32_t limit) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, 0, limit));
}

// (a × (255 − alpha) + b × alpha) >> 8 on every byte: 16-bit lanes, which the compiler turns
// into vector code.
void crossFade(const uint32_t* a, const uint32_t* b, uint32_t* out, size_t pixels, uint32_t alpha) {
    const uint8_t* pa = reinterpret_cast<const uint8_t*>(a);
    const uint8_t* pb = reinterpret_cast<const uint8_t*>(b);
    uint8_t* po = reinterpret_cast<uint8_t*>(out);
    // keep + take is 255, so each byte is a weighted mean shifted down by 8; the largest sum, 255
    // × 255, still fits 16 bits.
    const uint16_t keep = static_cast<uint16_t>(255 - alpha), take = static_cast<uint16_t>(alpha);
    const size_t bytes = pixels * sizeof(uint32_t);
    for (size_t i = 0; i < bytes; ++i)
        po[i] = static_cast<uint8_t>(static_cast<uint16_t>(static_cast<uint16_t>(pa[i] * keep) +
                                                           static_cast<uint16_t>(pb[i] * take)) >>
                                     8);
}

void maskDissolve(const TransitionFrames& f, int64_t n, int64_t r, const TransitionMask& mask) {
    const int32_t w = f.output.width, h = f.output.height;
    // With n = 12 and r = 3, a is 63, and outside inverted mode mask bytes above 63 show the new
    // page. At r = n, a is 255 and no byte exceeds it, so the old page shows throughout.
    int64_t a = 255 * r / n;
    if (mask.inverted) a = 255 - a;
    const bool haveMask = mask.bytes != nullptr && mask.width > 0 && mask.height > 0;
    if (!haveMask) {
        // A missing mask reads as 0 everywhere.
        const bool takesNew = mask.inverted && 0 < a;
        copyAll(f.output, takesNew ? f.newPage : f.oldPage);
        return;
    }
    // The mask column of every window column, and for each mask byte whether it takes the new
    // page, are worked out once per step. Window rows that read the same mask row share one
    // row of selectors, so the per-pixel work is a plain select the compiler vectorises.
    std::vector<int32_t> columns(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x)
        columns[x] =
            static_cast<int32_t>(mask.stretched ? int64_t{x} * mask.width / w : x % mask.width);
    uint32_t takes[256];
    for (int m = 0; m < 256; ++m) takes[m] = (mask.inverted ? m < a : m > a) ? ~0u : 0u;
    std::vector<uint32_t> selectors(static_cast<size_t>(w));
    int64_t selectorsRow = -1;
    for (int32_t y = 0; y < h; ++y) {
        const int64_t my = mask.stretched ? int64_t{y} * mask.height / h : y % mask.height;
        // Selectors are rebuilt only when the mask row changes.
        if (my != selectorsRow) {
            const uint8_t* mrow = mask.bytes + static_cast<size_t>(my) * mask.width;
            for (int32_t x = 0; x < w; ++x) selectors[x] = takes[mrow[columns[x]]];
            selectorsRow = my;
        }
        uint32_t* __restrict out = f.output.row(y);
        const uint32_t* __restrict o = f.oldPage.row(y);
        const uint32_t* __restrict nw = f.newPage.row(y);
        const uint32_t* __restrict select = selectors.data();
        for (int32_t x = 0; x < w; ++x) out[x] = (nw[x] & select[x]) | (o[x] & ~select[x]);
    }
}

// One row of `out` from `left` pixels of `a` then the rest of `b` (a horizontal split).
void splitRow(uint32_t* out, const uint32_t* leftSource, int32_t leftFrom, int32_t left,
              const uint32_t* rightSource, int32_t rightFrom, int32_t width) {
    // The left part takes `left` pixels from leftFrom; the remaining width − left pixels start at
    // rightFrom in their source, so callers pass rightFrom equal to left when both parts keep
    // their place.
    std::memcpy(out, leftSource + leftFrom, static_cast<size_t>(left) * sizeof(uint32_t));
    std::memcpy(out + left, rightSource + rightFrom,
                static_cast<size_t>(width - left) * sizeof(uint32_t));
}

}  // namespace

TransitionPicture TransitionPicture::create(int32_t width, int32_t height) {
    TransitionPicture p;
    // Zero, negative or too large sizes give an empty picture instead of an allocation.
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels) return p;
    p.width = width;
    p.height = height;
    p.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    return p;
}

bool TransitionFrames::valid() const {
    // Every kernel writes output pixels by the output's size and reads both pages at the same
    // indices, so all three must match and hold pixels.
    const int32_t w = output.width, h = output.height;
    return !output.empty() && oldPage.width == w && oldPage.height == h && newPage.width == w &&
           newPage.height == h && !oldPage.empty() && !newPage.empty();
}

int64_t transitionSteps(int64_t d) {
    // A negative duration is taken as a step count; otherwise 450 gives 12, and anything from 1400
    // up gives 30.
    if (d < 0) return -d;
    if (d < 200) return 4;
    if (d < 300) return 8;
    if (d < 500) return 12;
    if (d < 600) return 16;
    if (d < 1000) return 18;
    if (d < 1200) return 20;
    if (d < 1400) return 26;
    return 30;
}

uint32_t transitionInterval(int64_t d, int64_t steps) {
    // 450 over 12 steps gives 37; a negative duration divides 1, which can reach 0, and the clamp
    // raises it to 1.
    const int64_t base = d < 0 ? 1 : d;
    const int64_t interval = steps > 0 ? base / steps : base;
    return static_cast<uint32_t>(std::clamp<int64_t>(interval, 1, 0x7FFFFFFF));
}

void renderSteppedEffect(int effect, const TransitionFrames& f, int64_t n, int64_t r,
                         const TransitionMask& mask) {
    if (!f.valid() || n < 1) return;
    r = std::clamp<int64_t>(r, 0, n);
    const int32_t w = f.output.width, h = f.output.height;
    const int64_t band = h / n;
    // Counts grow as r falls: with h = 600 and n = 12 the band is 50, so r = 12 gives 100 rows and
    // r = 0 gives 700, clamped to 600; w = 800 gives 66 columns at r = 12 and 858, clamped to 800,
    // at r = 0.
    const int32_t rows = clampCount(band * (n - r + 2), h);
    const int32_t columns = clampCount(int64_t{w / n} * (n - r + 1), w);
    TransitionPicture& out = f.output;
    const TransitionPicture& o = f.oldPage;
    const TransitionPicture& nw = f.newPage;
    switch (effect) {
    case 1: maskDissolve(f, n, r, mask); return;
    case 2:  // wipe down: the top rows come from the new page
        copyRows(out, 0, o, 0, h - rows);
        copyRows(out, h - rows, nw, h - rows, rows);
        return;
    case 3:  // wipe up
        copyRows(out, 0, nw, 0, rows);
        copyRows(out, rows, o, rows, h - rows);
        return;
    case 4:  // wipe right
        for (int32_t y = 0; y < h; ++y)
            splitRow(out.row(y), nw.row(y), 0, columns, o.row(y), columns, w);
        return;
    case 5:  // wipe left
        for (int32_t y = 0; y < h; ++y)
            splitRow(out.row(y), o.row(y), 0, w - columns, nw.row(y), w - columns, w);
        return;
    case 6:  // slide down: the new page's bottom rows enter at the top
        copyRows(out, 0, o, 0, h - rows);
        copyRows(out, h - rows, nw, 0, rows);
        return;
    case 7:  // slide up: the new page's top rows enter at the bottom
        copyRows(out, 0, nw, h - rows, rows);
        copyRows(out, rows, o, rows, h - rows);
        return;
    case 8:  // slide right
        for (int32_t y = 0; y < h; ++y)
            splitRow(out.row(y), nw.row(y), w - columns, columns, o.row(y), columns, w);
        return;
    case 9:  // slide left
        for (int32_t y = 0; y < h; ++y)
            splitRow(out.row(y), o.row(y), 0, w - columns, nw.row(y), 0, w);
        return;
    case 10:  // blinds
    case 11:  // sliding blinds
        for (int32_t y = 0; y < h; ++y) {
            // Blinds are groups of n rows here, not the band of h / n rows used above. With n = 12
            // and r = 4, rows 0 to 7 of each group show the new page and rows 8 to 11 the old.
            const int64_t inBand = y % n;
            const int64_t start = y - inBand;
            if (inBand >= n - r) {
                copyRows(out, y, o, y, 1);
            } else if (effect == 10) {
                copyRows(out, y, nw, y, 1);
            } else {
                // Sliding blinds read the new page r rows further down: row 5 with r = 4 reads new
                // row 9; a source past the bottom falls back to the old row.
                const int64_t from = start + r + inBand;
                copyRows(out, y, from < h ? nw : o, static_cast<int32_t>(from < h ? from : y), 1);
            }
        }
        return;
    case 12: {  // cross-fade
        // alpha weights the new page, so r = n gives 0, the old page, and r = 3 of 12 gives 191.
        const uint32_t alpha = static_cast<uint32_t>(std::min<int64_t>(255, 255 * (n - r) / n));
        crossFade(o.pixels.data(), nw.pixels.data(), out.pixels.data(), o.pixels.size(), alpha);
        return;
    }
    // Unknown effect numbers show the old page unchanged.
    default: copyAll(out, o); return;
    }
}

BurnField makeBurnField(int32_t width, int32_t height, CRand& rand) {
    BurnField field;
    if (width <= 0 || height <= 0 || int64_t{width} * height > TransitionPicture::kMaxPixels)
        return field;
    // The square's side is a power of two covering the window, at most 2048: a larger window
    // samples the field stretched, so memory stays bounded.
    constexpr int32_t kLargestSide = 2048;
    const int32_t longest = std::max(width, height);
    int32_t side = 1;
    while (side < longest && side < kLargestSide) side *= 2;
    const int32_t stride = side + 1;
    std::vector<int32_t> grid(static_cast<size_t>(stride) * stride, 0);
    auto at = [&](int32_t x, int32_t y) -> int32_t& {
        return grid[static_cast<size_t>(y) * stride + x];
    };
    auto noise = [&](int32_t s) {
        // Noise scales with the square: s = 1024 gives m = 517 and s = 2 gives m = 6, so coarse
        // levels vary most.
        const int32_t m = static_cast<int32_t>(5 + 0.5 * s);
        return (rand.next() - 16383) % m - m / 2;
    };
    // Each level halves the square size; the four corners are written by neither step and stay 0.
    for (int32_t s = side; s > 1; s /= 2) {
        const int32_t half = s / 2;
        // Diamond step: the centre of every square.
        for (int32_t y = half; y < side; y += s)
            for (int32_t x = half; x < side; x += s)
                at(x, y) = (at(x - half, y - half) + at(x + half, y - half) +
                            at(x - half, y + half) + at(x + half, y + half)) /
                               4 +
                           noise(s);
        // Square step: the midpoints of the edges.
        for (int32_t y = 0; y <= side; y += half)
            for (int32_t x = (y / half) % 2 == 0 ? half : 0; x <= side; x += s) {
                int32_t sum = 0, count = 0;
                if (x >= half) sum += at(x - half, y), ++count;
                if (x + half <= side) sum += at(x + half, y), ++count;
                if (y >= half) sum += at(x, y - half), ++count;
                if (y + half <= side) sum += at(x, y + half), ++count;
                at(x, y) = sum / std::max(1, count) + noise(s);
            }
    }
    field.width = width;
    field.height = height;
    field.heights.resize(static_cast<size_t>(width) * height);
    bool first = true;
    for (int32_t y = 0; y < height; ++y) {
        // Windows larger than the grid are sampled by scaling: with longest 3000, pixel 2999 reads
        // grid point 2047.
        const int32_t gy = longest > side ? static_cast<int32_t>(int64_t{y} * side / longest) : y;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t gx =
                longest > side ? static_cast<int32_t>(int64_t{x} * side / longest) : x;
            const int32_t v = at(gx, gy);
            field.heights[static_cast<size_t>(y) * width + x] = v;
            if (first || v < field.minimum) field.minimum = v;
            if (first || v > field.maximum) field.maximum = v;
            first = false;
        }
    }
    return field;
}

void renderBurn(const TransitionFrames& f, const BurnField& field, double t) {
    if (!f.valid() || field.width != f.output.width || field.height != f.output.height) return;
    if (!(t >= 0)) t = 0;
    t = std::min(t, 1.0);
    // e moves from the field's minimum at t = 0 to maximum + 30 at t = 1.
    const int64_t e =
        static_cast<int64_t>(std::floor((int64_t{field.maximum} - field.minimum + 30) * t)) +
        field.minimum;
    constexpr uint32_t kRed = 0x800000, kYellow = 0xFFFF00, kOrange = 0xFF6000;
    // Heights and thresholds fit 32 bits (the field's range is a few thousand), and the bands
    // are picked without branches so the loop runs as vector code.
    const int32_t e0 = static_cast<int32_t>(std::clamp<int64_t>(e, INT32_MIN + 30, INT32_MAX));
    const int32_t e10 = e0 - 10, e20 = e0 - 20, e30 = e0 - 30;
    const size_t count = f.output.pixels.size();
    const uint32_t* __restrict o = f.oldPage.pixels.data();
    const uint32_t* __restrict nw = f.newPage.pixels.data();
    uint32_t* __restrict out = f.output.pixels.data();
    const int32_t* __restrict hs = field.heights.data();
    for (size_t i = 0; i < count; ++i) {
        const int32_t v = hs[i];
        const uint32_t oldPixel = o[i], newPixel = nw[i];
        // Heights below e − 30 show the new page, then 10-wide bands of red, yellow and orange,
        // and heights from e up the old page. With minimum 0, maximum 100 and t = 0.5, e is 65:
        // height 30 shows new, 40 red, 50 yellow, 60 orange, 70 old.
        uint32_t p = v < e0 ? kOrange : oldPixel;
        p = v < e10 ? kYellow : p;
        p = v < e20 ? kRed : p;
        out[i] = v < e30 ? newPixel : p;
    }
}

ExplodeTargets makeExplodeTargets(int32_t width, int32_t height, CRand& rand) {
    ExplodeTargets targets;
    if (width <= 0 || height <= 0 || int64_t{width} * height > TransitionPicture::kMaxPixels)
        return targets;
    targets.width = width;
    targets.height = height;
    targets.xy.resize(static_cast<size_t>(width) * height * 2);
    targets.rowLowest.assign(static_cast<size_t>(height), INT32_MAX);
    // Horizontal targets lie strictly between −2w and 2w; vertical ones lie within half a height
    // of 2.5 heights, so for h = 600 strictly between 1200 and 1800, below the window.
    const int64_t spreadX = int64_t{2} * width;
    const int64_t spreadY = height / 2;
    const int64_t below = int64_t{5} * height / 2;
    for (size_t i = 0; i < targets.xy.size(); i += 2) {
        const int64_t rx = rand.next() - 16383;
        const int64_t ry = rand.next() - 16383;
        targets.xy[i] = static_cast<int32_t>(rx % spreadX);
        // A window one row high has no spread: every pixel aims at the same row.
        targets.xy[i + 1] = static_cast<int32_t>((spreadY > 0 ? ry % spreadY : 0) + below);
        // rowLowest keeps each source row's smallest target row, which renderExplode uses to skip
        // whole rows.
        int32_t& lowest = targets.rowLowest[i / 2 / static_cast<size_t>(width)];
        lowest = std::min(lowest, targets.xy[i + 1]);
    }
    return targets;
}

void renderExplode(const TransitionFrames& f, const ExplodeTargets& targets, double t,
                   bool mirrored) {
    if (!f.valid() || targets.width != f.output.width || targets.height != f.output.height) return;
    if (!(t >= 0)) t = 0;
    t = std::min(t, 1.0);
    // Places the old pixels leave show the new page copied here first; later pixels overwrite
    // earlier ones landing on the same place.
    copyAll(f.output, f.newPage);
    const int64_t h = static_cast<int64_t>(std::floor(t * 1024));
    // factor is t scaled to 1024 and squared, so movement accelerates: t = 0.5 gives 262144, a
    // quarter of 2^20, and t = 1 gives exactly 2^20, placing every pixel on its target.
    const int64_t factor = h * h;  // over 2^20
    const int32_t w = f.output.width, ht = f.output.height;
    const int32_t* xy = targets.xy.data();
    for (int32_t y = 0; y < ht; ++y) {
        // A pixel's row only grows with its target row, so once the row's lowest target has
        // carried it past the window, every pixel of the row has left.
        if (y + ((targets.rowLowest[y] - int64_t{y}) * factor >> 20) >= ht) {
            xy += 2 * static_cast<size_t>(w);
            continue;
        }
        for (int32_t x = 0; x < w; ++x, xy += 2) {
            const int64_t px = x + ((xy[0] - int64_t{x}) * factor >> 20);
            const int64_t py = y + ((xy[1] - int64_t{y}) * factor >> 20);
            if (px < 0 || py < 0 || px >= w || py >= ht) continue;
            // Mirrored mode reads and writes both pictures turned by 180 degrees, so pixels fly up
            // and reversed left to right while the skip test above still holds.
            if (mirrored)
                f.output.row(static_cast<int32_t>(ht - 1 - py))[w - 1 - px] =
                    f.oldPage.row(ht - 1 - y)[w - 1 - x];
            else
                f.output.row(static_cast<int32_t>(py))[px] = f.oldPage.row(y)[x];
        }
    }
}

RollTable makeRollTable() {
    RollTable roll{};
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i < RollTable::kPositions; ++i) {
        // Each position advances the angle by π/500 from 3π/2, where the cosine is 0 and the sine
        // −1, so vertical starts near 125 and rises to 250 at position 250.
        const double angle = 3 * kPi / 2 + i * kPi / 500;
        roll.horizontal[i] = static_cast<int32_t>(std::floor(std::sin(angle) * 125));
        roll.vertical[i] = static_cast<int32_t>(std::floor((std::cos(angle) + 1) * 125));
        // Shade falls from 1 at position 0 to near 0 at 124, jumps to 0.5 at 125 and climbs to 1
        // at 250, capped there; position 50 gives 153 of 256.
        const double shade = i < 125 ? 1 - 2.0 * i / 250 : i / 250.0;
        roll.shade[i] = static_cast<uint16_t>(std::min(1.0, shade) * 256);
    }
    return roll;
}

void renderRoll(const TransitionFrames& f, const RollTable& roll, double t, bool rollIn) {
    if (!f.valid()) return;
    if (!(t >= 0)) t = 0;
    t = std::min(t, 1.0);
    const int32_t w = f.output.width, h = f.output.height;
    const TransitionPicture& source = rollIn ? f.newPage : f.oldPage;
    const TransitionPicture& target = rollIn ? f.oldPage : f.newPage;
    const int64_t start = rollIn ? int64_t{-2} * h : h;
    // Rolling out, position starts at h and drops by 3h as t goes to 1; rolling in it starts at
    // −2h and rises by 3h.
    const int64_t position =
        start + static_cast<int64_t>(std::floor((rollIn ? 3.0 : -3.0) * h * t));
    // Rows below the roll show the source flat, rows above it the target; on the roll the
    // source's rows are bent around the cylinder (compressed towards its far side) and shaded.
    const int64_t firstBent = roll.vertical[0];
    for (int32_t y = 0; y < h; ++y) {
        const int64_t i = y - position;
        uint32_t* out = f.output.row(y);
        if (i < 0) {
            std::memcpy(out, source.row(y), static_cast<size_t>(w) * sizeof(uint32_t));
            continue;
        }
        if (i >= RollTable::kPositions) {
            std::memcpy(out, target.row(y), static_cast<size_t>(w) * sizeof(uint32_t));
            continue;
        }
        // Subtracting vertical[0] makes the roll's first row, where i is 0, read the source at its
        // own row.
        const int64_t from = position + roll.vertical[i] - firstBent;
        if (from < 0 || from >= h) {
            std::memcpy(out, target.row(y), static_cast<size_t>(w) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* src = source.row(static_cast<int32_t>(from));
        const uint32_t s = roll.shade[i];
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = src[x];
            // Red and blue scale together in one multiply: with s at most 256, 255 × 256 stays
            // within each 16-bit lane, and the mask removes bits shifted in from the other lane;
            // the top byte ends up 0.
            const uint32_t rb = ((p & 0xFF00FF) * s >> 8) & 0xFF00FF;
            const uint32_t g = ((p & 0x00FF00) * s >> 8) & 0x00FF00;
            out[x] = rb | g;
        }
    }
}

}  // namespace kvr::presentation
