// Looping through the voice stream: what a looped sound sends to the mixer, and how often its
// decoder has to start over to fill the ring.
#include "audio/voice_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/mix_format.h"
#include "memory_decoder.h"

namespace kvr::audio {
namespace {

// A mono sound at the mixer's rate whose sample i is i + 1 (so no sample is silent), read in
// pieces of at most `piece` frames.
std::unique_ptr<test::MemoryDecoder> countingDecoder(long frames, long piece) {
    std::vector<float> samples(static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<float>(i + 1);
    auto decoder = std::make_unique<test::MemoryDecoder>(std::move(samples), 1);
    decoder->piece = [piece](int64_t) { return piece; };
    return decoder;
}

TEST(VoiceStream, LoopedSoundsRepeatExactlyAndShortOnesAreDecodedOnce) {
    struct Case {
        const char* label;
        long frames, piece;
        int mostSeeks;  // rewinds to fill the ring once
    } cases[] = {
        {"a few samples", 3, 3, 0},
        {"one sample", 1, 1, 0},
        {"read in pieces", 1000, 7, 0},
        {"exactly the ring", static_cast<long>(VoiceStream::kRingFrames), 2048, 0},
        {"longer than the ring", static_cast<long>(VoiceStream::kRingFrames) + 5, 2048, 1},
    };
    for (const Case& c : cases) {
        int seeks = 0;
        auto decoder = countingDecoder(c.frames, c.piece);
        decoder->seeks = &seeks;
        VoiceStream stream(std::move(decoder), true);
        std::vector<float> out(VoiceStream::kRingFrames * 2);
        long at = 0;  // position in the sound of the next frame expected
        for (int round = 0; round < 3; ++round) {
            stream.fill();
            const size_t got = stream.ring().read(out.data(), VoiceStream::kRingFrames);
            // A chunk that would not fit whole waits for the next fill.
            ASSERT_GE(got, VoiceStream::kRingFrames - 2048) << c.label;
            for (size_t i = 0; i < got; ++i, at = (at + 1) % c.frames) {
                ASSERT_EQ(out[i * 2], static_cast<float>(at + 1)) << c.label << " frame " << i;
                ASSERT_EQ(out[i * 2 + 1], out[i * 2]) << c.label;
            }
            if (round == 0) {
                EXPECT_LE(seeks, c.mostSeeks) << c.label;
            }
        }
        EXPECT_FALSE(stream.ring().finished()) << c.label;
    }
}

TEST(VoiceStream, AnEmptySoundDoesNotLoop) {
    int seeks = 0;
    auto decoder = countingDecoder(0, 16);
    decoder->seeks = &seeks;
    VoiceStream stream(std::move(decoder), true);
    stream.fill();
    EXPECT_TRUE(stream.ring().finished());
    EXPECT_EQ(stream.ring().readable(), 0u);
}

}  // namespace
}  // namespace kvr::audio
