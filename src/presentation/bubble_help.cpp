/*
 * Decides when a tool-tip bubble appears and vanishes, and draws it. offer() starts a delay (the
 * caller runs the timer), delayElapsed() shows the bubble, and moved() or hide() take it away;
 * each returns an Effect telling the caller whether to start or stop the timer and whether to
 * repaint. paint() sizes the bubble's one or two lines with bubbleSize(), keeps it on screen and
 * records its box in area_.
 */
#include "presentation/bubble_help.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/canvas.h"
#include "gfx/font.h"

namespace kvr::presentation {

namespace {

// The desktop's tool-tip colours.
constexpr gfx::ColorRef kInfoBackground = 0xE1FFFF;  // 0x00BBGGRR
constexpr gfx::ColorRef kInfoText = 0x000000;

// Text split at its first line feed only: further line feeds stay in the second line.
struct Lines {
    std::string first, second;
    int count = 1;
};

Lines splitAtFirstLineFeed(const std::string& text) {
    Lines lines;
    const size_t lf = text.find('\n');
    if (lf == std::string::npos) {
        lines.first = text;
        return lines;
    }
    lines.first = text.substr(0, lf);
    lines.second = text.substr(lf + 1);
    // A carriage return before the line feed is not drawn.
    if (!lines.first.empty() && lines.first.back() == '\r') lines.first.pop_back();
    lines.count = 2;
    return lines;
}

std::shared_ptr<const gfx::Font> bubbleFont(gfx::FontLibrary* fonts) {
    if (fonts == nullptr) return nullptr;
    gfx::LogFont lf;
    // A height of 11 pixels for the whole cell; the face is left to the font library to pick.
    lf.height = 11;  // 8 points at 96 pixels per inch, as a cell height
    lf.weight = 400;
    lf.pitchAndFamily = 0x20;  // a Swiss (sans-serif) face, none named
    lf.faceName.clear();
    return fonts->create(lf);
}

}  // namespace

BubbleHelp::Effect BubbleHelp::moved(gfx::Point at) {
    Effect e;
    if (!pending_ && !shown_) return e;
    // A move of more than 5 pixels on either axis ends the bubble: from (100, 100) to (106, 100)
    // cancels it, while a move to (104, 103) only updates the point.
    if (std::abs(at.x - point_.x) > 5 || std::abs(at.y - point_.y) > 5) {
        e.stopTimer = pending_;
        e.changed = shown_;
        pending_ = shown_ = false;
        // cancelled_ keeps offer() from starting the same text again until another text or hide()
        // clears it.
        cancelled_ = true;
        return e;
    }
    point_ = at;
    return e;
}

BubbleHelp::Effect BubbleHelp::offer(const std::string& text, gfx::Point at) {
    Effect e;
    // Offering the text already pending, shown or cancelled does nothing, so repeated offers while
    // hovering do not restart the delay.
    if (text == text_ && (pending_ || shown_ || cancelled_)) return e;
    const bool wasShown = shown_;
    text_ = text;
    point_ = at;
    cancelled_ = false;
    if (wasShown) {
        e.changed = true;  // replaced at once at the new point
        return e;
    }
    pending_ = true;
    e.startTimer = true;
    return e;
}

BubbleHelp::Effect BubbleHelp::hide() {
    Effect e;
    e.stopTimer = pending_;
    e.changed = shown_;
    // Clears cancelled_ and the text as well, so the next offer of any text starts a new delay.
    pending_ = shown_ = cancelled_ = false;
    text_.clear();
    return e;
}

BubbleHelp::Effect BubbleHelp::delayElapsed() {
    Effect e;
    // The timer is stopped even when nothing is pending, so a late or stray tick ends it.
    e.stopTimer = true;
    if (!pending_) return e;
    pending_ = false;
    shown_ = true;
    e.changed = true;
    return e;
}

gfx::Size bubbleSize(gfx::Canvas& canvas, const std::string& text) {
    const Lines lines = splitAtFirstLineFeed(text);
    const gfx::Size a = canvas.textExtent(lines.first);
    int32_t widest = a.cx;
    // The line height is at least that of "M", so an empty line still takes a line's height.
    int32_t lineHeight = std::max(a.cy, canvas.textExtent("M").cy);
    if (lines.count == 2) widest = std::max(widest, canvas.textExtent(lines.second).cx);
    // Padded by 6 pixels across and 4 down: one line of 50 x 13 gives a 56 x 17 bubble.
    return {widest + 6, lines.count * lineHeight + 4};
}

gfx::Rect BubbleHelp::paint(gfx::Canvas& canvas, gfx::FontLibrary* fonts, gfx::Size client) {
    if (!shown_) {
        area_ = {};
        return {};
    }
    canvas.save();
    canvas.selectFont(bubbleFont(fonts));
    const gfx::Size size = bubbleSize(canvas, text_);
    // Kept on the screen: moved left or up until it fits, never above or left of the edge.
    gfx::Point at = anchor();
    // Example: in a 640-wide client a 56-wide bubble anchored at x 600 moves to 584; a bubble
    // wider than the client is then held at 0.
    if (at.x + size.cx > client.cx) at.x = client.cx - size.cx;
    if (at.y + size.cy > client.cy) at.y = client.cy - size.cy;
    at.x = std::max(at.x, 0);
    at.y = std::max(at.y, 0);
    const gfx::Rect box{at.x, at.y, at.x + size.cx, at.y + size.cy};
    canvas.fillRect(box, gfx::Brush::solid(kInfoBackground));
    canvas.frameRect(box, gfx::Brush::solid(0x000000));
    canvas.setBkMode(gfx::BkMode::Transparent);
    canvas.setTextColor(kInfoText);
    const Lines lines = splitAtFirstLineFeed(text_);
    // The line height is taken back from the size: (17 - 4) / 1 = 13 for the one-line example,
    // matching bubbleSize().
    const int32_t lineHeight = (size.cy - 4) / lines.count;
    for (int k = 0; k < lines.count; ++k) {
        gfx::Rect r{box.left + 1, box.top + 2 + k * lineHeight, box.right - 1,
                    box.top + 2 + (k + 1) * lineHeight};
        canvas.drawText(k == 0 ? lines.first : lines.second, r,
                        gfx::dt::kCenter | gfx::dt::kSingleLine | gfx::dt::kVCenter);
    }
    canvas.restore();
    area_ = box;
    return box;
}

}  // namespace kvr::presentation
