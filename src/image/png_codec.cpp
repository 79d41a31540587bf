// PNG encoding (snapshots, extraction) and decoding (golden pictures, picture files) with libpng.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "image/image_io.h"

namespace kvr::image {

namespace {

// A libpng error callback must not return: it jumps back to the setjmp in encodePng or
// decodePngCore. Warnings are dropped silently.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Appends each chunk libpng writes to the vector set as the io pointer; flushing has nothing to do
// because the vector is the destination.
void writeToVector(png_structp png, png_bytep data, png_size_t len) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}
void flushNothing(png_structp) {}

struct MemSource {
    const std::uint8_t* data;
    std::size_t size, pos;
};
// A read past the end raises png_error, which jumps out, so libpng never sees bytes beyond `size`.
// pos never exceeds size, so the subtraction cannot wrap.
void readFromMemory(png_structp png, png_bytep out, png_size_t len) {
    auto* src = static_cast<MemSource*>(png_get_io_ptr(png));
    if (len > src->size - src->pos) png_error(png, "truncated");
    std::memcpy(out, src->data + src->pos, len);
    src->pos += len;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Picture& buf) {
    std::vector<std::uint8_t> out;
    if (buf.empty()) return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return out;
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero when an error jumps back; partly written output is discarded and the
    // caller gets an empty vector.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return out;
    }
    png_set_write_fn(png, &out, writeToVector, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(buf.width),
                 static_cast<png_uint_32>(buf.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Picture rows are contiguous RGB, which matches the RGB 8-bit header, so each row goes to
    // libpng straight from the buffer.
    for (std::int32_t y = 0; y < buf.height; ++y)
        png_write_row(png, const_cast<png_bytep>(buf.at(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

namespace {
// The decoding proper; only C structures and pointers live in this frame (see png_longjmp).
bool decodePngCore(const std::uint8_t* data, std::size_t size, Picture* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    MemSource src{data, size, 0};
    // volatile keeps the pointer assigned after setjmp valid when an error jumps back here to free
    // it.
    png_bytep* volatile rows = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::free(rows);
        return false;
    }
    png_set_read_fn(png, &src, readFromMemory);
    // Dimensions above 30000 are refused inside png_read_info. The byte limit then accepts 5000 ×
    // 5000 × 3 = 75,000,000 but not larger.
    png_set_user_limits(png, 30000, 30000);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (std::int64_t{w} * h * 3 > Picture::kMaxBytes) png_error(png, "too large");
    // These transforms turn palette, gray, 16-bit and alpha images into 8-bit RGB, and interlace
    // handling lets png_read_image merge the passes.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The rows are decoded straight into the Picture, so they must be exactly three bytes per
    // pixel.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 3) png_error(png, "layout");
    *out = Picture::create(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    if (out->empty()) png_error(png, "out of memory");
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (!rows) png_error(png, "out of memory");
    // The row pointers point into the picture's own buffer, so png_read_image writes the pixels in
    // place.
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->at(0, static_cast<std::int32_t>(y));
    png_read_image(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    return true;
}
}  // namespace

DecodeResult decodePng(const std::uint8_t* data, std::size_t size) {
    DecodeResult result;
    // The 8-byte signature is checked before libpng is started, which gives non-PNG input its own
    // message.
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        result.error = "not a PNG file";
        return result;
    }
    Picture picture;
    if (!decodePngCore(data, size, &picture)) {
        result.error = "PNG: corrupt data";
        return result;
    }
    result.picture = std::move(picture);
    return result;
}

DecodeResult loadPngFile(const std::string& path) {
    // Files are read up to 512 MiB; larger or unreadable files give the "cannot read" error.
    auto bytes = readFileBytes(path, 512ull * 1024 * 1024);
    if (!bytes) return {std::nullopt, "cannot read " + path};
    return decodePng(bytes->data(), bytes->size());
}

}  // namespace kvr::image
