#include "presentation/picture_files.h"

#include "base/ascii.h"
#include "gfx/image_io.h"
#include "presentation/stage.h"

namespace kvr::presentation {

std::optional<document::Picture> loadPictureFile(const std::string& path) {
    const std::string lower = ascii::lower(path);
    const bool bmp = lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".bmp") == 0;
    gfx::DecodeResult result = bmp ? gfx::loadBmpFile(path) : gfx::DecodeResult{};
    if (!bmp) {
        auto bytes = gfx::readFileBytes(path, static_cast<std::uint64_t>(gfx::RgbBuffer::kMaxBytes));
        if (!bytes) return std::nullopt;
        result = gfx::decodeImage(bytes->data(), bytes->size());
    }
    if (!result.picture || !result.picture->present()) return std::nullopt;
    document::Picture picture;
    picture.width = result.picture->width;
    picture.height = result.picture->height;
    picture.rgb = std::move(result.picture->pixels);
    return picture;
}

}  // namespace kvr::presentation
