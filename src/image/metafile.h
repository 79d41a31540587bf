// Enhanced metafiles (EMF): a check of their record structure and their drawing into a picture
// of a given size, the metafile's picture stretched to fill it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kvr::image {

// A metafile drawn at a size: colours, and where the metafile drew at all (elsewhere what lies
// beneath shows through). Edges are not smoothed: a pixel is drawn or not.
struct MetafileRaster {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom
    std::vector<std::uint8_t> drawn;    // 1 where the metafile drew
};

// Largest drawing accepted (pixels), and the largest metafile (bytes) and record count.
inline constexpr std::int64_t kMaxMetafilePixels = 4096LL * 4096LL;
inline constexpr std::size_t kMaxMetafileBytes = 64u * 1024 * 1024;
inline constexpr std::size_t kMaxMetafileRecords = 1'000'000;

// Empty when the bytes form a sound metafile: a header record first (type 1, at least 88 bytes,
// the " EMF" signature), every record at least 8 bytes long, its length a multiple of 4 and
// inside the data, and an end-of-file record (type 14) before the data ends. Otherwise the
// reason. `length` receives the bytes up to and including the end-of-file record.
std::string checkMetafile(std::span<const std::uint8_t> bytes, std::size_t* length = nullptr);

// Draws the metafile into width × height pixels. Nothing (with the reason in `error`) for bytes
// that fail the check or do not convert, and for sizes that are not positive or too large.
std::optional<MetafileRaster> renderMetafile(std::span<const std::uint8_t> bytes,
                                             std::int32_t width, std::int32_t height,
                                             std::string* error = nullptr);

}  // namespace kvr::image
