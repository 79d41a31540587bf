#include "media/speech_engine.h"

#include <algorithm>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>
#include <filesystem>
#include <mutex>

namespace kvr::media {

namespace {

std::mutex& libraryLock() {
    static std::mutex lock;
    return lock;
}
bool engineExists = false;  // guarded by libraryLock()

// Where the synthesis callback appends (set only while the lock is held).
std::vector<int16_t>* target = nullptr;

int collect(short* samples, int count, espeak_EVENT*) {
    if (target != nullptr && samples != nullptr && count > 0)
        target->insert(target->end(), samples, samples + count);
    return 0;  // go on
}

std::string statusText(espeak_ng_STATUS status) {
    char buffer[512] = {};
    espeak_ng_GetStatusCodeMessage(status, buffer, sizeof buffer);
    return buffer;
}

bool hasVoiceData(const std::string& folder) {
    std::error_code ec;
    return std::filesystem::file_size(folder + "/phontab", ec) > 0 && !ec;
}

// The library once started, for the rest of the process: espeak-ng cannot be stopped and
// started again (its queue thread is left waiting, and the next synthesis or stop never
// returns), so an engine ending only leaves the library idle for the next one.
struct LibraryState {
    bool started = false;
    std::string dataPath;  // the folder it was started on
    int sampleRate = 0;
};
LibraryState library;  // guarded by libraryLock()

// Starts the library on `dataPath`; the sample rate, or 0 with the reason in `error`.
int startLibrary(const std::string& dataPath, std::string& error) {
    espeak_ng_InitializePath(dataPath.empty() ? nullptr : dataPath.c_str());
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    if (status != ENS_OK) {
        error = "The speech engine's data is missing: " + statusText(status);
        espeak_ng_ClearErrorContext(&context);
        espeak_ng_Terminate();
        return 0;
    }
    status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status != ENS_OK) {
        error = "The speech engine did not start: " + statusText(status);
        espeak_ng_Terminate();
        return 0;
    }
    espeak_SetSynthCallback(collect);
    const int rate = espeak_ng_GetSampleRate();
    if (rate <= 0) {
        error = "The speech engine reports no sample rate.";
        espeak_ng_Terminate();
        return 0;
    }
    return rate;
}

}  // namespace

bool pitchAccepted(int pitch) { return pitch >= 47 && pitch <= 200; }
bool speedAccepted(int speed) { return speed >= 30 && speed <= 449; }

EngineParameters engineParameters(const SpeechSettings& settings) {
    EngineParameters p;
    // The accepted pitch range spread over the engine's 0..100, so 47 is the lowest voice the
    // engine has and 200 its highest.
    const int pitch = std::clamp(settings.pitch, 47, 200);
    p.pitch = ((pitch - 47) * 100 + 76) / 153;
    // Both speak in words per minute; the engine cannot go below 80.
    p.rate = std::clamp(settings.speed, espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
    return p;
}

std::unique_ptr<SpeechEngine> SpeechEngine::create(const std::string& dataPath,
                                                   std::string& error) {
    std::lock_guard<std::mutex> guard(libraryLock());
    if (engineExists) {
        error = "The speech engine is already in use.";
        return nullptr;
    }
    // espeak-ng falls back to its installed data when the folder it is given has none; a
    // folder named here must hold the data itself (or in its "espeak-ng-data").
    if (!dataPath.empty() && !hasVoiceData(dataPath) &&
        !hasVoiceData(dataPath + "/espeak-ng-data")) {
        error = "The speech engine's data is missing in " + dataPath + ".";
        return nullptr;
    }
    if (!library.started) {
        library.sampleRate = startLibrary(dataPath, error);
        if (library.sampleRate <= 0) return nullptr;
        library.started = true;
        library.dataPath = dataPath;
    } else if (dataPath != library.dataPath) {
        error = "The speech engine already runs on other data (" +
                (library.dataPath.empty() ? std::string("the installed data") : library.dataPath) +
                ").";
        return nullptr;
    }
    // Every engine starts from the default voice, whatever the one before had chosen.
    if (const espeak_ng_STATUS status = espeak_ng_SetVoiceByName(kDefaultVoice); status != ENS_OK) {
        error = "The speech engine did not start: " + statusText(status);
        return nullptr;
    }
    engineExists = true;
    return std::unique_ptr<SpeechEngine>(new SpeechEngine(library.sampleRate, kDefaultVoice));
}

SpeechEngine::SpeechEngine(int sampleRate, std::string voice)
    : sampleRate_(sampleRate), voice_(std::move(voice)) {}

SpeechEngine::~SpeechEngine() {
    std::lock_guard<std::mutex> guard(libraryLock());
    engineExists = false;
}

bool SpeechEngine::synthesise(std::string_view utf8, const SpeechSettings& settings,
                              std::vector<int16_t>& out) {
    if (utf8.empty()) return true;
    std::lock_guard<std::mutex> guard(libraryLock());
    const EngineParameters p = engineParameters(settings);
    espeak_ng_SetParameter(espeakRATE, p.rate, 0);
    espeak_ng_SetParameter(espeakPITCH, p.pitch, 0);
    espeak_ng_SetParameter(espeakVOLUME, p.volume, 0);
    const std::string text(utf8);  // the engine reads up to a terminating zero
    const size_t before = out.size();
    target = &out;
    // In synchronous mode the call returns once every sample has gone to the callback. Waiting
    // on the library's queue as well (espeak_ng_Synchronize) would spin for ever in a process
    // that had an engine before: the queue's busy flag survives the earlier engine's end.
    const espeak_ng_STATUS status = espeak_ng_Synthesize(
        text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    target = nullptr;
    if (status != ENS_OK) {
        out.resize(before);
        return false;
    }
    return true;
}

}  // namespace kvr::media
