/*
 * Keeps one ListBoxControl per List box object, keyed by the object's address, from page entry
 * until the page closes or shutDown runs. Commands and input change the control's model and then
 * call changed, which only asks the presenter to redraw the area. paint lays the list out again
 * from the model and stores the rows area, row height, rows per page and bar rectangle.
 * pointerDown, pointerMove, wheel and keyDown use those stored figures, so hit tests follow the
 * last paint. focused_ and held_ are plain object pointers that closePage and shutDown clear. Any
 * script run may remove the control, so it is looked up again after each one.
 */
#include "presentation/list_boxes.h"

#include <algorithm>
#include <fstream>

#include "audio/list_file.h"
#include "gfx/canvas.h"
#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "presentation/media_playback.h"
#include "presentation/painters.h"
#include "presentation/presenter.h"
#include "script/runner.h"

namespace kvr::presentation {

namespace {

constexpr uint32_t kHighlight = 0x6A240A;  // selected rows of the focused list
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kInactiveSelection = 0xD4D0C8;  // selected rows while another has the focus
// The bar's width, and also the height of each arrow button in the scrolling arithmetic of paint
// and pointerDown.
constexpr int kScrollBarWidth = 16;
// Half of this margin is left empty at the right end of each cell.
constexpr int kCellMargin = 6;

// The object's page rectangle, passed through gfx::normalized before any hit test or invalidation
// uses it.
gfx::Rect rectOf(const ObjectRecord& o) {
    return gfx::normalized(gfx::Rect{o.rect.left, o.rect.top, o.rect.right, o.rect.bottom});
}

// Half-open test: the right and bottom edges lie outside, so a rectangle of zero width or height
// contains no point.
bool contains(const gfx::Rect& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// The border the object's fields ask for, drawn inside `r`, which shrinks to the client area.
void drawFrame(gfx::Canvas& c, const ObjectRecord& o, gfx::Rect& r) {
    // The frames nest from the outside in: dialog frame, black border, sunken outer edge, client
    // edge. A client edge is drawn only when neither of the first two is asked for.
    const bool border = o.param1 != 0;
    const bool dialogFrame = o.transparent2 != 0;
    const bool clientEdge = o.transparent1 != 0 && !dialogFrame && !border;
    if (dialogFrame) {
        c.drawEdge(r, gfx::edge::kRaised, gfx::bf::kRect | gfx::bf::kAdjust);
        c.frameRect(r, gfx::Brush::solid(0xC0C0C0));
        // Each frame drawn here takes one pixel off r, so the next frame and the background lie
        // inside it.
        r = gfx::inflate(r, -1, -1);
    }
    if (border) {
        c.frameRect(r, gfx::Brush::solid(0x000000));
        r = gfx::inflate(r, -1, -1);
    }
    if (o.transparent3 != 0)
        c.drawEdge(r, gfx::edge::kSunkenOuter, gfx::bf::kRect | gfx::bf::kAdjust);
    if (clientEdge) c.drawEdge(r, gfx::edge::kSunken, gfx::bf::kRect | gfx::bf::kAdjust);
}

// Reads the file in binary. opened is false when it cannot be opened or its size cannot be told.
// tooBig is set, and nothing is read, when the size exceeds audio::kMaxListFileBytes.
std::string readWhole(const std::string& file, bool& tooBig, bool& opened) {
    tooBig = false;
    std::ifstream in(file, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!in) return {};
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size < 0) {
        opened = false;
        return {};
    }
    if (size > static_cast<std::streamoff>(audio::kMaxListFileBytes)) {
        tooBig = true;
        return {};
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), size);
    // A short read keeps only the bytes actually read: 300 bytes asked for and 120 got gives a
    // 120-byte string.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

}  // namespace

ListBoxes::ListBoxes(Presenter& presenter) : presenter_(presenter) {}
ListBoxes::~ListBoxes() = default;

// ---- Lifecycle ----

void ListBoxes::enter(ObjectRecord& object) {
    // Any earlier control of the object is dropped first, so each entry starts with an empty list
    // and no stale focus.
    controls_.erase(&object);
    if (focused_ == &object) focused_ = nullptr;
    // A hidden object gets no control here; setShown builds one when the object is shown.
    if (object.hidden != 0) return;
    auto control = std::make_unique<ListBoxControl>();
    control->object = &object;
    ListBoxModel& m = control->model;
    // Copies the object's settings into the model once; later changes to the record are not seen
    // until the next entry.
    m.multipleSelection = object.blend != 0;
    m.hiddenScrollBar = object.param2 == 0;
    m.background = object.colour1;
    m.text = object.colour2;
    m.timesHidden = object.param3 > 0;
    m.numbersHidden = object.param4 > 0;
    m.acceptDrops = object.param5 > 0;
    m.readTags = object.param6 > 0;
    m.accurate = object.styleD > 0;
    controls_[&object] = std::move(control);
    // Asks for a redraw, even though nothing is drawn until paint runs with the new control.
    changed(object);
}

void ListBoxes::setShown(ObjectRecord& object, bool shown) {
    ListBoxControl* control = find(object);
    if (control == nullptr) {
        // enter still declines while object.hidden is nonzero, so showing such an object leaves it
        // without a control.
        if (shown) enter(object);
        return;
    }
    control->shown = shown;
    // Hiding keeps the items and the scroll position, but the focus goes, so keys stop reaching
    // the control.
    if (!shown && focused_ == &object) focused_ = nullptr;
    changed(object);
}

void ListBoxes::closePage(Page& page) {
    for (ObjectRecord& object : page.objects) {
        // Only objects that had a control are redrawn. The focus and the held thumb are cleared so
        // neither keeps pointing at a record of the closed page.
        if (controls_.erase(&object) != 0) presenter_.invalidate(rectOf(object));
        if (focused_ == &object) focused_ = nullptr;
        if (held_ == &object) held_ = nullptr;
    }
}

void ListBoxes::shutDown() {
    // Drops every control without invalidating anything.
    controls_.clear();
    focused_ = held_ = nullptr;
}

ListBoxControl* ListBoxes::find(const ObjectRecord& object) {
    auto it = controls_.find(&object);
    return it == controls_.end() ? nullptr : it->second.get();
}

void ListBoxes::changed(ObjectRecord& object) {
    // Invalidates one pixel beyond the object's rectangle on each side.
    presenter_.invalidate(gfx::inflate(rectOf(object), 1, 1));
}

void ListBoxes::runScript(ObjectRecord&, const document::ScriptBlock& block) {
    // Does nothing without a script runner or with an empty block.
    if (presenter_.services().runner != nullptr && !block.empty())
        presenter_.services().runner->run(block);
}

// ---- Scrolling ----

void ListBoxes::scrollTo(ListBoxControl& control, int top) {
    // The highest first row still fills a page. With 10 rows and 4 per page, top is clamped to
    // 0..6. An unchanged top causes no redraw.
    const int most = std::max(0, control.model.count() - control.pageRows);
    top = std::clamp(top, 0, most);
    if (top == control.top) return;
    control.top = top;
    changed(*control.object);
}

void ListBoxes::scrollIntoView(ListBoxControl& control, int row) {
    // row is 0-based. Suppose rows 2..5 are in view (top 2, 4 per page). Row 7 scrolls to top 4,
    // row 1 scrolls to top 1, and row 3 changes nothing.
    if (row < 0 || row >= control.model.count()) return;
    if (row < control.top)
        scrollTo(control, row);
    else if (row >= control.top + control.pageRows)
        scrollTo(control, row - control.pageRows + 1);
}

// ---- Operations ----

void ListBoxes::select(ObjectRecord& object, int n, bool deselect) {
    ListBoxControl* control = find(object);
    if (control == nullptr) return;
    ListBoxModel& m = control->model;
    // With n == -1 in a single-selection list that is not deselecting, no mark changes; only the
    // current row is cleared and a redraw is asked for.
    if (n == -1) {
        // Deselecting runs no script; selecting every row runs the selection script once for
        // each row that became selected, as the list reports each change.
        if (deselect) {
            for (int row = 0; row < m.count(); ++row) m.setSelected(row, false);
        } else if (m.multipleSelection) {
            // This loop goes through control->model, not m, because a script can replace the
            // control; m still refers to the model of the first one.
            for (int row = 0; row < control->model.count(); ++row) {
                // Rows whose mark setSelected reports as unchanged (already selected) run no
                // script.
                if (!control->model.setSelected(row, true)) continue;
                control->model.setCurrent(row);
                runScript(object, object.scriptF);
                // The script may have left the page, or come back to it with a new control.
                control = find(object);
                if (control == nullptr) return;
            }
        }
        // Any select(-1) leaves no current row, so no focus rectangle is drawn.
        control->model.setCurrent(-1);
        changed(object);
        return;
    }
    // n is 1-based; 0 and anything past the last row are ignored.
    if (n < 1 || n > m.count()) return;
    scrollIntoView(*control, n - 1);
    // notify is cleared while the mark changes, and the script then runs once, explicitly, after
    // the redraw request.
    control->notify = false;
    const bool changedMark = m.setSelected(n - 1, !deselect);
    if (changedMark) m.setCurrent(n - 1);
    control->notify = true;
    changed(object);
    if (changedMark) runScript(object, object.scriptF);
}

void ListBoxes::move(ObjectRecord& object, int n) {
    ListBoxControl* control = find(object);
    // Nothing happens when the model refuses the move; otherwise the 1-based n is shown as 0-based
    // row n - 1.
    if (control == nullptr || !control->model.move(n)) return;
    scrollIntoView(*control, n - 1);
    changed(object);
}

bool ListBoxes::readListFile(ObjectRecord& object, const std::string& name,
                             const std::string& file) {
    ListBoxControl* control = find(object);
    audio::ListFormat format;
    // The list name decides the format; an unknown format is rejected before the file is opened.
    if (control == nullptr || !audio::listBoxFormatFor(name, format)) return false;
    bool tooBig = false, opened = false;
    const std::string bytes = readWhole(file, tooBig, opened);
    if (tooBig) {
        // The message appears only when the presenter has a message sink; the call fails either
        // way.
        if (platform::MessageSink* messages = presenter_.services().messages)
            messages->inform(audio::kListFileTooBig);
        return false;
    }
    if (!opened) return false;
    const std::vector<audio::ListBoxFileEntry> entries =
        audio::parseListBoxFile(bytes, format, audio::listFolder(name));
    for (const audio::ListBoxFileEntry& entry : entries) {
        // Media file entries are measured and titled by addMediaFile. Other entries keep the
        // title, path and time the parser gave them.
        if (entry.mediaFile)
            addMediaFile(object, entry.path, ListBoxSource::ListFile);
        else if (ListBoxControl* c = find(object))
            c->model.addItem(entry.title, entry.path, entry.time);
    }
    changed(object);
    return true;
}

void ListBoxes::addMediaFile(ObjectRecord& object, const std::string& path, ListBoxSource source) {
    ListBoxControl* control = find(object);
    if (control == nullptr || path.empty()) return;
    ListBoxModel& m = control->model;
    // The host path is used only for measuring; the item keeps the path as given.
    const std::string file = presenter_.hostPath(presenter_.expandPath(path));
    // With readTags off, fileDetails reads nothing, so details is empty: no title, no artist, 0
    // seconds.
    const FileDetails details = presenter_.media().fileDetails(file, m.readTags, m.accurate);
    // A list-file entry counts as tagged only with both artist and title; dropped and song-list
    // files need just one. A dropped file with artist "A" and no title shows "A - ".
    const bool tagged = source == ListBoxSource::ListFile
                            ? !details.artist.empty() && !details.title.empty()
                            : !details.artist.empty() || !details.title.empty();
    std::string title;
    int64_t seconds = details.seconds;
    if (tagged) {
        title = details.artist + " - " + details.title;
    } else {
        title = ListBoxModel::fileTitle(path);
        // Untagged files not from the song list are measured again with reading forced on. Only a
        // positive length replaces the first one, so a song-list file read with tags off keeps 0
        // seconds.
        if (source != ListBoxSource::SongList) {
            // The length as the media decoders measure it, whatever the tag setting says.
            const int64_t measured = presenter_.media().fileDetails(file, true, m.accurate).seconds;
            if (measured > 0) seconds = measured;
        }
    }
    m.addItem(std::move(title), path,
              audio::listBoxTime(seconds, source == ListBoxSource::ListFile));
}

// ---- Drawing ----

void ListBoxes::measure(gfx::Canvas& c, ListBoxControl& control) {
    // The widths the columns are laid out with, measured once with the control's font.
    ListBoxMetrics& m = control.metrics;
    const auto width = [&c](std::string_view text) { return c.textExtent(text).cx; };
    // The number column fits a dot plus 8 pixels of padding. digit is the widest of the ten
    // digits, so the time widths hold any digits.
    m.dot = width(".") + 8;
    m.digit = 0;
    for (char d = '0'; d <= '9'; ++d) m.digit = std::max(m.digit, width(std::string_view(&d, 1)));
    // Room for the dot, the letters u, n, k, n and 8 pixels.
    m.unknown = m.dot + width("u") + width("n") + width("k") + width("n") + 8;
    // shortTime fits one colon and four digits; longTime fits six digits and two colons.
    m.shortTime = width(":") + 4 * m.digit + 12;
    m.longTime = 6 * m.digit + 2 * width(":") + 8;
    // At least 1, so the divisions by rowHeight in paint and pointerDown never divide by zero.
    control.rowHeight = std::max(1, c.textExtent("Ag").cy + 1);
    // Measuring happens once per control, with the font selected at that first paint.
    control.measured = true;
}

void ListBoxes::paint(PaintContext& pc, ObjectRecord& object, const gfx::Rect& eff) {
    ListBoxControl* control = find(object);
    if (control == nullptr || !control->shown) return;
    gfx::Canvas& c = pc.canvas;
    const ListBoxModel& m = control->model;
    // styleA nonzero uses the object's own font; otherwise a fixed default font is made.
    c.selectFont(object.styleA != 0 ? objectFont(pc, object.font)
                                    : makeFont(pc, 10, 400, 0x20, "MS Sans Serif"));
    if (!control->measured) measure(c, *control);
    gfx::Rect r = gfx::normalized(eff);
    c.intersectClipRect(r);
    drawFrame(c, object, r);
    c.fillRect(r, gfx::Brush::solid(m.background));
    // A frame that leaves no client area draws no rows and no bar, and leaves rows, pageRows and
    // bar as the last paint stored them.
    if (r.empty()) return;
    c.intersectClipRect(r);

    const int count = m.count();
    const int height = r.bottom - r.top;
    // pageRows is at least 1: 100 pixels at 17 per row gives 5, and 10 pixels gives 1.
    control->pageRows = std::max(1, height / control->rowHeight);
    const bool allFit = count <= control->pageRows;
    // The bar shows only in the visible-bar mode and only when rows are out of view.
    control->barShown = !m.hiddenScrollBar && !allFit;
    const int clientWidth = r.right - r.left;
    gfx::Rect rows = r;
    ListBoxColumns columns;
    if (m.hiddenScrollBar) {
        // The list is as wide as with its bar, whose strip lies outside the object: the columns
        // get the strip back when every row fits.
        columns =
            m.layout(control->metrics, clientWidth + kScrollBarWidth + 2, allFit, kScrollBarWidth);
    } else {
        // A visible bar takes its 16 pixels from the right of the rows area, which never gets a
        // negative width.
        if (control->barShown) rows.right = std::max(rows.left, rows.right - kScrollBarWidth);
        columns = m.layout(control->metrics, rows.right - rows.left, allFit, kScrollBarWidth);
    }
    control->rows = rows;
    // Clamped again because the item count or pageRows may have changed since the last scroll.
    control->top = std::clamp(control->top, 0, std::max(0, count - control->pageRows));

    const bool focused = focused_ == &object;
    c.setBkMode(gfx::BkMode::Transparent);
    for (int row = control->top; row < count; ++row) {
        // Computed in 64 bits so a large row offset times rowHeight cannot overflow before the
        // bottom test stops the loop.
        const int64_t y = int64_t{rows.top} + int64_t{row - control->top} * control->rowHeight;
        if (y >= rows.bottom) break;
        const ListBoxItem& item = m.items()[row];
        const gfx::Rect line{rows.left, gfx::clampCoord(y), rows.right,
                             gfx::clampCoord(y + control->rowHeight)};
        uint32_t ink = m.text;
        if (item.selected) {
            // Selected rows are filled in both states, but the text turns white only in the
            // focused list.
            c.fillRect(line, gfx::Brush::solid(focused ? kHighlight : kInactiveSelection));
            if (focused) ink = kHighlightText;
        }
        c.setTextColor(ink);
        int64_t x = rows.left;
        // x moves on by the full column width even when a cell is skipped, so later columns stay
        // aligned. Text spans x + 2 to x + width - 3.
        const auto cell = [&](int width, std::string_view text, unsigned align) {
            gfx::Rect cr{gfx::clampCoord(x + 2), line.top,
                         gfx::clampCoord(x + width - kCellMargin / 2), line.bottom};
            x += width;
            if (cr.right <= cr.left || text.empty()) return;
            c.drawText(text, cr,
                       align | gfx::dt::kSingleLine | gfx::dt::kVCenter | gfx::dt::kNoPrefix |
                           gfx::dt::kEndEllipsis);
        };
        // Row numbers are 1-based with a trailing dot: the first row shows "1.".
        cell(columns.number, m.numbersHidden ? std::string() : std::to_string(row + 1) + ".",
             gfx::dt::kLeft);
        cell(columns.title, item.title, gfx::dt::kLeft);
        cell(columns.time, m.timesHidden ? std::string() : item.time, gfx::dt::kRight);
        // The focus rectangle marks the current row, which need not be selected.
        if (focused && row == m.current()) c.drawFocusRect(line);
    }

    if (!control->barShown) {
        // An empty bar rectangle; pointerDown also checks barShown before using it.
        control->bar = {};
        return;
    }
    // The bar spans the strip between the rows area and the client area's right edge, over the
    // full client height.
    const gfx::Rect bar{rows.right, r.top, r.right, r.bottom};
    control->bar = bar;
    c.fillRect(bar, gfx::Brush::solid(0xE0E0E0));
    c.drawFrameControl({bar.left, bar.top, bar.right, gfx::clampCoord(int64_t{bar.top} + 16)},
                       gfx::dfc::kScroll, gfx::dfcs::kScrollUp);
    c.drawFrameControl({bar.left, gfx::clampCoord(int64_t{bar.bottom} - 16), bar.right, bar.bottom},
                       gfx::dfc::kScroll, gfx::dfcs::kScrollDown);
    const int track = bar.bottom - bar.top - 2 * kScrollBarWidth;
    if (track <= 0 || count == 0) return;
    // The thumb is proportional and at least 8 pixels. With a track of 68, 5 rows per page and 20
    // rows, it is 17 pixels long, and at top 6 it starts 16 + 20 pixels below the bar top.
    const int64_t thumbLength = std::max<int64_t>(8, int64_t{track} * control->pageRows / count);
    // The start is limited so that the thumb ends above the down arrow.
    const int64_t thumbTop = std::min<int64_t>(
        int64_t{bar.top} + kScrollBarWidth + int64_t{track} * control->top / count,
        int64_t{bar.bottom} - kScrollBarWidth - thumbLength);
    c.drawFrameControl(
        {bar.left, gfx::clampCoord(thumbTop), bar.right, gfx::clampCoord(thumbTop + thumbLength)},
        gfx::dfc::kButton, gfx::dfcs::kButtonPush);
}

// ---- Input ----

ListBoxControl* ListBoxes::at(int x, int y) {
    // The controls lie over the page; the one drawn last is on top.
    ListBoxControl* hit = nullptr;
    for (auto& [object, control] : controls_) {
        // Skips controls that are hidden either as a control or through the object's own hidden
        // and shown fields.
        if (!control->shown || object->hidden != 0 || object->shown == 0) continue;
        if (!contains(rectOf(*object), x, y)) continue;
        // Keeps the first match that the map iteration meets; later matches are ignored.
        if (hit == nullptr) hit = control.get();
    }
    return hit;
}

void ListBoxes::userSelect(ObjectRecord& object, int row, bool toggle) {
    ListBoxControl* control = find(object);
    if (control == nullptr) return;
    ListBoxModel& m = control->model;
    if (row < 0 || row >= m.count()) return;
    bool selectedNow = false;
    // Toggling works only in a multiple-selection list. Without it, a plain click clears every
    // other row.
    if (toggle && m.multipleSelection) {
        const bool on = !m.items()[row].selected;
        m.setSelected(row, on);
        selectedNow = on;
    } else {
        for (int r = 0; r < m.count(); ++r)
            if (r != row) m.setSelected(r, false);
        // selectedNow is true only when the row was not selected before, so clicking the already
        // selected row runs no script.
        selectedNow = m.setSelected(row, true);
    }
    m.setCurrent(row);
    scrollIntoView(*control, row);
    changed(object);
    // The script runs last, after the redraw request, and not while select has cleared notify.
    if (selectedNow && control->notify) runScript(object, object.scriptF);
}

void ListBoxes::dropFocus() {
    if (focused_ == nullptr) return;
    ObjectRecord* was = focused_;
    // The pointer is cleared before the redraw request so the area repaints with the unfocused
    // colours.
    focused_ = nullptr;
    changed(*was);
}

bool ListBoxes::pointerDown(int x, int y, bool doubleClick, unsigned modifiers,
                            const std::function<void()>& closeMenus) {
    ListBoxControl* control = at(x, y);
    // A press outside every control takes the focus away and returns false, so the press goes on
    // to other handlers.
    if (control == nullptr) {
        dropFocus();
        return false;
    }
    ObjectRecord& object = *control->object;
    if (focused_ != &object) {
        dropFocus();
        focused_ = &object;
        changed(object);
    }
    if (control->barShown && contains(control->bar, x, y)) {
        const gfx::Rect& bar = control->bar;
        // The top and bottom kScrollBarWidth pixels act as arrow buttons and scroll by one row.
        if (y < bar.top + kScrollBarWidth)
            scrollTo(*control, control->top - 1);
        else if (y >= bar.bottom - kScrollBarWidth)
            scrollTo(*control, control->top + 1);
        else {
            const int count = control->model.count();
            const int track = std::max(1, bar.bottom - bar.top - 2 * kScrollBarWidth);
            // The thumb position is worked out as in paint, but without paint's limit at the down
            // arrow.
            const int thumbTop =
                bar.top + kScrollBarWidth +
                static_cast<int>(int64_t{track} * control->top / std::max(1, count));
            const int thumbLength = std::max(
                8, static_cast<int>(int64_t{track} * control->pageRows / std::max(1, count)));
            // Pressing the track above or below the thumb scrolls by one page.
            if (y < thumbTop)
                scrollTo(*control, control->top - control->pageRows);
            else if (y >= thumbTop + thumbLength)
                scrollTo(*control, control->top + control->pageRows);
            else {
                // Keeps the pointer's offset inside the thumb so that pointerMove drags the thumb
                // without jumping.
                control->thumbGrab = y - thumbTop;
                held_ = &object;
            }
        }
        return true;
    }
    // A double click with a row selected runs the double-click script first; the click then
    // goes on to the list.
    if (doubleClick && control->model.selectedCount() > 0) {
        if (closeMenus) closeMenus();
        runScript(object, object.scriptE);
        // The script may have removed the control; the press is still reported as taken.
        control = find(object);
        if (control == nullptr) return true;
    }
    // Rows area top 100, row height 17, top 3, y 140: row 3 + 40 / 17 = 5.
    const int row = control->rowHeight > 0 && contains(control->rows, x, y)
                        ? control->top + (y - control->rows.top) / control->rowHeight
                        : -1;
    if (row < 0 || row >= control->model.count()) {
        // A press below the last row clears the selection (nothing runs).
        if (!(modifiers & platform::kModCtrl)) {
            for (int r = 0; r < control->model.count(); ++r) control->model.setSelected(r, false);
            changed(object);
        }
        return true;
    }
    userSelect(object, row, (modifiers & platform::kModCtrl) != 0);
    return true;
}

bool ListBoxes::pointerMove(int x, int y) {
    (void)x;
    if (held_ == nullptr) return false;
    // The held control may have gone with its page, and then the hold ends.
    ListBoxControl* control = find(*held_);
    if (control == nullptr) {
        held_ = nullptr;
        return false;
    }
    const gfx::Rect& bar = control->bar;
    const int count = control->model.count();
    const int track = std::max(1, bar.bottom - bar.top - 2 * kScrollBarWidth);
    const int offset = y - control->thumbGrab - (bar.top + kScrollBarWidth);
    // The offset maps to a first row in proportion to the track: offset 34 on a track of 68 with
    // 20 rows gives row 10, then scrollTo clamps it.
    scrollTo(*control, static_cast<int>(int64_t{offset} * count / track));
    return true;
}

bool ListBoxes::pointerUp() {
    if (held_ == nullptr) return false;
    // Returns true only when a thumb was held, so the release is not passed on.
    if (ListBoxControl* control = find(*held_)) control->thumbGrab = -1;
    held_ = nullptr;
    return true;
}

bool ListBoxes::wheel(int x, int y, int notches) {
    ListBoxControl* control = at(x, y);
    if (control == nullptr) return false;
    // Three rows per notch; positive notches move toward the first row.
    scrollTo(*control, control->top - 3 * notches);
    return true;
}

bool ListBoxes::keyDown(const std::string& key, unsigned modifiers) {
    if (focused_ == nullptr) return false;
    ListBoxControl* control = find(*focused_);
    if (control == nullptr || !control->shown) return false;
    const int count = control->model.count();
    const int current = control->model.current();
    int row = -1;
    // With no current row, both Down and Up go to row 0.
    if (key == "Down")
        row = current < 0 ? 0 : current + 1;
    else if (key == "Up")
        row = current < 0 ? 0 : current - 1;
    else if (key == "Home")
        row = 0;
    else if (key == "End")
        row = count - 1;
    else if (key == "PageDown")
        row = (current < 0 ? 0 : current) + std::max(1, control->pageRows - 1);
    else if (key == "PageUp")
        row = (current < 0 ? 0 : current) - std::max(1, control->pageRows - 1);
    else
        return false;
    // An empty list still takes the navigation keys but does nothing with them.
    if (count == 0) return true;
    // The row is clamped into the list and keys always make a single selection; modifiers are not
    // used.
    userSelect(*focused_, std::clamp(row, 0, count - 1), false);
    (void)modifiers;
    return true;
}

bool ListBoxes::drop(int x, int y, const std::vector<std::string>& files) {
    ListBoxControl* control = at(x, y);
    if (control == nullptr || !control->model.acceptDrops) return false;
    ObjectRecord& object = *control->object;
    for (const std::string& file : files) {
        // Only files whose name holds a "." (folders and extensionless files are passed over).
        const size_t slash = file.find_last_of("\\/");
        // Looks for a dot only after the last slash or backslash: "music/take.one/song" is
        // skipped, and "song.mp3" is added.
        if (file.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos)
            continue;
        addMediaFile(object, file, ListBoxSource::Dropped);
    }
    // The redraw request and scriptA happen even when every dropped file was skipped.
    changed(object);
    runScript(object, object.scriptA);
    return true;
}

}  // namespace kvr::presentation
