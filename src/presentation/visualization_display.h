// The display of an Audio visualization object (kind 28): a picture of the object's size at the
// time it was made, redrawn on the object's timer from the sound the player mixes, as a
// spectrum analyser (type 0) or an oscilloscope (type 1). Page painting only copies the picture.
//
// Object fields: `styleA` the type at creation, `styleB` the refresh interval in ms, `styleC`
// non-zero freezes the picture, `styleD` the window timer, `param3` and `param4` the lowest and
// highest band shown, `colour1` the background, `colour2` the first colour (the foot of the bars,
// the trace), `colour3` the second colour (the top of the bars' gradient).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "document/project.h"
#include "gfx/surface.h"

namespace kvr::audio {
class PlaybackService;
}

namespace kvr::presentation {

using document::Colour;

struct VisualizationColours {
    Colour background = 0;
    Colour first = 0;
    Colour second = 0;
};

// The spectrum band a display parameter names: ⌊value × 11.6136 + 0.5⌋ (single precision).
int32_t visualizationBand(int32_t value);

// Fills `picture` with the background and draws the spectrum's bars over it, bands `low` to
// `high` spread over the columns; each bar is 2 × height × its band's value high (at most one
// row less than the picture), shaded from the first colour at the bottom towards the second.
// Bands outside `spectrum` count as 0.
void drawAnalyser(gfx::Surface& picture, const VisualizationColours& colours, int32_t lowBand,
                  int32_t highBand, std::span<const float> spectrum);

// Fills `picture` with the background and draws the first `blockSamples` samples across it in
// the first colour: each column joins its sample to the one a column's worth of samples later
// (−32768 on the bottom row, 32767 on the top one). Samples past the end of `samples` repeat the
// last one.
void drawOscilloscope(gfx::Surface& picture, const VisualizationColours& colours,
                      std::span<const int16_t> samples, int blockSamples);

class VisualizationDisplay {
public:
    // A display for `object` (its size, type, colours and bands), filled with its background;
    // the units its type needs are selected when the engine runs. A size that is empty or too
    // large for a picture gives a display without a picture, which never draws.
    VisualizationDisplay(const document::ObjectRecord& object, audio::PlaybackService* audio);

    int type() const { return type_; }
    const gfx::Surface& picture() const { return picture_; }
    const VisualizationColours& colours() const { return colours_; }

    // A new display type; the units it needs are selected at once when the engine runs.
    void setType(int type, audio::PlaybackService* audio);
    // A non-zero background is kept and fills the picture at once; 0 is passed over.
    void setBackground(Colour colour);
    // The colours given are kept for the next drawing.
    void setColours(std::optional<Colour> first, std::optional<Colour> second);

    // The timer's tick for an object that is shown and not frozen: redraws while any slot plays
    // and once more after the sound stopped. True when the picture changed.
    bool refresh(audio::PlaybackService* audio);

    // Draws with the data of the last refresh (no data: background only, and the units are
    // selected again).
    void draw(audio::PlaybackService* audio);

private:
    gfx::Surface picture_;
    int type_ = 0;
    VisualizationColours colours_;
    int32_t lowValue_ = 0, highValue_ = 0;
    const float* spectrum_ = nullptr;   // the last fetch (type 0)
    const int16_t* samples_ = nullptr;  // the last fetch (type 1)
};

}  // namespace kvr::presentation
