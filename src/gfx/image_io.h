// Reading and writing pictures: JPEG and Windows BMP in, PNG out (and in, for tests).
// Every reader checks sizes before allocating, refuses pictures over RgbBuffer::kMaxBytes and
// reports failure instead of aborting; none of them ever exits the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gfx/picture.h"

namespace kvr::gfx {

/// Outcome of a reader: the picture, or nothing with a short reason.
struct DecodeResult {
  std::optional<RgbBuffer> picture;
  std::string error;
  explicit operator bool() const { return picture.has_value(); }
};

/// Decodes a JPEG file held in memory (baseline, progressive, greyscale, CMYK).
DecodeResult decodeJpeg(const std::uint8_t* data, std::size_t size);
DecodeResult loadJpegFile(const std::string& path);

/// Decodes a Windows bitmap file (BITMAPFILEHEADER first): 1, 4, 8, 16, 24 and 32 bits,
/// uncompressed, RLE8, RLE4 and bit fields; bottom-up and top-down.
DecodeResult decodeBmp(const std::uint8_t* data, std::size_t size);
DecodeResult loadBmpFile(const std::string& path);

/// Decodes a picture by its signature (JPEG, BMP or PNG).
DecodeResult decodeImage(const std::uint8_t* data, std::size_t size);

/// PNG encoding of a buffer (8-bit RGB). Empty on failure.
std::vector<std::uint8_t> encodePng(const RgbBuffer& buf);
/// Writes the PNG file; false on failure (nothing partial is left behind).
bool writePng(const RgbBuffer& buf, const std::string& path);
/// Decodes a PNG (any colour type, converted to 8-bit RGB; alpha is dropped).
DecodeResult decodePng(const std::uint8_t* data, std::size_t size);
DecodeResult loadPngFile(const std::string& path);

/// Reads a whole file, refusing files larger than `limit` bytes.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path,
                                                       std::uint64_t limit);

}  // namespace kvr::gfx
