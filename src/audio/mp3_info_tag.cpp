/*
 * Reads the byte layouts found around an MP3 stream: the size of a leading ID3v2 tag, the frame
 * and byte counts of a Xing or Info tag inside the first Layer III frame, and the size of the
 * ID3v1 and APEv2 tags at the end. Each function works only on bytes the caller has already read
 * and returns 0 or nullopt when the layout does not match.
 */
#include "audio/mp3_info_tag.h"

#include <cstring>

namespace kvr::audio {

namespace {

// Neither helper checks bounds; each caller first makes sure four bytes are there.
uint32_t bigEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint32_t littleEndian32(const unsigned char* p) {
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[1]) << 8 | p[0];
}

}  // namespace

int64_t id3v2TagSize(std::span<const unsigned char> head) {
    if (head.size() < 10 || std::memcmp(head.data(), "ID3", 3) != 0 || head[3] == 0xFF ||
        head[4] == 0xFF)
        return 0;
    int64_t size = 0;
    // Each of bytes 6 to 9 gives 7 bits: 00 00 02 01 makes 2 << 7 | 1 = 257 bytes after the
    // 10-byte header, 267 in all.
    for (size_t i = 6; i < 10; ++i) {
        if (head[i] & 0x80) return 0;  // not a synchsafe size: not a tag
        size = size << 7 | head[i];
    }
    const bool footer = (head[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

std::optional<Mp3InfoTag> readMp3InfoTag(std::span<const unsigned char> frame) {
    // The first 11 bits must all be set (frame sync).
    if (frame.size() < 4 || frame[0] != 0xFF || (frame[1] & 0xE0) != 0xE0) return std::nullopt;
    const int version = (frame[1] >> 3) & 3;  // 0 MPEG 2.5, 1 reserved, 2 MPEG 2, 3 MPEG 1
    const int layer = (frame[1] >> 1) & 3;    // 1 Layer III
    const bool checksum = (frame[1] & 1) == 0;
    const int bitrate = frame[2] >> 4, rate = (frame[2] >> 2) & 3;
    // Rejects the reserved version, other layers, frames with a checksum, free or invalid bitrates
    // and the reserved sample rate.
    if (version == 1 || layer != 1 || checksum || bitrate == 0 || bitrate == 15 || rate == 3)
        return std::nullopt;
    const bool mono = (frame[3] >> 6) == 3;
    // The tag follows the side information, whose size depends on the version and channels.
    const size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const size_t at = 4 + sideInfo;
    if (frame.size() < at + 16) return std::nullopt;
    const unsigned char* tag = frame.data() + at;
    if (std::memcmp(tag, "Xing", 4) != 0 && std::memcmp(tag, "Info", 4) != 0) return std::nullopt;
    const uint32_t flags = bigEndian32(tag + 4);
    // Flag bit 0 is the frame count and bit 1 the byte count; only with both are they at +8 and
    // +12.
    if ((flags & 3) != 3) return std::nullopt;  // both counts, frames first
    Mp3InfoTag info;
    info.frames = bigEndian32(tag + 8);
    info.bytes = bigEndian32(tag + 12);
    if (info.frames <= 0 || info.bytes <= 0) return std::nullopt;
    return info;
}

// ID3v1 is read from the last 128 bytes, and an APEv2 footer from the 32 bytes before it, or from
// the very end when there is no ID3v1. An APE size of 1000 with a header, plus ID3v1, gives 1000 +
// 32 + 128 = 1160.
int64_t trailingTagsSize(std::span<const unsigned char> tail) {
    int64_t size = 0;
    size_t end = tail.size();
    if (end >= 128 && std::memcmp(tail.data() + end - 128, "TAG", 3) == 0) {
        size += 128;
        end -= 128;
    }
    if (end >= 32 && std::memcmp(tail.data() + end - 32, "APETAGEX", 8) == 0) {
        const unsigned char* footer = tail.data() + end - 32;
        // The size counts the items and the footer; a header, when there is one, comes on top.
        const int64_t tagSize = littleEndian32(footer + 12);
        const bool header = (littleEndian32(footer + 20) & 0x80000000u) != 0;
        size += tagSize + (header ? 32 : 0);
    }
    return size;
}

}  // namespace kvr::audio
