// Speech: the scripts' pitch and speed mapped onto the engine, the text cut into pieces, the
// engine missing (a data folder without its files), and speaking through the mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "audio/sound_engine.h"
#include "audio_test_util.h"
#include "media/speech_engine.h"
#include "media/speech_service.h"
#include "media/speech_stream.h"

namespace kvr::media {
namespace {

// The speech stack is tested from its pure helpers up to SpeechService playing through
// audio::SoundEngine. pitchAccepted and speedAccepted decide whether a script's value is taken,
// engineParameters maps values onto the engine's pitch and rate, and speechPieces cuts text before
// synthesis. SpeechEngine::create needs espeak-ng data, and the engine test releases its first
// engine before making another. SpeakingTest joins SpeechService to a SoundEngine over a test
// PulledDevice: pulling samples drives the mixer, and measure reports whether anything was heard.
TEST(SpeechValues, AcceptedRangesAndEngineMapping) {
    struct Row {
        int pitch;
        bool accepted;
        int enginePitch;
    };
    // Pitches 47 to 200 are accepted and map linearly onto 0 to 100: (123 - 47) / (200 - 47) * 100
    // = 49.7, rounded to 50; values outside the range still map, clamped to 0 and 100.
    for (Row r : {Row{46, false, 0}, Row{47, true, 0}, Row{123, true, 50}, Row{200, true, 100},
                  Row{201, false, 100}}) {
        EXPECT_EQ(pitchAccepted(r.pitch), r.accepted) << r.pitch;
        EXPECT_EQ(engineParameters({r.pitch, 175}).pitch, r.enginePitch) << r.pitch;
    }
    struct Speed {
        int speed;
        bool accepted;
        int rate;
    };
    // Speeds 30 to 449 are accepted; the rate never goes below 80, so 29 and 30 both give 80,
    // while higher values pass through, 450 included.
    for (Speed s : {Speed{29, false, 80}, Speed{30, true, 80}, Speed{175, true, 175},
                    Speed{449, true, 449}, Speed{450, false, 450}}) {
        EXPECT_EQ(speedAccepted(s.speed), s.accepted) << s.speed;
        EXPECT_EQ(engineParameters({123, s.speed}).rate, s.rate) << s.speed;
    }
}

TEST(SpeechPieces, CutAtSentencesThenBlanksNeverInsideACharacter) {
    EXPECT_EQ(speechPieces("Hello there.", 400), std::vector<std::string>{"Hello there."});
    // With a limit of 12 the sentence end is cut first, and " Three four " is exactly 12 bytes, so
    // "five" starts a new piece; the leading blank travels with the following piece.
    EXPECT_EQ(speechPieces("One two. Three four five", 12),
              (std::vector<std::string>{"One two.", " Three four ", "five"}));
    // A word longer than a piece stays whole; "é" (two bytes) is never split.
    EXPECT_EQ(speechPieces("ab \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 c", 4),
              (std::vector<std::string>{"ab ", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", " c"}));
    // Text with only blanks and line breaks gives no pieces at all.
    EXPECT_TRUE(speechPieces("   \r\n ", 400).empty());
}

TEST(SpeechEngine, MissingDataMeansNoEngine) {
    std::string error;
    EXPECT_EQ(SpeechEngine::create("/nonexistent/espeak-ng-data", error), nullptr);
    EXPECT_FALSE(error.empty());

    // No sound engine and a data folder that does not exist, so the service can never start.
    SpeechService service({nullptr, nullptr, "/nonexistent/espeak-ng-data", "CP1252"});
    // say fails before InitTTS has been called.
    EXPECT_FALSE(service.say("before InitTTS"));
    EXPECT_FALSE(service.engineInstalled());
    EXPECT_EQ(service.initTTS(), SpeechService::InitResult::NoEngine);
    EXPECT_FALSE(service.enabled());
    // Switched off for the rest of the run.
    EXPECT_EQ(service.initTTS(), SpeechService::InitResult::Unchanged);
    EXPECT_FALSE(service.say("hello"));
}

TEST(SpeechEngine, SynthesisesAudibleSamplesAndFasterSpeechIsShorter) {
    std::string error;
    std::unique_ptr<SpeechEngine> engine = SpeechEngine::create({}, error);
    ASSERT_NE(engine, nullptr) << error;
    EXPECT_GT(engine->sampleRate(), 0);
    // Only one engine at a time: espeak-ng keeps its state in the process.
    std::string second;
    EXPECT_EQ(SpeechEngine::create({}, second), nullptr);

    std::vector<int16_t> slow, fast;
    ASSERT_TRUE(
        engine->synthesise("The quick brown fox jumps over the lazy dog.", {123, 100}, slow));
    ASSERT_TRUE(
        engine->synthesise("The quick brown fox jumps over the lazy dog.", {123, 400}, fast));
    // The slow text runs over one second's worth of samples, and speed 400 needs less than half of
    // that.
    EXPECT_GT(slow.size(), static_cast<size_t>(engine->sampleRate()));  // over a second
    EXPECT_LT(fast.size() * 2, slow.size());
    int peak = 0;
    for (int16_t s : slow) peak = std::max(peak, std::abs(static_cast<int>(s)));
    // A peak above 3000 shows real sound rather than near silence.
    EXPECT_GT(peak, 3000);

    // A later engine in the same process (another project opened) speaks as well.
    engine.reset();
    engine = SpeechEngine::create({}, error);
    ASSERT_NE(engine, nullptr) << error;
    std::vector<int16_t> again;
    ASSERT_TRUE(
        engine->synthesise("The quick brown fox jumps over the lazy dog.", {123, 100}, again));
    // The second engine's output is within 10% of the first's length.
    EXPECT_GT(again.size() * 10, slow.size() * 9);
    EXPECT_LT(again.size() * 10, slow.size() * 11);
    EXPECT_GT(*std::max_element(again.begin(), again.end()), 3000);
}

class SpeakingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sound_.start(error)) << error;
        // Either assertion ends the test early when no audio device or no speech engine can start.
        ASSERT_EQ(speech_.initTTS(), SpeechService::InitResult::Started);
    }
    audio::test::PulledDevice device_;
    audio::SoundEngine sound_{device_};
    // Declared after device_ and sound_, which it relies on, so those are constructed first.
    SpeechService speech_{{&sound_, nullptr, {}, "CP1252"}};
};

TEST_F(SpeakingTest, SpeaksThroughTheMixerUntilTheQueueRunsDry) {
    EXPECT_EQ(speech_.initTTS(), SpeechService::InitResult::Unchanged);  // a second InitTTS
    ASSERT_TRUE(speech_.say("Hello."));
    ASSERT_TRUE(speech_.say("Caf\xE9 au lait."));  // CP1252 text, queued behind
    EXPECT_TRUE(speech_.speaking());
    // The first pull carries both queued texts; the silent pull after it shows the queue is empty
    // and speaking() is false.
    auto out = device_.pull(4000);
    EXPECT_GT(audio::test::measure(out).left, 0.01);
    auto tail = device_.pull(500);
    EXPECT_EQ(audio::test::measure(tail).left, 0.0);
    EXPECT_FALSE(speech_.speaking());
    // A text after the end starts a new voice.
    ASSERT_TRUE(speech_.say("Again."));
    EXPECT_GT(audio::test::measure(device_.pull(1000)).left, 0.01);
}

TEST_F(SpeakingTest, PauseHoldsStopDropsAndRangesAreKept) {
    speech_.pause();
    ASSERT_TRUE(speech_.say("A text spoken after the pause ends."));
    // While paused the queued text yields silence; resume lets it play, and stop both silences it
    // and drops it.
    EXPECT_EQ(audio::test::measure(device_.pull(300)).left, 0.0);
    speech_.resume();
    EXPECT_GT(audio::test::measure(device_.pull(800)).left, 0.01);
    speech_.stop();
    EXPECT_EQ(audio::test::measure(device_.pull(300)).left, 0.0);
    EXPECT_FALSE(speech_.speaking());

    speech_.setPitch(46);
    speech_.setSpeed(450);
    // Out-of-range values are ignored, leaving the defaults 123 and 175, while the bounds 47 and
    // 449 are taken.
    EXPECT_EQ(speech_.settings().pitch, 123);
    EXPECT_EQ(speech_.settings().speed, 175);
    speech_.setPitch(47);
    speech_.setSpeed(449);
    EXPECT_EQ(speech_.settings().pitch, 47);
    EXPECT_EQ(speech_.settings().speed, 449);
}

TEST_F(SpeakingTest, TextLimitAndHugeTextsReturnAtOnce) {
    std::string longest;
    while (longest.size() + 2 <= SpeechService::kMaxTextLength) longest += "a ";
    // "a " pairs up to the limit, then one "a" makes the length exactly kMaxTextLength.
    longest += "a";
    ASSERT_EQ(longest.size(), SpeechService::kMaxTextLength);
    EXPECT_TRUE(speech_.say(longest));
    speech_.stop();
    EXPECT_FALSE(speech_.say(std::string(40000, 'a')));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(speech_.say(std::string(1 << 20, 'w')));
    // A megabyte-long text is refused within two seconds, and nothing is left speaking.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(speech_.speaking());
}

}  // namespace
}  // namespace kvr::media
