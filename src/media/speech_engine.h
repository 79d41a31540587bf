// The text-to-speech engine: espeak-ng synthesising into memory, never onto a device of its own.
// The samples go to the player's mixer (see speech_stream.h), so a headless run records them
// like any other sound.
//
// espeak-ng keeps its state in the process: at most one engine exists at a time, and every call
// into the library is made under one lock, so the mixer's feeder thread may synthesise while the
// player's thread changes the settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::media {

// What the speech commands set, in the scripts' units.
struct SpeechSettings {
    // Pitch: accepted from 47 to 200 (a base pitch in Hz); 123 is the engine's middle.
    int pitch = 123;
    // Speed in words per minute: accepted from 30 to 449.
    int speed = 175;
};

// The scripts' ranges: values outside them are ignored by the commands.
bool pitchAccepted(int pitch);
bool speedAccepted(int speed);

// The engine's own values for the scripts' settings.
struct EngineParameters {
    int pitch = 50;    // espeak-ng 0..100
    int rate = 175;    // espeak-ng words per minute, 80..450
    int volume = 100;  // espeak-ng 0..200 (100 is the voice's own loudness)
};
EngineParameters engineParameters(const SpeechSettings& settings);

class SpeechEngine {
public:
    // The voice asked for when a project names none: the engine's default language.
    static constexpr const char* kDefaultVoice = "en";

    // Starts espeak-ng on its data folder (`dataPath` empty: the installed one). Nothing, with
    // the reason in `error`, when the library or its data is missing or another engine exists.
    static std::unique_ptr<SpeechEngine> create(const std::string& dataPath, std::string& error);
    ~SpeechEngine();
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    int sampleRate() const { return sampleRate_; }
    const std::string& voice() const { return voice_; }

    // Synthesises UTF-8 text with `settings`, appending mono 16-bit samples to `out`. False when
    // the engine refused the text (nothing appended then).
    bool synthesise(std::string_view utf8, const SpeechSettings& settings,
                    std::vector<int16_t>& out);

private:
    SpeechEngine(int sampleRate, std::string voice);
    int sampleRate_;
    std::string voice_;
};

}  // namespace kvr::media
