/*
 * Saves a frame as a PNG: converts the 0x00RRGGBB pixels into an image::Picture, encodes it in
 * memory, and hands the bytes to writeFileAtomically.
 */
#include "platform/headless/snapshot_file.h"

#include "image/image_io.h"
#include "platform/atomic_file.h"

namespace kvr::platform::headless {

bool writeSnapshot(const std::string& path, const FrameView& frame, std::string& error) {
    if (frame.width <= 0 || frame.height <= 0 || !frame.pixels) {
        error = "nothing has been drawn yet";
        return false;
    }
    const image::Picture picture =
        image::fromXrgb(frame.pixels, frame.width, frame.height, static_cast<size_t>(frame.stride));
    const std::vector<uint8_t> png = image::encodePng(picture);
    if (png.empty()) {
        error = "the PNG could not be encoded";
        return false;
    }
    // writeFileAtomically returns an empty string on success, otherwise the reason.
    error = writeFileAtomically(path, png);
    return error.empty();
}

}  // namespace kvr::platform::headless
