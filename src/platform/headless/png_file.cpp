/*
 * Writes a frame of 0x00RRGGBB pixels to a file as an 8-bit RGB PNG through libpng, one row at a
 * time. Each failure returns false with a reason in error, after closing the file and freeing any
 * libpng structures already made.
 */
#include "platform/headless/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kvr::platform::headless {

bool writePng(const std::string& path, const FrameView& frame, std::string& error) {
    if (frame.width <= 0 || frame.height <= 0 || !frame.pixels) {
        error = "nothing has been drawn yet";
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(f);
        error = "out of memory";
        return false;
    }
    // One reused row buffer holds three bytes per pixel, so a frame 640 pixels wide needs 1920
    // bytes.
    std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
    // libpng jumps back here when any later png_ call fails.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "the PNG could not be written";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width),
                 static_cast<png_uint_32>(frame.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < frame.height; ++y) {
        // Rows are stride pixels apart, and stride may be larger than width.
        const uint32_t* src = frame.pixels + static_cast<size_t>(y) * frame.stride;
        for (int x = 0; x < frame.width; ++x) {
            // For 0x00336699 the bytes come out as 0x33, 0x66 and 0x99; the top byte is dropped.
            row[x * 3 + 0] = static_cast<png_byte>((src[x] >> 16) & 0xFF);
            row[x * 3 + 1] = static_cast<png_byte>((src[x] >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<png_byte>(src[x] & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose flushes buffered data, so a write error can surface only here.
    if (std::fclose(f) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace kvr::platform::headless
