// The player's play list: ordered entries (paths with path macros, stored unresolved, or the
// marker "loop"), the position of the entry to play next, the flag that lets the end of a song
// start the next one, and the total time the last measurement gave.
//
// The model only chooses entries; playing them, publishing the status variables and measuring
// lengths is done by its callers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvr::audio {

// The C runtime's pseudo-random sequence (0..32767), with a seed of its own so that a run with a
// fixed clock shuffles the same way every time.
class ShuffleRandom {
public:
    explicit ShuffleRandom(uint32_t seed = 1) : state_(seed) {}
    void seed(uint32_t seed) { state_ = seed; }
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

class SongList {
public:
    static bool isLoopMarker(const std::string& entry);

    const std::vector<std::string>& entries() const { return entries_; }
    int count() const { return static_cast<int>(entries_.size()); }
    // The 1-based position of the entry played last (0: none yet).
    int position() const { return position_; }
    void setPosition(int position) { position_ = position; }
    bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }
    int64_t totalSeconds() const { return totalSeconds_; }
    void setTotalSeconds(int64_t seconds) { totalSeconds_ = seconds; }

    // Removes every entry; position 0, not active.
    void reset();
    void add(std::string entry) { entries_.push_back(std::move(entry)); }
    // Replaces the entries (a list file, the editing dialog); position and flag stay.
    void replace(std::vector<std::string> entries) { entries_ = std::move(entries); }
    // Removes entry n (1-based); false when there is none.
    bool remove(int n);

    // The entry index (0-based) each request plays, with the position moved on; nullopt when the
    // request is out of range (nothing changes then).
    // Play(n): 1 <= n <= count; position n; the list becomes active.
    std::optional<size_t> play(int n);
    // Next: 0 <= position < count; a "loop" entry plays entry 0 (position 1).
    std::optional<size_t> next();
    // Previous: 0 <= position - 2 < count; position - 1.
    std::optional<size_t> previous();

    // 2n swaps of two entries drawn as floor(rand / 32767 * n), limited to 0..n-1.
    void shuffle(ShuffleRandom& random);

    // A total time as the status variable shows it: "%d:%02d:%02d" from 3600 s on, else
    // "%02d:%02d".
    static std::string formatTime(int64_t seconds);

private:
    std::vector<std::string> entries_;
    int position_ = 0;
    bool active_ = false;
    int64_t totalSeconds_ = 0;
};

}  // namespace kvr::audio
