// Picks the decoder for a file: its content first, its extension second, FFmpeg last.
#include <cstdio>
#include <filesystem>

#include "audio/decoders.h"
#include "audio/sniff.h"

namespace kvr::audio {

namespace {

// Returns nullptr for Unknown, and whatever the library opener returns otherwise, with `error`
// filled by that opener. MIDI falls back to kDefaultSoundfont when no soundfont is set.
std::unique_ptr<Decoder> openKind(SoundKind kind, const std::string& path,
                                  const DecoderOptions& options, std::string& error) {
    switch (kind) {
    case SoundKind::Pcm: return openSndfile(path, error);
    case SoundKind::Mp3: return openMpg123(path, options.accurateMp3, error);
    case SoundKind::Vorbis: return openVorbis(path, error);
    case SoundKind::Module: return openModule(path, error);
    case SoundKind::Midi:
        return openMidi(path, options.soundfont.empty() ? kDefaultSoundfont : options.soundfont,
                        error);
    case SoundKind::Unknown: break;
    }
    return nullptr;
}

}  // namespace

// Refuses a file whose size cannot be read or that is larger than kMaxInMemoryFile. A short read
// shrinks `bytes` to what was actually read and still returns true.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxInMemoryFile) {
        error = ec ? "the file cannot be read" : "the file is too large";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "the file cannot be read";
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    return true;
}

// A missing or unreadable path gives NotFound, and an empty file gives UnknownFormat, before any
// format is tried.
OpenResult openDecoder(const std::string& path, const DecoderOptions& options) {
    OpenResult result;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        result.error = OpenError::NotFound;
        result.message = "the file does not exist";
        return result;
    }
    const uintmax_t size = std::filesystem::file_size(path, ec);
    // Only the first 2048 bytes, together with the file size, go to content detection.
    std::string head(2048, '\0');
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f || ec) {
        if (f) std::fclose(f);
        result.error = OpenError::NotFound;
        result.message = "the file cannot be read";
        return result;
    }
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    if (head.empty()) {
        result.error = OpenError::UnknownFormat;
        result.message = "the file is empty";
        return result;
    }

    const SoundKind byContent = kindFromContent(head, size);
    // The extension is consulted only when the content is not recognised.
    const SoundKind kind = byContent != SoundKind::Unknown ? byContent : kindFromName(path);
    std::string error;
    if (kind != SoundKind::Unknown) {
        result.decoder = openKind(kind, path, options, error);
        if (result.decoder) return result;
        // MIDI and modules need their own library; nothing else plays them.
        if (kind == SoundKind::Midi || byContent == SoundKind::Module) {
            result.error = OpenError::LoadFailed;
            result.message = error;
            return result;
        }
    }
    std::string ffmpegError;
    result.decoder = openFfmpeg(path, ffmpegError);
    if (result.decoder) return result;
    // UnknownFormat only when neither content nor name was recognised. The kind-specific opener's
    // message is preferred, and FFmpeg's is used only when that is empty.
    result.error = kind == SoundKind::Unknown ? OpenError::UnknownFormat : OpenError::LoadFailed;
    result.message = error.empty() ? ffmpegError : error;
    return result;
}

}  // namespace kvr::audio
