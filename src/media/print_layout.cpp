#include "media/print_layout.h"

namespace kvr::media {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool endsLine(char c) { return c == '\r' || c == '\n'; }

int step(int x, unsigned char c, const PrintMetrics& m) {
    if (c == '\t') {
        const int tab = m.tabWidth > 0 ? m.tabWidth : 1;
        return (x / tab + 1) * tab;
    }
    return x + m.widths[c];
}

}  // namespace

SheetLayout sheetLayout(int width, int height) {
    const double mh = width * 0.025;
    const double mv = height * 0.025;
    SheetLayout s;
    s.text.left = static_cast<int>(1.5 * mh);
    s.text.top = static_cast<int>(mv);
    s.text.right = width - static_cast<int>(mh);
    s.text.bottom = height - static_cast<int>(mv);
    s.numberX = width / 2;
    s.numberY = static_cast<int>(mv * 0.25 + s.text.bottom);
    return s;
}

int advanceOf(std::string_view piece, const PrintMetrics& metrics) {
    int x = 0;
    for (char c : piece) x = step(x, static_cast<unsigned char>(c), metrics);
    return x;
}

LaidPage layoutPage(std::string_view text, size_t start, const PrintRect& rect,
                    const PrintMetrics& metrics) {
    LaidPage page;
    const int lineHeight = metrics.lineHeight > 0 ? metrics.lineHeight : 1;
    const int width = rect.width();
    size_t pos = start;
    int y = rect.top;
    while (pos < text.size()) {
        if (!page.lines.empty() && y + lineHeight > rect.bottom) break;
        // The rest of this text line.
        size_t lineEnd = pos;
        while (lineEnd < text.size() && !endsLine(text[lineEnd])) ++lineEnd;
        // Characters that fit.
        size_t fit = pos;
        int x = 0;
        while (fit < lineEnd) {
            const int nx = step(x, static_cast<unsigned char>(text[fit]), metrics);
            if (nx > width) break;
            x = nx;
            ++fit;
        }
        size_t brk = fit;
        if (fit < lineEnd) {
            // Back to the last blank at or before the first character that does not fit.
            size_t b = fit;
            while (b > pos && !isBlank(text[b])) --b;
            brk = b > pos ? b : fit;        // no blank after the line's start: inside the word
            if (brk == pos) brk = pos + 1;  // not even one character fits: take it anyway
        }
        page.lines.push_back({pos, brk - pos, y});
        y += lineHeight;
        pos = brk;
        if (pos < lineEnd) {
            // Wrapped: the blanks at the break are not carried to the next line.
            while (pos < lineEnd && isBlank(text[pos])) ++pos;
            if (pos < lineEnd) continue;
        }
        // The line's end: every CR, then one LF.
        while (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    page.next = pos;
    return page;
}

}  // namespace kvr::media
