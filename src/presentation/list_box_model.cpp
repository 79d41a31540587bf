/*
 * Keeps a list box's items with their selection marks and current row, and reorders them in place
 * by sort, shuffle or move, so a 1-based row number always names the item at that store position.
 * Removing and moving keep `current_` pointing at the same item or reset it; sorting and shuffling
 * reset it to -1. Shuffling draws positions from an external random source through a Fenwick-tree
 * pool of remaining indexes. Layout splits a width among the number, title and time columns from
 * measured font widths.
 */
#include "presentation/list_box_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/ascii.h"

namespace kvr::presentation {

namespace {

// For example, 123 gives 3; anything up to 9, including 0 and negatives, gives 1.
int decimalDigits(int n) {
    int digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

// The time text as the time sort compares it: times with at most one ":" (under an hour, or
// "unkn.") get a leading space, so that they come before times of an hour or more.
std::string timeKey(const std::string& time) {
    // For example, "3:05" becomes " 3:05" while "1:02:03" is unchanged; a space sorts before any
    // digit. Lowercasing makes "UNKN." match "unkn.".
    std::string key = ascii::lower(time);
    if (std::count(key.begin(), key.end(), ':') <= 1) key.insert(key.begin(), ' ');
    return key;
}

// For example, "12 songs" gives 12; text with no leading number gives 0.
double leadingNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Picks the k-th (0-based) of the indexes still in the pool and takes it out: a Fenwick tree
// over "still there" marks, so that drawing every index of a long list stays fast.
class IndexPool {
public:
    // Sets every count to 1 in linear time by adding each node's total into its parent, i plus its
    // lowest set bit.
    explicit IndexPool(size_t n) : tree_(n + 1, 0) {
        for (size_t i = 1; i <= n; ++i) {
            tree_[i] += 1;
            const size_t parent = i + (i & (~i + 1));
            if (parent <= n) tree_[parent] += tree_[i];
        }
    }
    // Descends by powers of two to the last position whose prefix count is at most k. For example,
    // with 4 indexes, take(1) returns 1; a second take(1) then returns 2, the second of 0, 2 and
    // 3.
    size_t take(size_t k) {
        size_t position = 0;
        size_t step = 1;
        while (step * 2 < tree_.size()) step *= 2;
        for (; step > 0; step /= 2) {
            const size_t next = position + step;
            if (next < tree_.size() && tree_[next] <= k) {
                position = next;
                k -= tree_[next];
            }
        }
        for (size_t i = position + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] -= 1;
        return position;  // the index position + 1 in 1-based terms, position 0-based
    }

private:
    std::vector<size_t> tree_;
};

}  // namespace

void ListBoxModel::addTextItem(std::string_view text) {
    if (text.empty()) return;
    items_.push_back({std::string(text), {}, "unkn.", false});
}

void ListBoxModel::addTextPieces(std::string_view text, char separator) {
    // A trailing piece without a separator is dropped, and empty pieces are skipped by
    // `addTextItem`. For example, "a;b;;c" gives "a" and "b".
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + 1)
        addTextItem(text.substr(start, at - start));
}

bool ListBoxModel::addItem(std::string title, std::string path, std::string time) {
    if (title.empty()) return false;
    if (time.size() > 5) longTime_ = true;
    items_.push_back({std::move(title), std::move(path), std::move(time), false});
    return true;
}

bool ListBoxModel::remove(int n) {
    if (n == -1) {
        const bool any = !items_.empty();
        clear();
        return any;
    }
    if (n < 1 || n > count()) return false;
    items_.erase(items_.begin() + (n - 1));
    // The current row is cleared if its item went, and moves up one if it was below.
    if (current_ == n - 1)
        current_ = -1;
    else if (current_ > n - 1)
        --current_;
    return true;
}

bool ListBoxModel::setSelected(int row, bool on) {
    if (row < 0 || row >= count() || items_[row].selected == on) return false;
    if (on && !multipleSelection)
        for (ListBoxItem& item : items_) item.selected = false;
    items_[row].selected = on;
    return true;
}

int ListBoxModel::selectedCount() const {
    return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                          [](const ListBoxItem& i) { return i.selected; }));
}

int ListBoxModel::soleSelected() const {
    int found = -1;
    for (int i = 0; i < count(); ++i) {
        if (!items_[i].selected) continue;
        if (found >= 0) return -1;
        found = i;
    }
    return found;
}

bool ListBoxModel::move(int n) {
    const int from = soleSelected();
    if (from < 0 || n < 1 || n > count() || n - 1 == from) return false;
    // The current row follows the moved item to row n.
    std::swap(items_[from], items_[n - 1]);
    // The item moved keeps its mark; the one it changed places with had none.
    current_ = n - 1;
    return true;
}

// Stable sorts keep items with equal keys in their previous order.
void ListBoxModel::sort(ListBoxSort mode) {
    switch (mode) {
    case ListBoxSort::Reverse: std::reverse(items_.begin(), items_.end()); break;
    case ListBoxSort::Name:
        std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
            return ascii::compareNoCase(a.title, b.title) < 0;
        });
        break;
    case ListBoxSort::Time:
        std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
            return timeKey(a.time) < timeKey(b.time);
        });
        break;
    case ListBoxSort::Value:
        std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) {
            return leadingNumber(a.title) < leadingNumber(b.title);
        });
        break;
    }
    current_ = -1;
}

void ListBoxModel::shuffle(audio::ShuffleRandom& random) {
    const size_t m = items_.size();
    if (m < 2) return;
    IndexPool pool(m);
    std::vector<ListBoxItem> shuffled;
    shuffled.reserve(m);
    for (size_t j = 0; j < m; ++j) {
        const size_t left = m - j;
        // Scales a draw of 0..32767 to 0..left and clamps it. For example, 32767 with 5 left gives
        // 5, then 4.
        size_t k = static_cast<size_t>(static_cast<double>(random.next()) / 32767.0 *
                                       static_cast<double>(left));
        k = std::min(k, left - 1);
        shuffled.push_back(std::move(items_[pool.take(k)]));
    }
    items_ = std::move(shuffled);
    current_ = -1;
}

ListBoxCollected ListBoxModel::collect(bool selectedOnly, char separator) const {
    ListBoxCollected out;
    for (int p = 0; p < count(); ++p) {
        const ListBoxItem& item = items_[p];
        if (selectedOnly && !item.selected) continue;
        out.paths += item.path.empty() ? item.title : item.path;
        out.paths += separator;
        // Row numbers are 1-based store positions, counted over all items even when only selected
        // ones are taken.
        out.numbers += std::to_string(p + 1);
        out.numbers += separator;
        ++out.count;
    }
    return out;
}

ListBoxColumns ListBoxModel::layout(const ListBoxMetrics& m, int width, bool allRowsFit,
                                    int scrollBarWidth) const {
    int64_t a = width;
    if (hiddenScrollBar && allRowsFit) a -= scrollBarWidth;
    int64_t wn = 2;
    if (!numbersHidden && !items_.empty()) wn = m.dot + int64_t{m.digit} * decimalDigits(count());
    int64_t wt = 2;
    if (!timesHidden) wt = std::max(longTime_ ? m.longTime : m.shortTime, m.unknown);
    // If the time column does not fit, it gets what the number column leaves. If even that is
    // negative, number and time each get half. For example, a=100, wn=40, wt=70 gives wt=60 and
    // title 0.
    if (a - wt - wn < 0) {
        int64_t b = a - wn;
        if (b < 0) {
            b = a / 2;
            wn = b;
        }
        wt = b;
    }
    const auto clampWidth = [](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v, -(1 << 28), 1 << 28));
    };
    return {clampWidth(wn), clampWidth(a - wt - wn), clampWidth(wt)};
}

std::string ListBoxModel::fileTitle(std::string_view path) {
    // For example, "C:\music\a.mp3" gives "a", "dir.v/file" gives "file", and "a.mp3" stays whole.
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    if (slash == std::string_view::npos || dot == std::string_view::npos) return std::string(path);
    if (dot < slash) return std::string(path.substr(slash + 1));
    return std::string(path.substr(slash + 1, dot - slash - 1));
}

}  // namespace kvr::presentation
