/*
 * Reads ID3v1 tags from the last 128 bytes of a file or byte span, and maps Vorbis comment strings
 * onto the same TagRecord fields. readId3v1File seeks to the end of the file, reads those bytes
 * into a local array and hands them to parseId3v1. parseId3v1 checks the "TAG" marker and cuts
 * each fixed-size field with the local field helper, while the genre byte goes through
 * id3v1Genre's table. applyVorbisComments works on its own, matching each comment against a small
 * key table and writing through member pointers. The ID3v1 functions reset the caller's record
 * first; the Vorbis one does not.
 */
#include "audio/stream_tags.h"

#include <array>
#include <fstream>

#include "base/ascii.h"

namespace kvr::audio {

namespace {

// Genre names in byte order, so the entry at position n names genre byte n. The array's length is
// fixed by kId3v1GenreCount (126), so a longer initializer list fails to compile, and id3v1Genre
// checks against the same constant before indexing. The entries are string literals, so the views
// id3v1Genre returns stay valid for the whole program.
constexpr std::array<std::string_view, kId3v1GenreCount> kGenres = {"Blues",
                                                                    "Classic Rock",
                                                                    "Country",
                                                                    "Dance",
                                                                    "Disco",
                                                                    "Funk",
                                                                    "Grunge",
                                                                    "Hip-Hop",
                                                                    "Jazz",
                                                                    "Metal",
                                                                    "New Age",
                                                                    "Oldies",
                                                                    "Other",
                                                                    "Pop",
                                                                    "R&B",
                                                                    "Rap",
                                                                    "Reggae",
                                                                    "Rock",
                                                                    "Techno",
                                                                    "Industrial",
                                                                    "Alternative",
                                                                    "Ska",
                                                                    "Death Metal",
                                                                    "Pranks",
                                                                    "Soundtrack",
                                                                    "Euro-Techno",
                                                                    "Ambient",
                                                                    "Trip-Hop",
                                                                    "Vocal",
                                                                    "Jazz+Funk",
                                                                    "Fusion",
                                                                    "Trance",
                                                                    "Classical",
                                                                    "Instrumental",
                                                                    "Acid",
                                                                    "House",
                                                                    "Game",
                                                                    "Sound Clip",
                                                                    "Gospel",
                                                                    "Noise",
                                                                    "AlternRock",
                                                                    "Bass",
                                                                    "Soul",
                                                                    "Punk",
                                                                    "Space",
                                                                    "Meditative",
                                                                    "Instrumental Pop",
                                                                    "Instrumental Rock",
                                                                    "Ethnic",
                                                                    "Gothic",
                                                                    "Darkwave",
                                                                    "Techno-Industrial",
                                                                    "Electronic",
                                                                    "Pop-Folk",
                                                                    "Eurodance",
                                                                    "Dream",
                                                                    "Southern Rock",
                                                                    "Comedy",
                                                                    "Cult",
                                                                    "Gangsta",
                                                                    "Top 40",
                                                                    "Christian Rap",
                                                                    "Pop/Funk",
                                                                    "Jungle",
                                                                    "Native American",
                                                                    "Cabaret",
                                                                    "New Wave",
                                                                    "Psychadelic",
                                                                    "Rave",
                                                                    "Showtunes",
                                                                    "Trailer",
                                                                    "Lo-Fi",
                                                                    "Tribal",
                                                                    "Acid Punk",
                                                                    "Acid Jazz",
                                                                    "Polka",
                                                                    "Retro",
                                                                    "Musical",
                                                                    "Rock & Roll",
                                                                    "Hard Rock",
                                                                    "Folk",
                                                                    "Folk-Rock",
                                                                    "National Folk",
                                                                    "Swing",
                                                                    "Fast Fusion",
                                                                    "Bebob",
                                                                    "Latin",
                                                                    "Revival",
                                                                    "Celtic",
                                                                    "Bluegrass",
                                                                    "Avantgarde",
                                                                    "Gothic Rock",
                                                                    "Progressive Rock",
                                                                    "Psychedelic Rock",
                                                                    "Symphonic Rock",
                                                                    "Slow Rock",
                                                                    "Big Band",
                                                                    "Chorus",
                                                                    "Easy Listening",
                                                                    "Acoustic",
                                                                    "Humour",
                                                                    "Speech",
                                                                    "Chanson",
                                                                    "Opera",
                                                                    "Chamber Music",
                                                                    "Sonata",
                                                                    "Symphony",
                                                                    "Booty Bass",
                                                                    "Primus",
                                                                    "Porn Groove",
                                                                    "Satire",
                                                                    "Slow Jam",
                                                                    "Club",
                                                                    "Tango",
                                                                    "Samba",
                                                                    "Folklore",
                                                                    "Ballad",
                                                                    "Power Ballad",
                                                                    "Rhythmic Soul",
                                                                    "Freestyle",
                                                                    "Duet",
                                                                    "Punk Rock",
                                                                    "Drum Solo",
                                                                    "A capella",
                                                                    "Euro-House",
                                                                    "Dance Hall"};

// A fixed-size field: trailing blanks and NUL bytes removed, then cut at its first NUL (it was
// copied into a C string).
std::string field(std::span<const uint8_t> tail, size_t offset, size_t size) {
    // The view covers bytes offset to offset + size − 1 of the 128-byte tail; callers pass ranges
    // that end at byte 97 or earlier. Trailing blanks and NULs go first: "Hi\0junk" followed by
    // blanks becomes "Hi\0junk", and the cut below leaves "Hi". A field made only of blanks and
    // NULs comes back empty.
    std::string_view raw(reinterpret_cast<const char*>(tail.data()) + offset, size);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.remove_suffix(1);
    // Blanks that sit before an inner NUL survive: "Hi \0x" ends in 'x', so nothing is trimmed
    // from its end, and the cut yields "Hi " with its blank.
    const size_t nul = raw.find('\0');
    if (nul != std::string_view::npos) raw = raw.substr(0, nul);
    return std::string(raw);
}

}  // namespace

// The result points at kGenres or at the "not supported" literal, so the caller may keep it.
// parseId3v1 still copies it into a std::string.
std::string_view id3v1Genre(int index) {
    // Negative values and every index from 126 up read "not supported"; 125 is the last index that
    // maps to a name.
    if (index < 0 || index >= kId3v1GenreCount) return "not supported";
    return kGenres[static_cast<size_t>(index)];
}

bool parseId3v1(std::span<const uint8_t> tail, TagRecord& tag) {
    // Cleared before any check, so every false return leaves all fields empty and never shows
    // values from an earlier parse.
    tag = {};
    if (tail.size() < kId3v1Size) return false;
    // A longer span is accepted and only its last 128 bytes are used: for a 1000-byte span this
    // keeps bytes 872 to 999, so a caller may pass a whole file's contents.
    tail = tail.subspan(tail.size() - kId3v1Size);
    // The comparison is byte by byte and case-sensitive, so "tag" fails. It returns before any
    // field is set.
    if (tail[0] != 'T' || tail[1] != 'A' || tail[2] != 'G') return false;
    tag.title = field(tail, 3, 30);
    tag.artist = field(tail, 33, 30);
    tag.album = field(tail, 63, 30);
    tag.year = field(tail, 93, 4);
    // tail[127] is a uint8_t promoted to an int in 0..255, so no negative index reaches id3v1Genre
    // from here, and bytes 126 to 255 read "not supported". Bytes 97 to 126 are never read, so
    // tag.comment stays empty.
    tag.genre = std::string(id3v1Genre(tail[127]));
    return true;
}

bool readId3v1File(const std::string& path, TagRecord& tag) {
    // Cleared up front so that open, seek and read failures return false with an empty record, the
    // same as parseId3v1's failures.
    tag = {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    // tellg after seeking to the end gives the file length. If a step fails it gives −1, which is
    // below 128 and takes the same false path as a short file.
    const std::streamoff size = in.tellg();
    if (size < static_cast<std::streamoff>(kId3v1Size)) return false;
    // This is the first byte of the trailer: for a 4096-byte file, offset 3968.
    in.seekg(size - static_cast<std::streamoff>(kId3v1Size));
    std::array<uint8_t, kId3v1Size> tail{};
    // The read fails if fewer than 128 bytes come back.
    if (!in.read(reinterpret_cast<char*>(tail.data()), tail.size())) return false;
    return parseId3v1(tail, tag);
}

// Fields with no matching comment keep their values, so this can layer comments over a record
// filled earlier. Comments are applied in order, so a later comment with the same key wins:
// "ARTIST=A" then "artist=B" leaves "B".
void applyVorbisComments(const std::vector<std::string>& comments, TagRecord& tag) {
    struct Key {
        std::string_view name;
        std::string TagRecord::*field;
        size_t size;
    };
    // Each key includes its '=', so "TITLEX=a" or a bare "TITLE" matches nothing and is skipped.
    // DATE goes to the year field and is limited to kYear characters.
    static constexpr Key kKeys[] = {
        {"TITLE=", &TagRecord::title, TagRecord::kTitle},
        {"ALBUM=", &TagRecord::album, TagRecord::kAlbum},
        {"ARTIST=", &TagRecord::artist, TagRecord::kArtist},
        {"GENRE=", &TagRecord::genre, TagRecord::kGenre},
        {"COMMENT=", &TagRecord::comment, TagRecord::kComment},
        {"DATE=", &TagRecord::year, TagRecord::kYear},
    };
    for (const std::string& comment : comments) {
        for (const Key& key : kKeys) {
            if (!ascii::startsWithNoCase(comment, key.name)) continue;
            // The value starts right after the '=' and keeps at most key.size characters:
            // "DATE=19990" gives "1999", and a 40-character title keeps its first 30. A bare
            // "GENRE=" yields an empty value, which still overwrites the field.
            std::string value = comment.substr(key.name.size(), key.size);
            const size_t nul = value.find('\0');
            // A NUL ends the value, so "TITLE=ab\0cd" stores "ab". Unlike field(), trailing blanks
            // are kept.
            if (nul != std::string::npos) value.resize(nul);
            tag.*key.field = std::move(value);
            // The key prefixes are distinct, so at most one key can match a comment; break skips
            // the rest of the table.
            break;
        }
    }
}

}  // namespace kvr::audio
