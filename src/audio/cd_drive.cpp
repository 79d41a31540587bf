// A real CD drive through libcdio: the table of contents gives the audio tracks, and a track is
// read as raw CD audio (16-bit stereo at 44,100 Hz, 2352 bytes a sector).
#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "audio/cd_source.h"

namespace kvr::audio {

namespace {

// One raw sector holds 2352 bytes, or 588 stereo 16-bit frames. A read of 16 sectors therefore
// yields 9408 frames.
constexpr int kRate = 44100;
constexpr long kFramesPerSector = CDIO_CD_FRAMESIZE_RAW / 4;
constexpr int kSectorsPerRead = 16;

// libcdio reports drive trouble on standard error unless told otherwise; we report it ourselves.
void quietLog(cdio_log_level_t, const char*) {}

// Lets a shared_ptr close the libcdio handle when its last owner goes. That owner may be DriveCd
// or any decoder it opened, so a decoder stays usable after DriveCd is destroyed.
struct DriveCloser {
    void operator()(CdIo_t* cdio) const { cdio_destroy(cdio); }
};
using Drive = std::shared_ptr<CdIo_t>;

// Plays the sectors first..last of one track. sector_ counts from first_, so 0 is the track's
// first sector.
class CddaDecoder : public Decoder {
public:
    // The length is whole sectors. For example, 75 sectors (one second of CD audio) give 75 × 588
    // = 44,100 frames.
    CddaDecoder(Drive drive, lsn_t first, lsn_t last) : drive_(std::move(drive)), first_(first) {
        sectors_ = last - first + 1;
        info_.sampleRate = kRate;
        info_.channels = 2;
        info_.frames = static_cast<int64_t>(sectors_) * kFramesPerSector;
        info_.format = "cdda";
    }
    const StreamInfo& info() const override { return info_; }
    // Hands out interleaved samples scaled by 1/32768 into [-1, 1). It refills the buffer whenever
    // it is used up. It returns fewer frames than asked for at the end of the track or after an
    // unreadable sector.
    long read(float* out, long frames) override {
        long done = 0;
        while (done < frames) {
            if (bufferPos_ >= bufferFrames_ && !fill()) break;
            const long n = std::min(frames - done, bufferFrames_ - bufferPos_);
            for (long i = 0; i < n * 2; ++i)
                out[done * 2 + i] =
                    static_cast<float>(buffer_[static_cast<size_t>(bufferPos_ * 2 + i)]) / 32768.0f;
            done += n;
            bufferPos_ += n;
        }
        return done;
    }
    // Seeking to exactly the end is allowed, and the next read then returns 0. Frame 1000, for
    // example, becomes sector 1 with 412 frames to skip. The skip is applied by the next fill().
    bool seek(int64_t frame) override {
        if (frame < 0 || frame > info_.frames) return false;
        sector_ = static_cast<lsn_t>(frame / kFramesPerSector);
        bufferFrames_ = 0;
        bufferPos_ = 0;
        skip_ = static_cast<long>(frame % kFramesPerSector);
        return true;
    }

private:
    // Reads up to 16 sectors, and fewer for the last read of a track. Each sample is a
    // little-endian byte pair. A skip left by seek() applies only to the first buffer read after
    // it.
    bool fill() {
        if (sector_ >= sectors_) return false;
        const int count = std::min<int>(kSectorsPerRead, sectors_ - sector_);
        std::array<uint8_t, CDIO_CD_FRAMESIZE_RAW * kSectorsPerRead> raw{};
        if (cdio_read_audio_sectors(drive_.get(), raw.data(), first_ + sector_,
                                    static_cast<unsigned>(count)) != DRIVER_OP_SUCCESS)
            return false;  // an unreadable sector ends the track
        const long frames = count * kFramesPerSector;
        for (long i = 0; i < frames * 2; ++i)
            buffer_[static_cast<size_t>(i)] = static_cast<int16_t>(
                raw[static_cast<size_t>(i * 2)] | (raw[static_cast<size_t>(i * 2 + 1)] << 8));
        sector_ += count;
        bufferFrames_ = frames;
        bufferPos_ = std::min(skip_, frames);
        skip_ = 0;
        return bufferPos_ < bufferFrames_;
    }

    Drive drive_;
    lsn_t first_;
    lsn_t sectors_ = 0;
    lsn_t sector_ = 0;
    StreamInfo info_;
    std::array<int16_t, kFramesPerSector * kSectorsPerRead * 2> buffer_{};
    long bufferFrames_ = 0;
    long bufferPos_ = 0;
    long skip_ = 0;
};

// Tracks are numbered 1, 2 ... in the order of this list. Data tracks are left out of the list, so
// on a disc whose first track holds data, track 1 here is the disc's track 2.
class DriveCd : public CdSource {
public:
    struct Track {
        track_t number;
        lsn_t first, last;
    };
    DriveCd(Drive drive, std::vector<Track> tracks)
        : drive_(std::move(drive)), tracks_(std::move(tracks)) {}

    int trackCount() const override { return static_cast<int>(tracks_.size()); }
    int64_t trackLengthMs(int track) const override {
        if (!valid(track)) return 0;
        const Track& t = tracks_[static_cast<size_t>(track - 1)];
        // The CD runs at 75 sectors a second. For example, 150 sectors give 2000 ms.
        return static_cast<int64_t>(t.last - t.first + 1) * 1000 / CDIO_CD_FRAMES_PER_SEC;
    }
    OpenResult openTrack(int track) override {
        if (!valid(track)) return {nullptr, OpenError::NotFound, "no such track"};
        const Track& t = tracks_[static_cast<size_t>(track - 1)];
        return {std::make_unique<CddaDecoder>(drive_, t.first, t.last), OpenError::None, {}};
    }
    // The name uses the list index, not the disc's own track number.
    std::string trackName(int track) const override { return "cdda:" + std::to_string(track); }

private:
    bool valid(int track) const { return track >= 1 && track <= trackCount(); }
    Drive drive_;
    std::vector<Track> tracks_;
};

}  // namespace

// call_once installs the silent log handler once per process, even when drives are opened from
// several threads. The nullptr device asks libcdio for the default drive.
std::unique_ptr<CdSource> openCdDrive(std::string& why) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { cdio_log_set_handler(quietLog); });
    CdIo_t* raw = cdio_open(nullptr, DRIVER_DEVICE);
    if (raw == nullptr) {
        why = "no CD drive";
        return nullptr;
    }
    // The handle is wrapped before the early returns below, so it is closed on those paths too.
    Drive drive(raw, DriveCloser{});
    const track_t first = cdio_get_first_track_num(raw);
    const track_t count = cdio_get_num_tracks(raw);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        why = "no disc in the CD drive";
        return nullptr;
    }
    std::vector<DriveCd::Track> tracks;
    // Tracks that are not audio, or whose first or last sector is invalid or out of order, are
    // passed over.
    for (track_t t = first; t < first + count; ++t) {
        if (cdio_get_track_format(raw, t) != TRACK_FORMAT_AUDIO) continue;
        const lsn_t start = cdio_get_track_lsn(raw, t);
        const lsn_t last = cdio_get_track_last_lsn(raw, t);
        if (start == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < start) continue;
        tracks.push_back({t, start, last});
    }
    if (tracks.empty()) {
        why = "the disc has no audio tracks";
        return nullptr;
    }
    return std::make_unique<DriveCd>(std::move(drive), std::move(tracks));
}

}  // namespace kvr::audio
