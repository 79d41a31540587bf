/*
 * Holds the entries and a selected index that stays either −1 or within 0..count−1; each change to
 * the entries restores that range, most of them by going through select, which clamps.
 */
#include "presentation/song_list_editor.h"

#include <algorithm>
#include <utility>

namespace kvr::presentation {

SongListEditor::SongListEditor(std::vector<std::string> entries, int selected)
    : entries_(std::move(entries)) {
    // A negative index leaves the default of −1.
    if (selected >= 0) select(selected);
}

void SongListEditor::select(int index) {
    if (index < 0 || entries_.empty()) {
        selection_ = -1;
        return;
    }
    selection_ = std::min(index, count() - 1);
}

void SongListEditor::selectPrevious() {
    if (entries_.empty()) return;
    select(selection_ < 0 ? count() - 1 : std::max(0, selection_ - 1));
}

void SongListEditor::selectNext() {
    if (entries_.empty()) return;
    select(selection_ < 0 ? 0 : selection_ + 1);
}

void SongListEditor::append(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (!file.empty()) {
            entries_.push_back(file);
            selection_ = count() - 1;
        }
}

void SongListEditor::remove() {
    if (!canRemove()) return;
    entries_.erase(entries_.begin() + selection_);
    // Reselecting the same index clamps it: removing entry 2 of three leaves two, and select(2)
    // gives 1; removing the only entry gives −1.
    select(selection_);
}

void SongListEditor::removeAll() {
    entries_.clear();
    selection_ = -1;
}

void SongListEditor::replace(std::vector<std::string> entries) {
    entries_ = std::move(entries);
    selection_ = -1;
}

}  // namespace kvr::presentation
