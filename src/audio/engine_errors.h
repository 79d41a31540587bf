// The engine's error codes and their texts, as the player shows them in its sound messages.
#pragma once

#include "audio/decoder.h"

namespace kvr::audio {

enum EngineError : int {
    kErrNone = 0,
    kErrInit = 3,  // the output device cannot be opened
    kErrPlay = 5,  // playing the sound failed
    kErrFileNotFound = 9,
    kErrFileFormat = 10,  // no decoder knows the file
    kErrFileBad = 11,     // the file is damaged or cannot be played
    kErrChannel = 16,     // no voice left
};

// The text of an engine error code; "Unknown error" for codes outside the table.
const char* errorName(int code);
// The code for a failed open.
int errorCode(OpenError error);

}  // namespace kvr::audio
