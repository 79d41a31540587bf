/*
 * Renders audio visualizations into a picture: a spectrum analyser with gradient bars, and an
 * oscilloscope trace. VisualizationDisplay keeps the picture, colours, band parameters and
 * pointers to the data it last fetched. refresh asks the playback service, slot by slot in
 * kWatchedSlots order, whether anything plays; the first playing slot makes it fetch a sample
 * block (type 1) or a spectrum (other types), then draw. The source's playingFlag records that
 * drawing happened while sound played, so one more draw follows once every slot is silent. draw
 * uses only the stored pointers; with none, it fills the background and selects the units again.
 */
#include "presentation/visualization_display.h"

#include <algorithm>
#include <cmath>

#include "audio/playback_service.h"
#include "audio/visualization_source.h"
#include "gfx/geometry.h"

namespace kvr::presentation {

namespace {

// The slots whose sound the display follows, in the order they are asked.
constexpr int kWatchedSlots[] = {0, 1, 2, 4, 3};

// Real to int32 by floor, saturating (and 0 for NaN).
int32_t floorToInt(double v) {
    // v == v is false only for NaN. Values at or past either int32 limit saturate instead of
    // overflowing the cast.
    if (!(v == v)) return 0;
    v = std::floor(v);
    if (v <= -2147483648.0) return INT32_MIN;
    if (v >= 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

void fill(gfx::Surface& picture, Colour colour) {
    std::fill(picture.data(),
              picture.data() + static_cast<size_t>(picture.width()) * picture.height(),
              gfx::toPixel(colour));
}

// One channel (shift 0 red, 8 green, 16 blue) of the gradient at `y` rows up of `height`.
uint32_t shade(Colour first, Colour second, int shift, int64_t y, int64_t height) {
    // Each channel is taken by its shift. num equals a × (height − y) + b × y, so the gradient
    // moves linearly from a at row 0 towards b. For example, a = 200, b = 0, height 3 and y = 1
    // give 400 / 3 = 133.
    const int64_t a = (first >> shift) & 0xFF, b = (second >> shift) & 0xFF;
    const int64_t num = a * height + (b - a) * y;  // floor(a + (b − a) × y / height)
    // This rounds towards negative infinity, where C++ division would round towards zero; the
    // result is clamped to one byte.
    const int64_t q = num >= 0 ? num / height : -((-num + height - 1) / height);
    return static_cast<uint32_t>(std::clamp<int64_t>(q, 0, 255));
}

}  // namespace

int32_t visualizationBand(int32_t value) {
    // The arithmetic is done in float, as the declaration states. A value of 10 gives 116.136 +
    // 0.5 = 116.636, so band 116.
    const float band = static_cast<float>(value) * 11.6136f + 0.5f;
    return floorToInt(band);
}

void drawAnalyser(gfx::Surface& picture, const VisualizationColours& colours, int32_t lowBand,
                  int32_t highBand, std::span<const float> spectrum) {
    if (!picture.valid()) return;
    fill(picture, colours.background);
    const int w = picture.width(), h = picture.height();
    // step is the number of bands per column. With w = 101, low 0 and high 100 it is 1, so column
    // x shows band x. A one-column picture uses step 0 and shows only lowBand.
    const float step = w > 1 ? static_cast<float>(static_cast<int64_t>(highBand) - lowBand) /
                                   static_cast<float>(w - 1)
                             : 0.0f;
    // The gradient is the same for every bar: one pixel per row.
    std::vector<gfx::Pixel> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const Colour c = shade(colours.first, colours.second, 0, y, h) |
                         shade(colours.first, colours.second, 8, y, h) << 8 |
                         shade(colours.first, colours.second, 16, y, h) << 16;
        rows[static_cast<size_t>(y)] = gfx::toPixel(c);
    }
    for (int x = 0; x < w; ++x) {
        const int64_t band =
            floorToInt(static_cast<float>(x) * step + static_cast<float>(lowBand) + 0.5f);
        // Bands before 0 or past the spectrum read as 0, for example when highBand is below
        // lowBand.
        const float value = band >= 0 && band < static_cast<int64_t>(spectrum.size())
                                ? spectrum[static_cast<size_t>(band)]
                                : 0.0f;
        // With h = 50, a value of 0.3 gives 30 rows, and 0.6 gives 60, capped to 49. A negative
        // value gives a negative height, so nothing is drawn. The gradient row y counts from the
        // bar's foot, so the bottom pixel takes the first colour.
        const int32_t barHeight = std::min(floorToInt(2.0f * static_cast<float>(h) * value), h - 1);
        for (int y = 0; y < barHeight; ++y)
            picture.row(h - 1 - y)[x] = rows[static_cast<size_t>(y)];
    }
}

void drawOscilloscope(gfx::Surface& picture, const VisualizationColours& colours,
                      std::span<const int16_t> samples, int blockSamples) {
    if (!picture.valid()) return;
    fill(picture, colours.background);
    if (samples.empty()) return;
    const int w = picture.width(), h = picture.height();
    const gfx::Pixel trace = gfx::toPixel(colours.first);
    // a is the number of samples per column. With blockSamples 512 and w 256, a = 2, and column x
    // joins sample 2x to sample 2x + 2. A negative blockSamples counts as 0, and then every column
    // reads sample 0.
    const double a = static_cast<double>(std::max(blockSamples, 0)) / w;
    const size_t last = samples.size() - 1;
    auto rowOf = [&](size_t index) {
        const int64_t s = samples[std::min(index, last)];
        // s + 32768 lies in 0…65535, so the row lies in 0…h − 1. With h = 100, −32768 maps to 0, 0
        // maps to 50, and 32767 maps to 99.
        return static_cast<int>((s + 32768) * h / 65536);  // 0 is the bottom row
    };
    double s = 0;
    for (int x = 0; x < w; ++x, s += a) {
        const size_t i = static_cast<size_t>(std::floor(s));
        const size_t j = i + static_cast<size_t>(std::floor(a));
        const int y0 = rowOf(i), y1 = rowOf(j);
        // Every row between the two samples is filled, so steep changes stay joined. Row h − 1 − y
        // puts row 0 at the bottom.
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            picture.row(h - 1 - y)[x] = trace;
    }
}

VisualizationDisplay::VisualizationDisplay(const document::ObjectRecord& object,
                                           audio::PlaybackService* audio)
    : type_(object.styleA),
      colours_{object.colour1, object.colour2, object.colour3},
      lowValue_(object.param3),
      highValue_(object.param4) {
    // The sides are computed in 64 bits so extreme coordinates cannot overflow. The picture is
    // made only when both sides are positive and fit int32; otherwise picture_ stays
    // default-constructed.
    const int64_t w = static_cast<int64_t>(object.rect.right) - object.rect.left;
    const int64_t h = static_cast<int64_t>(object.rect.bottom) - object.rect.top;
    if (w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX)
        picture_ = gfx::Surface(static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (picture_.valid()) fill(picture_, colours_.background);
    // Units are selected only when a playback service is given; later changes of type select them
    // again.
    if (audio != nullptr) audio->visualization().selectUnits(type_);
}

void VisualizationDisplay::setType(int type, audio::PlaybackService* audio) {
    // An unchanged type returns early, so the units are not selected again.
    if (type == type_) return;
    type_ = type;
    if (audio != nullptr) audio->visualization().selectUnits(type_);
}

void VisualizationDisplay::setBackground(Colour colour) {
    // 0 leaves both the stored background and the picture as they are.
    if (colour == 0) return;
    colours_.background = colour;
    if (picture_.valid()) fill(picture_, colour);
}

void VisualizationDisplay::setColours(std::optional<Colour> first, std::optional<Colour> second) {
    if (first) colours_.first = *first;
    if (second) colours_.second = *second;
}

bool VisualizationDisplay::refresh(audio::PlaybackService* audio) {
    // With no picture, no service, or an engine that is not initialised, nothing is fetched and
    // false is returned.
    if (!picture_.valid() || audio == nullptr || !audio->initialised()) return false;
    audio::VisualizationSource& source = audio->visualization();
    // Only the first playing slot in kWatchedSlots order is used. Its data is fetched before draw,
    // which reads only the stored pointers.
    for (int slot : kWatchedSlots) {
        if (!audio->playing(slot)) continue;
        source.playingFlag = true;
        if (type_ == 1)
            samples_ = source.sampleBlock();
        else
            spectrum_ = source.spectrum();
        draw(audio);
        return true;
    }
    // Once no slot plays, the tick right after playing clears the flag and draws once more from
    // the stored pointers. Later ticks return false until a slot plays again.
    if (!source.playingFlag) return false;
    source.playingFlag = false;
    draw(audio);
    return true;
}

void VisualizationDisplay::draw(audio::PlaybackService* audio) {
    if (!picture_.valid()) return;
    using Source = audio::VisualizationSource;
    // Type 1 without samples, or any other type without a spectrum, falls through to the
    // background fill.
    if (type_ == 1) {
        if (samples_ != nullptr) {
            // The span includes the spare samples after the block. The last columns look a
            // column's worth of samples ahead, and these reads can reach past the block before the
            // clamp to the last sample applies.
            drawOscilloscope(picture_, colours_,
                             {samples_, Source::kBlockSamples + Source::kSpareSamples},
                             Source::kBlockSamples);
            return;
        }
    } else if (spectrum_ != nullptr) {
        drawAnalyser(picture_, colours_, visualizationBand(lowValue_),
                     visualizationBand(highValue_), {spectrum_, Source::kSpectrumBands});
        return;
    }
    fill(picture_, colours_.background);
    if (audio != nullptr) audio->visualization().selectUnits(type_);
}

}  // namespace kvr::presentation
