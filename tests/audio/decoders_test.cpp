// Each decoder on a file made at test time: what it reports, what it decodes (measured), seeking,
// and the bad files: missing, empty, truncated, mislabelled, damaged, absurd.
#include <gtest/gtest.h>

#include "audio/decoder.h"
#include "audio/sniff.h"
#include "audio/sound_engine.h"
#include "audio_test_util.h"

namespace kvr::audio {
namespace {

using test::Measure;

// Decodes up to `ms` through the engine (resampled to 44.1 kHz stereo) and measures it.
Measure play(std::unique_ptr<Decoder> decoder, int ms, int fromMs = 0) {
    // Each call builds its own device and engine. The start error is not checked, so a failed
    // start only shows as silent measurements. Pulled sound is 44.1 kHz stereo, and fromMs drops
    // its start before measuring.
    test::PulledDevice device;
    SoundEngine engine(device);
    std::string error;
    engine.start(error);
    engine.play(std::move(decoder), {});
    return test::measure(test::slice(device.pull(ms), fromMs, ms));
}

class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        wav_ = dir_.file("sine.wav");
        test::writeSine(wav_, 1000, 2.0);
    }
    // Returns an empty string when the tool is absent or the encoder left no output file; callers
    // skip the test on empty. Any tool name other than "lame" means oggenc. Paths are
    // single-quoted for the shell.
    std::string encoded(const std::string& tool, const std::string& name) {
        const std::string out = dir_.file(name);
        if (tool == "lame") {
            if (!test::haveTool("lame")) return {};
            return test::encode("lame --quiet -b 128 '" + wav_ + "' '" + out + "'", out) ? out : "";
        }
        if (!test::haveTool("oggenc")) return {};
        return test::encode("oggenc -Q -o '" + out + "' '" + wav_ + "'", out) ? out : "";
    }
    test::TempDir dir_;
    std::string wav_;
};

TEST_F(DecoderTest, SineThroughEveryStreamDecoder) {
    // Other rates and channel counts go through the resampler to the same tone.
    const std::string wav22 = dir_.file("sine22.wav");
    // The same 1000 Hz tone at 22050 Hz in stereo, so it must pass through the resampler.
    test::writeSine(wav22, 1000, 2.0, 22050, 2);
    const std::string mp3 = encoded("lame", "sine.mp3");
    const std::string ogg = encoded("oggenc", "sine.ogg");
    if (mp3.empty() || ogg.empty()) GTEST_SKIP() << "lame and oggenc are needed (scripts/setup)";
    struct Case {
        std::string path, format;
    } cases[] = {{wav_, "wav"}, {wav22, "wav"}, {mp3, "mp3"}, {ogg, "ogg"}};
    for (const Case& c : cases) {
        OpenResult r = openDecoder(c.path, {});
        ASSERT_TRUE(r.decoder) << c.path << ": " << r.message;
        EXPECT_EQ(r.decoder->info().format, c.format);
        // The tone is measured from 100 ms to 1500 ms.
        Measure m = play(std::move(r.decoder), 1500, 100);
        EXPECT_NEAR(m.hz, 1000, 5) << c.path;
        // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354. The level must survive
        // decoding and resampling, and come out equal on both channels.
        EXPECT_NEAR(m.left, 0.5 / std::sqrt(2.0), 0.03) << c.path;
        EXPECT_NEAR(m.right, m.left, 0.01) << c.path;
    }
}

TEST_F(DecoderTest, Mp3AccurateLengthAndSampleExactSeek) {
    const std::string mp3 = encoded("lame", "sine.mp3");
    if (mp3.empty()) GTEST_SKIP() << "lame is needed (scripts/setup)";
    OpenResult r = openDecoder(mp3, {});
    ASSERT_TRUE(r.decoder);
    // Two seconds at 44100 Hz is 88200 frames. Seeking to frame 44100 must leave exactly 44100
    // frames to read.
    EXPECT_EQ(r.decoder->info().frames, 88200);  // gapless: the encoder's padding is not counted
    ASSERT_TRUE(r.decoder->seek(44100));
    std::vector<float> rest(100000);
    long total = 0;
    // read returns frames, not floats, and the loop stops at the first result of 0 or less.
    for (long n; (n = r.decoder->read(rest.data(), 4096)) > 0;) total += n;
    EXPECT_EQ(total, 44100);
}

// Accurate mode trusts the encoder's Info tag only while the file is as the encoder wrote it:
// whatever the file, the length is what decodes, and a seek gives the very samples that reading
// up to it gives (a VBR stream's first ones too: its bit reservoir reaches several frames back).
TEST_F(DecoderTest, Mp3AccurateLengthWhateverTheTagSays) {
    if (!test::haveTool("lame")) GTEST_SKIP() << "lame is needed (scripts/setup)";
    const auto lame = [&](const std::string& options, const std::string& name) {
        const std::string out = dir_.file(name);
        return test::encode("lame --quiet " + options + " '" + wav_ + "' '" + out + "'", out)
                   ? test::readBytes(out)
                   : std::string();
    };
    // The CBR and VBR encodings are reused below, both whole and cut or joined, to build the
    // damaged cases.
    const std::string cbr = lame("-b 128", "cbr.mp3"), vbr = lame("-V 4", "vbr.mp3");
    ASSERT_FALSE(cbr.empty() || vbr.empty());
    // An APEv2 tag of its footer alone (32 bytes, no items).
    const std::string ape =
        "APETAGEX" + std::string("\xD0\x07\0\0\x20\0\0\0", 8) + std::string(16, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        bool seeks = true;  // in two joined files libmpg123 seeks a little off what reading gives
    } cases[] = {
        {"tags at both ends", lame("-b 128 --add-id3v2 --tt Title --ta Artist", "tags.mp3")},
        {"variable bit rate", vbr},
        {"APE tag at the end", cbr + ape},
        {"no Info tag", lame("-b 128 -t", "plain.mp3")},
        {"cut short", cbr.substr(0, cbr.size() * 3 / 5)},
        {"two files joined", cbr + vbr, false},
    };
    // For each case the file is decoded to the end, and the reported length must equal the frames
    // read. Then a fresh decoder seeks to a third of the length plus 77 frames. The next 3000
    // frames must match the same span of the full read within 1e-4. For a file of 88200 frames,
    // the seek is to frame 29477.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        const std::string path = dir_.file("case.mp3");
        test::writeBytes(path, c.bytes);
        OpenResult r = openDecoder(path, {});
        ASSERT_TRUE(r.decoder) << r.message;
        const auto channels = static_cast<size_t>(r.decoder->info().channels);
        // read counts frames, so the buffer and each copied run are frames × channels floats.
        std::vector<float> all, chunk(4096 * channels);
        for (long n; (n = r.decoder->read(chunk.data(), 4096)) > 0;)
            all.insert(all.end(), chunk.begin(), chunk.begin() + n * static_cast<long>(channels));
        const size_t frames = all.size() / channels;
        EXPECT_EQ(r.decoder->info().frames, static_cast<int64_t>(frames));
        if (!c.seeks) continue;

        const size_t at = frames / 3 + 77;
        // A newly opened decoder is used, so the seek starts from an open file and not from the
        // end of the earlier read.
        OpenResult again = openDecoder(path, {});
        ASSERT_TRUE(again.decoder->seek(static_cast<int64_t>(at)));
        ASSERT_EQ(again.decoder->read(chunk.data(), 3000), 3000);
        float worst = 0;
        for (size_t i = 0; i < 3000 * channels; ++i)
            worst = std::max(worst, std::abs(chunk[i] - all[at * channels + i]));
        EXPECT_LT(worst, 1e-4f);
    }
}

// The file is named .wav but holds MP3 bytes. openDecoder must report mp3 from the content, and
// play the tone.
TEST_F(DecoderTest, ContentWinsOverTheName) {
    const std::string mp3 = encoded("lame", "sine.mp3");
    if (mp3.empty()) GTEST_SKIP() << "lame is needed (scripts/setup)";
    const std::string disguised = dir_.file("really-mp3.wav");
    std::filesystem::copy_file(mp3, disguised);
    OpenResult r = openDecoder(disguised, {});
    ASSERT_TRUE(r.decoder) << r.message;
    EXPECT_EQ(r.decoder->info().format, "mp3");
    EXPECT_NEAR(play(std::move(r.decoder), 500, 100).hz, 1000, 5);
}

TEST_F(DecoderTest, TrackerModulePlaysItsPattern) {
    const std::string mod = dir_.file("tiny.mod");
    test::writeBytes(mod, test::tinyModule());
    OpenResult r = openDecoder(mod, {});
    ASSERT_TRUE(r.decoder) << r.message;
    EXPECT_EQ(r.decoder->info().format, "module");
    // The module's single pattern is expected to last about 7.68 s, within 0.05 s.
    EXPECT_NEAR(static_cast<double>(r.decoder->info().frames) / 44100, 7.68, 0.05);
    Measure m = play(std::move(r.decoder), 1000, 100);
    // The module's sample is a square wave, so the test only checks that there is sound and that
    // it crosses zero faster than 100 times a second.
    EXPECT_GT(m.left, 0.02);
    EXPECT_GT(m.hz, 100);
}

TEST_F(DecoderTest, MidiThroughTheSoundfont) {
    // The test is skipped when no soundfont file is at kDefaultSoundfont.
    if (!std::filesystem::exists(kDefaultSoundfont)) GTEST_SKIP() << "no General MIDI soundfont";
    const std::string mid = dir_.file("tiny.mid");
    test::writeBytes(mid, test::tinyMidi());
    // And the same song in a RIFF MIDI file, named as if it were a wave.
    std::string riff = "RIFF" + std::string(4, '\0') + "RMID" + "data";
    const std::string midi = test::tinyMidi();
    // The data chunk's length is four little-endian bytes with only the lowest one set, because
    // the MIDI bytes are short. The file is named .wav, so the test also checks that content picks
    // the MIDI decoder.
    riff += std::string{static_cast<char>(midi.size()), 0, 0, 0} + midi;
    const std::string rmi = dir_.file("tiny-rmi.wav");
    test::writeBytes(rmi, riff);
    for (const std::string& path : {mid, rmi}) {
        OpenResult r = openDecoder(path, {});
        ASSERT_TRUE(r.decoder) << path << ": " << r.message;
        EXPECT_EQ(r.decoder->info().format, "midi");
        test::PulledDevice device;
        SoundEngine engine(device);
        std::string error;
        engine.start(error);
        engine.play(std::move(r.decoder), {});
        // The note lasts one beat, which is 500 ms at 120 beats per minute. So 50–450 ms must be
        // audible and 1.5–2 s silent. Within the 5 s pulled, poll must report exactly one entry,
        // taken as the song's end.
        auto out = device.pull(5000);
        EXPECT_GT(test::measure(test::slice(out, 50, 450)).left, 0.01) << path;      // the note
        EXPECT_LT(test::measure(test::slice(out, 1500, 2000)).left, 0.001) << path;  // then quiet
        EXPECT_EQ(engine.poll().size(), 1u) << path;                                 // and it ends
    }
}

// Each case gives the error openDecoder must return. A missing path and the folder itself give
// NotFound. An empty file gives UnknownFormat. Plain text named .ogg, a module header followed by
// junk, a cut-off MIDI header, and a good MIDI file with a soundfont path that does not exist all
// give LoadFailed. Every failure must carry a message.
TEST_F(DecoderTest, BadFilesFailWithTheirReason) {
    const std::string empty = dir_.file("empty.wav");
    test::writeBytes(empty, "");
    const std::string text = dir_.file("notes.ogg");
    test::writeBytes(text, "these are not sounds at all, only words in a file");
    const std::string absurd = dir_.file("absurd.xm");
    test::writeBytes(absurd, "Extended Module: " + std::string(400, '\xFF'));
    const std::string midi = dir_.file("song.mid");
    test::writeBytes(midi, test::tinyMidi());
    const std::string badMidi = dir_.file("bad.mid");
    test::writeBytes(badMidi, "MThd\x00\x00");
    struct Case {
        std::string path;
        DecoderOptions options;
        OpenError error;
    } cases[] = {
        {dir_.file("missing.wav"), {}, OpenError::NotFound},
        {dir_.file(""), {}, OpenError::NotFound},
        {empty, {}, OpenError::UnknownFormat},
        {text, {}, OpenError::LoadFailed},
        {absurd, {}, OpenError::LoadFailed},
        {badMidi, {}, OpenError::LoadFailed},
        {midi, {dir_.file("no-such.sf2"), true}, OpenError::LoadFailed},
    };
    for (const Case& c : cases) {
        OpenResult r = openDecoder(c.path, c.options);
        EXPECT_FALSE(r.decoder) << c.path;
        EXPECT_EQ(r.error, c.error) << c.path;
        EXPECT_FALSE(r.message.empty()) << c.path;
    }
    // The soundfont failure's message must name the soundfont, so the user can tell which file was
    // missing.
    EXPECT_NE(openDecoder(midi, {dir_.file("no-such.sf2"), true}).message.find("soundfont"),
              std::string::npos);
}

TEST_F(DecoderTest, DamagedStreamsPlayWhatTheyCan) {
    const std::string mp3 = encoded("lame", "sine.mp3");
    if (mp3.empty()) GTEST_SKIP() << "lame is needed (scripts/setup)";
    std::string bytes;
    {
        std::ifstream in(mp3, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A run of garbage in the middle (a broken frame), and a copy cut off halfway.
    std::string corrupt = bytes;
    // 700 bytes from the middle of the MP3 are overwritten with one repeated byte, breaking the
    // frames there.
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 700; ++i) corrupt[i] = '\x5A';
    const std::string damaged = dir_.file("damaged.mp3"), cut = dir_.file("cut.mp3");
    test::writeBytes(damaged, corrupt);
    test::writeBytes(cut, bytes.substr(0, bytes.size() / 2));
    const std::string cutWav = dir_.file("cut.wav");
    {
        std::ifstream in(wav_, std::ios::binary);
        std::string w(std::istreambuf_iterator<char>(in), {});
        // The WAV is cut to a quarter of its bytes, so its header describes more data than
        // follows. It must still open and play.
        test::writeBytes(cutWav, w.substr(0, w.size() / 4));
    }
    for (const std::string& path : {damaged, cut, cutWav}) {
        OpenResult r = openDecoder(path, {});
        ASSERT_TRUE(r.decoder) << path << ": " << r.message;
        test::PulledDevice device;
        SoundEngine engine(device);
        std::string error;
        engine.start(error);
        engine.play(std::move(r.decoder), {});
        auto out = device.pull(2500);
        // All three files keep their start intact, so only 50–300 ms is measured. Within 2.5 s,
        // poll must report one end, whatever the damage.
        EXPECT_NEAR(test::measure(test::slice(out, 50, 300)).hz, 1000, 10) << path;
        EXPECT_EQ(engine.poll().size(), 1u) << path;  // it ends, however it was damaged
    }
}

// kindFromContent takes the leading bytes and the file size. RIFF files are told apart by the form
// type after the size field, and a frame header with an invalid bit rate is rejected. kindFromName
// goes by the extension in any case, and a dot in a folder name does not count.
TEST(Sniff, KindsByContentAndName) {
    EXPECT_EQ(kindFromContent(std::string("RIFF\0\0\0\0WAVEfmt ", 16), 100), SoundKind::Pcm);
    EXPECT_EQ(kindFromContent(std::string("RIFF\0\0\0\0RMIDdata", 16), 100), SoundKind::Midi);
    EXPECT_EQ(kindFromContent("ID3\x04", 100), SoundKind::Mp3);
    EXPECT_EQ(kindFromContent("\xFF\xFB\x90\x64", 100), SoundKind::Mp3);
    EXPECT_EQ(kindFromContent("\xFF\xFF\xFF\xFF", 100), SoundKind::Unknown);  // bad bit rate
    EXPECT_EQ(kindFromContent("OggS", 100), SoundKind::Vorbis);
    EXPECT_EQ(kindFromContent(test::tinyModule(), test::tinyModule().size()), SoundKind::Module);
    EXPECT_EQ(kindFromName("C/Music/Song.MP3"), SoundKind::Mp3);
    EXPECT_EQ(kindFromName("a.dir/noext"), SoundKind::Unknown);
    EXPECT_EQ(kindFromName("x.RMI"), SoundKind::Midi);
}

}  // namespace
}  // namespace kvr::audio
