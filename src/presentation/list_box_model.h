// The items of a List box object and everything about them that is not drawing: the rows
// (number, title, time), which rows are selected, the current row, the display flags and
// colours, sorting and shuffling, and the column widths the control lays out.
//
// Rows always show the items in store order: a shuffle reorders the store itself, so deleting,
// moving or collecting row n acts on the item that row n shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "audio/song_list.h"

namespace kvr::presentation {

struct ListBoxItem {
    std::string title, path, time;
    bool selected = false;
};

enum class ListBoxSort : int { Reverse = 0, Name = 1, Time = 2, Value = 3 };

// What Collect gives: every item's path (its title when it has none) followed by the separator,
// the row numbers "%d" each followed by the separator, and how many rows were taken.
struct ListBoxCollected {
    std::string paths, numbers;
    int count = 0;
};

// Widths measured once with the control's font (in pixels): "." + 8, the widest digit, "unkn."
// + 16, a short time "mm:ss" and a long time "h:mm:ss" with their margins.
struct ListBoxMetrics {
    int dot = 0, digit = 0, unknown = 0, shortTime = 0, longTime = 0;
};

struct ListBoxColumns {
    int number = 0, title = 0, time = 0;
};

class ListBoxModel {
public:
    // ---- Items ----
    const std::vector<ListBoxItem>& items() const { return items_; }
    int count() const { return static_cast<int>(items_.size()); }
    // A plain item: nothing for an empty text, else the text with time "unkn." and no path.
    void addTextItem(std::string_view text);
    // Every piece of `text` followed by `separator` becomes a plain item; the rest is dropped.
    void addTextPieces(std::string_view text, char separator);
    // False for an empty title. A time longer than 5 characters sets the long-time flag.
    bool addItem(std::string title, std::string path, std::string time);
    // Row n (1-based) goes and later rows move up; -1 removes every row. False when nothing
    // was removed.
    bool remove(int n);
    void clear() {
        items_.clear();
        current_ = -1;
    }

    // ---- Selection ----
    bool multipleSelection = false;
    int current() const { return current_; }
    void setCurrent(int row) { current_ = row >= 0 && row < count() ? row : -1; }
    // Sets row `row`'s (0-based) mark; true when it changed. With single selection, selecting a
    // row clears the others.
    bool setSelected(int row, bool on);
    int selectedCount() const;
    // The only selected row, or -1 when none or several are.
    int soleSelected() const;
    // Move: the single selected row's item exchanges places with row n (1-based); the mark and
    // the current row follow. False when not exactly one row is selected, n is out of range or
    // is that row.
    bool move(int n);

    // ---- Order ----
    void sort(ListBoxSort mode);
    // The items in an order drawn from `random` as the C library's rand() would give it; the
    // rows follow (see the note at the top).
    void shuffle(audio::ShuffleRandom& random);

    ListBoxCollected collect(bool selectedOnly, char separator) const;

    // ---- Display ----
    bool timesHidden = false, numbersHidden = false, acceptDrops = false, readTags = false,
         accurate = false, hiddenScrollBar = false;
    uint32_t background = 0xFFFFFF, text = 0x000000;
    // Set once any item's time needs hours; stays set while the control exists.
    bool longTime() const { return longTime_; }

    // The widths of the number, title and time columns for a client `width` wide; `allRowsFit`
    // and `scrollBarWidth` matter in hidden-scroll-bar mode, where the unused strip of the
    // invisible bar is given back when every row fits.
    ListBoxColumns layout(const ListBoxMetrics& m, int width, bool allRowsFit,
                          int scrollBarWidth) const;

    // The text of a path between its last "\" (or "/") and its last "."; the whole path when
    // either is missing.
    static std::string fileTitle(std::string_view path);

private:
    std::vector<ListBoxItem> items_;
    int current_ = -1;
    bool longTime_ = false;
};

}  // namespace kvr::presentation
