// What a sound file says about itself: the ID3v1 tag at the end of an MP3 file, read by our own
// code, and Ogg Vorbis comments mapped to the same fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::audio {

// Each field holds at most the characters its fixed-size array held (size less one).
struct TagRecord {
    static constexpr size_t kTitle = 30, kArtist = 30, kAlbum = 30, kComment = 30, kYear = 4,
                            kGenre = 19;
    std::string title, artist, album, comment, year, genre;
    bool operator==(const TagRecord&) const = default;
};

inline constexpr size_t kId3v1Size = 128;
inline constexpr int kId3v1GenreCount = 126;

// The genre name of an ID3v1 genre byte (0 "Blues" .. 125 "Dance Hall"), "not supported" above.
std::string_view id3v1Genre(int index);

// The tag in the last 128 bytes of a file (`tail`; anything shorter holds no tag). Title, artist
// and album are the 30-byte fields at offsets 3, 33 and 63, the year the 4 bytes at 93: each loses
// its trailing blanks and NUL bytes and ends at its first NUL. The comment is not read. False,
// with every field empty, when the bytes do not begin with "TAG".
bool parseId3v1(std::span<const uint8_t> tail, TagRecord& tag);

// Reads the ID3v1 tag of a file; false (all fields empty) for a file without one, shorter than
// 128 bytes or unreadable.
bool readId3v1File(const std::string& path, TagRecord& tag);

// Copies the comments "TITLE=", "ARTIST=", "ALBUM=", "COMMENT=", "DATE=", "GENRE=" (keys in any
// letter case) into their fields, each cut to its field's size.
void applyVorbisComments(const std::vector<std::string>& comments, TagRecord& tag);

}  // namespace kvr::audio
