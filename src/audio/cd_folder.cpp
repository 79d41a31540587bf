// A folder standing for an audio CD: its numbered audio files are the tracks.
#include <algorithm>
#include <filesystem>
#include <map>

#include "audio/cd_source.h"
#include "base/ascii.h"

namespace kvr::audio {

namespace {

// Track numbers run from 1 to 99. At most 10,000 directory entries of any kind are examined.
constexpr int kMaxTracks = 99;
constexpr int kMaxFolderEntries = 10000;

// Tracks are held in the order of their numbers, each with the length measured when the folder was
// opened.
class FolderCd : public CdSource {
public:
    struct Track {
        std::string path;
        int64_t lengthMs = 0;
    };
    FolderCd(std::vector<Track> tracks, DecoderOptions options)
        : tracks_(std::move(tracks)), options_(std::move(options)) {}

    int trackCount() const override { return static_cast<int>(tracks_.size()); }
    int64_t trackLengthMs(int track) const override {
        return valid(track) ? tracks_[static_cast<size_t>(track - 1)].lengthMs : 0;
    }
    // Each call opens the file anew with the caller's decoder options.
    OpenResult openTrack(int track) override {
        if (!valid(track)) return {nullptr, OpenError::NotFound, "no such track"};
        return openDecoder(tracks_[static_cast<size_t>(track - 1)].path, options_);
    }
    std::string trackName(int track) const override {
        return valid(track) ? tracks_[static_cast<size_t>(track - 1)].path : std::string();
    }

private:
    bool valid(int track) const { return track >= 1 && track <= trackCount(); }
    std::vector<Track> tracks_;
    DecoderOptions options_;
};

}  // namespace

// The extension is not checked, and only the last dot counts. For example, "Track07.wav" loses
// "Track" and gives 7. "track100.mp3" gives 0 because 100 is above 99. "1234.wav", ".wav" and
// "Track.wav" also give 0.
int cdTrackNumber(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0) return 0;
    std::string_view stem(fileName.data(), dot);
    if (ascii::startsWithNoCase(stem, "track")) stem.remove_prefix(5);
    if (stem.empty() || stem.size() > 3) return 0;
    int number = 0;
    for (char c : stem) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= kMaxTracks ? number : 0;
}

std::unique_ptr<CdSource> openCdFolder(const std::string& folder, const DecoderOptions& options) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing path, or one that is not a directory, gives no disc.
    if (folder.empty() || !fs::is_directory(folder, ec)) return nullptr;
    std::map<int, std::string> byNumber;  // the first file of each number, by name order
    int seen = 0;
    std::vector<fs::path> files;
    // The scan stops at the first iteration error, or after 10,000 entries.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && seen < kMaxFolderEntries;
         it.increment(ec), ++seen) {
        if (it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Sorting makes the choice between files of the same number predictable: emplace keeps the
    // first one. For example, "03.flac" comes before "Track03.wav" and wins.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const int number = cdTrackNumber(file.filename().string());
        if (number > 0) byNumber.emplace(number, file.string());
    }
    // Lengths are measured with accurateMp3 off. The tracks themselves are later opened with the
    // caller's own options.
    DecoderOptions measure = options;
    measure.accurateMp3 = false;
    std::vector<FolderCd::Track> tracks;
    for (const auto& [number, path] : byNumber) {
        OpenResult opened = openDecoder(path, measure);
        // Files that no decoder opens are dropped, so track k is the k-th file that opened.
        if (!opened.decoder) continue;
        const StreamInfo& info = opened.decoder->info();
        const int64_t ms =
            info.frames > 0 && info.sampleRate > 0 ? info.frames * 1000 / info.sampleRate : 0;
        tracks.push_back({path, ms});
    }
    if (tracks.empty()) return nullptr;
    return std::make_unique<FolderCd>(std::move(tracks), options);
}

}  // namespace kvr::audio
