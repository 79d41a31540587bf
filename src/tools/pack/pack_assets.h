// Assets of a description: pictures (PNG, JPEG, BMP) and files read from disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/picture.h"
#include "tools/pack/pack_context.h"

namespace kvr::pack {

// The largest file pack stores in one block: what a reader accepts for a stored block.
inline constexpr uint64_t kMaxAssetBytes = document::kMaxPictureBytes;

// Reads a whole file (at most kMaxAssetBytes). `jsonPath` names the field in messages.
bool loadAssetFile(const std::string& file, const std::string& jsonPath, PackContext& ctx,
                   std::vector<uint8_t>& out);

// Reads a picture file, recognised by its content: PNG (libpng; alpha is dropped, the colour
// values are kept), JPEG (libjpeg) or Windows BMP. The picture is 24-bit RGB.
bool loadPicture(const std::string& file, const std::string& jsonPath, PackContext& ctx,
                 document::Picture& out);

// Decodes picture bytes already in memory (same formats); `error` says why not.
bool decodePictureBytes(const std::vector<uint8_t>& bytes, document::Picture& out,
                        std::string& error);

// A one-byte-per-pixel mask from a picture file: the red channel of each pixel.
bool loadMask(const std::string& file, const std::string& jsonPath, PackContext& ctx,
              int32_t& width, int32_t& height, std::vector<uint8_t>& bytes);

}  // namespace kvr::pack
