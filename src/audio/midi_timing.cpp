/*
 * Builds a MidiTiming from the bytes of a standard MIDI file. read() checks the MThd header and
 * time division, then walks every chunk; for each MTrk chunk, readTrack() collects tempo events
 * and the tick of the last event. The tempos are then sorted and one is made to start at tick 0.
 * secondsAt() sums tempo spans up to a tick, and tickAt() walks the same spans from a time; SMPTE
 * files skip the tempo map and use a fixed tick rate.
 */
#include "audio/midi_timing.h"

#include <algorithm>

namespace kvr::audio {

namespace {

// Big-endian value of `bytes` bytes starting at `at`, e.g. 07 A1 20 gives 500000; the caller keeps
// these bytes within `s`.
uint32_t be(std::string_view s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

class TrackReader {
public:
    explicit TrackReader(std::string_view data) : data_(data) {}
    bool atEnd() const { return at_ >= data_.size(); }
    bool byte(uint8_t& b) {
        if (at_ >= data_.size()) return false;
        b = static_cast<uint8_t>(data_[at_++]);
        return true;
    }
    // A variable-length quantity: at most four bytes.
    bool quantity(uint32_t& v) {
        v = 0;
        // Each byte gives seven bits, and a set high bit means more bytes follow, so 81 00 gives
        // 128. A quantity still continuing after four bytes is refused.
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!byte(b)) return false;
            v = v << 7 | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    bool skip(size_t n) {
        // Compared against what is left rather than computing at_ + n, so a huge n cannot wrap.
        if (n > data_.size() - at_) return false;
        at_ += n;
        return true;
    }
    std::string_view take(size_t n) {
        const std::string_view s = data_.substr(at_, n);
        at_ += s.size();
        return s;
    }

private:
    std::string_view data_;
    size_t at_ = 0;
};

// Reads one track's events; tempo changes go to `tempos`. Returns the tick of its last event.
int64_t readTrack(std::string_view data, std::vector<MidiTiming::Tempo>& tempos) {
    TrackReader r(data);
    int64_t tick = 0, last = 0;
    uint8_t status = 0;
    while (!r.atEnd()) {
        uint32_t delta;
        if (!r.quantity(delta)) break;
        tick += delta;
        uint8_t b;
        if (!r.byte(b)) break;
        // A byte below 0x80 is a data byte under running status. Status bytes 0xC0 to 0xDF carry
        // one data byte, which is `b` itself; all other channel statuses carry one more.
        if (b < 0x80) {
            if (status == 0) break;  // a data byte without a status to run on
            // Running status: `b` is the first data byte.
            if (!((status & 0xE0) == 0xC0) && !r.skip(1)) break;
            last = tick;
            continue;
        }
        if (b == 0xFF) {
            uint8_t type;
            uint32_t length;
            if (!r.byte(type) || !r.quantity(length)) break;
            const std::string_view body = r.take(length);
            if (body.size() != length) break;
            last = tick;
            if (type == 0x2F) break;  // end of track
            if (type == 0x51 && length == 3) tempos.push_back({tick, be(body, 0, 3)});
            continue;
        }
        if (b == 0xF0 || b == 0xF7) {
            uint32_t length;
            if (!r.quantity(length) || !r.skip(length)) break;
            last = tick;
            continue;
        }
        if (b > 0xF0) break;  // no other system message belongs in a file
        // Only channel messages set running status; meta and system exclusive events leave it as
        // it was.
        status = b;
        if (!r.skip((b & 0xE0) == 0xC0 ? 1 : 2)) break;
        last = tick;
    }
    return last;
}

}  // namespace

std::optional<MidiTiming> MidiTiming::read(std::string_view smf) {
    if (smf.size() < 14 || smf.substr(0, 4) != "MThd") return std::nullopt;
    const uint32_t headerSize = be(smf, 4, 4);
    if (headerSize < 6 || headerSize > smf.size() - 8) return std::nullopt;
    const uint32_t division = be(smf, 12, 2);
    MidiTiming timing;
    if (division & 0x8000) {
        // SMPTE: frames per second (negative, in the high byte) × ticks per frame.
        const int fps = -static_cast<int8_t>(division >> 8);
        const int perFrame = static_cast<int>(division & 0xFF);
        if (fps <= 0 || perFrame == 0) return std::nullopt;
        timing.smpteTicksPerSecond_ = (fps == 29 ? 29.97 : fps) * perFrame;
    } else {
        if (division == 0) return std::nullopt;
        timing.division_ = static_cast<int>(division);
    }
    size_t at = 8 + headerSize;
    while (smf.size() - at >= 8) {
        const uint32_t size = be(smf, at + 4, 4);
        const std::string_view body = smf.substr(at + 8, size);  // a cut chunk reads what is there
        if (smf.substr(at, 4) == "MTrk")
            timing.lastTick_ = std::max(timing.lastTick_, readTrack(body, timing.tempos_));
        // A chunk whose size passes the end of the data has been read as far as it goes, and it
        // ends the walk.
        if (size > smf.size() - at - 8) break;
        at += 8 + size;
    }
    // The sort is stable, so tempos on the same tick keep track order, and secondsAt gives the
    // earlier ones a zero-length span.
    std::stable_sort(timing.tempos_.begin(), timing.tempos_.end(),
                     [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    // When no tempo falls at tick 0, the default of 500000 microseconds per quarter covers the
    // start.
    if (timing.tempos_.empty() || timing.tempos_.front().tick != 0)
        timing.tempos_.insert(timing.tempos_.begin(), Tempo{});
    // A zero tempo would make secondsPerTick zero in tickAt, which then divides by it.
    for (Tempo& t : timing.tempos_)
        if (t.microsPerQuarter == 0) t.microsPerQuarter = 1;
    return timing;
}

// E.g. at division 96 and 500000 microseconds per quarter, tick 192 is 192 × 0.5 / 96 = 1.0 s.
// Past the last change the last tempo runs on, and a tick of 0 or less gives 0.
double MidiTiming::secondsAt(int64_t tick) const {
    if (smpteTicksPerSecond_ > 0) return static_cast<double>(tick) / smpteTicksPerSecond_;
    double seconds = 0;
    for (size_t i = 0; i < tempos_.size(); ++i) {
        const int64_t from = tempos_[i].tick;
        if (from >= tick) break;
        const int64_t to = i + 1 < tempos_.size() ? std::min(tempos_[i + 1].tick, tick) : tick;
        seconds += static_cast<double>(to - from) * tempos_[i].microsPerQuarter / 1e6 / division_;
    }
    return seconds;
}

int64_t MidiTiming::tickAt(double seconds) const {
    // Negative, zero and NaN times all give tick 0.
    if (!(seconds > 0)) return 0;
    if (smpteTicksPerSecond_ > 0)
        return std::min(lastTick_, static_cast<int64_t>(seconds * smpteTicksPerSecond_));
    double elapsed = 0;
    for (size_t i = 0; i < tempos_.size(); ++i) {
        const double secondsPerTick = tempos_[i].microsPerQuarter / 1e6 / division_;
        // Tempo changes at or after the last tick are ignored, so the span reaching the last tick
        // takes all the remaining time, capped at lastTick_.
        const bool lastSpan = i + 1 >= tempos_.size() || tempos_[i + 1].tick >= lastTick_;
        const int64_t end = lastSpan ? lastTick_ : tempos_[i + 1].tick;
        const double span = static_cast<double>(end - tempos_[i].tick) * secondsPerTick;
        if (lastSpan || seconds < elapsed + span) {
            const double ticks = (seconds - elapsed) / secondsPerTick;
            // The 9e15 cap keeps the cast inside int64_t for huge times; at division 96 and 500000
            // microseconds per quarter, 1 s gives 192 ticks.
            return std::min(lastTick_,
                            tempos_[i].tick + static_cast<int64_t>(std::min(ticks, 9e15)));
        }
        elapsed += span;
    }
    return lastTick_;
}

}  // namespace kvr::audio
