/*
 * Shows an editable song list as a dialog drawn entirely by hand. Layout fixes every rectangle
 * once from the client size. Input turns keys, pointer presses, the wheel and file drops into
 * calls on the editor, or into press(), which acts only while the outcome is Open and the button
 * is enabled. Paint draws from the stored rectangles, the scroll position top_ and the pushed
 * button pressed_. After OK or Cancel sets the outcome, all further input is ignored.
 */
#include "presentation/song_list_dialog.h"

#include <algorithm>
#include <utility>

#include "gfx/canvas.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/event_loop.h"

namespace kvr::presentation {

namespace {

constexpr int kWidth = 420, kHeight = 280;  // the dialog's size when the client has room
constexpr int kMinWidth = 200, kMinHeight = 160;
constexpr int kCaptionHeight = 20;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 76, kButtonHeight = 24, kButtonGap = 6;
constexpr uint32_t kFace = 0xC8D0D4;  // colours are 0x00BBGGRR
constexpr uint32_t kCaption = 0x6A240A;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0x808080;
constexpr int kLabelHeight = 16;
// Entry i labels buttons_[i], which is Button i, so this order must follow the Button values.
constexpr const char* kLabels[SongListDialog::kButtons] = {"Remove", "Rem All", "Load",
                                                           "Save",   "OK",      "Cancel"};

// Takes width and height as 64-bit values so that left + width cannot overflow before each edge is
// clamped.
gfx::Rect rectOf(int64_t left, int64_t top, int64_t width, int64_t height) {
    return gfx::Rect{gfx::clampCoord(left), gfx::clampCoord(top), gfx::clampCoord(left + width),
                     gfx::clampCoord(top + height)};
}

}  // namespace

SongListDialog::SongListDialog(SongListEditor editor, gfx::Size client, gfx::FontLibrary* fonts,
                               Files files)
    : editor_(std::move(editor)), fonts_(fonts), files_(std::move(files)) {
    // Without a font library, font_ stays empty and rowHeight_ keeps its initial value. With a
    // font, a row is the font height plus 2, and never less than 12.
    if (fonts_ != nullptr) {
        gfx::LogFont lf;
        lf.height = -11;
        lf.pitchAndFamily = 0x20;
        lf.faceName = "MS Sans Serif";
        font_ = fonts_->create(lf);
        if (font_) rowHeight_ = std::max(12, font_->metrics().height + 2);
    }
    // Layout has to run first, because keepSelectionVisible reads list_ through visibleRows.
    layout(client);
    keepSelectionVisible();
}

SongListDialog::~SongListDialog() = default;

void SongListDialog::layout(gfx::Size client) {
    // Centred, as large as the client allows; a tiny client gets the smallest usable dialog at
    // its top-left corner.
    const int w = std::clamp(client.cx - 2 * kMargin, kMinWidth, kWidth);
    const int h = std::clamp(client.cy - 2 * kMargin, kMinHeight, kHeight);
    const int64_t left = std::max<int64_t>(0, (int64_t{client.cx} - w) / 2);
    const int64_t top = std::max<int64_t>(0, (int64_t{client.cy} - h) / 2);
    rect_ = rectOf(left, top, w, h);
    caption_ = rectOf(left + 3, top + 3, w - 6, kCaptionHeight);
    // The caption spans top + 3 to top + 23, and the content starts one margin below it.
    const int64_t inner = top + 3 + kCaptionHeight + kMargin;
    const int64_t buttonsLeft = left + w - kMargin - kButtonWidth;
    // At full width, buttonsLeft is left + 336 and the list is 336 - 16 = 320 pixels wide.
    const int64_t listWidth = buttonsLeft - kMargin - (left + kMargin);
    // "List:" above the list, the drop hint below it.
    listLabel_ = rectOf(left + kMargin, inner, listWidth, kLabelHeight);
    const int64_t listTop = inner + kLabelHeight;
    const int64_t hintTop = top + h - kMargin - kLabelHeight;
    // The list ends 2 pixels above the drop hint.
    list_ = rectOf(left + kMargin, listTop, listWidth, hintTop - 2 - listTop);
    dropLabel_ = rectOf(left + kMargin, hintTop, listWidth, kLabelHeight);
    // Remove, Rem All, Load and Save are stacked from the list's top, 30 pixels apart.
    for (int i = 0; i < 4; ++i)
        buttons_[i] = rectOf(buttonsLeft, listTop + i * (kButtonHeight + kButtonGap), kButtonWidth,
                             kButtonHeight);
    // OK and Cancel sit at the bottom.
    for (int i = 0; i < 2; ++i)
        buttons_[4 + i] =
            rectOf(buttonsLeft, top + h - kMargin - (2 - i) * kButtonHeight - (1 - i) * kButtonGap,
                   kButtonWidth, kButtonHeight);
}

gfx::Rect SongListDialog::buttonRect(Button button) const {
    const int i = static_cast<int>(button);
    // An out-of-range button gets an empty rectangle.
    return i >= 0 && i < kButtons ? buttons_[i] : gfx::Rect{};
}

int SongListDialog::visibleRows() const {
    // Subtracts the 2-pixel inset on each side and never returns fewer than one row. For example,
    // a list 200 pixels high with 16-pixel rows gives 196 / 16 = 12 rows.
    return std::max(1, static_cast<int>((list_.height() - 4) / rowHeight_));
}

gfx::Rect SongListDialog::rowRect(int index) const {
    // An index scrolled above the view, below the visible rows or past the last entry gets an
    // empty rectangle, and paint stops at the first one.
    if (index < top_ || index >= top_ + visibleRows() || index >= editor_.count()) return {};
    return rectOf(int64_t{list_.left} + 2,
                  int64_t{list_.top} + 2 + int64_t{index - top_} * rowHeight_, list_.width() - 4,
                  rowHeight_);
}

void SongListDialog::keepSelectionVisible() {
    const int rows = visibleRows();
    const int sel = editor_.selection();
    if (sel >= 0) {
        if (sel < top_) top_ = sel;
        // Scrolls only as far as needed. With 10 rows, selection 15 and top_ 0, top_ becomes 6.
        if (sel >= top_ + rows) top_ = sel - rows + 1;
    }
    // The clamp keeps the last page full after the list shrinks, and gives top_ = 0 when every
    // entry fits. With no selection (negative), only this clamp applies.
    top_ = std::clamp(top_, 0, std::max(0, editor_.count() - rows));
}

bool SongListDialog::enabled(Button button) const {
    switch (button) {
    case Button::Remove: return editor_.canRemove();
    case Button::Load: return static_cast<bool>(files_.load);
    // Saving needs both the callback and the editor's consent.
    case Button::Save: return files_.save && editor_.canSave();
    case Button::RemoveAll:
    case Button::Ok:
    case Button::Cancel: return true;
    // None and any other value are never enabled, so press() ignores them.
    default: return false;
    }
}

SongListDialog::Button SongListDialog::buttonAt(int x, int y) const {
    for (int i = 0; i < kButtons; ++i)
        if (buttons_[i].contains(x, y)) return static_cast<Button>(i);
    return Button::None;
}

void SongListDialog::press(Button button) {
    // Once the dialog is accepted or cancelled, no button acts.
    if (outcome_ != Outcome::Open || !enabled(button)) return;
    switch (button) {
    case Button::Remove: editor_.remove(); break;
    case Button::RemoveAll:
        editor_.removeAll();
        top_ = 0;
        break;
    case Button::Load:
        // An empty optional from the load callback leaves the list as it was.
        if (std::optional<std::vector<std::string>> entries = files_.load()) {
            editor_.replace(std::move(*entries));
            top_ = 0;
        }
        break;
    case Button::Save: files_.save(editor_.entries()); break;
    case Button::Ok: outcome_ = Outcome::Accepted; break;
    case Button::Cancel: outcome_ = Outcome::Cancelled; break;
    default: break;
    }
    keepSelectionVisible();
}

void SongListDialog::input(const platform::InputEvent& event) {
    using Kind = platform::InputEvent::Kind;
    if (outcome_ != Outcome::Open) return;
    const bool left = event.button == platform::PointerButton::Left;
    switch (event.kind) {
    // Other keys change nothing but still re-check the scroll position.
    case Kind::KeyDown:
        if (event.key == "Up")
            editor_.selectPrevious();
        else if (event.key == "Down")
            editor_.selectNext();
        else if (event.key == "Delete")
            editor_.remove();
        else if (event.key == "Return")
            press(Button::Ok);
        else if (event.key == "Escape")
            press(Button::Cancel);
        keepSelectionVisible();
        break;
    case Kind::PointerDown:
    // A double click is handled as one more press.
    case Kind::DoubleClick:
        if (!left) break;
        // Recorded so the button is drawn pushed and the release can be matched to it.
        pressed_ = buttonAt(event.x, event.y);
        if (pressed_ == Button::None && list_.contains(event.x, event.y)) {
            // Takes the row from the distance below the 2-pixel inset. With list_.top 100 and rows
            // of 16, y = 140 gives (140 - 102) / 16 = 2. The y test rejects the inset itself,
            // where truncating division would give row 0.
            const int64_t row = (int64_t{event.y} - list_.top - 2) / rowHeight_;
            const int64_t index = top_ + row;
            if (event.y >= list_.top + 2 && index < editor_.count())
                editor_.select(static_cast<int>(index));
        }
        break;
    case Kind::PointerUp:
        if (!left) break;
        // A button acts when the pointer is released over the one it went down on.
        if (pressed_ != Button::None && buttonAt(event.x, event.y) == pressed_) {
            const Button button = pressed_;
            // Cleared before acting, so the button no longer counts as pushed while press() runs.
            pressed_ = Button::None;
            press(button);
        }
        // Releasing the pointer anywhere else drops the press without acting.
        pressed_ = Button::None;
        break;
    case Kind::Wheel:
        // A positive wheel value scrolls towards the first entry, within the same range
        // keepSelectionVisible uses. The selection may scroll out of view.
        if (list_.contains(event.x, event.y))
            top_ = std::clamp(top_ - event.wheel, 0, std::max(0, editor_.count() - visibleRows()));
        break;
    case Kind::Drop:
        // Dropped files are appended wherever the drop lands.
        editor_.append(event.files);
        keepSelectionVisible();
        break;
    default: break;
    }
}

void SongListDialog::paint(gfx::Surface& frame) {
    gfx::Canvas c(frame);
    c.selectFont(font_);
    c.setBkMode(gfx::BkMode::Transparent);
    // Frame and face.
    gfx::Rect r = rect_;
    c.fillRect(r, gfx::Brush::solid(kFace));
    c.drawEdge(r, gfx::edge::kRaised, gfx::bf::kRect);
    // Caption.
    c.fillRect(caption_, gfx::Brush::solid(kCaption));
    c.setTextColor(kWhite);
    gfx::Rect title = gfx::inflate(caption_, -4, 0);
    c.drawText("List", title, gfx::dt::kSingleLine | gfx::dt::kVCenter | gfx::dt::kNoPrefix);
    // The labels.
    c.setTextColor(kBlack);
    for (auto [text, where] : {std::pair{"List:", listLabel_},
                               std::pair{"Drag & Drop files from Explorer...", dropLabel_}}) {
        c.drawText(
            text, where,
            gfx::dt::kSingleLine | gfx::dt::kVCenter | gfx::dt::kNoPrefix | gfx::dt::kEndEllipsis);
    }
    // The list.
    gfx::Rect box = list_;
    // With kAdjust, box is then the area inside the sunken edge, and the fill and the clip use
    // that area.
    c.drawEdge(box, gfx::edge::kSunken, gfx::bf::kRect | gfx::bf::kAdjust);
    c.fillRect(box, gfx::Brush::solid(kWhite));
    // The save and restore limit the list's clip to the rows, so long entries stay inside the
    // list.
    c.save();
    c.intersectClipRect(box);
    for (int i = top_; i < editor_.count(); ++i) {
        const gfx::Rect row = rowRect(i);
        if (row.empty()) break;
        const bool selected = i == editor_.selection();
        if (selected) c.fillRect(row, gfx::Brush::solid(kCaption));
        c.setTextColor(selected ? kWhite : kBlack);
        gfx::Rect text = gfx::inflate(row, -2, 0);
        // Entries are numbered from 1 on screen.
        c.drawText(
            std::to_string(i + 1) + ". " + editor_.entries()[static_cast<size_t>(i)], text,
            gfx::dt::kSingleLine | gfx::dt::kVCenter | gfx::dt::kNoPrefix | gfx::dt::kEndEllipsis);
    }
    c.restore();
    // Buttons; those that cannot act now are drawn inactive.
    for (int i = 0; i < kButtons; ++i) {
        const Button button = static_cast<Button>(i);
        const bool on = enabled(button);
        unsigned state = gfx::dfcs::kButtonPush;
        // The button the pointer went down on is drawn pushed even while the pointer is elsewhere.
        // A disabled button differs only in its grey label.
        if (pressed_ == button) state |= gfx::dfcs::kPushed;
        c.drawFrameControl(buttons_[i], gfx::dfc::kButton, state);
        c.setTextColor(on ? kBlack : kGrey);
        gfx::Rect label = buttons_[i];
        c.drawText(
            kLabels[i], label,
            gfx::dt::kSingleLine | gfx::dt::kVCenter | gfx::dt::kCenter | gfx::dt::kNoPrefix);
    }
}

}  // namespace kvr::presentation
