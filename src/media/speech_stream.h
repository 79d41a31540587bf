// The queue of texts waiting to be spoken and the sound stream that speaks them through the
// mixer. Texts are cut into short pieces at sentence and word ends and each piece is synthesised
// only when the mixer needs its samples, so a long text starts at once and never sits in memory
// as sound. The stream ends when the queue runs dry; a text queued after that starts a new one.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/decoder.h"
#include "media/speech_engine.h"

namespace kvr::media {

// Splits UTF-8 text into pieces of at most `maxBytes` (more only for a word that long), cut
// after a sentence end where one lies in the second half of the piece, else at a blank.
std::vector<std::string> speechPieces(const std::string& utf8, size_t maxBytes = 400);

class SpeechQueue {
public:
    explicit SpeechQueue(SpeechEngine& engine) : engine_(engine) {}

    // Queues a text behind what is queued; false when the queue has already run dry (its stream
    // ended), so the text must go to a new queue.
    bool append(const std::string& utf8, const SpeechSettings& settings);
    // Drops every text not yet synthesised.
    void clear();
    // Producer side: the next piece's samples; false (and the queue is closed) when none is left.
    bool next(std::vector<int16_t>& samples);

private:
    struct Piece {
        std::string text;
        SpeechSettings settings;
    };
    SpeechEngine& engine_;
    std::mutex mutex_;
    std::deque<Piece> pieces_;
    bool closed_ = false;
};

// A decoder over a speech queue: mono 16-bit samples at the engine's rate, as floats.
class SpeechDecoder : public audio::Decoder {
public:
    SpeechDecoder(std::shared_ptr<SpeechQueue> queue, int sampleRate);
    const audio::StreamInfo& info() const override { return info_; }
    long read(float* out, long frames) override;
    bool seek(int64_t frame) override { return frame == position_; }

private:
    std::shared_ptr<SpeechQueue> queue_;
    audio::StreamInfo info_;
    std::vector<int16_t> samples_;
    size_t used_ = 0;
    int64_t position_ = 0;
};

}  // namespace kvr::media
