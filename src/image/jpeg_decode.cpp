// JPEG decoding with libjpeg-turbo.
#include <algorithm>
#include <cstring>

#include "image/image_io.h"
#include "image/jpeg_error.h"

namespace kvr::image {
namespace jpeg {

namespace {

void onError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings (corrupt data, premature end) are not printed. A damaged file still shows what
// could be decoded, but a stream that is mostly damage is given up: past kMaxWarnings the
// decoder would only spend time producing grey.
constexpr long kMaxWarnings = 200;
void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    if (++cinfo->err->num_warnings > kMaxWarnings) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too much damage in the data");
        std::longjmp(err->jump, 1);
    }
}

}  // namespace

void install(jpeg_common_struct& cinfo, ErrorManager& err) {
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = onError;
    err.base.emit_message = onMessage;
    err.message[0] = 0;
}

}  // namespace jpeg

namespace {

// Progressive files with absurd numbers of scans can take very long; refuse them.
constexpr int kMaxScans = 500;
void onProgress(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<jpeg::ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too many scans");
        std::longjmp(err->jump, 1);
    }
}

// libjpeg's working memory; enough for the coefficients of a progressive picture at the limit.
constexpr long kMaxWorkingMemory = 256L * 1024 * 1024;
// Rows handed to libjpeg per call.
constexpr int kRowsPerCall = 16;

// Where decoded rows go: a picture made once the size is known, or a caller's buffer of a size
// known beforehand (a file of another size fails).
struct Destination {
    Picture* picture = nullptr;
    std::uint8_t* rgb = nullptr;
    std::int32_t width = 0, height = 0;
    std::uint8_t* row(std::int32_t y) const {
        return rgb ? rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3
                   : picture->at(0, y);
    }
};

// The decoding proper. Only C structures and pointers live in this frame, so the longjmp of
// the error manager skips no destructor; the destination is sized before the first row is
// read. Returns false with `message` filled on failure.
bool decodeCore(const std::uint8_t* data, std::size_t size, std::uint64_t maxBytes,
                const Destination* out, char* message) {
    jpeg_decompress_struct cinfo;
    jpeg::ErrorManager err;
    jpeg_progress_mgr progress;
    std::memset(&cinfo, 0, sizeof cinfo);
    std::memset(&progress, 0, sizeof progress);
    jpeg::install(*reinterpret_cast<j_common_ptr>(&cinfo), err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
    progress.progress_monitor = onProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    const std::uint64_t bytes = std::uint64_t{cinfo.image_width} * cinfo.image_height * 3;
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || bytes > maxBytes ||
        bytes > static_cast<std::uint64_t>(Picture::kMaxBytes)) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "picture too large");
        return false;
    }
    jpeg_start_decompress(&cinfo);
    const int comps = cinfo.output_components;
    if ((cmyk && comps != 4) || (!cmyk && comps != 3)) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "unsupported colour layout");
        return false;
    }
    if (out->rgb == nullptr) {
        *out->picture = Picture::create(static_cast<std::int32_t>(cinfo.output_width),
                                        static_cast<std::int32_t>(cinfo.output_height));
    } else if (cinfo.output_width != static_cast<JDIMENSION>(out->width) ||
               cinfo.output_height != static_cast<JDIMENSION>(out->height)) {
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "picture of another size");
        return false;
    }
    const std::size_t width = cinfo.output_width;
    // CMYK rows go through a buffer from libjpeg's pool (an error unwinding past it leaks
    // nothing); RGB rows are decoded straight into the picture.
    JSAMPARRAY cmykRow = cmyk ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                           JPOOL_IMAGE, cinfo.output_width * 4, 1)
                              : nullptr;
    JSAMPROW rows[kRowsPerCall];
    while (cinfo.output_scanline < cinfo.output_height) {
        const auto y = static_cast<std::int32_t>(cinfo.output_scanline);
        if (cmyk) {
            if (jpeg_read_scanlines(&cinfo, cmykRow, 1) != 1) break;
            // Adobe writes inverted CMYK: each channel times K gives the colour.
            const std::uint8_t* row = cmykRow[0];
            std::uint8_t* d = out->row(y);
            for (std::size_t x = 0; x < width; ++x) {
                const unsigned k = row[x * 4 + 3];
                for (int c = 0; c < 3; ++c)
                    d[x * 3 + c] = static_cast<std::uint8_t>(row[x * 4 + c] * k / 255);
            }
            continue;
        }
        const int n = static_cast<int>(
            std::min<JDIMENSION>(kRowsPerCall, cinfo.output_height - cinfo.output_scanline));
        for (int i = 0; i < n; ++i) rows[i] = out->row(y + i);
        if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n)) == 0) break;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool decodeJpeg(std::span<const std::uint8_t> bytes, Picture& out, std::uint64_t maxBytes) {
    out = Picture{};
    char message[JMSG_LENGTH_MAX] = {0};
    const Destination into{&out};
    if (bytes.size() < 4 || !decodeCore(bytes.data(), bytes.size(), maxBytes, &into, message)) {
        out = Picture{};
        return false;
    }
    return true;
}

bool decodeJpegInto(std::span<const std::uint8_t> bytes, std::uint8_t* rgb, std::int32_t width,
                    std::int32_t height, std::uint64_t maxBytes) {
    char message[JMSG_LENGTH_MAX] = {0};
    const Destination into{nullptr, rgb, width, height};
    return rgb != nullptr && width > 0 && height > 0 && bytes.size() >= 4 &&
           decodeCore(bytes.data(), bytes.size(), maxBytes, &into, message);
}

namespace {

// The header alone; only C structures live in this frame (see decodeCore).
bool readHeader(const std::uint8_t* data, std::size_t size, JDIMENSION* width, JDIMENSION* height) {
    jpeg_decompress_struct cinfo;
    jpeg::ErrorManager err;
    std::memset(&cinfo, 0, sizeof cinfo);
    jpeg::install(*reinterpret_cast<j_common_ptr>(&cinfo), err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    *width = cinfo.image_width;
    *height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool readJpegSize(std::span<const std::uint8_t> bytes, std::int32_t& width, std::int32_t& height) {
    JDIMENSION w = 0, h = 0;
    if (bytes.size() < 4 || !readHeader(bytes.data(), bytes.size(), &w, &h)) return false;
    if (w == 0 || h == 0 || w > 65535 || h > 65535) return false;
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    return true;
}

DecodeResult decodeJpeg(const std::uint8_t* data, std::size_t size) {
    DecodeResult result;
    if (!data || size < 4) {
        result.error = "not a JPEG file";
        return result;
    }
    Picture picture;
    char message[JMSG_LENGTH_MAX] = {0};
    const Destination into{&picture};
    if (!decodeCore(data, size, static_cast<std::uint64_t>(Picture::kMaxBytes), &into, message)) {
        result.error = std::string("JPEG: ") + message;
        return result;
    }
    result.picture = std::move(picture);
    return result;
}

DecodeResult loadJpegFile(const std::string& path) {
    auto bytes = readFileBytes(path, 512ull * 1024 * 1024);
    if (!bytes) return {std::nullopt, "cannot read " + path};
    return decodeJpeg(bytes->data(), bytes->size());
}

}  // namespace kvr::image
