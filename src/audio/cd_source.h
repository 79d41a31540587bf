// The audio tracks of a compact disc: how many there are, how long each is, and a decoder for
// one. Two discs exist: a real drive read through libcdio, and a folder whose audio files named by
// track number ("Track01.wav", "track02.ogg", "03.flac" ..., any letter case) stand for the tracks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/decoder.h"

namespace kvr::audio {

class CdSource {
public:
    virtual ~CdSource() = default;
    virtual int trackCount() const = 0;
    // Length of track `track` (1-based) in ms; 0 for a track that does not exist.
    virtual int64_t trackLengthMs(int track) const = 0;
    // A decoder at the start of track `track`.
    virtual OpenResult openTrack(int track) = 0;
    // What the log calls the track (its file, or "cdda:N").
    virtual std::string trackName(int track) const = 0;
};

// The track files of `folder` in the order of their numbers (the disc's track k is the k-th of
// them; numbers that are missing are passed over). Files that no decoder opens are not tracks.
// Null when the folder does not exist or holds no track.
std::unique_ptr<CdSource> openCdFolder(const std::string& folder, const DecoderOptions& options);

// The track number a file name gives ("Track07.wav" 7, "03.flac" 3), or 0 for other names.
int cdTrackNumber(const std::string& fileName);

// The system's CD drive with an audio disc in it. Null, with `why` saying so, when there is no
// drive, no disc, or no audio track on it.
std::unique_ptr<CdSource> openCdDrive(std::string& why);

}  // namespace kvr::audio
