// libFuzzer target for the tag readers: the input is the end of an MP3 file for the ID3v1 reader
// and, split at NUL bytes, a list of Ogg Vorbis comments. Every field must stay within its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "audio/stream_tags.h"

namespace {

void checkSizes(const kvr::audio::TagRecord& tag) {
    using kvr::audio::TagRecord;
    if (tag.title.size() > TagRecord::kTitle || tag.artist.size() > TagRecord::kArtist ||
        tag.album.size() > TagRecord::kAlbum || tag.comment.size() > TagRecord::kComment ||
        tag.year.size() > TagRecord::kYear || tag.genre.size() > TagRecord::kGenre)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kvr::audio;
    TagRecord tag;
    const bool found = parseId3v1(std::span(data, size), tag);
    if (!found && !(tag == TagRecord{})) std::abort();
    checkSizes(tag);

    std::vector<std::string> comments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            comments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    comments.push_back(current);
    TagRecord vorbis;
    applyVorbisComments(comments, vorbis);
    checkSizes(vorbis);
    return 0;
}
