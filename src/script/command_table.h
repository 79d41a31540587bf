// The command vocabulary of the scripting language: one row per command.
//
// A command line is written Name("first","second"). The compiler finds the name here and stores
// the row's code and argument form in the compiled line; from then on only the code matters.
// Codes are part of the stored project format.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kvr::script {

// What a command acts on; decides which file under commands/ handles it.
enum class CommandGroup : uint8_t {
    ObjectPage,
    WindowApp,
    FileFolder,  // file, folder, clipboard, saved value
    ExternalProgram,
    Audio,
    SongList,
    CdAudio,
    Flash,
    WebBrowser,
    ListBox,
    AnimatedPicture,
    Video,
    Mci,
    Printing,
    Speech,
    Picture,
    Plugin,
};

// Argument forms: 0 Name(), 1 Name("first"), 2 Name("first","second").
enum ArgForm : int32_t { ARGS_NONE = 0, ARGS_ONE = 1, ARGS_TWO = 2 };

struct CommandEntry {
    int32_t code;
    const char* name;  // as authors write it; at most 31 characters
    int32_t argForm;
    CommandGroup group;
};

// Well-known codes the runner and the page code look at.
enum CommandCode : int32_t {
    CMD_VIDEO_PLAY = 3,
    CMD_RETURN = 31,
    CMD_RUN_SCRIPT = 35,
    CMD_MATRIX_SET = 74,
    CMD_MATRIX_GET = 75,
    CMD_MOVE_TO = 85,
    CMD_PAUSE = 86,
    CMD_REFRESH = 87,
    CMD_BREAK = 239,
};

// The whole table in its built-in order.
std::span<const CommandEntry> commandTable();

// The compiler's lookup: `name` is lower-cased and compared exactly with each lower-cased row
// name; no prefixes, no blanks. nullptr when nothing matches.
const CommandEntry* findCommand(std::string_view name);

// The row of a code, or nullptr for codes no command uses (control opcodes included).
const CommandEntry* findCommandByCode(int32_t code);

const char* commandGroupName(CommandGroup group);

}  // namespace kvr::script
