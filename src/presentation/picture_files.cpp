/*
 * Reads a picture file for the player: a name ending in ".bmp" in any case goes to the bitmap
 * loader, and any other file is read up to the picture byte limit and decoded by its content. Only
 * the width, height and RGB bytes are kept.
 */
#include "presentation/picture_files.h"

#include "base/ascii.h"
#include "image/image_io.h"
#include "presentation/stage.h"

namespace kvr::presentation {

std::optional<document::Picture> loadPictureFile(const std::string& path) {
    const std::string lower = ascii::lower(path);
    const bool bmp = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0;
    image::DecodeResult result = bmp ? image::loadBmpFile(path) : image::DecodeResult{};
    if (!bmp) {
        auto bytes =
            image::readFileBytes(path, static_cast<std::uint64_t>(image::Picture::kMaxBytes));
        if (!bytes) return std::nullopt;
        result = image::decodeImage(bytes->data(), bytes->size());
    }
    // A decode with no picture, or with an empty one, counts as a failure.
    if (!result.picture || result.picture->empty()) return std::nullopt;
    document::Picture picture;
    picture.width = result.picture->width;
    picture.height = result.picture->height;
    picture.rgb = std::move(result.picture->rgb);
    return picture;
}

}  // namespace kvr::presentation
