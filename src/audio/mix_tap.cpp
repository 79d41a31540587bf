/*
 * Keeps the newest mono frames in a ring indexed by a running frame count masked by kMask, so the
 * count alone tells readers which slots are current.
 */
#include "audio/mix_tap.h"

#include <algorithm>

namespace kvr::audio {

static_assert((MixTap::kCapacity & (MixTap::kCapacity - 1)) == 0, "a power of two");
static_assert(std::atomic<float>::is_always_lock_free);
static_assert(std::atomic<uint64_t>::is_always_lock_free);

MixTap::MixTap() {
    for (auto& s : ring_) s.store(0.0f, std::memory_order_relaxed);
}

void MixTap::write(const float* stereo, size_t frames) {
    if (!enabled_.load(std::memory_order_relaxed)) return;
    // Only the writer stores written_, so a relaxed read of it suffices here; the release store at
    // the end publishes the samples to readers that load the count with acquire.
    uint64_t w = written_.load(std::memory_order_relaxed);
    for (size_t i = 0; i < frames; ++i, ++w)
        ring_[w & kMask].store((stereo[i * 2] + stereo[i * 2 + 1]) * 0.5f,
                               std::memory_order_relaxed);
    written_.store(w, std::memory_order_release);
}

void MixTap::copyLatest(float* out, size_t count) const {
    count = std::min(count, kCapacity);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const uint64_t end = written_.load(std::memory_order_acquire);
        const uint64_t begin = end >= count ? end - count : 0;
        // With fewer frames written than asked for, the front is filled with zeros: count 100
        // after 30 frames gives 70 zeros, then the 30 frames.
        const size_t missing = static_cast<size_t>(count - (end - begin));
        std::fill(out, out + missing, 0.0f);
        for (uint64_t f = begin; f < end; ++f)
            out[missing + (f - begin)] = ring_[f & kMask].load(std::memory_order_relaxed);
        // The fence keeps the sample loads before the recheck. If the writer has since moved more
        // than kCapacity past `begin`, some copied slots may have been overwritten, so the copy is
        // retried, three times at most.
        std::atomic_thread_fence(std::memory_order_acquire);
        // The copy holds only frames the writer had not yet overwritten when it finished.
        if (written_.load(std::memory_order_relaxed) - begin <= kCapacity) return;
    }
}

void MixTap::reset() {
    for (auto& s : ring_) s.store(0.0f, std::memory_order_relaxed);
    written_.store(0, std::memory_order_release);
}

}  // namespace kvr::audio
