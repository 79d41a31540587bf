// The effects' colour palettes, 256 entries each.
#pragma once

#include <cstdint>

#include "presentation/effects/effect_types.h"

namespace kvr::presentation::effects {

// The usual hue, saturation, lightness to red, green, blue conversion (all 0 … 1), each channel
// × 255 and truncated; the result as (red, green, blue) in `out`.
void hslToRgb(double h, double s, double l, int out[3]);

Palette hueSweepPalette();  // the hues from magenta-blue round to red, red and blue exchanged
Palette glowPalette();      // three bell curves: dark blue, red, green-yellow, white-green
Palette bluePalette();      // lightness ramp at hue 2/3
Palette greenPalette();     // lightness ramp at hue 1/3
Palette blendPalette(uint32_t c1, uint32_t c2);  // c1 at 0 growing towards c2
Palette dipPalette(uint32_t c1, uint32_t c2);    // c1 fading to black at 128, then up to c2
Palette peakPalette(uint32_t c1, uint32_t c2);   // black rising to c1 at 127, c2 down to black
Palette flamePalette();                          // black, red, yellow, white
Palette coldFlamePalette();                      // black, blue, violet and white

}  // namespace kvr::presentation::effects
