// The timing of a standard MIDI file, read from its own events: the tempo map (every tempo
// change of any track) and the tick of the last event, so that a MIDI song has a length in
// seconds and a time can be turned into the tick to seek to. Plain code over bytes; every read
// is bounded by the data, and a damaged track ends where it stops making sense.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kvr::audio {

class MidiTiming {
public:
    struct Tempo {
        int64_t tick = 0;
        uint32_t microsPerQuarter = 500000;
    };

    // Null when `smf` has no "MThd" header with a usable time division.
    static std::optional<MidiTiming> read(std::string_view smf);

    int64_t lastTick() const { return lastTick_; }
    const std::vector<Tempo>& tempos() const { return tempos_; }
    double secondsAt(int64_t tick) const;
    // The tick reached at `seconds` (the last tick at most).
    int64_t tickAt(double seconds) const;
    double lengthSeconds() const { return secondsAt(lastTick_); }

private:
    int division_ = 96;               // ticks per quarter note (metrical time)
    double smpteTicksPerSecond_ = 0;  // SMPTE time: ticks per second; tempo changes do not count
    std::vector<Tempo> tempos_;       // by tick, the first at tick 0
    int64_t lastTick_ = 0;
};

}  // namespace kvr::audio
