#include "audio/sniff.h"

#include <libopenmpt/libopenmpt.h>

#include "base/ascii.h"

namespace kvr::audio {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// An MPEG audio frame header at the start of `s`: sync bits, a layer, a bit rate that is not
// "bad" and a sample rate that is not reserved.
bool mpegFrameHeader(std::string_view s) {
    if (s.size() < 4) return false;
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (b(0) != 0xFF || (b(1) & 0xE0) != 0xE0) return false;
    if ((b(1) & 0x18) == 0x08) return false;  // reserved MPEG version
    if ((b(1) & 0x06) == 0) return false;     // reserved layer
    if ((b(2) >> 4) == 0x0F) return false;    // bad bit rate
    if (((b(2) >> 2) & 0x03) == 0x03) return false;
    return true;
}

}  // namespace

SoundKind kindFromContent(std::string_view head, uint64_t fileSize) {
    if (startsWith(head, "RIFF") && head.size() >= 12) {
        std::string_view form = head.substr(8, 4);
        if (form == "RMID") return SoundKind::Midi;
        if (form == "WAVE") return SoundKind::Pcm;
    }
    if (startsWith(head, "MThd")) return SoundKind::Midi;
    if (startsWith(head, "OggS")) return SoundKind::Vorbis;
    if (startsWith(head, "fLaC") || startsWith(head, ".snd") || startsWith(head, "RF64"))
        return SoundKind::Pcm;
    if (startsWith(head, "FORM") && head.size() >= 12 &&
        (head.substr(8, 4) == "AIFF" || head.substr(8, 4) == "AIFC"))
        return SoundKind::Pcm;
    if (startsWith(head, "ID3") || mpegFrameHeader(head)) return SoundKind::Mp3;
    // Tracker modules have many signatures (some far into the file); libopenmpt knows them.
    if (!head.empty() &&
        openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, head.data(), head.size(),
                                  fileSize, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr) == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS)
        return SoundKind::Module;
    return SoundKind::Unknown;
}

SoundKind kindFromName(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return SoundKind::Unknown;
    const std::string ext = ascii::lower(std::string_view(path).substr(dot + 1));
    if (ext == "wav" || ext == "aif" || ext == "aiff" || ext == "flac" || ext == "au")
        return SoundKind::Pcm;
    if (ext == "mp3" || ext == "mp2" || ext == "mp1" || ext == "mpg") return SoundKind::Mp3;
    if (ext == "ogg") return SoundKind::Vorbis;
    if (ext == "mid" || ext == "midi" || ext == "rmi") return SoundKind::Midi;
    if (ext == "mod" || ext == "s3m" || ext == "xm" || ext == "it") return SoundKind::Module;
    return SoundKind::Unknown;
}

}  // namespace kvr::audio
