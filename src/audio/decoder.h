// One streaming interface for every kind of sound file: open (the factories below), read frames,
// seek, length and what the file is. Decoders hand out float samples at the file's own rate and
// channel count; the voice stream turns them into the mixer's stereo at its rate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kvr::audio {

struct StreamInfo {
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = -1;  // length in frames at `sampleRate`; -1 when it is not known
    std::string format;   // "wav", "mp3", "ogg", "module", "midi", or "ffmpeg:<name>"
    // What the stream's headers say (0 when not known): the bit rate in kbps (MPEG: the first
    // frame's; Ogg Vorbis: the average), the MPEG version (1, 2, or 4 for MPEG 2.5) and layer
    // (1..3), and the channel mode (MPEG: 0 stereo, 1 joint, 2 dual, 3 mono; Ogg Vorbis: the
    // channel count; -1 when not known).
    int bitrateKbps = 0;
    int mpegVersion = 0;
    int mpegLayer = 0;
    int channelMode = -1;
    // Ogg Vorbis comments ("TITLE=...").
    std::vector<std::string> comments;
};

class Decoder {
public:
    virtual ~Decoder() = default;
    virtual const StreamInfo& info() const = 0;
    // Reads up to `frames` interleaved frames (info().channels samples each) into `out`.
    // Returns the frames read; 0 at the end of the stream or after an error it cannot pass.
    virtual long read(float* out, long frames) = 0;
    // Moves to `frame` (0 = the start). False when the decoder cannot go there.
    virtual bool seek(int64_t frame) = 0;
};

// Why a file did not open.
enum class OpenError {
    None,
    NotFound,       // no such file, or it cannot be read
    UnknownFormat,  // no decoder recognises it
    LoadFailed,     // recognised, but damaged or unplayable (also: no soundfont for MIDI)
};

struct DecoderOptions {
    // General MIDI soundfont for MIDI files; empty: the installed default.
    std::string soundfont;
    // MP3: scan the whole file first for its exact length and sample-exact seeking.
    bool accurateMp3 = true;
};

struct OpenResult {
    std::unique_ptr<Decoder> decoder;
    OpenError error = OpenError::None;
    std::string message;  // one sentence when it failed
};

// Opens `path` with the decoder its content names (its extension when the content names none),
// falling back to FFmpeg for anything else.
OpenResult openDecoder(const std::string& path, const DecoderOptions& options);

// The General MIDI soundfont used when none is given (Debian's fluid-soundfont-gm).
inline constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

}  // namespace kvr::audio
