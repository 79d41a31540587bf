// libFuzzer target for the MIDI timing reader: any bytes as a standard MIDI file, its length
// and the tick of a few times.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "audio/midi_timing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto timing = kvr::audio::MidiTiming::read(bytes)) {
        const double length = timing->lengthSeconds();
        for (double s : {0.0, 0.5, length / 2, length, length + 1})
            if (timing->tickAt(s) > timing->lastTick()) __builtin_trap();
    }
    return 0;
}
