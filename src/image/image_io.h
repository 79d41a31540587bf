// Reading and writing pictures in memory: JPEG, Windows BMP and PNG in; PNG and JPEG out.
// Every reader checks sizes before allocating, refuses pictures over Picture::kMaxBytes and
// reports failure instead of aborting; none of them ever exits the program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/picture.h"

namespace kvr::image {

// Outcome of a reader: the picture, or nothing with a short reason.
struct DecodeResult {
    std::optional<Picture> picture;
    std::string error;
    explicit operator bool() const { return picture.has_value(); }
};

// Decodes a JPEG file held in memory (baseline, progressive, greyscale, CMYK).
DecodeResult decodeJpeg(const std::uint8_t* data, std::size_t size);
// The same into `out`: false, leaving `out` empty, for anything that is not a decodable JPEG
// or whose pixels would exceed `maxBytes`.
bool decodeJpeg(std::span<const std::uint8_t> bytes, Picture& out,
                std::uint64_t maxBytes = Picture::kMaxBytes);
// The size a JPEG file states in its header, without decoding it; false when the header
// cannot be read.
bool readJpegSize(std::span<const std::uint8_t> bytes, std::int32_t& width, std::int32_t& height);
// Decodes into `rgb`, a buffer of `width` × `height` × 3 bytes the caller made from the
// header's size: false (the buffer then holds no meaning) for anything decodeJpeg refuses or a
// file whose pictures turns out to have another size.
bool decodeJpegInto(std::span<const std::uint8_t> bytes, std::uint8_t* rgb, std::int32_t width,
                    std::int32_t height, std::uint64_t maxBytes = Picture::kMaxBytes);
DecodeResult loadJpegFile(const std::string& path);

// Decodes a Windows bitmap file (BITMAPFILEHEADER first): 1, 4, 8, 16, 24 and 32 bits,
// uncompressed, RLE8, RLE4 and bit fields; bottom-up and top-down.
DecodeResult decodeBmp(const std::uint8_t* data, std::size_t size);
DecodeResult loadBmpFile(const std::string& path);

// Decodes a PNG (any colour type, converted to 8-bit RGB; alpha is dropped).
DecodeResult decodePng(const std::uint8_t* data, std::size_t size);
DecodeResult loadPngFile(const std::string& path);

// Decodes a picture by its signature (JPEG, BMP or PNG).
DecodeResult decodeImage(const std::uint8_t* data, std::size_t size);

// PNG encoding of a picture (8-bit RGB). Empty for an empty picture or on failure.
std::vector<std::uint8_t> encodePng(const Picture& picture);
// Baseline JPEG encoding at `quality` (1..100). Empty for an empty picture or on failure.
std::vector<std::uint8_t> encodeJpeg(const Picture& picture, int quality = 90);

// Reads a whole file, refusing files larger than `limit` bytes.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path,
                                                       std::uint64_t limit);

}  // namespace kvr::image
