// The MIDI timing reader: lengths through tempo changes and SMPTE time, ticks for times, and
// damaged files that stop where they stop making sense. Also a MIDI song's length and seeking
// through the decoder.
#include "audio/midi_timing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "audio/decoder.h"
#include "audio_test_util.h"

namespace kvr::audio {
namespace {

std::string be32(uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}
std::string header(int format, int tracks, int division) {
    return std::string("MThd") + be32(6) +
           std::string{0,
                       static_cast<char>(format),
                       0,
                       static_cast<char>(tracks),
                       static_cast<char>(division >> 8),
                       static_cast<char>(division)};
}
std::string track(const std::string& events) { return "MTrk" + be32(events.size()) + events; }

// 120 bpm for one quarter (0.5 s), then 240 bpm for two quarters (0.5 s); the tempo map is in the
// first track, a note with running status and a system exclusive message in the second.
std::string twoTempos() {
    const std::string tempo = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) +
                              std::string("\x60\xFF\x51\x03\x03\xD0\x90", 7) +
                              std::string("\x81\x40\xFF\x2F\x00", 5);
    const std::string notes = std::string("\x00\xC0\x00\x00\x90\x45\x64\x60\x45\x00", 10) +
                              std::string("\x00\xF0\x02\x7E\xF7\x00\xFF\x2F\x00", 9);
    return header(1, 2, 96) + track(tempo) + track(notes);
}

TEST(MidiTiming, LengthsAndTicks) {
    const std::optional<MidiTiming> t = MidiTiming::read(twoTempos());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->lastTick(), 288);
    EXPECT_DOUBLE_EQ(t->lengthSeconds(), 1.0);
    EXPECT_DOUBLE_EQ(t->secondsAt(96), 0.5);
    EXPECT_EQ(t->tickAt(0.25), 48);
    EXPECT_EQ(t->tickAt(0.75), 192);
    EXPECT_EQ(t->tickAt(5.0), 288) << "never past the end";
    EXPECT_EQ(t->tickAt(-1.0), 0);

    // SMPTE: 25 frames a second of 40 ticks; tempo changes do not count.
    const std::string smpte =
        header(0, 1, 0xE728) + track(std::string("\x00\xFF\x51\x03\x03\xD0\x90", 7) +
                                     std::string("\x83\x60\xFF\x2F\x00", 5));
    ASSERT_TRUE(MidiTiming::read(smpte));
    EXPECT_DOUBLE_EQ(MidiTiming::read(smpte)->lengthSeconds(), 0.48);
}

TEST(MidiTiming, DamagedFiles) {
    struct Case {
        const char* what;
        std::string bytes;
        bool readable;
        double seconds;
    };
    const std::string good = twoTempos();
    const Case cases[] = {
        {"no header", "MTrk" + be32(0), false, 0},
        {"header cut short", good.substr(0, 12), false, 0},
        {"division 0", header(0, 1, 0) + track(std::string("\x60\xFF\x2F\x00", 4)), false, 0},
        {"track cut inside an event: what was read counts", good.substr(0, good.size() - 12), true,
         1.0},
        {"data byte without a status ends the track",
         header(0, 1, 96) + track(std::string("\x60\x45\x00\x60\xFF\x2F\x00", 7)), true, 0},
        {"endless quantity",
         header(0, 1, 96) + track(std::string("\x60\x90\x45\x64\xFF\xFF\xFF\xFF\x7F", 9)), true,
         0.5},
        {"chunk longer than the file",
         header(0, 1, 96) + "MTrk" + be32(1000) + std::string("\x60\x90\x45\x64", 4), true, 0.5},
        {"meta length past the end",
         header(0, 1, 96) + track(std::string("\x60\xFF\x01\x7F\x41", 5)), true, 0},
    };
    for (const Case& c : cases) {
        const std::optional<MidiTiming> t = MidiTiming::read(c.bytes);
        ASSERT_EQ(t.has_value(), c.readable) << c.what;
        if (t) {
            EXPECT_DOUBLE_EQ(t->lengthSeconds(), c.seconds) << c.what;
        }
    }
}

TEST(MidiTiming, DecoderKnowsTheLengthAndSeeks) {
    if (!std::filesystem::exists(kDefaultSoundfont)) GTEST_SKIP() << "no General MIDI soundfont";
    test::TempDir dir;
    const std::string path = dir.file("tempos.mid");
    test::writeBytes(path, twoTempos());
    OpenResult r = openDecoder(path, {});
    ASSERT_TRUE(r.decoder) << r.message;
    // One second of events and half a second for the last notes to fade.
    const int64_t length = 44100 + 22050;
    EXPECT_EQ(r.decoder->info().frames, length);
    auto readAll = [&](Decoder& d) {
        std::vector<float> buffer(2 * 1000);
        int64_t total = 0;
        for (long n; (n = d.read(buffer.data(), 1000)) > 0;) total += n;
        return total;
    };
    EXPECT_EQ(readAll(*r.decoder), length);
    ASSERT_TRUE(r.decoder->seek(33075));  // 0.75 s
    EXPECT_EQ(readAll(*r.decoder), length - 33075);
    ASSERT_TRUE(r.decoder->seek(0));
    EXPECT_EQ(readAll(*r.decoder), length);
}

}  // namespace
}  // namespace kvr::audio
