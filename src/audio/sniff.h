// Which decoder a sound file needs: by its first bytes, else by its extension.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvr::audio {

enum class SoundKind { Unknown, Pcm, Mp3, Vorbis, Module, Midi };

// By content: `head` holds the file's first bytes (2 KiB is enough), `fileSize` its size.
SoundKind kindFromContent(std::string_view head, uint64_t fileSize);
// By the file name's extension (without regard to case).
SoundKind kindFromName(const std::string& path);

}  // namespace kvr::audio
