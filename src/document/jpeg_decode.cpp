/*
 * Decodes JPEG data with libjpeg into an RGB Picture, refusing images whose RGB size would pass
 * maxBytes. A library error jumps back by longjmp into decode, which frees the decompressor and
 * any row buffer and reports false. decodeJpeg then resets the output, so a failure leaves an
 * empty Picture.
 */
#include "document/jpeg_decode.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace kvr::document {
namespace {

struct ErrorManager {
    // pub comes first, so that cinfo->err, which points at pub, can be cast back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void onError(j_common_ptr cinfo) {
    ErrorManager* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // error_exit must not return into libjpeg, so control leaves through the jump.
    longjmp(err->jump, 1);
}
void onMessage(j_common_ptr) {}  // the reader never prints

// Kept free of objects with destructors between setjmp and longjmp.
bool decode(const uint8_t* data, unsigned long size, Picture* out, uint64_t maxBytes) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.output_message = onMessage;
    // Declared before setjmp so the cleanup can see it; it stays null until CMYK needs it.
    uint8_t* rowBuffer = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete[] rowBuffer;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    uint64_t w = cinfo.image_width, h = cinfo.image_height;
    // Example: 1000 x 1000 needs 3,000,000 bytes, which must not exceed maxBytes; the 64-bit
    // product cannot overflow within these bounds.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF || w * h * 3 > maxBytes) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // YCCK is requested as CMYK; every other colour space is requested as RGB.
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // libjpeg's working memory is capped at twice the pixel budget.
    cinfo.mem->max_memory_to_use = static_cast<long>(maxBytes * 2);
    jpeg_start_decompress(&cinfo);
    size_t rowBytes = static_cast<size_t>(w) * 3;
    out->rgb.resize(rowBytes * static_cast<size_t>(h));
    // CMYK rows hold 4 bytes per pixel and are converted into the 3-byte RGB rows.
    if (cmyk) rowBuffer = new uint8_t[static_cast<size_t>(w) * 4];
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* dest = out->rgb.data() + rowBytes * cinfo.output_scanline;
        JSAMPROW row = cmyk ? rowBuffer : dest;
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (cmyk) {
            // Adobe stores CMYK inverted: each channel times K gives the colour.
            for (size_t x = 0; x < w; ++x) {
                unsigned k = rowBuffer[x * 4 + 3];
                // Example: a channel of 200 with K of 128 gives 200 * 128 / 255 = 100.
                dest[x * 3 + 0] = static_cast<uint8_t>(rowBuffer[x * 4 + 0] * k / 255);
                dest[x * 3 + 1] = static_cast<uint8_t>(rowBuffer[x * 4 + 1] * k / 255);
                dest[x * 3 + 2] = static_cast<uint8_t>(rowBuffer[x * 4 + 2] * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    delete[] rowBuffer;
    out->width = static_cast<int32_t>(w);
    out->height = static_cast<int32_t>(h);
    return true;
}

}  // namespace

bool decodeJpeg(std::span<const uint8_t> bytes, Picture& out, uint64_t maxBytes) {
    out = Picture{};
    // Inputs shorter than 4 bytes are refused before libjpeg sees them.
    if (bytes.size() < 4) return false;
    if (!decode(bytes.data(), static_cast<unsigned long>(bytes.size()), &out, maxBytes)) {
        out = Picture{};
        return false;
    }
    return true;
}

}  // namespace kvr::document
