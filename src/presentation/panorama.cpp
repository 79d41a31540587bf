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
    photoWidth_ = photo.width();
    photoHeight_ = photo.height();
    const size_t count = static_cast<size_t>(photoWidth_) * static_cast<size_t>(photoHeight_);
    photo_.assign(count + kPanoramaPadding, 0);
    std::copy(photo.data(), photo.data() + count, photo_.begin());
    width_ = width;
    height_ = height;
    amplitude_ = amplitude != 0 ? amplitude : width / 4;
    bend_ = height / 4;
    pan_ = 0;
    tilt_ = 0;
    computeTables(fieldOfView);
    scratch_.clear();
    return true;
}

void Panorama::computeTables(int32_t fieldOfView) {
    const int32_t pw = photoWidth_;
    const int32_t ph = photoHeight_;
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
    runs_.clear();
    rowRuns_.assign(static_cast<size_t>(height_) + 1, 0);
    rowLeast_.assign(static_cast<size_t>(height_), INT32_MAX);
    rowGreatest_.assign(static_cast<size_t>(height_), INT32_MIN);
    for (int32_t i = 0; i < height_; ++i) {
        const double rowSine = std::sin(i * rowStep - c);
        rowRuns_[static_cast<size_t>(i)] = runs_.size();
        for (int32_t j = 0; j < width_; ++j) {
            // Less than `bend_` + 1 rows away from the unwarped row.
            const auto shift = static_cast<int32_t>(
                truncated(columnCos[static_cast<size_t>(j)] * rowSine * bend_ + i, i) - i);
            if (j == 0 || runs_.back().shift != shift)
                runs_.push_back({j + 1, shift});
            else
                runs_.back().end = j + 1;
            rowLeast_[static_cast<size_t>(i)] = std::min(rowLeast_[static_cast<size_t>(i)], shift);
            rowGreatest_[static_cast<size_t>(i)] =
                std::max(rowGreatest_[static_cast<size_t>(i)], shift);
        }
    }
    rowRuns_.back() = runs_.size();

    // The tilt may go as far as the first row's middle entry lies above the photograph's
    // bottom. A photograph no taller than the window leaves no room at all (a negative entry
    // would otherwise make the limits cross and the view jump between them).
    limit_ = std::max(0, rowSource(width_ / 2, 0));
}

int32_t Panorama::rowSource(int32_t column, int32_t rowFromBottom) const {
    const auto first =
        runs_.begin() + static_cast<ptrdiff_t>(rowRuns_[static_cast<size_t>(rowFromBottom)]);
    const auto last =
        runs_.begin() + static_cast<ptrdiff_t>(rowRuns_[static_cast<size_t>(rowFromBottom) + 1]);
    const auto run = std::upper_bound(first, last, column,
                                      [](int32_t j, const PanoramaRun& r) { return j < r.end; });
    return offset_ + rowFromBottom + run->shift;
}

bool Panorama::turn(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return false;
    const int32_t pw = photoWidth_;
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
    const int32_t pw = photoWidth_;
    panColumns_.resize(static_cast<size_t>(width_));
    for (int32_t j = 0; j < width_; ++j) {
        const int32_t x = columns_[static_cast<size_t>(j)] + pan_;
        panColumns_[static_cast<size_t>(j)] = x >= pw ? x - pw : x;
    }
    PanoramaFrame frame;
    frame.photo = photo_.data();
    frame.photoWidth = pw;
    frame.photoHeight = photoHeight_;
    frame.columns = panColumns_.data();
    frame.runs = runs_.data();
    frame.rowRuns = rowRuns_.data();
    frame.rowLeast = rowLeast_.data();
    frame.rowGreatest = rowGreatest_.data();
    frame.width = width_;
    frame.height = height_;
    frame.firstRow = offset_ + tilt_;  // the tilt stays within the offset plus the warp
    frame.outside = kOutside;
    frame.out = out.data();
    painter_.paint(frame, scratch_);
}

}  // namespace kvr::presentation
