/*
 * Prepares text for drawing: strips prefix markers, measures runs, splits text into lines and
 * shortens an overlong line with dots. Widths add glyph advances in 1/64 pixel and round to whole
 * pixels, with tabs jumping to the next multiple of tabWidth. The prefix index returned by
 * stripPrefixes is carried by breakLines into the hard line and wrapped piece that hold it, and
 * addEllipsis drops it once the marked character is cut away.
 */
#include "gfx/text_layout.h"

namespace kvr::gfx::text {

std::int64_t stripPrefixes(std::u32string& text) {
    std::u32string out;
    out.reserve(text.size());
    std::int64_t index = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "&&" yields one literal ampersand; a single "&" is dropped and marks the next
        // character's position in out; a trailing "&" is dropped without a mark; the last marker
        // wins. E.g. "a&&b&c" becomes "a&bc" with index 3.
        if (text[i] == U'&') {
            if (i + 1 < text.size() && text[i + 1] == U'&') {
                out.push_back(U'&');
                ++i;
            } else if (i + 1 < text.size()) {
                index = static_cast<std::int64_t>(out.size());
            }
            continue;
        }
        out.push_back(text[i]);
    }
    text = std::move(out);
    return index;
}

std::int64_t runWidth(const Font& font, const std::u32string& text, std::int64_t tabWidth) {
    std::int64_t x = 0;  // 1/64 pixel
    for (char32_t c : text) {
        if (c == U'\r' || c == U'\n') continue;
        if (c == U'\t' && tabWidth > 0) {
            // The position is rounded to pixels, then moved to the next tab stop: with tabWidth 8
            // and x = 600 (9.375 px, rounded to 9), x becomes 16 px, i.e. 1024.
            const std::int64_t px = (x + 32) >> 6;
            x = ((px / tabWidth) + 1) * tabWidth * 64;
            continue;
        }
        x += font.glyph(c).advanceX;
    }
    // Adding 32 before the shift rounds to the nearest pixel, halves up.
    return (x + 32) >> 6;
}

std::vector<Line> breakLines(const Font& font, const std::u32string& text, std::int64_t prefixIndex,
                             bool singleLine, std::int64_t wrapWidth, std::int64_t tabWidth) {
    std::vector<Line> hard;
    if (singleLine) {
        hard.push_back({text, prefixIndex});
    } else {
        std::size_t start = 0;
        // Running to i == text.size() emits the last line even when it is empty; a lone \r or \n
        // each ends a line.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            const bool end = i == text.size();
            if (!end && text[i] != U'\r' && text[i] != U'\n') continue;
            Line l{text.substr(start, i - start), -1};
            // The prefix index is rebased onto the line holding it and stays -1 on every other
            // line.
            if (prefixIndex >= static_cast<std::int64_t>(start) &&
                prefixIndex < static_cast<std::int64_t>(i))
                l.prefixIndex = prefixIndex - static_cast<std::int64_t>(start);
            hard.push_back(std::move(l));
            if (end) break;
            // "\r\n" counts as one break.
            if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
            start = i + 1;
        }
    }
    // A negative wrapWidth turns wrapping off.
    if (wrapWidth < 0) return hard;

    std::vector<Line> out;
    for (Line& l : hard) {
        const std::u32string& s = l.text;
        std::size_t lineStart = 0;
        while (true) {
            // Greedy, one pass: remember the last space; past the width, end the line there.
            std::int64_t x = 0;
            std::size_t breakAt = std::u32string::npos, i = lineStart;
            bool overflow = false;
            for (; i < s.size(); ++i) {
                const char32_t c = s[i];
                if (c == U' ') {
                    if (overflow) break;  // a single word too wide ends at its space
                    breakAt = i;
                }
                if (c == U'\t' && tabWidth > 0)
                    x = ((((x + 32) >> 6) / tabWidth) + 1) * tabWidth * 64;
                else if (c != U'\r' && c != U'\n')
                    x += font.glyph(c).advanceX;
                // Only a non-space character can overflow; with a space seen, the line ends at the
                // last space, otherwise overflow is set and the word keeps going until its next
                // space.
                if (c != U' ' && ((x + 32) >> 6) > wrapWidth) {
                    if (breakAt != std::u32string::npos) {
                        i = breakAt;
                        break;
                    }
                    overflow = true;
                }
            }
            // best is the last space, the space ending an overlong word, or the end of the line.
            const std::size_t best = i;
            Line piece{s.substr(lineStart, best - lineStart), -1};
            if (l.prefixIndex >= static_cast<std::int64_t>(lineStart) &&
                l.prefixIndex < static_cast<std::int64_t>(best))
                piece.prefixIndex = l.prefixIndex - static_cast<std::int64_t>(lineStart);
            out.push_back(std::move(piece));
            std::size_t next = best;
            while (next < s.size() && s[next] == U' ') ++next;
            if (next >= s.size()) break;
            lineStart = next;
        }
    }
    return out;
}

void addEllipsis(const Font& font, Line& line, std::int64_t width, std::int64_t tabWidth) {
    if (runWidth(font, line.text, tabWidth) <= width) return;
    const std::u32string dots = U"...";
    // Binary search on the kept prefix length (width grows with length).
    std::size_t lo = 0, hi = line.text.size();
    while (lo < hi) {
        // Rounding mid up keeps lo moving, and lo ends as the longest prefix that still fits with
        // "..." appended, or 0 if none does.
        const std::size_t mid = (lo + hi + 1) / 2;
        if (runWidth(font, line.text.substr(0, mid) + dots, tabWidth) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    line.text = line.text.substr(0, lo) + dots;
    // The marked character was cut off, so no underline index remains.
    if (line.prefixIndex >= static_cast<std::int64_t>(lo)) line.prefixIndex = -1;
}

}  // namespace kvr::gfx::text
