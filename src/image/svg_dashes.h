// Keeping dashed outlines affordable. A dashed pen makes cairo walk every dash of an outline,
// also the dashes far outside the picture, so an ellipse with a radius of a hundred million
// units and a one-unit dot pattern takes minutes to draw. Before the converted SVG is drawn,
// each dashed shape's outline is measured (an upper bound from its geometry) and the dashes
// counted; once the picture's dashes pass a budget, further dashed shapes are drawn with a
// solid pen instead.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kvr::image {

// Dashes a whole picture may hold: cairo keeps every dash of a straight outline, at about 2 µs
// and 200 bytes each, so this is a fraction of a second and some 40 MB at most.
inline constexpr double kMaxSvgDashes = 200'000;

// An upper bound of the length of the outline of one SVG shape element, given the text of its
// start tag (`<ellipse cx=... />`): rect, circle, ellipse, line, polyline, polygon and path.
// Infinity when the geometry is not finite; nothing for other elements.
std::optional<double> svgOutlineLength(std::string_view tag);

// The SVG with `stroke-dasharray` removed from every dashed shape that would take the dashes
// drawn so far past `maxDashes`, and from other elements that carry a pattern (their outline
// cannot be measured). A pattern whose period is 0 draws solid anyway and costs nothing.
// Writes how many shapes lost their dashes to `solidShapes`.
std::string limitSvgDashes(std::string_view svg, double maxDashes = kMaxSvgDashes,
                           std::size_t* solidShapes = nullptr);

}  // namespace kvr::image
