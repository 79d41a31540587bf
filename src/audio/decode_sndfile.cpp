// WAV, AIFF, FLAC and the other PCM containers, through libsndfile.
#include <sndfile.h>

#include "audio/decoders.h"

namespace kvr::audio {

namespace {

// Owns the SNDFILE handle, which the destructor closes, and hands out interleaved floats at the
// file's own rate and channel count; the format is reported as "wav" whatever container libsndfile
// opened.
class SndfileDecoder : public Decoder {
public:
    SndfileDecoder(SNDFILE* file, const SF_INFO& sf) : file_(file) {
        info_.sampleRate = sf.samplerate;
        info_.channels = sf.channels;
        info_.frames = sf.frames;
        info_.format = "wav";
    }
    ~SndfileDecoder() override { sf_close(file_); }
    const StreamInfo& info() const override { return info_; }
    // sf_readf_float counts whole frames, and a zero or negative result becomes 0, so the end of
    // the file and a read error look the same to the caller.
    long read(float* out, long frames) override {
        sf_count_t n = sf_readf_float(file_, out, frames);
        return n > 0 ? static_cast<long>(n) : 0;
    }
    bool seek(int64_t frame) override {
        // A frame equal to the length, the very end, is allowed and anything past it is refused;
        // with an unknown length (-1) only negative frames are refused here.
        if (frame < 0 || (info_.frames >= 0 && frame > info_.frames)) return false;
        return sf_seek(file_, frame, SEEK_SET) >= 0;
    }

private:
    SNDFILE* file_;
    StreamInfo info_;
};

}  // namespace

std::unique_ptr<Decoder> openSndfile(const std::string& path, std::string& error) {
    SF_INFO sf{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sf);
    if (!file) {
        // With a null handle, sf_strerror gives the error of the last failed sf_open.
        error = std::string("not a readable sound file (") + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    // Streams outside 1..64 channels or 1000..768000 Hz, or with no frames, are refused, and the
    // handle is closed first so it does not leak.
    if (sf.channels < 1 || sf.channels > 64 || sf.samplerate < 1000 || sf.samplerate > 768000 ||
        sf.frames <= 0) {
        sf_close(file);
        error = "the sound file has no playable samples";
        return nullptr;
    }
    // Integer samples are scaled to -1..1; floating-point files are taken as they are.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return std::make_unique<SndfileDecoder>(file, sf);
}

}  // namespace kvr::audio
