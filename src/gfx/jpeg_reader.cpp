// JPEG decoding with libjpeg(-turbo). Errors unwind with longjmp from the error manager, so a
// corrupt file never reaches libjpeg's default exit().
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "gfx/image_io.h"

namespace kvr::gfx {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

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

// Progressive files with absurd numbers of scans can take very long; refuse them.
struct Progress {
  jpeg_progress_mgr base;
  j_decompress_ptr cinfo;
};
constexpr int kMaxScans = 500;
void onProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
      auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
      std::snprintf(err->message, sizeof err->message, "too many scans");
      std::longjmp(err->jump, 1);
    }
  }
}

// The decoding proper. Only C structures and pointers live in this frame, so the longjmp of
// the error manager skips no destructor. Returns false with `message` filled on failure.
bool decodeJpegCore(const std::uint8_t* data, std::size_t size, RgbBuffer* out, char* message) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  Progress progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&progress, 0, sizeof progress);
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = onError;
  err.base.emit_message = onMessage;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = 256L * 1024 * 1024;
  progress.base.progress_monitor = onProgress;
  progress.cinfo = &cinfo;
  cinfo.progress = &progress.base;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  const std::int64_t bytes = std::int64_t{cinfo.image_width} * cinfo.image_height * 3;
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || bytes > RgbBuffer::kMaxBytes) {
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
  *out = RgbBuffer::create(static_cast<std::int32_t>(cinfo.output_width),
                           static_cast<std::int32_t>(cinfo.output_height));
  // The row buffer comes from libjpeg's pool, so an error unwinding past it leaks nothing.
  JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                               cinfo.output_width * comps, 1);
  const std::uint8_t* row = rows[0];
  while (cinfo.output_scanline < cinfo.output_height) {
    const std::int32_t y = static_cast<std::int32_t>(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    std::uint8_t* d = out->at(0, y);
    if (!cmyk) {
      std::memcpy(d, row, static_cast<std::size_t>(cinfo.output_width) * 3);
    } else {
      // Adobe writes inverted CMYK: each channel times K gives the colour.
      for (std::size_t x = 0; x < cinfo.output_width; ++x) {
        const unsigned k = row[x * 4 + 3];
        for (int c = 0; c < 3; ++c) d[x * 3 + c] = static_cast<std::uint8_t>(row[x * 4 + c] * k / 255);
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

DecodeResult decodeJpeg(const std::uint8_t* data, std::size_t size) {
  DecodeResult result;
  if (!data || size < 4) {
    result.error = "not a JPEG file";
    return result;
  }
  RgbBuffer picture;
  char message[JMSG_LENGTH_MAX] = {0};
  if (!decodeJpegCore(data, size, &picture, message)) {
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

}  // namespace kvr::gfx
