// The header of a Flash movie (SWF): signature, version, length, frame rectangle, frame rate and
// frame count. Compressed movies (zlib "CWS", LZMA "ZWS") are unpacked only as far as the header
// needs, so a hostile length field never decides how much is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kvr::media {

enum class SwfCompression { None, Zlib, Lzma };

struct SwfHeader {
    SwfCompression compression = SwfCompression::None;
    int version = 0;          // the version byte
    uint32_t fileLength = 0;  // length of the uncompressed movie, header included
    // The frame rectangle in twips (1/20 pixel).
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    // Frame rate in 8.8 fixed point and frame count; absent when the movie ends before them.
    bool hasFrameInfo = false;
    uint16_t frameRate = 0;
    uint16_t frameCount = 0;

    // The movie's native size in pixels (integer division of the twips).
    int widthPixels() const { return static_cast<int>((int64_t{right} - left) / 20); }
    int heightPixels() const { return static_cast<int>((int64_t{bottom} - top) / 20); }
    double framesPerSecond() const { return frameRate / 256.0; }
};

// Reads the header from the first bytes of a movie (the whole file, or at least enough of it to
// reach the frame count). Nothing when the signature is unknown or the header is cut short;
// `error` (optional) then says why.
std::optional<SwfHeader> readSwfHeader(std::span<const uint8_t> bytes,
                                       std::string* error = nullptr);

// The same from a file; reads only as much of it as the header needs.
std::optional<SwfHeader> readSwfHeaderFile(const std::string& path, std::string* error = nullptr);

// The movie's version, −1 when the file cannot be read or its header is incomplete.
int swfFileVersion(const std::string& path);

}  // namespace kvr::media
