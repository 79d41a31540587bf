// What the song-list editor dialog edits: a copy of the song list's entries and the selected
// entry, with the operations of the dialog's buttons and keys. Knows nothing of drawing, input
// or files; the dialog (song_list_dialog.h) shows it and calls these operations.
#pragma once

#include <string>
#include <vector>

namespace kvr::presentation {

class SongListEditor {
public:
    // `selected` is 0-based; out of range (or an empty list) selects nothing, except that a
    // non-empty list with an index past its end selects the last entry.
    explicit SongListEditor(std::vector<std::string> entries = {}, int selected = -1);

    const std::vector<std::string>& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }
    // The selected entry (0-based), or -1 when none is.
    int selection() const { return selection_; }

    // Selects entry `index`, clamped to the list; -1 clears the selection.
    void select(int index);
    // The keyboard's Up and Down: the entry before or after the selected one (the first or
    // the last when none is selected); nothing at the ends. Entries never move.
    void selectPrevious();
    void selectNext();

    // Files dropped on the dialog: appended at the end; the last one becomes the selection.
    // Empty names are skipped.
    void append(const std::vector<std::string>& files);
    // Remove: the selected entry goes; the one that took its place (or the new last one)
    // becomes the selection.
    void remove();
    // Rem All: no entries, no selection.
    void removeAll();
    // Load: the entries a list file gave take the place of every entry; nothing selected.
    void replace(std::vector<std::string> entries);

    bool canRemove() const { return selection_ >= 0; }
    // Save has something to write only when there are entries.
    bool canSave() const { return !entries_.empty(); }

private:
    std::vector<std::string> entries_;
    int selection_ = -1;
};

}  // namespace kvr::presentation
