// MCI command strings ("open clip.avi alias vid", "play vid from 0 repeat", "status vid mode")
// parsed into one command structure: the verb, the device, and the keywords and values of the
// verb. Pure: no state, no files, no devices; the device table carries the commands out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::video {

enum class MciVerb {
    Open,
    Close,
    Play,
    Pause,
    Resume,
    Stop,
    Seek,
    Status,
    Set,
    Put,
    Window,
    Where,
    Info
};

enum class MciError {
    None,
    Empty,             // nothing but blanks
    UnknownCommand,    // the first word is no command
    MissingDevice,     // no device (or file) after the command
    UnknownParameter,  // a word the command does not take
    MissingValue,      // a keyword without its value ("alias" at the end, "from" x)
    BadNumber,         // a value that is not an integer
    UnclosedQuote,     // a quoted name without its closing quote
};

struct MciRect {
    int64_t left = 0, top = 0, width = 0, height = 0;
};

struct MciCommand {
    MciVerb verb = MciVerb::Status;
    std::string device;  // a device name, alias, file name, or "all"
    bool wait = false;
    bool notify = false;
    // open
    std::optional<std::string> alias, type, style;
    std::optional<int64_t> parent;
    bool shareable = false;
    // play, seek
    std::optional<int64_t> from, to;
    bool toStart = false, toEnd = false;
    bool repeat = false;
    bool fullscreen = false;
    // status, info, where: the item asked for, its words joined by one blank ("time format")
    std::string item;
    // set: "time format" with `timeFormat`, "audio" with on/off, "video" with on/off
    std::optional<std::string> timeFormat;
    std::optional<bool> audio, video;
    std::optional<int64_t> speed;
    // put: "window" or "destination" with an optional rectangle
    std::string target;
    std::optional<MciRect> rect;
    // window
    std::optional<std::string> state;
};

struct MciParseResult {
    MciCommand command;
    MciError error = MciError::None;
    std::string word;  // the word the error is about
};

MciParseResult parseMci(std::string_view text);

// The text reported for an error (what a project sees when it asks for it).
std::string mciErrorText(MciError error, const std::string& word);

}  // namespace kvr::video
