// The positions an object passes through when it glides to a new place (MoveTo).
#pragma once

namespace kvr::presentation {

enum class GlideEasing { Linear = 0, EaseTo = 1, EaseFrom = 2 };

struct GlidePoint {
    int left;
    int top;
};

// Position after step i of `steps` (1 ≤ i ≤ steps) from (x0, y0) towards (x, y).
GlidePoint glideStep(int i, int steps, GlideEasing easing, int x0, int y0, int x, int y);

}  // namespace kvr::presentation
