// Keeps the voices' rings filled. With a real-time device a thread of its own decodes ahead
// (woken every 10 ms); when the clock pulls the mixer, the puller calls fillAll() before each
// block instead, so that what is mixed never depends on thread timing.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kvr::audio {

class VoiceStream;

class StreamFeeder {
public:
    ~StreamFeeder() { stopThread(); }

    void startThread();
    void stopThread();

    void add(std::shared_ptr<VoiceStream> stream);
    // After this returns the feeder no longer touches the stream.
    void remove(const VoiceStream* stream);
    void clear();
    // Fills every stream's ring now (on the caller's thread).
    void fillAll();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<VoiceStream>> streams_;
    std::thread thread_;
    bool quit_ = false;
};

}  // namespace kvr::audio
