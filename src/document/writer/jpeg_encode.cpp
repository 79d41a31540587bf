/*
 * Forwards picture JPEG encoding to the image library's encoder at the given quality.
 */
#include "document/writer/project_writer.h"
#include "image/image_io.h"

namespace kvr::document::writer {

std::vector<uint8_t> encodeJpeg(const Picture& picture, int quality) {
    return image::encodeJpeg(picture, quality);
}

}  // namespace kvr::document::writer
