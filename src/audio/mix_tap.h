// The last mixed frames, for the audio visualization: the mixer writes every block it mixes (as
// one mono sample per frame, the mean of left and right after the master gain) into a ring; the
// player's thread copies the newest frames out. One writer (the device callback) and any
// number of readers; nobody locks, and the writer never waits or allocates.
//
// A reader can be overtaken by the writer while it copies; copyLatest() then tries again a few
// times and otherwise returns what it got, which is fine for a picture of the sound.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kvr::audio {

class MixTap {
public:
    // Frames kept; a power of two (about 0.19 s at 44,100 Hz).
    static constexpr size_t kCapacity = 8192;

    MixTap();

    // Player's thread: whether the mixer writes into the tap (off: no cost in the callback).
    void setEnabled(bool on) { enabled_.store(on, std::memory_order_relaxed); }
    bool enabled() const { return enabled_.load(std::memory_order_relaxed); }

    // Audio thread: appends `frames` interleaved stereo frames when enabled.
    void write(const float* stereo, size_t frames);

    // Any thread: copies the newest `count` mono frames, oldest first, into `out`. Frames never
    // written (before the tap had that many) are 0. `count` is at most kCapacity.
    void copyLatest(float* out, size_t count) const;

    // Frames written since the last reset.
    uint64_t written() const { return written_.load(std::memory_order_acquire); }

    // Forgets every frame (zeroes the ring). Only while no callback writes.
    void reset();

private:
    static constexpr size_t kMask = kCapacity - 1;
    std::array<std::atomic<float>, kCapacity> ring_;
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> enabled_{false};
};

}  // namespace kvr::audio
