/*
 * Gives one position along a glide: p/steps of the way from (x0, y0) to (x, y), with p equal to i
 * or i eased along a quarter sine (EaseTo) or cosine (EaseFrom), truncated towards zero.
 */
#include "presentation/glide_path.h"

#include <cmath>

namespace kvr::presentation {

GlidePoint glideStep(int i, int steps, GlideEasing easing, int x0, int y0, int x, int y) {
    // Fewer than one step jumps straight to the target.
    if (steps < 1) return {x, y};
    // With steps 4 and i 2, EaseTo gives p = trunc(sin(π/4) × 4) = 2 and EaseFrom gives trunc(4 −
    // 2.83) = 1; gliding from x 0 to 100, those give 50 and 25.
    const double a = 1.570796327 / steps;
    double p = i;
    if (easing == GlideEasing::EaseTo)
        p = std::trunc(std::sin(i * a) * steps);
    else if (easing == GlideEasing::EaseFrom)
        p = std::trunc(steps - std::cos(i * a) * steps);
    const double dx = static_cast<double>(x) - x0;
    const double dy = static_cast<double>(y) - y0;
    return {static_cast<int>(std::trunc(p * dx / steps + x0)),
            static_cast<int>(std::trunc(p * dy / steps + y0))};
}

}  // namespace kvr::presentation
