// Windows cursor files (.CUR): the directory of images, and the image closest to 32×32 decoded
// into 32-bit pixels with its hot spot. Bitmaps of 1, 4, 8, 24 and 32 bits per pixel with their
// transparency masks are read; compressed (PNG) entries are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvr::image {

struct CursorPicture {
    int width = 0;
    int height = 0;
    int hotX = 0, hotY = 0;
    std::vector<std::uint32_t> argb;  // rows top to bottom, 0xAARRGGBB; alpha 0 is transparent
};

// Nothing when the data is not a cursor or icon file, or no image in it can be read.
std::optional<CursorPicture> decodeCursor(const std::uint8_t* data, std::size_t size);

}  // namespace kvr::image
