// The keyboard side of interaction and the Edit box editor: focus, Tab order, caret and
// selection, the two number filters, the clipboard, and the bound variables with the change
// script.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "document/codepage.h"
#include "document/object_views.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "platform/services.h"
#include "presentation/edit_box.h"
#include "presentation/interaction.h"
#include "presentation/list_boxes.h"
#include "presentation/presenter.h"
#include "script/evaluator.h"

namespace kvr::presentation {

namespace {

// A box never holds more than a desktop's single-line editor does.
constexpr size_t kMaxEditLength = 32767;

// Per-box caret, selection, focus and drag state live in the stage's runtime record for the box,
// not in the ObjectRecord; every editor function below reads and writes it through here.
EditBoxState& editOf(Presenter& p, const ObjectRecord& box) { return p.stage().runtime(box).edit; }

// The selection as [from, to), or from == to when there is none.
std::pair<int, int> selectionOf(const EditBoxState& e) {
    // A negative anchor or an anchor on the caret both mean no selection; otherwise the ends are
    // ordered, so anchor 5 with caret 2 gives [2, 5).
    if (e.anchor < 0 || e.anchor == e.caret) return {e.caret, e.caret};
    return {std::min(e.anchor, e.caret), std::max(e.anchor, e.caret)};
}

// Clears the anchor even when nothing is selected and reports whether text was removed. With
// "hello", anchor 1 and caret 4, it erases "ell", leaving "ho" with the caret at 1.
bool deleteSelection(ObjectRecord& box, EditBoxState& e) {
    auto [from, to] = selectionOf(e);
    e.anchor = -1;
    if (from == to) return false;
    box.text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    e.caret = from;
    return true;
}

// Each byte is checked alone, so filter 2 lets "--e." through. Filter values other than 1 and 2
// accept every byte.
bool acceptedByFilter(int filter, unsigned char c) {
    if (filter == 1) return (c >= '0' && c <= '9') || c == '-';
    if (filter == 2) return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e';
    return true;
}

}  // namespace

// Searches the layers top-down; the first layer whose focused box is visible and still flagged
// focused wins.
ObjectRecord* Interaction::focusedEditBox() {
    Page* layers[3];
    const int n = layersTopDown(layers);
    for (int i = 0; i < n; ++i) {
        ObjectRecord* box = layer(*layers[i]).focusedEdit;
        if (box != nullptr && box->hidden == 0 && editOf(presenter_, *box).focused) return box;
    }
    return nullptr;
}

// Writes only when focus moved since the last entry; a null box is logged with an empty object
// name.
void Interaction::logFocus(ObjectRecord* box) {
    if (box == loggedFocus_) return;
    loggedFocus_ = box;
    if (services_.log != nullptr)
        services_.log->write("focus", {{"object", box ? box->name : std::string()}});
}

// Only a different previous box loses its flag and is redrawn. Passing the same box just re-flags
// and redraws it, and null simply unfocuses the layer.
void Interaction::setFocus(Page& page, ObjectRecord* box) {
    LayerState& l = layer(page);
    if (l.focusedEdit != nullptr && l.focusedEdit != box) {
        editOf(presenter_, *l.focusedEdit).focused = false;
        redraw(*l.focusedEdit);
    }
    l.focusedEdit = box;
    if (box != nullptr) {
        editOf(presenter_, *box).focused = true;
        redraw(*box);
    }
}

// The press is stored as a pixel offset from the box's left edge (at least 0), not as a caret
// index. This marks the box focused but does not change the layer's focusedEdit.
void Interaction::editPress(ObjectRecord& box, int x, int /*y*/) {
    EditBoxState& e = editOf(presenter_, box);
    e.focused = true;
    e.pendingClickX = std::max(0, x - box.rect.left);
    e.pendingDragX = -1;
    e.anchor = -1;
    e.tracking = true;
    e.pressX = x;
    redraw(box);
}

// Moves count only while a press is tracked on a focused box. The offset is at least 1, so it
// never collides with the -1 meaning no drag.
void Interaction::editMove(ObjectRecord& box, int x, int /*y*/) {
    EditBoxState& e = editOf(presenter_, box);
    if (!e.tracking || !e.focused) return;
    e.pendingDragX = std::max(1, x - box.rect.left);
    redraw(box);
}

// A release within 2 pixels of the press counts as a click and drops any drag selection. A press
// at 40 released at 42 is a click; released at 43, the drag stays.
void Interaction::editRelease(ObjectRecord& box, int x, int /*y*/) {
    EditBoxState& e = editOf(presenter_, box);
    if (!e.tracking) return;
    if (std::abs(x - e.pressX) <= 2) {
        e.anchor = -1;
        e.pendingDragX = -1;
    }
    e.tracking = false;
    redraw(box);
}

// Also moves the layer's focus to this box. Pending press offsets are cleared so that a stale
// click cannot replace the new whole-text selection.
void Interaction::editSelectAll(ObjectRecord& box) {
    if (Page* page = presenter_.stage().pageHolding(&box)) setFocus(*page, &box);
    EditBoxState& e = editOf(presenter_, box);
    e.pendingClickX = e.pendingDragX = -1;
    e.tracking = false;
    e.anchor = 0;
    e.caret = static_cast<int>(box.text.size());
    redraw(box);
}

// Order: redraw, publish the text to the script variables when there is an evaluator, then run the
// script of the bound object on the box's own page. No name, page or object means no script.
void Interaction::editChanged(ObjectRecord& box) {
    redraw(box);
    if (script::Evaluator* evaluator = presenter_.services().evaluator)
        publishEditBoxText(evaluator->variables(), box, box.text);
    const std::string& scriptObject = document::EditBinding(box).changeScriptObject();
    if (scriptObject.empty()) return;
    Page* page = presenter_.stage().pageHolding(&box);
    if (page == nullptr) return;
    if (ObjectRecord* target = Stage::findObjectOnPage(*page, scriptObject, false))
        runScript(target->script);
}

bool Interaction::editCharacter(ObjectRecord& box, unsigned char c) {
    EditBoxState& e = editOf(presenter_, box);
    // Control bytes and 255 are refused; false always means the text was not changed.
    if (c < 32 || c == 255) return false;  // consumed without effect
    if (!acceptedByFilter(box.param3, c)) return false;
    // The caret may be stale after outside changes to the text, so it is clamped before it is used
    // as an insert position.
    e.caret = std::clamp(e.caret, 0, static_cast<int>(box.text.size()));
    const document::EditBinding binding(box);
    if (!binding.fixedWidth()) {
        // A box that widens with its text stops 10 pixels before the window's right edge.
        const int64_t right = static_cast<int64_t>(box.rect.left) +
                              presenter_.measureText(box.font, "M").cx +
                              presenter_.measureText(box.font, box.text).cx;
        // With left 100, "M" 10 wide, text 600 wide and a client width of 720, 710 >= 710, so the
        // byte is refused. The 64-bit sum avoids overflow.
        if (right >= static_cast<int64_t>(presenter_.clientSize().cx) - 10) return false;
    }
    // At the maximum length, a byte is accepted only when it replaces a selection.
    if (box.text.size() >= kMaxEditLength && selectionOf(e).first == selectionOf(e).second)
        return false;
    deleteSelection(box, e);
    box.text.insert(static_cast<size_t>(e.caret), 1, static_cast<char>(c));
    ++e.caret;
    // The trim may remove the byte just typed, yet the function still reports a change; the caret
    // is pulled back inside the shortened text.
    if (binding.fixedWidth()) {
        // What no longer fits the box is cut off, as drawing would.
        const int64_t room = static_cast<int64_t>(box.rect.right) - box.rect.left;
        while (!box.text.empty() && presenter_.measureText(box.font, box.text).cx > room)
            box.text.pop_back();
        e.caret = std::min(e.caret, static_cast<int>(box.text.size()));
    }
    return true;
}

bool Interaction::editInsert(ObjectRecord& box, const std::string& bytes) {
    bool changed = false;
    // A refused byte is skipped rather than stopping the insert; the result is true if any byte
    // went in.
    for (unsigned char c : bytes) changed = editCharacter(box, c) || changed;
    return changed;
}

// Returns true when the key was handled, even if nothing changed; false lets the caller treat the
// key further.
bool Interaction::editKey(ObjectRecord& box, const std::string& key, unsigned modifiers) {
    EditBoxState& e = editOf(presenter_, box);
    const int length = static_cast<int>(box.text.size());
    e.caret = std::clamp(e.caret, 0, length);
    const bool ctrl = (modifiers & platform::kModCtrl) != 0;
    if (ctrl && (key == "a" || key == "A")) {
        editSelectAll(box);
        return true;
    }
    if (ctrl && (key == "c" || key == "x" || key == "C" || key == "X")) {
        auto [from, to] = selectionOf(e);
        // Copy or cut with nothing selected is taken silently. The copied bytes are converted from
        // the box's code page to UTF-8 for the clipboard.
        if (from == to) return true;
        if (services_.clipboard != nullptr)
            services_.clipboard->setText(document::codepageToUtf8(
                std::string_view(box.text).substr(static_cast<size_t>(from),
                                                  static_cast<size_t>(to - from)),
                services_.codepage));
        if (key == "x" || key == "X") {
            deleteSelection(box, e);
            editChanged(box);
        }
        return true;
    }
    if (ctrl && (key == "v" || key == "V")) {
        // Without a clipboard, paste is still taken.
        if (services_.clipboard == nullptr) return true;
        std::string text = services_.clipboard->text();
        // One line: the paste ends at the first line break.
        text = text.substr(0, text.find_first_of("\r\n"));
        if (editInsert(box, document::utf8ToCodepage(text, services_.codepage))) editChanged(box);
        return true;
    }
    // A selection is deleted first; otherwise one byte beside the caret goes. At either end
    // nothing changes, and the box is only redrawn with no change script.
    if (key == "BackSpace" || key == "Delete") {
        if (!deleteSelection(box, e)) {
            if (key == "BackSpace" && e.caret > 0) {
                box.text.erase(static_cast<size_t>(e.caret - 1), 1);
                --e.caret;
            } else if (key == "Delete" && e.caret < length) {
                box.text.erase(static_cast<size_t>(e.caret), 1);
            } else {
                redraw(box);
                return true;
            }
        }
        editChanged(box);
        return true;
    }
    // Movement always collapses the selection; there is no shift-extend.
    if (key == "Home" || key == "End" || key == "Left" || key == "Right") {
        if (key == "Home") e.caret = 0;
        if (key == "End") e.caret = length;
        if (key == "Left") e.caret = std::max(0, e.caret - 1);
        if (key == "Right") e.caret = std::min(length, e.caret + 1);
        e.anchor = -1;
        redraw(box);
        return true;
    }
    return false;
}

// Tab walks the current page's Edit boxes that have been drawn, in page object order. It wraps to
// the first box after the last, or when no box holds focus, and then selects all of the new box's
// text.
void Interaction::focusNextEditBox() {
    Page* page = presenter_.stage().currentPage();
    if (page == nullptr) return;
    ObjectRecord* focused = layer(*page).focusedEdit;
    if (focused != nullptr && !editOf(presenter_, *focused).focused) focused = nullptr;
    std::vector<ObjectRecord*> boxes;
    for (ObjectRecord& o : page->objects)
        if (o.kind == KIND_EDIT_BOX && editOf(presenter_, o).drawnOnce) boxes.push_back(&o);
    if (boxes.empty()) return;
    ObjectRecord* next = boxes.front();
    if (focused != nullptr) {
        auto it = std::find(boxes.begin(), boxes.end(), focused);
        if (it != boxes.end() && ++it != boxes.end()) next = *it;
    }
    setFocus(*page, next);
    editSelectAll(*next);
}

bool Interaction::keyDown(const std::string& key, unsigned modifiers) {
    // Escape first takes focus from the list boxes, and list boxes get every key before the Edit
    // boxes do.
    if (key == "Escape") presenter_.listBoxes().dropFocus();
    if (presenter_.listBoxes().keyDown(key, modifiers)) return true;
    bool taken = false;
    if (key == "Tab" && (modifiers & (platform::kModCtrl | platform::kModAlt)) == 0) {
        focusNextEditBox();
        taken = true;
    } else if (key == "Escape") {
        // Escape takes the focus from every box; the window's own Escape handling follows.
        Page* layers[3];
        const int n = layersTopDown(layers);
        // Escape unfocuses every layer yet returns false, so the window still acts on it.
        for (int i = 0; i < n; ++i) setFocus(*layers[i], nullptr);
    } else if (ObjectRecord* box = focusedEditBox()) {
        taken = editKey(*box, key, modifiers);
    }
    logFocus(focusedEditBox());
    return taken;
}

bool Interaction::typed(const std::string& utf8) {
    ObjectRecord* box = focusedEditBox();
    // Any text arriving while a box has focus counts as taken, even when the filter refuses every
    // byte.
    if (box == nullptr) return false;
    const std::string bytes = document::utf8ToCodepage(utf8, services_.codepage);
    if (editInsert(*box, bytes)) editChanged(*box);
    return true;
}

}  // namespace kvr::presentation
