// Video files made at test time with FFmpeg's own encoders: frame i is filled with a colour of
// its own (frameColour), and the optional sound is a sine wave.
#pragma once

#include <cstdint>
#include <string>

namespace kvr::video::test {

struct TestVideo {
    int width = 64;
    int height = 48;
    int fps = 10;
    int frames = 20;
    std::string codec = "mpeg4";  // an FFmpeg encoder name ("mpeg4", "libx264", "ffv1" ...)
    int audioHz = 0;              // sine frequency; 0: no sound stream
    int sampleRate = 44100;
    bool pattern = false;  // a moving bar over the colour (for benchmarks: work for the codec)
};

// The colour of frame i as 0x00RRGGBB.
uint32_t frameColour(int i);

// Writes the video; the container follows the extension (.avi, .mkv, .mp4). False with one
// sentence in `error` (e.g. the encoder is not available).
bool writeTestVideo(const std::string& path, const TestVideo& video, std::string& error);

// Whether FFmpeg has this encoder.
bool haveEncoder(const std::string& name);

// Near-equality of two 0x00RRGGBB colours, each channel within `tolerance`.
bool nearColour(uint32_t a, uint32_t b, int tolerance = 24);

}  // namespace kvr::video::test
