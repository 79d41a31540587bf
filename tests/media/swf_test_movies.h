// Builds SWF headers for tests: a frame rectangle, frame rate and count after the 8-byte header,
// stored plain, zlib-compressed (CWS) or LZMA-compressed (ZWS).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvr::media::test {

enum class MovieForm { Plain, Zlib, Lzma };

// The uncompressed body: rectangle with `bits` bits per field, rate, count, then `padding` bytes.
std::vector<uint8_t> movieBody(int bits, int32_t left, int32_t right, int32_t top, int32_t bottom,
                               uint16_t rate, uint16_t count, size_t padding = 32);
// A whole movie file of the given form; `length` (when not 0) replaces the true file length.
std::vector<uint8_t> movieFile(MovieForm form, int version, const std::vector<uint8_t>& body,
                               uint32_t length = 0);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace kvr::media::test
