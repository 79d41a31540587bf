// Bubble help: the short text an object shows when the pointer rests on it. The text waits
// 500 ms before it shows, 20 pixels below the pointer, and goes away when the pointer moves more
// than 5 pixels or leaves the object. The player draws the bubble over the page itself.
#pragma once

#include <string>

#include "gfx/geometry.h"

namespace kvr::gfx {
class Canvas;
class FontLibrary;
}  // namespace kvr::gfx

namespace kvr::presentation {

class BubbleHelp {
public:
    // What the owner must do after a call: start or stop the delay timer, and whether the
    // picture changed (the bubble appeared, moved or went away).
    struct Effect {
        bool startTimer = false;
        bool stopTimer = false;
        bool changed = false;
    };

    // The pointer moved: more than 5 pixels from the remembered point in x or y hides the
    // bubble and cancels the delay; smaller moves update the point.
    Effect moved(gfx::Point at);
    // The pointer is over an object with this bubble text. A new text is remembered with the
    // point and the delay starts; a different text while shown replaces it at once.
    Effect offer(const std::string& text, gfx::Point at);
    // The pointer is over nothing with a text, or a button went down.
    Effect hide();
    // The delay ran out.
    Effect delayElapsed();

    bool shown() const { return shown_; }
    const std::string& text() const { return text_; }
    // The top-left corner the bubble asks for: the pointer + (0, 20).
    gfx::Point anchor() const { return {point_.x, point_.y + 20}; }

    // Sizes the bubble for its text, keeps it inside `client` and draws it. Returns the area
    // drawn (empty when hidden).
    gfx::Rect paint(gfx::Canvas& canvas, gfx::FontLibrary* fonts, gfx::Size client);
    // Where the bubble was last drawn (to repaint the page there when it goes away).
    const gfx::Rect& lastArea() const { return area_; }

private:
    std::string text_;
    gfx::Point point_{};
    bool pending_ = false;
    bool shown_ = false;
    bool cancelled_ = false;  // moved away while pending or shown; the same text waits for a leave
    gfx::Rect area_{};
};

// The bubble's outer size for a text: widest line + 6 by lines × line height + 4, the text
// split at its first line feed into at most two lines.
gfx::Size bubbleSize(gfx::Canvas& canvas, const std::string& text);

}  // namespace kvr::presentation
