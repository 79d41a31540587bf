// Text layout helpers shared by TextOut and DrawText (internal to the canvas).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/font.h"

namespace kvr::gfx::text {

// One laid-out line: a slice of the text and the index (within the slice) of the character
// to underline for a '&' prefix, or -1.
struct Line {
    std::u32string text;
    std::int64_t prefixIndex = -1;
};

// Removes '&' prefixes ("&&" stays one '&'); returns the index of the character after the
// last single '&', or -1.
std::int64_t stripPrefixes(std::u32string& text);

// Width in pixels of a run; tabs expand to the next multiple of `tabWidth` (when > 0),
// line breaks count nothing.
std::int64_t runWidth(const Font& font, const std::u32string& text, std::int64_t tabWidth);

// Splits at CR LF, LF or CR and, with `wrapWidth` >= 0, breaks lines at spaces so that each
// fits (a single word wider than the line keeps its own line). `prefixIndex` is carried into
// the line that holds it.
std::vector<Line> breakLines(const Font& font, const std::u32string& text, std::int64_t prefixIndex,
                             bool singleLine, std::int64_t wrapWidth, std::int64_t tabWidth);

// Shortens a line so that it and "..." fit in `width`.
void addEllipsis(const Font& font, Line& line, std::int64_t width, std::int64_t tabWidth);

}  // namespace kvr::gfx::text
