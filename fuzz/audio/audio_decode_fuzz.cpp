// libFuzzer target for the sound decoders: the input becomes a file that is opened, decoded
// (through the resampler to the mixer's format), sought and decoded again. The first byte picks
// how the file is named, so that the name-based choice and FFmpeg get their share; the decoder
// is still chosen by content first, as the player does. MIDI needs a soundfont and is left out.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/decoder.h"
#include "audio/voice_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kvr::audio;
    if (size < 1) return 0;
    static const char* const kNames[] = {".wav", ".mp3", ".ogg", ".xm", ".wma", ".bin"};
    const std::string path = "/tmp/kvr-audio-fuzz-" + std::to_string(::getpid()) +
                             kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    DecoderOptions options;
    options.soundfont = "/nonexistent.sf2";
    OpenResult r = openDecoder(path, options);
    if (r.decoder && r.decoder->info().format != "midi") {
        Decoder* d = r.decoder.get();
        float buffer[4096 * 8];
        const long frames = 4096 / std::max(1, d->info().channels);
        for (int i = 0; i < 8 && d->read(buffer, frames) > 0; ++i) {
        }
        d->seek(d->info().frames > 0 ? d->info().frames / 2 : 1000);
        d->read(buffer, frames);
        d->seek(0);
        // Through the stream: stereo, resampled, looped once around.
        VoiceStream stream(std::move(r.decoder), true);
        stream.fill();
        float out[2048];
        stream.ring().read(out, 1024);
        stream.fill();
    }
    std::remove(path.c_str());
    return 0;
}
