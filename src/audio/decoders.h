// The decoder factories, one per library. Each returns null with one sentence in `error` when
// the file is not of its kind or cannot be played. openDecoder (decoder.h) picks among them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audio/decoder.h"

namespace kvr::audio {

std::unique_ptr<Decoder> openSndfile(const std::string& path, std::string& error);
std::unique_ptr<Decoder> openMpg123(const std::string& path, bool accurate, std::string& error);
std::unique_ptr<Decoder> openVorbis(const std::string& path, std::string& error);
std::unique_ptr<Decoder> openModule(const std::string& path, std::string& error);
std::unique_ptr<Decoder> openMidi(const std::string& path, const std::string& soundfont,
                                  std::string& error);
std::unique_ptr<Decoder> openFfmpeg(const std::string& path, std::string& error);

// Files above this size are not read into memory (modules and MIDI files are read whole).
inline constexpr uintmax_t kMaxInMemoryFile = 64u << 20;
// Reads a whole file of at most kMaxInMemoryFile bytes; false with one sentence in `error`.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error);

}  // namespace kvr::audio
