// MPEG audio (MP1, MP2, MP3) through libmpg123. In accurate mode the length is exact (gapless,
// without the encoder's padding): from the encoder's Info tag when the file is as the encoder
// wrote it, else from a scan of the whole file when it is opened. Seeking is sample-exact either
// way (libmpg123 reads forward from the last frame it knows, never guesses).
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>

#include "audio/decoders.h"
#include "audio/mp3_info_tag.h"

namespace kvr::audio {

namespace {

// The file is read through a buffer of our own: libmpg123 asks for every frame header and body
// separately, and a system call for each would cost as much again as a good part of decoding.
constexpr size_t kReadBuffer = 64 * 1024;

mpg123_ssize_t readFile(void* handle, void* buffer, size_t bytes) {
    auto* file = static_cast<std::FILE*>(handle);
    const size_t got = std::fread(buffer, 1, bytes, file);
    if (got == 0 && std::ferror(file)) return -1;
    return static_cast<mpg123_ssize_t>(got);
}

off_t seekFile(void* handle, off_t offset, int whence) {
    auto* file = static_cast<std::FILE*>(handle);
    if (fseeko(file, offset, whence) != 0) return -1;
    return ftello(file);
}

// Reads `bytes.size()` bytes at `offset` without moving the stream's position; false when fewer
// came.
bool readAt(std::FILE* file, int64_t offset, std::span<unsigned char> bytes) {
    const ssize_t got =
        ::pread(fileno(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    return got == static_cast<ssize_t>(bytes.size());
}

// The frame count of the file's Info tag when its byte count is exactly the stream's size between
// the tags: the file was neither cut short, nor added to, since it was encoded. A tag that gives
// no byte count, or any other doubt, and the file is scanned instead.
int64_t trustedInfoTagFrames(std::FILE* file) {
    struct stat st {};
    if (::fstat(fileno(file), &st) != 0 || st.st_size < 64) return -1;
    const int64_t fileSize = st.st_size;
    std::array<unsigned char, 10> head{};
    if (!readAt(file, 0, head)) return -1;
    const int64_t start = id3v2TagSize(head);
    std::array<unsigned char, 64> frame{};
    if (start + static_cast<int64_t>(frame.size()) > fileSize || !readAt(file, start, frame))
        return -1;
    const std::optional<Mp3InfoTag> tag = readMp3InfoTag(frame);
    if (!tag) return -1;
    std::array<unsigned char, kTrailerBytes> tail{};
    const size_t tailSize = static_cast<size_t>(std::min<int64_t>(fileSize, kTrailerBytes));
    if (!readAt(file, fileSize - static_cast<int64_t>(tailSize), std::span(tail).first(tailSize)))
        return -1;
    const int64_t end = fileSize - trailingTagsSize(std::span(tail).first(tailSize));
    return end - start == tag->bytes ? tag->frames : -1;
}

class Mpg123Decoder : public Decoder {
public:
    Mpg123Decoder(mpg123_handle* handle, std::FILE* file, long rate, int channels)
        : handle_(handle), file_(file) {
        info_.sampleRate = static_cast<int>(rate);
        info_.channels = channels;
        off_t length = mpg123_length(handle_);
        info_.frames = length > 0 ? static_cast<int64_t>(length) : -1;
        info_.format = "mp3";
        mpg123_frameinfo2 frame{};
        if (mpg123_info2(handle_, &frame) == MPG123_OK) {
            info_.bitrateKbps = frame.bitrate;
            info_.mpegVersion = frame.version == MPG123_1_0   ? 1
                                : frame.version == MPG123_2_0 ? 2
                                : frame.version == MPG123_2_5 ? 4
                                                              : 0;
            info_.mpegLayer = frame.layer;
            info_.channelMode = static_cast<int>(frame.mode);
        }
    }
    ~Mpg123Decoder() override {
        mpg123_close(handle_);
        mpg123_delete(handle_);
        std::fclose(file_);
    }
    const StreamInfo& info() const override { return info_; }
    long read(float* out, long frames) override {
        if (ended_ || frames <= 0) return 0;
        const size_t bytesPerFrame = sizeof(float) * static_cast<size_t>(info_.channels);
        size_t done = 0;
        int rc = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out),
                             static_cast<size_t>(frames) * bytesPerFrame, &done);
        if (rc == MPG123_NEW_FORMAT) {
            // The stream changed its rate or channels midway: what follows is not played.
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(handle_, &rate, &channels, &encoding);
            if (rate != info_.sampleRate || channels != info_.channels) ended_ = true;
        } else if (rc != MPG123_OK && done == 0) {
            ended_ = true;  // the end, or damage it cannot get past
        }
        return static_cast<long>(done / bytesPerFrame);
    }
    bool seek(int64_t frame) override {
        if (frame < 0) return false;
        if (mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET) < 0) return false;
        ended_ = false;
        return true;
    }

private:
    mpg123_handle* handle_;
    std::FILE* file_;  // read by the handle; closed after it
    StreamInfo info_;
    bool ended_ = false;
};

}  // namespace

std::unique_ptr<Decoder> openMpg123(const std::string& path, bool accurate, std::string& error) {
    int rc = MPG123_OK;
    mpg123_handle* h = mpg123_new(nullptr, &rc);
    if (!h) {
        error = "the MP3 decoder cannot start";
        return nullptr;
    }
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // After a seek, Layer III frames before the target are decoded and dropped so that the bit
    // reservoir (up to 511 bytes back, several frames of a low-rate VBR stream) and the overlap
    // are filled: with libmpg123's default of 4, a VBR file sounded silent for some 40 ms after a
    // seek. 16 frames cover the smallest MPEG 1 frames with room to spare and cost well under a
    // millisecond per seek.
    mpg123_param(h, MPG123_PREFRAMES, 16, 0);
    // Float output at whatever rate and channel count the file has.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "not a playable MPEG audio file";
        mpg123_delete(h);
        return nullptr;
    }
    std::setvbuf(file, nullptr, _IOFBF, kReadBuffer);
    const int64_t taggedFrames = accurate ? trustedInfoTagFrames(file) : -1;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_replace_reader_handle(h, readFile, seekFile, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, file) != MPG123_OK ||
        mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels < 1 || channels > 2) {
        error = "not a playable MPEG audio file";
        mpg123_close(h);
        mpg123_delete(h);
        std::fclose(file);
        return nullptr;
    }
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_FLOAT_32);
    // libmpg123 takes its frame count from the same tag; scanning would only count it again.
    if (accurate && (taggedFrames <= 0 || mpg123_framelength(h) != taggedFrames)) mpg123_scan(h);
    return std::make_unique<Mpg123Decoder>(h, file, rate, channels);
}

}  // namespace kvr::audio
