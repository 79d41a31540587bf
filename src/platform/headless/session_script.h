// Session scripts: the steps that drive a headless run, one per line.
//
//   start ARGS...        start the player with these arguments (the project and the values of
//                        --cd, --drive and --soundfont are relative to the script's folder)
//   wait MS              advance the virtual clock
//   move X Y | press X Y [right] | release X Y [right] | click X Y [right] | dblclick X Y
//   wheel X Y N          the wheel turned N notches at (X, Y); positive scrolls up
//   drop X Y FILE...     files dropped on the window at (X, Y) (relative to the script's folder)
//   key NAME             Return, Escape, Left, F1, a, ctrl+c, alt+Return ...
//   type TEXT            characters typed (the rest of the line)
//   answer KIND VALUE    message OK|Yes|No|Cancel|Retry|Abort|Ignore, open PATH|cancel,
//                        save PATH|cancel, folder PATH|cancel, colour 0xBBGGRR|cancel,
//                        list A|B|C or cancel (the entries of an edited list; "|" alone: none)
//   snapshot FILE.png    the client area as PNG (relative to the current folder)
//   vars                 the variable store, logged
//
// Blank lines and lines starting with '#' are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/message_box.h"

namespace kvr::platform::headless {

enum class StepKind {
    Start,
    Wait,
    Move,
    Press,
    Release,
    Click,
    DoubleClick,
    Wheel,
    Drop,
    Key,
    Type,
    Answer,
    Snapshot,
    Vars
};

enum class AnswerKind { Message, Open, Save, Folder, Colour, List };

struct SessionStep {
    StepKind kind = StepKind::Wait;
    int line = 0;                   // 1-based line in the script
    std::vector<std::string> args;  // Start: the player's arguments; Drop: the files
    uint32_t ms = 0;                // Wait
    int x = 0, y = 0;               // pointer steps
    PointerButton button = PointerButton::Left;
    int wheel = 0;                  // Wheel: notches, positive away from the user
    std::string key;                // Key: the key's name without modifiers
    unsigned modifiers = kModNone;  // Key
    std::string text;               // Type: the text; Snapshot: the file; Answer: path
    AnswerKind answerKind = AnswerKind::Message;
    Answer answer = Answer::Ok;        // Answer message
    bool cancel = false;               // Answer of a dialog: cancel
    uint32_t colour = 0;               // Answer colour
    std::vector<std::string> entries;  // Answer list
};

struct SessionScript {
    std::vector<SessionStep> steps;
};

struct SessionError {
    int line = 0;         // 0: the file itself
    std::string message;  // one sentence
};

// Parses the script text; `baseFolder` resolves the relative paths of start lines.
// Returns nothing and fills `error` at the first bad line.
// `startedAlready`: the player was started from the command line before the script runs.
std::optional<SessionScript> parseSessionScript(const std::string& text,
                                                const std::string& baseFolder, SessionError& error,
                                                bool startedAlready = false);

// Reads and parses a file (the base folder is the file's folder).
std::optional<SessionScript> loadSessionScript(const std::string& path, SessionError& error,
                                               bool startedAlready = false);

// Splits a key name such as "ctrl+shift+a" into modifiers and the key; false when unknown.
bool parseKeyName(const std::string& text, std::string& key, unsigned& modifiers);

}  // namespace kvr::platform::headless
