// JPEG encoding with libjpeg-turbo (the project writer's JPEG picture blocks).
#include <cstdlib>
#include <cstring>

#include "image/image_io.h"
#include "image/jpeg_error.h"

namespace kvr::image {
namespace {

// Only C structures and pointers live in this frame (see the error manager). On success
// `*buffer` holds `*size` bytes allocated by libjpeg, which the caller frees.
bool encodeCore(const Picture* picture, int quality, unsigned char** buffer, unsigned long* size) {
    jpeg_compress_struct cinfo;
    jpeg::ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    jpeg::install(*reinterpret_cast<j_common_ptr>(&cinfo), err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = static_cast<JDIMENSION>(picture->width);
    cinfo.image_height = static_cast<JDIMENSION>(picture->height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<JSAMPROW>(picture->at(0, static_cast<std::int32_t>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> encodeJpeg(const Picture& picture, int quality) {
    if (picture.empty()) return {};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> out;
    if (encodeCore(&picture, quality, &buffer, &size) && buffer) out.assign(buffer, buffer + size);
    std::free(buffer);
    return out;
}

}  // namespace kvr::image
