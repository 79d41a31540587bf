// List box objects (kind 29) as the player shows them: a report-style list of rows (number,
// title, time) that the player draws itself at the object's place, with its own vertical scroll
// bar, selection, keyboard focus and scripts. A control exists from page entry (or from the
// moment a hidden object is shown) to page leave; its items are empty at each entry, and
// hiding the object keeps them.
//
// Scripts: `scriptF` runs when a row becomes selected, `scriptE` on a double click while a row
// is selected, `scriptA` after files were dropped on a control that accepts them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/project.h"
#include "gfx/geometry.h"
#include "presentation/list_box_model.h"

namespace kvr::gfx {
class Canvas;
}

namespace kvr::presentation {

class Presenter;
struct PaintContext;
using document::ObjectRecord;
using document::Page;

// Where a media file added to a List box comes from: each names its title and shows an
// unknown length its own way.
enum class ListBoxSource { ListFile, Dropped, SongList };

struct ListBoxControl {
    ObjectRecord* object = nullptr;
    ListBoxModel model;
    bool shown = true;
    bool notify = true;  // cleared while the player itself changes a mark
    int top = 0;         // first row shown
    // As last drawn (page coordinates): rows area, row height, rows that fit, the bar.
    gfx::Rect rows{};
    int rowHeight = 16;
    int pageRows = 1;
    gfx::Rect bar{};
    bool barShown = false;
    ListBoxMetrics metrics;
    bool measured = false;
    int thumbGrab = -1;  // the pointer's offset in the held thumb; -1: not held
};

class ListBoxes {
public:
    explicit ListBoxes(Presenter& presenter);
    ~ListBoxes();
    ListBoxes(const ListBoxes&) = delete;
    ListBoxes& operator=(const ListBoxes&) = delete;

    // ---- Lifecycle ----
    // Page entry of a List box: a new, empty control unless the object is hidden.
    void enter(ObjectRecord& object);
    // Showing makes the control when there is none; hiding keeps it and its items.
    void setShown(ObjectRecord& object, bool shown);
    void closePage(Page& page);
    void shutDown();
    ListBoxControl* find(const ObjectRecord& object);

    // ---- Operations of the commands ----
    // Select (or with `deselect` clear) row n (1-based), or every row for -1.
    void select(ObjectRecord& object, int n, bool deselect);
    // The single selected row moves to row n.
    void move(ObjectRecord& object, int n);
    // Reads a list file (host path `file`, name as written `name` for its format and folder);
    // false when it cannot be read or holds nothing readable.
    bool readListFile(ObjectRecord& object, const std::string& name, const std::string& file);
    // One media file (a path with macros or a host path) measured for its title and time.
    void addMediaFile(ObjectRecord& object, const std::string& path, ListBoxSource source);
    // The control's area needs drawing again.
    void changed(ObjectRecord& object);
    // Brings row `row` (0-based) into view.
    void scrollIntoView(ListBoxControl& control, int row);

    // ---- Drawing ----
    void paint(PaintContext& pc, ObjectRecord& object, const gfx::Rect& eff);

    // ---- Input (view coordinates) ----
    // True when a shown control under the point took the press.
    // `closeMenus` runs before the double-click script.
    bool pointerDown(int x, int y, bool doubleClick, unsigned modifiers,
                     const std::function<void()>& closeMenus = {});
    bool pointerMove(int x, int y);
    bool pointerUp();
    bool wheel(int x, int y, int notches);
    // Keys go to the focused control; true when it took the key.
    bool keyDown(const std::string& key, unsigned modifiers);
    // The focused control loses the focus (a press elsewhere, Escape).
    void dropFocus();
    ObjectRecord* focused() const { return focused_; }
    // Files dropped at (x, y): a control there that accepts drops adds them and runs its
    // `scriptA`. True when one took them.
    bool drop(int x, int y, const std::vector<std::string>& files);

private:
    ListBoxControl* at(int x, int y);
    void runScript(ObjectRecord& object, const document::ScriptBlock& block);
    // The user picked row `row`: it becomes the only selected row (with Ctrl in a multiple
    // selection list, its mark toggles) and the selection script runs when it became selected.
    void userSelect(ObjectRecord& object, int row, bool toggle);
    void scrollTo(ListBoxControl& control, int top);
    void measure(gfx::Canvas& canvas, ListBoxControl& control);

    Presenter& presenter_;
    std::unordered_map<const ObjectRecord*, std::unique_ptr<ListBoxControl>> controls_;
    ObjectRecord* focused_ = nullptr;
    ObjectRecord* held_ = nullptr;  // the control whose scroll bar thumb is held
};

}  // namespace kvr::presentation
