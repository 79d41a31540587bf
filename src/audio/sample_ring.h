// Decoded stereo samples of one voice on their way from the decoder to the mixer: one producer
// (the decoder thread, or the player's thread when the clock pulls the mixer) writes, the mixer's
// callback reads. The buffer is allocated once, when the voice is made; reading and writing never
// lock or allocate.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace kvr::audio {

class SampleRing {
public:
    // `frames` stereo frames of room (rounded up to a power of two).
    explicit SampleRing(size_t frames) {
        size_t n = 1;
        while (n < frames) n <<= 1;
        capacity_ = n;
        samples_.assign(n * 2, 0.0f);
    }

    size_t capacity() const { return capacity_; }
    size_t readable() const {
        return write_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
    }
    size_t writable() const { return capacity_ - readable(); }

    // Producer: copies up to `frames` interleaved stereo frames; returns how many were taken.
    size_t write(const float* in, size_t frames) {
        const size_t w = write_.load(std::memory_order_relaxed);
        const size_t n = std::min(frames, capacity_ - (w - read_.load(std::memory_order_acquire)));
        copyIn(in, n, w);
        write_.store(w + n, std::memory_order_release);
        return n;
    }
    // Producer: nothing more will be written; once the reader has emptied the ring the stream
    // has ended.
    void finish() { finished_.store(true, std::memory_order_release); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }

    // Producer, without a copy: the room that follows the written frames without wrapping
    // (`frames` is set to its size in frames), to be filled and then handed over with commit().
    float* writeSpan(size_t& frames) {
        const size_t w = write_.load(std::memory_order_relaxed);
        size_t pos = 0;
        frames = span(w, capacity_ - (w - read_.load(std::memory_order_acquire)), pos);
        return &samples_[pos * 2];
    }
    // Producer: the first `frames` frames of the last writeSpan() are the next ones to read.
    void commit(size_t frames) {
        write_.store(write_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    }

    // Consumer, without a copy: the readable frames that follow without wrapping (`frames` is
    // set to their count); they stay valid until consume() gives them back.
    const float* readSpan(size_t& frames) const {
        const size_t r = read_.load(std::memory_order_relaxed);
        size_t pos = 0;
        frames = span(r, write_.load(std::memory_order_acquire) - r, pos);
        return &samples_[pos * 2];
    }
    // Consumer: the first `frames` frames of the last readSpan() are done with.
    void consume(size_t frames) {
        read_.store(read_.load(std::memory_order_relaxed) + frames, std::memory_order_release);
    }

    // Consumer: copies up to `frames` frames out; returns how many there were.
    size_t read(float* out, size_t frames) {
        const size_t r = read_.load(std::memory_order_relaxed);
        const size_t n = std::min(frames, write_.load(std::memory_order_acquire) - r);
        copyOut(out, n, r);
        read_.store(r + n, std::memory_order_release);
        return n;
    }

private:
    // Ring position of frame `at` and how many frames fit before the buffer wraps.
    size_t span(size_t at, size_t frames, size_t& pos) const {
        pos = at & (capacity_ - 1);
        return std::min(frames, capacity_ - pos);
    }
    void copyIn(const float* in, size_t frames, size_t at) {
        for (size_t done = 0, pos = 0; done < frames;) {
            const size_t n = span(at + done, frames - done, pos);
            std::memcpy(&samples_[pos * 2], in + done * 2, n * 2 * sizeof(float));
            done += n;
        }
    }
    void copyOut(float* out, size_t frames, size_t at) const {
        for (size_t done = 0, pos = 0; done < frames;) {
            const size_t n = span(at + done, frames - done, pos);
            std::memcpy(out + done * 2, &samples_[pos * 2], n * 2 * sizeof(float));
            done += n;
        }
    }

    std::vector<float> samples_;
    size_t capacity_ = 0;
    alignas(64) std::atomic<size_t> read_{0};
    alignas(64) std::atomic<size_t> write_{0};
    std::atomic<bool> finished_{false};
};

}  // namespace kvr::audio
