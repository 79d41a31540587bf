// The Xing/Info tag an encoder writes into the first frame of an MP3 (the frame carries no sound):
// the stream's frame count and byte count. When the byte count matches the file, the file is as
// the encoder wrote it, so the frame count (and with it the exact length) needs no scan of the
// whole file. Plain functions over bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kvr::audio {

struct Mp3InfoTag {
    int64_t frames = 0;  // frames of sound (the tag's own frame not counted)
    int64_t bytes = 0;   // bytes of the stream, the tag's frame included
};

// Bytes an ID3v2 tag at the start of `head` takes, header and footer included; 0 without one.
int64_t id3v2TagSize(std::span<const unsigned char> head);

// The tag in the Layer III frame that starts at `frame[0]`, when it gives both counts. Frames with
// a checksum are not read (the tag's place in them is not settled among encoders).
std::optional<Mp3InfoTag> readMp3InfoTag(std::span<const unsigned char> frame);

// Bytes the tags after the stream take (ID3v1 and an APEv2 tag before it), from the file's last
// bytes (at most kTrailerBytes of them: fewer when the file is shorter).
inline constexpr size_t kTrailerBytes = 160;
int64_t trailingTagsSize(std::span<const unsigned char> tail);

}  // namespace kvr::audio
