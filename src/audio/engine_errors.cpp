/*
 * Turns the engine's numeric error codes into their message text and turns a failed open into one
 * of those codes. The text table is indexed by the code itself, so its order has to match the
 * EngineError values: code 9, kErrFileNotFound, gives "File not found", and 11, kErrFileBad, gives
 * "Error loading file".
 */
#include "audio/engine_errors.h"

namespace kvr::audio {

const char* errorName(int code) {
    static const char* const kNames[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
        "This command failed because FSOUND_Init was not called",
        "Error initializing output device.",
        "The output device is already in use and cannot be reused.",
        "Playing the sound failed.",
        ("Soundcard does not support the features needed for this soundsystem (16bit stereo "
         "output)"),
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory ",
        "The version number of this file format is not supported",
        "An invalid parameter was passed to this function",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Failed to allocate a new channel",
        "Recording not supported on this device",
        "Required Mediaplayer codec is not installed",
    };
    // The table has 19 entries, 0..18; a negative code or one past the end gives "Unknown error"
    // instead of reading outside the array.
    if (code < 0 || code >= static_cast<int>(sizeof kNames / sizeof kNames[0]))
        return "Unknown error";
    return kNames[code];
}

int errorCode(OpenError error) {
    switch (error) {
    case OpenError::None: return kErrNone;
    case OpenError::NotFound: return kErrFileNotFound;
    case OpenError::UnknownFormat: return kErrFileFormat;
    case OpenError::LoadFailed: return kErrFileBad;
    }
    // Reached only by a value outside the enumerators, such as an integer cast to OpenError, which
    // is treated as a damaged file.
    return kErrFileBad;
}

}  // namespace kvr::audio
