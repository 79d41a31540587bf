// A Paragraph's scroll bar under the pointer: the arrows (with auto-repeat), page up and down on
// the track, dragging the thumb or the text itself, and the wheel.
#include <algorithm>

#include "platform/event_loop.h"
#include "presentation/interaction.h"
#include "presentation/presenter.h"

namespace kvr::presentation {

namespace {

// The scroll bar's width and also the height of each arrow button, in pixels.
constexpr int kBarWidth = 15;
// The first arrow repeat fires 200 ms after the press, and later repeats every 50 ms.
constexpr uint32_t kRepeatDelayMs = 200;
constexpr uint32_t kRepeatMs = 50;

}  // namespace

void Interaction::paragraphScroll(ObjectRecord& paragraph, int lines) {
    ObjectRuntime& rt = presenter_.stage().runtime(paragraph);
    const int total = static_cast<int>(rt.paragraphLines.size());
    const int visible = rt.scroll.visibleLines;
    const int last = std::max(0, total - visible);
    const int64_t want = static_cast<int64_t>(rt.paragraphFirstLine) + lines;
    rt.paragraphFirstLine = static_cast<int>(std::clamp<int64_t>(want, 0, last));
    redraw(paragraph, 0);
}

void Interaction::paragraphPress(Page& /*page*/, LayerState& layer, ObjectRecord& paragraph, int x,
                                 int y) {
    ObjectRuntime& rt = presenter_.stage().runtime(paragraph);
    ParagraphScroll& s = rt.scroll;
    const gfx::Rect r = gfx::normalized(gfx::Rect{paragraph.rect.left, paragraph.rect.top,
                                                  paragraph.rect.right, paragraph.rect.bottom});
    // Stored for every press so that a following thumb or text drag keeps the grab point within
    // the thumb.
    layer.thumbOffset = y - s.thumb.top;
    if (static_cast<int64_t>(x) >= static_cast<int64_t>(r.right) - kBarWidth) {
        const int64_t along = static_cast<int64_t>(y) - r.top;
        const int64_t height = static_cast<int64_t>(r.bottom) - r.top;
        // The top 15 pixels of the bar strip are the up arrow (-1) and the bottom 15 the down
        // arrow (+1). The timer then drives `paragraphRepeat`.
        if (along < kBarWidth || along > height - kBarWidth) {
            s.arrowHeld = along < kBarWidth ? -1 : 1;
            heldParagraph_ = &paragraph;
            paragraphScroll(paragraph, s.arrowHeld);
            if (services_.loop) services_.loop->setTimer(TIMER_PARAGRAPH_REPEAT, kRepeatDelayMs);
        } else if (y >= s.thumb.top && y < s.thumb.bottom) {
            s.thumbDragged = true;
        } else {
            // At least one line, so a paragraph reporting no visible lines still moves on a track
            // press.
            const int page = std::max(1, s.visibleLines);
            s.trackHeld = y < s.thumb.top ? -1 : 1;
            paragraphScroll(paragraph, s.trackHeld * page);
        }
    } else {
        // Dragging the text moves it as the thumb would.
        s.thumbDragged = true;
        s.textDragged = true;
    }
    redraw(paragraph, 0);
}

void Interaction::paragraphRelease(ObjectRecord& paragraph) {
    ParagraphScroll& s = presenter_.stage().runtime(paragraph).scroll;
    // A release with nothing held changes nothing and skips the redraw.
    if (s.arrowHeld == 0 && s.trackHeld == 0 && !s.thumbDragged && !s.textDragged) return;
    s.arrowHeld = s.trackHeld = 0;
    s.thumbDragged = s.textDragged = false;
    if (heldParagraph_ == &paragraph) heldParagraph_ = nullptr;
    redraw(paragraph, 0);
}

void Interaction::paragraphThumbDrag(LayerState& layer, ObjectRecord& paragraph, int y) {
    ObjectRuntime& rt = presenter_.stage().runtime(paragraph);
    const int total = static_cast<int>(rt.paragraphLines.size());
    const int64_t top = std::min(paragraph.rect.top, paragraph.rect.bottom);
    const int64_t height =
        std::abs(static_cast<int64_t>(paragraph.rect.bottom) - paragraph.rect.top);
    if (total <= 0 || height <= 30) return;
    const double linePixels = static_cast<double>(height - 30) / total;
    const double line = static_cast<double>(y - layer.thumbOffset - top - kBarWidth) / linePixels;
    const int first = static_cast<int>(std::clamp(line, 0.0, static_cast<double>(total)));
    if (first == rt.paragraphFirstLine) return;
    rt.paragraphFirstLine = first;
    redraw(paragraph, 0);
}

// Timer handler: stops the timer once no paragraph is held or its arrow was released; otherwise
// re-arms at the faster rate and scrolls one line.
void Interaction::paragraphRepeat() {
    if (heldParagraph_ == nullptr) {
        if (services_.loop) services_.loop->killTimer(TIMER_PARAGRAPH_REPEAT);
        return;
    }
    const int direction = presenter_.stage().runtime(*heldParagraph_).scroll.arrowHeld;
    if (direction == 0) {
        heldParagraph_ = nullptr;
        if (services_.loop) services_.loop->killTimer(TIMER_PARAGRAPH_REPEAT);
        return;
    }
    if (services_.loop) services_.loop->setTimer(TIMER_PARAGRAPH_REPEAT, kRepeatMs);
    paragraphScroll(*heldParagraph_, direction);
}

}  // namespace kvr::presentation
