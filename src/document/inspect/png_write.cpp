/*
 * Writes a Picture as an 8-bit RGB PNG through libpng. A libpng error jumps back by longjmp to a
 * cleanup that frees the write structures and reports false. writePng opens and closes the file
 * and turns any failure into an error text.
 */
#include "document/inspect/png_write.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace kvr::document::inspect {
namespace {

// libpng warnings are dropped; only errors end the write.
void silentWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors between setjmp and longjmp.
bool writeRows(FILE* file, const Picture* picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, silentWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // A nonzero return from setjmp means libpng hit an error after this point; destroying also
    // accepts a null info.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture->width), static_cast<png_uint_32>(picture->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Example: width 100 gives 300 bytes per row, so rgb must hold width * height * 3 bytes.
    size_t row = static_cast<size_t>(picture->width) * 3;
    for (int32_t y = 0; y < picture->height; ++y)
        png_write_row(png, picture->rgb.data() + row * static_cast<size_t>(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const Picture& picture, std::string& error) {
    if (picture.empty()) {
        error = "empty picture";
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = writeRows(file, &picture);
    // A failing fclose also fails the write, since buffered PNG bytes may not have reached the
    // file.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) error = "cannot write PNG data";
    return ok;
}

}  // namespace kvr::document::inspect
