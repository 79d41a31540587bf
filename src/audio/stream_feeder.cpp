/*
 * Runs VoiceStream::fill over one shared list of streams, either on a background thread that loops
 * about every 10 ms or on the caller's thread through fillAll; a single mutex guards both the list
 * and quit_.
 */
#include "audio/stream_feeder.h"

#include <algorithm>
#include <chrono>

#include "audio/voice_stream.h"

namespace kvr::audio {

void StreamFeeder::startThread() {
    if (thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        quit_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void StreamFeeder::stopThread() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void StreamFeeder::add(std::shared_ptr<VoiceStream> stream) {
    {
        std::lock_guard lock(mutex_);
        streams_.push_back(std::move(stream));
    }
    wake_.notify_all();
}

void StreamFeeder::remove(const VoiceStream* stream) {
    std::lock_guard lock(mutex_);
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                  [stream](const auto& s) { return s.get() == stream; }),
                   streams_.end());
}

void StreamFeeder::clear() {
    std::lock_guard lock(mutex_);
    streams_.clear();
}

void StreamFeeder::fillAll() {
    std::lock_guard lock(mutex_);
    for (auto& s : streams_) s->fill();
}

void StreamFeeder::run() {
    // The lock is held through every fill pass and released only inside wait_for, so add, remove
    // and clear wait for a pass in progress to finish.
    std::unique_lock lock(mutex_);
    while (!quit_) {
        for (auto& s : streams_) s->fill();
        wake_.wait_for(lock, std::chrono::milliseconds(10));
    }
}

}  // namespace kvr::audio
