#include "presentation/panorama.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace kvr::presentation {

namespace {

// The viewer has always used this value of pi; panoramas are tuned to the warp it gives.
constexpr double kPi = 3.14152;

double radians(double degrees) { return degrees / 180.0 * kPi; }

}  // namespace

int32_t wrapColumn(int64_t value, int32_t modulus) {
    if (modulus <= 0) return 0;
    int64_t r = value % modulus;
    if (r < 0) r += modulus;
    return static_cast<int32_t>(r);
}

bool Panorama::load(gfx::Surface photo, int32_t width, int32_t height, int32_t fieldOfView,
                    int32_t amplitude) {
    if (!photo.valid() || width <= 0 || height <= 0) return false;
    photo_ = std::move(photo);
    width_ = width;
    height_ = height;
    amplitude_ = amplitude != 0 ? amplitude : width / 4;
    bend_ = height / 4;
    pan_ = 0;
    tilt_ = 0;
    computeTables(fieldOfView);
    return true;
}

void Panorama::computeTables(int32_t fieldOfView) {
    const int32_t pw = photo_.width();
    const int32_t ph = photo_.height();
    const double c = std::tan(radians(fieldOfView) / 2.0);
    const double columnStep = 2.0 * c / width_;
    const double rowStep = 2.0 * c / height_;

    offset_ = ph - height_ > 1 ? (ph - height_) / 2 : 0;
    offset_ = std::clamp(offset_, 0, ph - 1);

    // A field of view of 180 degrees or more makes the tangent useless; such entries are
    // left at the unwarped position rather than turned into undefined integers.
    auto truncated = [](double v, int64_t fallback) -> int64_t {
        if (!std::isfinite(v) || v > 2e9 || v < -2e9) return fallback;
        return static_cast<int64_t>(v);
    };

    columns_.assign(static_cast<size_t>(width_), 0);
    std::vector<double> columnCos(static_cast<size_t>(width_));
    for (int32_t j = 0; j < width_; ++j) {
        const double angle = j * columnStep - c;
        // Wide warps or narrow photographs can land more than one width away; every entry is
        // brought into the photograph so that no repaint reads outside it.
        columns_[static_cast<size_t>(j)] =
            wrapColumn(truncated(std::sin(angle) * amplitude_ + j, j), pw);
        columnCos[static_cast<size_t>(j)] = std::cos(angle);
    }
    rows_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0);
    for (int32_t i = 0; i < height_; ++i) {
        const double rowSine = std::sin(i * rowStep - c);
        int32_t* row = rows_.data() + static_cast<size_t>(i) * static_cast<size_t>(width_);
        for (int32_t j = 0; j < width_; ++j) {
            const int64_t y =
                offset_ + truncated(columnCos[static_cast<size_t>(j)] * rowSine * bend_ + i, i);
            row[j] = static_cast<int32_t>(std::clamp<int64_t>(y, -(int64_t{1} << 30), 1 << 30));
        }
    }
    // Repaints read each pixel's source through one table entry and one column entry: the
    // start of its photograph row is kept here, and a row's range says at once whether a tilt
    // keeps every pixel of it inside the photograph.
    rowStarts_.assign(rows_.size(), 0);
    rowLowest_.assign(static_cast<size_t>(height_), 0);
    rowHighest_.assign(static_cast<size_t>(height_), 0);
    rowFits_.assign(static_cast<size_t>(height_), 1);
    for (int32_t i = 0; i < height_; ++i) {
        const size_t first = static_cast<size_t>(i) * static_cast<size_t>(width_);
        const auto [lowest, highest] =
            std::minmax_element(rows_.begin() + static_cast<ptrdiff_t>(first),
                                rows_.begin() + static_cast<ptrdiff_t>(first + width_));
        rowLowest_[static_cast<size_t>(i)] = *lowest;
        rowHighest_[static_cast<size_t>(i)] = *highest;
        for (int32_t j = 0; j < width_; ++j) {
            const int64_t start = (int64_t{ph} - 1 - rows_[first + static_cast<size_t>(j)]) * pw;
            if (start < INT32_MIN || start > INT32_MAX) {
                rowFits_[static_cast<size_t>(i)] = 0;
                break;
            }
            rowStarts_[first + static_cast<size_t>(j)] = static_cast<int32_t>(start);
        }
    }

    // The tilt may go as far as the first row's middle entry lies above the photograph's
    // bottom. A photograph no taller than the window leaves no room at all (a negative entry
    // would otherwise make the limits cross and the view jump between them).
    limit_ = std::max(0, rows_[static_cast<size_t>(width_ / 2)]);
}

bool Panorama::turn(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return false;
    const int32_t pw = photo_.width();
    int64_t pan = int64_t{pan_} + dx;
    if (pan >= pw) pan = 0;
    if (pan < 0) pan = pw - 1;
    pan_ = static_cast<int32_t>(pan);
    tilt_ = static_cast<int32_t>(std::clamp<int64_t>(int64_t{tilt_} + dy, -limit_, limit_));
    return true;
}

void Panorama::paint(gfx::Surface& out) const {
    if (!loaded()) return;
    if (out.width() != width_ || out.height() != height_) out = gfx::Surface(width_, height_);
    if (!out.valid()) return;
    const int32_t pw = photo_.width();
    const int32_t ph = photo_.height();
    // Per column: its photograph column at this pan, less the rows the tilt moves by.
    columnStarts_.resize(static_cast<size_t>(width_));
    for (int32_t j = 0; j < width_; ++j) {
        int32_t x = columns_[static_cast<size_t>(j)] + pan_;
        if (x >= pw) x -= pw;
        columnStarts_[static_cast<size_t>(j)] = int64_t{x} - int64_t{tilt_} * pw;
    }
    const gfx::Pixel* photo = photo_.data();
    const int64_t* columns = columnStarts_.data();
    for (int32_t i = 0; i < height_; ++i) {
        gfx::Pixel* dst = out.row(height_ - 1 - i);
        const size_t first = static_cast<size_t>(i) * static_cast<size_t>(width_);
        if (rowFits_[static_cast<size_t>(i)] != 0 &&
            int64_t{rowLowest_[static_cast<size_t>(i)]} + tilt_ >= 0 &&
            int64_t{rowHighest_[static_cast<size_t>(i)]} + tilt_ < ph) {
            // Every pixel of this row lies inside the photograph.
            const int32_t* starts = rowStarts_.data() + first;
            for (int32_t j = 0; j < width_; ++j) dst[j] = photo[starts[j] + columns[j]];
            continue;
        }
        const int32_t* rowTable = rows_.data() + first;
        for (int32_t j = 0; j < width_; ++j) {
            const int64_t y = int64_t{rowTable[j]} + tilt_;
            if (y < 0 || y >= ph) {
                dst[j] = kOutside;
                continue;
            }
            int32_t x = columns_[static_cast<size_t>(j)] + pan_;
            if (x >= pw) x -= pw;
            dst[j] = photo_.row(ph - 1 - static_cast<int32_t>(y))[x];
        }
    }
}

}  // namespace kvr::presentation
