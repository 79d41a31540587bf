#include "tools/pack/pack_assets.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "image/image_io.h"

namespace kvr::pack {
namespace {

bool startsWith(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> sig) {
    if (b.size() < sig.size()) return false;
    return std::equal(sig.begin(), sig.end(), b.begin());
}

bool decodePng(const std::vector<uint8_t>& bytes, document::Picture& out, std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        error = std::string("not a readable PNG (") + image.message + ")";
        return false;
    }
    // Read with alpha and drop it: pixels keep their colour values (an author keys colours
    // out with the transparent colour of the object, not with PNG alpha).
    image.format = PNG_FORMAT_RGBA;
    uint64_t count = static_cast<uint64_t>(image.width) * image.height;
    if (image.width == 0 || image.height == 0 || count * 3 > document::kMaxPictureBytes) {
        png_image_free(&image);
        error = "the picture is larger than a document can hold (75,000,000 bytes of pixels)";
        return false;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(count) * 4);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = std::string("PNG decoding failed (") + image.message + ")";
        png_image_free(&image);
        return false;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(count) * 3);
    for (size_t i = 0; i < count; ++i) std::memcpy(&pixels[i * 3], &rgba[i * 4], 3);
    out.width = static_cast<int32_t>(image.width);
    out.height = static_cast<int32_t>(image.height);
    out.rgb = std::move(pixels);
    return true;
}

}  // namespace

bool loadAssetFile(const std::string& file, const std::string& jsonPath, PackContext& ctx,
                   std::vector<uint8_t>& out) {
    std::string full = ctx.resolve(file);
    std::ifstream in(full, std::ios::binary | std::ios::ate);
    if (!in) {
        ctx.error(jsonPath, "cannot open \"" + file + "\"");
        return false;
    }
    std::streamoff size = in.tellg();
    if (size < 0) {
        ctx.error(jsonPath, "cannot read \"" + file + "\"");
        return false;
    }
    if (static_cast<uint64_t>(size) > kMaxAssetBytes) {
        ctx.error(jsonPath,
                  "\"" + file + "\" is larger than a document block can hold (75,000,000 bytes)");
        return false;
    }
    out.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        ctx.error(jsonPath, "cannot read \"" + file + "\"");
        return false;
    }
    return true;
}

bool decodePictureBytes(const std::vector<uint8_t>& bytes, document::Picture& out,
                        std::string& error) {
    if (startsWith(bytes, {0x89, 'P', 'N', 'G'})) return decodePng(bytes, out, error);
    if (startsWith(bytes, {0xFF, 0xD8})) {
        if (image::decodeJpeg(bytes, out)) return true;
        error = "not a decodable JPEG";
        return false;
    }
    if (startsWith(bytes, {'B', 'M'})) {
        image::DecodeResult r = image::decodeBmp(bytes.data(), bytes.size());
        if (!r) {
            error = "not a readable BMP (" + r.error + ")";
            return false;
        }
        out = std::move(*r.picture);
        return true;
    }
    error = "not a PNG, JPEG or BMP picture";
    return false;
}

bool loadPicture(const std::string& file, const std::string& jsonPath, PackContext& ctx,
                 document::Picture& out) {
    std::vector<uint8_t> bytes;
    if (!loadAssetFile(file, jsonPath, ctx, bytes)) return false;
    std::string error;
    if (!decodePictureBytes(bytes, out, error)) {
        ctx.error(jsonPath, "\"" + file + "\": " + error);
        return false;
    }
    return true;
}

bool loadMask(const std::string& file, const std::string& jsonPath, PackContext& ctx,
              int32_t& width, int32_t& height, std::vector<uint8_t>& bytes) {
    document::Picture picture;
    if (!loadPicture(file, jsonPath, ctx, picture)) return false;
    width = picture.width;
    height = picture.height;
    bytes.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = picture.rgb[i * 3];
    return true;
}

}  // namespace kvr::pack
