/*
 * Reads asset files for the pack tool and turns them into pictures and masks. loadAssetFile reads
 * a whole file within the size limit, and decodePictureBytes picks a decoder from the leading
 * bytes. loadPicture chains the two and reports through PackContext, and loadMask reduces the
 * decoded picture to its red channel.
 */
#include "tools/pack/pack_assets.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "image/image_io.h"

namespace kvr::pack {
namespace {

bool startsWith(const std::vector<uint8_t>& b, std::initializer_list<uint8_t> sig) {
    // A buffer shorter than the signature never matches.
    if (b.size() < sig.size()) return false;
    return std::equal(sig.begin(), sig.end(), b.begin());
}

}  // namespace

bool loadAssetFile(const std::string& file, const std::string& jsonPath, PackContext& ctx,
                   std::vector<uint8_t>& out) {
    std::string full = ctx.resolve(file);
    // Opening at the end lets tellg give the size without reading.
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
    // The limit is checked before resize, so an oversized file is refused without allocating for
    // it.
    if (static_cast<uint64_t>(size) > kMaxAssetBytes) {
        ctx.error(jsonPath,
                  "\"" + file + "\" is larger than a document block can hold (75,000,000 bytes)");
        return false;
    }
    out.resize(static_cast<size_t>(size));
    // The stream is moved back to the start after sizing, and an empty file skips the read
    // entirely.
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        ctx.error(jsonPath, "cannot read \"" + file + "\"");
        return false;
    }
    return true;
}

bool decodePictureBytes(const std::vector<uint8_t>& bytes, document::Picture& out,
                        std::string& error) {
    // The format is chosen from the content, not from the file's extension, trying PNG, then JPEG,
    // then BMP.
    if (startsWith(bytes, {0x89, 'P', 'N', 'G'})) {
        // Alpha is dropped: an author keys colours out with the object's transparent colour.
        image::DecodeResult r = image::decodePng(bytes.data(), bytes.size());
        if (!r) {
            error = "not a readable PNG (" + r.error + ")";
            return false;
        }
        out = std::move(*r.picture);
        return true;
    }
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
    // The red value of pixel i sits at rgb[3*i], so the mask holds one byte per pixel.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = picture.rgb[i * 3];
    return true;
}

}  // namespace kvr::pack
