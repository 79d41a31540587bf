/*
 * Turns the virtual clock into sound frames. Each advanceTo call pulls the frames owed since the
 * last call from the mixer callback, in blocks. When writeTo has opened a file, it appends them to
 * it and rewrites the header. open and close only attach and detach the callback; frames keep
 * being counted and written, as silence, while nothing is attached.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/headless/headless_backend.h"

namespace kvr::platform::headless {

namespace {

// Little-endian, as WAV requires: 0x12345678 in 4 bytes becomes 78 56 34 12.
void putLe(unsigned char* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

HeadlessAudioDevice::~HeadlessAudioDevice() {
    if (wav_) std::fclose(wav_);
}

bool HeadlessAudioDevice::writeTo(const std::string& path, std::string& error) {
    if (wav_) std::fclose(wav_);
    wav_ = std::fopen(path.c_str(), "wb");
    if (!wav_) {
        error = "cannot write the audio file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The byte count starts again with the new file, but frames_ does not, so the file begins at
    // the current virtual time.
    dataBytes_ = 0;
    writeHeader();
    return true;
}

// The 44-byte header of a 16-bit PCM WAV file at the device's format, with the sizes written
// so far (rewritten after every block, so that the file is complete whenever it is read).
void HeadlessAudioDevice::writeHeader() {
    const AudioFormat f = format_;
    const uint32_t blockAlign = static_cast<uint32_t>(f.channels) * 2;
    // Clamped so that the RIFF size, 36 + data, still fits in 32 bits.
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(dataBytes_, 0xFFFFFFFFu - 36));
    unsigned char h[44];
    std::memcpy(h, "RIFF", 4);
    putLe(h + 4, 36 + data, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe(h + 16, 16, 4);
    putLe(h + 20, 1, 2);  // PCM
    putLe(h + 22, static_cast<uint32_t>(f.channels), 2);
    putLe(h + 24, static_cast<uint32_t>(f.sampleRate), 4);
    // Bytes per second: at 44,100 Hz stereo, blockAlign is 4 and this is 176,400.
    putLe(h + 28, static_cast<uint32_t>(f.sampleRate) * blockAlign, 4);
    putLe(h + 32, blockAlign, 2);
    putLe(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    putLe(h + 40, data, 4);
    // Seeks back to patch the header, then returns to the end so the next samples are appended
    // after the data.
    std::fseek(wav_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, wav_);
    std::fseek(wav_, 0, SEEK_END);
    std::fflush(wav_);
}

// Only the block size is taken from wanted: 0 or less becomes 1024, and advanceTo pulls at most
// that many frames per callback. Never fails.
bool HeadlessAudioDevice::open(const AudioFormat& wanted, AudioCallback callback, std::string&) {
    // The file's format is fixed when it is created: 44,100 Hz stereo, whatever is asked.
    format_.frames = wanted.frames > 0 ? wanted.frames : 1024;
    callback_ = std::move(callback);
    open_ = true;
    return true;
}

void HeadlessAudioDevice::close() {
    open_ = false;
    callback_ = nullptr;
}

void HeadlessAudioDevice::advanceTo(uint64_t ms) {
    // The target is computed from absolute time, so rounding never accumulates. For example, 1000
    // ms is 44,100 frames, pulled as 43 blocks of 1024 and one of 68, and 1 ms is 44 frames.
    const uint64_t target = ms * static_cast<uint64_t>(format_.sampleRate) / 1000;
    const size_t channels = static_cast<size_t>(format_.channels);
    while (frames_ < target) {
        const int n = static_cast<int>(
            std::min<uint64_t>(target - frames_, static_cast<uint64_t>(format_.frames)));
        // Zeroed before each pull, so the block stays silence when no callback is attached.
        buffer_.assign(static_cast<size_t>(n) * channels, 0);
        if (open_ && callback_) callback_(buffer_.data(), n);
        frames_ += static_cast<uint64_t>(n);
        if (wav_) {
            std::fwrite(buffer_.data(), sizeof(int16_t), buffer_.size(), wav_);
            dataBytes_ += buffer_.size() * sizeof(int16_t);
        }
    }
    if (wav_) writeHeader();
}

}  // namespace kvr::platform::headless
