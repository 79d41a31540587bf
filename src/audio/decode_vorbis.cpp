// Ogg Vorbis through vorbisfile.
#include <vorbis/vorbisfile.h>

#include <algorithm>

#include "audio/decoders.h"

namespace kvr::audio {

namespace {

// Owns a heap-allocated OggVorbis_File: the destructor's ov_clear releases what vorbisfile holds
// inside it, then delete frees the struct itself.
class VorbisDecoder : public Decoder {
public:
    explicit VorbisDecoder(OggVorbis_File* file) : file_(file) {
        vorbis_info* vi = ov_info(file_, -1);
        info_.sampleRate = static_cast<int>(vi->rate);
        info_.channels = vi->channels;
        ogg_int64_t total = ov_pcm_total(file_, -1);
        info_.frames = total >= 0 ? total : -1;
        info_.format = "ogg";
        // The nominal rate comes first, clamped at 0, and is replaced by the average from
        // ov_bitrate when that is positive: a nominal 128000 with an average of 131500 gives 131.
        info_.bitrateKbps = static_cast<int>(std::max(0L, vi->bitrate_nominal) / 1000);
        const long average = ov_bitrate(file_, -1);
        if (average > 0) info_.bitrateKbps = static_cast<int>(average / 1000);
        info_.channelMode = vi->channels;
        if (vorbis_comment* vc = ov_comment(file_, -1)) {
            // At most 1024 comments are copied, each by its stored length, so a comment is not cut
            // at an embedded NUL.
            for (int i = 0; i < vc->comments && i < 1024; ++i)
                if (vc->user_comments[i] && vc->comment_lengths[i] >= 0)
                    info_.comments.emplace_back(vc->user_comments[i],
                                                static_cast<size_t>(vc->comment_lengths[i]));
        }
    }
    ~VorbisDecoder() override {
        ov_clear(file_);
        delete file_;
    }
    const StreamInfo& info() const override { return info_; }
    long read(float* out, long frames) override {
        long done = 0;
        while (done < frames) {
            float** pcm = nullptr;
            int section = 0;
            // ov_read_float returns one array per channel, at most 4096 frames a call here, so the
            // loop calls it again until the request is filled or the stream stops.
            long n = ov_read_float(file_, &pcm, static_cast<int>(std::min(frames - done, 4096L)),
                                   &section);
            if (n == OV_HOLE) continue;  // a gap in the data: go on after it
            if (n <= 0) break;
            // A chained stream whose later link has another layout is not played further.
            vorbis_info* vi = ov_info(file_, section);
            // The channel count fixed at open is the layout of `out`, so a link with another count
            // would write past or short of each frame.
            if (!vi || vi->channels != info_.channels) break;
            // Interleaves the planar arrays: frame i of channel c goes to (done + i) * channels +
            // c.
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < info_.channels; ++c)
                    out[(done + i) * info_.channels + c] = pcm[c][i];
            done += n;
        }
        return done;
    }
    // ov_pcm_seek returns 0 on success and a negative code otherwise.
    bool seek(int64_t frame) override { return frame >= 0 && ov_pcm_seek(file_, frame) == 0; }

private:
    OggVorbis_File* file_;
    StreamInfo info_;
};

}  // namespace

std::unique_ptr<Decoder> openVorbis(const std::string& path, std::string& error) {
    auto* file = new OggVorbis_File{};
    if (ov_fopen(path.c_str(), file) != 0) {
        delete file;
        error = "not a playable Ogg Vorbis file";
        return nullptr;
    }
    vorbis_info* vi = ov_info(file, -1);
    // The same limits as for PCM files: 1..64 channels and 1000..768000 Hz.
    if (!vi || vi->channels < 1 || vi->channels > 64 || vi->rate < 1000 || vi->rate > 768000) {
        ov_clear(file);
        delete file;
        error = "the Ogg Vorbis file has no playable stream";
        return nullptr;
    }
    return std::make_unique<VorbisDecoder>(file);
}

}  // namespace kvr::audio
