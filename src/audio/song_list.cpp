/*
 * Implements the play list's choices. Each request checks its 1-based range first and changes
 * nothing when out of range. Otherwise it moves position_, the count of entries reached so far,
 * and returns the 0-based index to play.
 */
#include "audio/song_list.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "audio/list_file.h"
#include "base/ascii.h"

namespace kvr::audio {

bool SongList::isLoopMarker(const std::string& entry) { return ascii::equalsNoCase(entry, "loop"); }

void SongList::reset() {
    entries_.clear();
    position_ = 0;
    active_ = false;
}

bool SongList::remove(int n) {
    if (n < 1 || n > count()) return false;
    entries_.erase(entries_.begin() + (n - 1));
    return true;
}

std::optional<size_t> SongList::play(int n) {
    if (n < 1 || n > count()) return std::nullopt;
    position_ = n;
    active_ = true;
    return static_cast<size_t>(n - 1);
}

std::optional<size_t> SongList::next() {
    if (position_ < 0 || position_ >= count()) return std::nullopt;
    // position_ is already the 0-based index of the next entry. A loop marker there restarts at
    // entry 0 and leaves position 1, so the following next() plays entry 1.
    if (isLoopMarker(entries_[static_cast<size_t>(position_)])) {
        position_ = 1;
        return 0;
    }
    return static_cast<size_t>(position_++);
}

std::optional<size_t> SongList::previous() {
    // Entry position - 1 (1-based) was played last, so index position - 2 is the one before it.
    // Position 3, for example, returns index 1 and leaves position 2.
    const int index = position_ - 2;
    if (index < 0 || index >= count()) return std::nullopt;
    position_ -= 1;
    return static_cast<size_t>(index);
}

void SongList::shuffle(ShuffleRandom& random) {
    const int n = count();
    if (n < 1) return;
    auto draw = [&] {
        // A draw of 32767 would give exactly n, hence the clamp to n - 1. With n = 4, a draw of
        // 16384 gives 2.0001, so index 2.
        const int i = static_cast<int>(random.next() * (1.0 / 32767.0) * n);
        return static_cast<size_t>(std::clamp(i, 0, n - 1));
    };
    for (int k = 0; k < 2 * n; ++k) {
        const size_t i = draw();
        const size_t j = draw();
        std::swap(entries_[i], entries_[j]);
    }
}

std::string SongList::formatTime(int64_t seconds) { return listBoxTime(seconds, false); }

}  // namespace kvr::audio
