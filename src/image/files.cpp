// Whole files in memory, and pictures recognised by their signature.
#include <algorithm>
#include <fstream>

#include "image/image_io.h"

namespace kvr::image {

// Finds the length by seeking to the end, and refuses a file over limit before allocating. An
// empty file gives an empty vector; a short read gives nothing.
std::optional<std::vector<std::uint8_t>> readFileBytes(const std::string& path,
                                                       std::uint64_t limit) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    f.seekg(0, std::ios::end);
    const std::streamoff len = f.tellg();
    if (len < 0 || static_cast<std::uint64_t>(len) > limit) return std::nullopt;
    f.seekg(0, std::ios::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(len));
    if (len > 0 && !f.read(reinterpret_cast<char*>(bytes.data()), len)) return std::nullopt;
    return bytes;
}

// Chooses a decoder from the leading bytes: 0xFF 0xD8 for JPEG, "BM" for a bitmap, the eight-byte
// signature for PNG. Each test checks the size first; null data or any other start is reported as
// an unknown format.
DecodeResult decodeImage(const std::uint8_t* data, std::size_t size) {
    static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data && size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return decodeJpeg(data, size);
    if (data && size >= 2 && data[0] == 'B' && data[1] == 'M') return decodeBmp(data, size);
    if (data && size >= 8 && std::equal(kPngSignature, kPngSignature + 8, data))
        return decodePng(data, size);
    return {std::nullopt, "unknown picture format"};
}

}  // namespace kvr::image
