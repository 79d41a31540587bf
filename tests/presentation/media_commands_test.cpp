// The media commands against a real playback service on a device the test pulls: what plays,
// loops and stops, the volume, the song list's files and total time, the engine restart, and the
// stream variables with their mirror objects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "../audio/audio_test_util.h"
#include "audio/media_actions.h"
#include "audio/playback_service.h"
#include "audio/song_list.h"
#include "harness.h"
#include "presentation/media_playback.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

// Each test gets a new fixture. The audio files are written and the engine started in SetUp, so
// every test begins with the Main page entered and both media services wired into the presenter.
struct MediaCommands : ::testing::Test {
    Harness h;
    audio::test::TempDir dir;
    audio::test::PulledDevice device;
    // This is declared after h and device because members are initialised in declaration order,
    // and the service takes the device and the addresses of the harness's messages and loop.
    audio::PlaybackService service{
        device, audio::PlaybackHost{&h.messages, nullptr, &h.loop, false}, {}};
    // The fixture owns the actions object; the presenter only receives its raw pointer through
    // services().
    std::unique_ptr<audio::MediaActions> actions;

    void SetUp() override {
        // The third argument is the length in seconds, which the tests rely on: tone.wav lasts 0.5
        // s, one.ogg 1 s, three.ogg 3 s and the CD track 2 s.
        audio::test::writeSine(dir.file("tone.wav"), 1000, 0.5);
        audio::test::writeSine(dir.file("one.ogg"), 500, 1.0);  // WAV content, stream slot
        audio::test::writeSine(dir.file("three.ogg"), 700, 3.0);
        std::filesystem::create_directories(dir.file("cd"));
        audio::test::writeSine(dir.file("cd/Track01.wav"), 440, 2.0);
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_EQ(service.startEngine(1), 1);
        // The CD opener reads the cd folder, whose only file is Track01.wav; that is why CDPlay
        // later reports track 1.
        service.setCdOpener(audio::PlaybackService::cdOpenerFor(dir.file("cd"), {}, nullptr));
        document::Page& page = h.addPage("Main");
        // The objects named after the variables let tests check that a published value is also
        // copied into the object's text.
        Harness::add(page, KIND_TEXT, "CBK_Volume", {0, 0, 50, 20});
        Harness::add(page, KIND_TEXT, "CBK_ID3Song", {0, 20, 150, 40});
        Presenter& p = h.make();
        // Both services are set before enterStartPage so the start page already sees them.
        p.services().audio = &service;
        actions = std::make_unique<audio::MediaActions>(service, audio::MediaHost{});
        p.services().mediaActions = actions.get();
        p.enterStartPage(0);
    }
    // ASSERT_TRUE returns only from this helper, not from the test; the failure is still recorded,
    // with the script attached.
    void run(const std::string& script) { ASSERT_TRUE(h.run(script)) << script; }
    std::string path(const std::string& name) { return dir.file(name); }
    // Pulls `ms` of sound and lets the service see what ended.
    void play(int ms) {
        // The order matters: poll runs after the pull, so a sound that ran out during these
        // milliseconds is already reported as ended.
        device.pull(ms);
        service.poll();
    }
    ObjectRecord* object(const std::string& name) { return h.presenter->findTarget(name); }
};

TEST_F(MediaCommands, VolumeIsClampedAndPublished) {
    struct Step {
        const char* script;
        int volume;
    };
    // In this chain a number sets the volume rather than adding to it (100 then "3" gives 3). 150
    // and -5 are clamped to 100 and 0, and the empty argument takes 98 to 100.
    const Step steps[] = {{"VolumeUp(\"98\")", 98},   {"VolumeUp(\"\")", 100},
                          {"VolumeUp(\"150\")", 100}, {"VolumeUp(\"3\")", 3},
                          {"VolumeDown()", 0},        {"VolumeUp(\"-5\")", 0}};
    for (const Step& s : steps) {
        run(s.script);
        EXPECT_EQ(service.volume(), s.volume) << s.script;
        EXPECT_EQ(h.number("CBK_Volume"), s.volume) << s.script;
        EXPECT_EQ(object("CBK_Volume")->text, std::to_string(s.volume)) << s.script;
    }
}

// WavePlay uses slot 2 and AudioOpen slot 1. With lower-case "loop" the 0.5 s tone has ended after
// 800 ms; with "LOOP" it is still playing.
TEST_F(MediaCommands, WavePlayLoopsOnlyWithUpperCaseLoop) {
    run("WavePlay(\"" + path("tone.wav") + "\",\"loop\")");
    EXPECT_TRUE(service.playing(2));
    play(800);
    EXPECT_FALSE(service.playing(2));
    run("WavePlay(\"" + path("tone.wav") + "\",\"LOOP\")");
    play(800);
    EXPECT_TRUE(service.playing(2));
    // WaveStop takes effect at once, without a poll.
    run("WaveStop()");
    EXPECT_FALSE(service.playing(2));
}

TEST_F(MediaCommands, PlaySoundStopsTheStreamAndTheCd) {
    run("AudioOpen(\"" + path("three.ogg") + "\",\"\")");
    run("CDPlay()");
    EXPECT_TRUE(service.playing(1));
    EXPECT_TRUE(service.cdPlaying());
    EXPECT_EQ(h.number("CBK_MP3Name"), 1);  // the CD's track
    // PlaySound must end both the stream in slot 1 and the CD before it plays the wave in slot 2.
    run("PlaySound(\"" + path("tone.wav") + "\")");
    EXPECT_FALSE(service.playing(1));
    EXPECT_FALSE(service.cdPlaying());
    EXPECT_TRUE(service.playing(2));
    // The measured left-channel level of 200 ms shows that the wave really reaches the device.
    EXPECT_GT(audio::test::measure(device.pull(200)).left, 0.1);
}

TEST_F(MediaCommands, AudioRewindAbsoluteAndRelative) {
    run("AudioOpen(\"" + path("three.ogg") + "\",\"\")");
    // The first argument is in seconds. Absolute 1 gives 1000 ms, RELATIVE adds 1 s to give 2000,
    // and 2000 + 10000 is clamped to the 3000 ms length of three.ogg.
    run("AudioRewind(\"1\",\"\")");
    EXPECT_EQ(service.position(1), 1000);
    run("AudioRewind(\"1\",\"RELATIVE\")");
    EXPECT_EQ(service.position(1), 2000);
    run("AudioRewind(\"10\",\"RELATIVE\")");  // never past the end
    EXPECT_EQ(service.position(1), 3000);
    run("AudioPause()");
    run("AudioStop()");
    EXPECT_FALSE(service.playing(1));
    // After AudioStop, CBK_Time is blanked to eight spaces, not emptied.
    EXPECT_EQ(h.text("CBK_Time"), "        ");
}

TEST_F(MediaCommands, SongListFilesAndTime) {
    run("SongListAdd(\"a.mp3\")\r\nSongListAdd(\"b.mp3\")\r\nSongListSave(\"\",\"" +
        path("saved.m3l") + "\")");
    // The file is read in binary so the CRLF separator survives: the entries are joined by CRLF
    // with none after the last.
    std::ifstream in(path("saved.m3l"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "a.mp3\r\nb.mp3");
    EXPECT_EQ(h.number("CBK_NumInList"), 2);

    // Too big: a message, and the list stays empty. Missing: empty without a message.
    audio::test::writeBytes(path("big.m3l"), std::string(0x100000, 'x'));
    // The 0x100000-byte file (1 MiB) is refused with exactly one message.
    run("SongListLoad(\"" + path("big.m3l") + "\",\"\")");
    ASSERT_EQ(h.messages.entries().size(), 1u);
    EXPECT_EQ(h.messages.entries()[0].request.text, "The list file is too big");
    EXPECT_EQ(h.presenter->songList().count(), 0);
    // x.mp3 is added first, so the count of 0 proves that the failed load cleared the list.
    run("SongListAdd(\"x.mp3\")\r\nSongListLoad(\"" + path("missing.m3l") + "\",\"\")");
    EXPECT_EQ(h.presenter->songList().count(), 0);
    EXPECT_EQ(h.messages.entries().size(), 1u);

    // SongListTime adds 1 s for one.ogg and 3 s for three.ogg; none.ogg does not exist and adds
    // nothing, so the total is 4 s, shown as "00:04".
    run("SongListAdd(\"" + path("one.ogg") + "\")\r\nSongListAdd(\"" + path("three.ogg") +
        "\")\r\nSongListAdd(\"" + path("none.ogg") + "\")\r\nSongListTime()");
    EXPECT_EQ(h.number("CBK_TotalListSec"), 4);
    EXPECT_EQ(h.text("CBK_TotalList"), "00:04");
    // Deleting entry 3 removes none.ogg, deleting entry 9 is out of range and changes nothing, and
    // shuffling keeps the count at 2.
    run("SongListDel(\"3\")\r\nSongListDel(\"9\")\r\nSongListRND()");
    EXPECT_EQ(h.number("CBK_NumInList"), 2);
}

TEST_F(MediaCommands, SongListNextStopsAtTheLastEntry) {
    // SongListPlay's index starts at 1, so "2" opens three.ogg.
    run("SongListAdd(\"" + path("one.ogg") + "\")\r\nSongListAdd(\"" + path("three.ogg") +
        "\")\r\nSongListPlay(\"2\")");
    EXPECT_EQ(service.file(1), path("three.ogg"));
    EXPECT_EQ(h.number("CBK_CurItemList"), 2);
    run("SongListNext()");
    EXPECT_EQ(h.number("CBK_CurItemList"), 2);
    EXPECT_EQ(service.file(1), path("three.ogg"));
    run("SongListPrev()");
    EXPECT_EQ(service.file(1), path("one.ogg"));
    EXPECT_EQ(h.number("CBK_CurItemList"), 1);
    // The end of the stream plays the next entry.
    play(1100);
    h.presenter->media().streamEnded(1);
    EXPECT_EQ(service.file(1), path("three.ogg"));
    EXPECT_TRUE(service.playing(1));
}

TEST_F(MediaCommands, FmodConfigRestartsTheEngine) {
    // These project settings are what an invalid FMODConfig falls back to, but only while the
    // engine is stopped.
    h.project.settings.soundOutput = 1;
    h.project.settings.accurateMp3 = 1;
    run("FMODConfig(\"3\")");
    EXPECT_FALSE(service.initialised());
    // "2,1" restarts the engine with accurate MP3 off, and "1,0" turns it on.
    run("FMODConfig(\"2,1\")");
    EXPECT_TRUE(service.initialised());
    EXPECT_FALSE(service.accurateMp3());
    run("FMODConfig(\"1,0\")");
    EXPECT_TRUE(service.accurateMp3());
    run("WavePlay(\"" + path("tone.wav") + "\",\"LOOP\")");
    // Here "4" leaves the engine running, so the looping wave keeps playing.
    run("FMODConfig(\"4\")");  // invalid while running: nothing
    EXPECT_TRUE(service.playing(2));
    run("FMODConfig(\"3\")");
    run("FMODConfig(\"4\")");  // invalid while stopped: the project's settings
    EXPECT_TRUE(service.initialised());
}

TEST_F(MediaCommands, StreamDetailsAndTagsReachTheVariables) {
    // The test needs the lame encoder to build a 2 s stereo 44.1 kHz MP3 at 128 kbps with ID3v1
    // tags, and skips itself when lame is missing.
    if (!audio::test::haveTool("lame")) GTEST_SKIP() << "lame is not installed";
    const std::string wav = path("stereo.wav"), mp3 = path("song.mp3");
    audio::test::writeSine(wav, 440, 2.0, 44100, 2);
    ASSERT_TRUE(
        audio::test::encode("lame --quiet -b 128 -m s --id3v1-only --tt 'Rock & Roll' "
                            "--ta Band --tl Disc --ty 1999 --tg 17 '" +
                                wav + "' '" + mp3 + "'",
                            mp3));
    run("AudioOpen(\"" + mp3 + "\",\"\")");
    // The stream plays 600 ms and the monitor timer is fired by hand; it publishes the stream's
    // name, length, format and tags.
    play(600);
    h.presenter->media().onTimer(TIMER_MEDIA_MONITOR);
    EXPECT_EQ(h.text("CBK_MP3Name"), "song");
    EXPECT_EQ(h.text("CBK_Total"), "00:02");
    EXPECT_EQ(h.text("CBK_MP3Type"), "MPEG 1 Layer III");
    // The frequency is right-aligned in ten characters.
    EXPECT_EQ(h.text("CBK_MP3Freq"), "   44.1kHz");
    EXPECT_EQ(h.text("CBK_Channels"), "Stereo");
    EXPECT_EQ(h.text("CBK_MP3Bit"), "128kbps");
    EXPECT_EQ(h.text("CBK_ID3Song"), "Rock & Roll");
    // The variable keeps the single '&', while the object's text doubles it.
    EXPECT_EQ(object("CBK_ID3Song")->text, "Rock && Roll");
    EXPECT_EQ(h.text("CBK_ID3Artist"), "Band");
    EXPECT_EQ(h.text("CBK_ID3Year"), "1999");
    EXPECT_EQ(h.text("CBK_ID3Genre"), "Rock");
    // Measured through the probe slot, the file gives its length and names.
    FileDetails details = h.presenter->media().fileDetails(mp3, true, false);
    EXPECT_EQ(details.seconds, 2);
    EXPECT_EQ(details.title, "Rock & Roll");
    // With the second argument false the same file reports 0 seconds.
    EXPECT_EQ(h.presenter->media().fileDetails(mp3, false, false).seconds, 0);
}

}  // namespace
