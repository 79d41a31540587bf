/*
 * speechPieces cuts text into pieces, and SpeechQueue keeps them under its mutex until
 * SpeechDecoder::read, on the mixer's side, asks next for samples. Each piece is synthesised only
 * then, outside the queue's lock. When next finds the queue empty it closes it, so append is
 * refused from then on and the service starts a new queue and voice.
 */
#include "media/speech_stream.h"

namespace kvr::media {

namespace {

bool sentenceEnd(char c) { return c == '.' || c == '!' || c == '?' || c == ';' || c == '\n'; }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::vector<std::string> speechPieces(const std::string& utf8, size_t maxBytes) {
    std::vector<std::string> pieces;
    // Below 2, maxBytes / 2 would be 0 and the sentence search would have no lower bound.
    if (maxBytes < 2) maxBytes = 2;
    size_t start = 0;
    while (start < utf8.size()) {
        size_t end = utf8.size();
        if (end - start > maxBytes) {
            const size_t limit = start + maxBytes;
            size_t cut = std::string::npos;
            // Example with maxBytes 400 and start 0: i runs from 400 down to 201, so a sentence
            // cut leaves a piece of 201 to 400 bytes.
            for (size_t i = limit; i > start + maxBytes / 2; --i)
                if (sentenceEnd(utf8[i - 1])) {
                    cut = i;
                    break;
                }
            if (cut == std::string::npos)
                for (size_t i = limit; i > start; --i)
                    if (blank(utf8[i - 1])) {
                        cut = i;
                        break;
                    }
            if (cut == std::string::npos) {
                // One word longer than a piece: up to the next blank (blanks are ASCII, so a
                // cut there never splits a character).
                cut = limit;
                while (cut < utf8.size() && !blank(utf8[cut])) ++cut;
            }
            end = cut;
        }
        std::string piece = utf8.substr(start, end - start);
        // Pieces holding only blanks are dropped rather than sent to the engine.
        if (piece.find_first_not_of(" \t\r\n") != std::string::npos) pieces.push_back(piece);
        start = end;
    }
    return pieces;
}

bool SpeechQueue::append(const std::string& utf8, const SpeechSettings& settings) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (closed_) return false;
    // Every piece keeps the settings current at append time, so pitch or speed changes affect only
    // texts appended later.
    for (std::string& piece : speechPieces(utf8)) pieces_.push_back({std::move(piece), settings});
    return true;
}

void SpeechQueue::clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    pieces_.clear();
}

bool SpeechQueue::next(std::vector<int16_t>& samples) {
    for (;;) {
        Piece piece;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (pieces_.empty()) {
                // Closing under the same lock that append checks means a text either lands before
                // the close or is refused.
                closed_ = true;
                return false;
            }
            piece = std::move(pieces_.front());
            pieces_.pop_front();
        }
        samples.clear();
        // A piece the engine refuses or that yields no samples is skipped and the next one tried.
        if (engine_.synthesise(piece.text, piece.settings, samples) && !samples.empty())
            return true;
    }
}

SpeechDecoder::SpeechDecoder(std::shared_ptr<SpeechQueue> queue, int sampleRate)
    : queue_(std::move(queue)) {
    info_.sampleRate = sampleRate;
    info_.channels = 1;
    // -1 marks the stream's length as unknown.
    info_.frames = -1;
    info_.format = "speech";
}

long SpeechDecoder::read(float* out, long frames) {
    long done = 0;
    while (done < frames) {
        if (used_ >= samples_.size()) {
            used_ = 0;
            // A dry queue ends the loop early, so read returns fewer frames than asked and the
            // stream ends.
            if (!queue_->next(samples_)) {
                samples_.clear();
                break;
            }
        }
        const size_t take = std::min(samples_.size() - used_, static_cast<size_t>(frames - done));
        // Dividing by 32768 maps -32768 to -1.0 and 32767 to just below 1.0.
        for (size_t i = 0; i < take; ++i) out[done + i] = samples_[used_ + i] / 32768.0f;
        used_ += take;
        done += static_cast<long>(take);
    }
    // position_ counts the frames delivered; seek succeeds only to that frame.
    position_ += done;
    return done;
}

}  // namespace kvr::media
