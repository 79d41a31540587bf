/*
 * Holds the fixed table of script commands and answers lookups by name and by code. An index is
 * built once, on the first lookup, through a function-local static. It maps lower-cased names to
 * rows and codes to rows, and when names or codes repeat, the row met first in table order wins.
 * Name lookups reject overlong names before lower-casing, and code lookups accept 0…241 only.
 * commandGroupName gives a readable label for each group.
 */
#include "script/command_table.h"

#include <array>
#include <string>
#include <unordered_map>

#include "base/ascii.h"

namespace kvr::script {
namespace {

using G = CommandGroup;

// Built-in order matters: lookups take the first row that matches.
constexpr CommandEntry kCommands[] = {
    {0, "Hide", 1, G::ObjectPage},
    {1, "Show", 1, G::ObjectPage},
    {2, "Invert", 1, G::ObjectPage},
    {7, "FirstPage", 0, G::ObjectPage},
    {8, "LastPage", 0, G::ObjectPage},
    {9, "NextPage", 0, G::ObjectPage},
    {10, "PrevPage", 0, G::ObjectPage},
    {11, "Page", 1, G::ObjectPage},
    {12, "Exit", 0, G::WindowApp},
    {19, "Minimize", 0, G::WindowApp},
    {241, "Restore", 0, G::WindowApp},
    {28, "PageTimer", 2, G::ObjectPage},
    {27, "ExitTimer", 1, G::ObjectPage},
    {36, "ScriptTimer", 2, G::ObjectPage},
    {35, "RunScript", 1, G::ObjectPage},
    {30, "Message", 2, G::WindowApp},
    {5, "RunKVP", 2, G::WindowApp},
    {6, "Run", 2, G::ExternalProgram},
    {82, "SysCommand", 2, G::WindowApp},
    {84, "MoveObject", 2, G::ObjectPage},
    {85, "MoveTo", 2, G::ObjectPage},
    {29, "DisplayValue", 2, G::ObjectPage},
    {79, "LoadText", 2, G::ObjectPage},
    {31, "Return", 0, G::ObjectPage},
    {239, "Break", 0, G::ObjectPage},
    {87, "Refresh", 0, G::ObjectPage},
    {86, "Pause", 1, G::ObjectPage},
    {40, "OpenFile", 2, G::FileFolder},
    {235, "SaveFile", 2, G::FileFolder},
    {236, "BrowseForFolder", 2, G::FileFolder},
    {238, "ColorPicker", 0, G::FileFolder},
    {71, "FileExist", 2, G::FileFolder},
    {41, "FileString", 2, G::FileFolder},
    {80, "SearchForFiles", 2, G::FileFolder},
    {48, "SaveVariable", 2, G::FileFolder},
    {49, "LoadVariable", 2, G::FileFolder},
    {51, "InstallFont", 1, G::WindowApp},
    {88, "Browser", 2, G::WebBrowser},
    {89, "SendCommand", 2, G::WindowApp},
    {90, "Clipboard", 2, G::FileFolder},
    {46, "VolumeUp", 1, G::Audio},
    {47, "VolumeDown", 0, G::Audio},
    {213, "FMODConfig", 1, G::Audio},
    {42, "PlaySound", 1, G::Audio},
    {212, "StopSound", 0, G::Audio},
    {13, "WavePlay", 2, G::Audio},
    {14, "WaveStop", 0, G::Audio},
    {37, "MidiPlay", 2, G::Audio},
    {38, "MidiStop", 0, G::Audio},
    {43, "ModOpen", 1, G::Audio},
    {44, "ModPlay", 0, G::Audio},
    {45, "ModStop", 0, G::Audio},
    {15, "AudioOpen", 1, G::Audio},
    {16, "AudioPlay", 0, G::Audio},
    {17, "AudioStop", 0, G::Audio},
    {18, "AudioPause", 0, G::Audio},
    {93, "AudioRewind", 2, G::Audio},
    {214, "BackgroundPlay", 2, G::Audio},
    {216, "BackgroundPause", 0, G::Audio},
    {215, "BackgroundStop", 0, G::Audio},
    {63, "SongListReset", 0, G::SongList},
    {64, "SongListAdd", 1, G::SongList},
    {209, "SongListDel", 1, G::SongList},
    {65, "SongListPlay", 1, G::SongList},
    {66, "SongListNext", 0, G::SongList},
    {67, "SongListPrev", 0, G::SongList},
    {68, "SongListLoad", 2, G::SongList},
    {69, "SongListRND", 0, G::SongList},
    {72, "SongListEdit", 0, G::SongList},
    {210, "SongListSave", 2, G::SongList},
    {217, "SongListTime", 0, G::SongList},
    {20, "CDPlay", 0, G::CdAudio},
    {21, "CDStop", 0, G::CdAudio},
    {22, "CDPause", 0, G::CdAudio},
    {23, "CDTrack", 1, G::CdAudio},
    {24, "CDForward", 0, G::CdAudio},
    {25, "CDBackward", 0, G::CdAudio},
    {26, "CDPlayPause", 0, G::CdAudio},
    {91, "CDSkipForward", 0, G::CdAudio},
    {92, "CDSkipBackward", 0, G::CdAudio},
    {81, "WhichCDTrack", 1, G::CdAudio},
    {201, "AudioVisualizationType", 2, G::Audio},
    {202, "AudioVisualizationColor", 2, G::Audio},
    {94, "Flash", 2, G::Flash},
    {95, "FlashSetVar", 2, G::Flash},
    {96, "FlashGetVar", 2, G::Flash},
    {97, "FlashSetFrame", 2, G::Flash},
    {98, "FlashGetFrame", 2, G::Flash},
    {211, "FlashGetProp", 2, G::Flash},
    {203, "ListBoxAddItem", 2, G::ListBox},
    {204, "ListBoxDeleteItem", 2, G::ListBox},
    {230, "ListBoxSortItems", 2, G::ListBox},
    {205, "ListBoxSelectItem", 2, G::ListBox},
    {208, "ListBoxDeselectItem", 2, G::ListBox},
    {229, "ListBoxMoveItem", 2, G::ListBox},
    {206, "ListBoxGetItems", 2, G::ListBox},
    {207, "ListBoxGetSelectedItems", 2, G::ListBox},
    {237, "ListBoxParam", 2, G::ListBox},
    {32, "AGifPlay", 1, G::AnimatedPicture},
    {33, "AGifStop", 1, G::AnimatedPicture},
    {34, "AGifReset", 1, G::AnimatedPicture},
    {223, "VideoLoad", 2, G::Video},
    {3, "VideoPlay", 1, G::Video},
    {224, "VideoPause", 1, G::Video},
    {4, "VideoStop", 1, G::Video},
    {225, "VideoRewind", 2, G::Video},
    {240, "VideoClose", 1, G::Video},
    {226, "VideoSpeed", 2, G::Video},
    {227, "VideoScale", 2, G::Video},
    {228, "VideoParam", 2, G::Video},
    {83, "MCIObject", 2, G::Mci},
    {39, "MCICommand", 1, G::Mci},
    {50, "PrintText", 2, G::Printing},
    {52, "PrintPage", 1, G::Printing},
    {53, "PrintRect", 2, G::Printing},
    {54, "InstallTTS", 0, G::Speech},
    {55, "InitTTS", 0, G::Speech},
    {56, "Say", 1, G::Speech},
    {57, "SpeakText", 1, G::Speech},
    {58, "StopTTS", 0, G::Speech},
    {59, "PauseTTS", 0, G::Speech},
    {60, "ResumeTTS", 0, G::Speech},
    {61, "PitchTTS", 1, G::Speech},
    {62, "SpeedTTS", 1, G::Speech},
    {70, "ViewImage", 2, G::Picture},
    {73, "ReplaceImage", 2, G::Picture},
    {233, "UseImageBkgColor", 2, G::Picture},
    {234, "SetImageBkgColor", 2, G::Picture},
    {218, "SetImageOrigin", 2, G::Picture},
    {219, "ResizeImage", 2, G::Picture},
    {220, "RotateImageRel", 2, G::Picture},
    {221, "RotateImageTo", 2, G::Picture},
    {231, "ScrollImageView", 2, G::Picture},
    {232, "ZoomImageView", 2, G::Picture},
    {222, "RestoreImage", 1, G::Picture},
    {74, "MatrixSet", 2, G::ObjectPage},
    {75, "MatrixGet", 2, G::ObjectPage},
    {76, "PluginSet", 2, G::Plugin},
    {77, "PluginGet", 2, G::Plugin},
    {78, "PluginRun", 2, G::Plugin},
};

// This is the highest code indexed, so byCode has 242 slots, the same count as
// CommandExecutor::kCodeLimit.
constexpr int32_t kMaxCode = 241;

// Built once from the constant table; read-only afterwards.
struct Index {
    // Keys are lower-cased names, so lookups ignore case.
    std::unordered_map<std::string, const CommandEntry*> byName;
    // Value-initialised to nullptr, so a code without a row stays null; code 100, for example,
    // finds nothing.
    std::array<const CommandEntry*, kMaxCode + 1> byCode{};

    Index() {
        for (const CommandEntry& e : kCommands) {
            byName.emplace(ascii::lower(e.name), &e);  // emplace keeps the first of equal names
            // Codes outside 0…kMaxCode are left out of byCode. The null test keeps the first row
            // that has a given code, just as emplace does for names.
            if (e.code >= 0 && e.code <= kMaxCode && !byCode[e.code]) byCode[e.code] = &e;
        }
    }
};

const Index& index() {
    // C++ initialises a function-local static once, on the first call, even when several threads
    // make that call together; afterwards every caller shares the same read-only index.
    static const Index instance;
    return instance;
}

}  // namespace

// The span covers every row in table order, whether or not the index reaches it.
std::span<const CommandEntry> commandTable() { return kCommands; }

const CommandEntry* findCommand(std::string_view name) {
    // Row names are at most 31 characters, so a longer name cannot match. Returning early also
    // saves making the lower-cased copy.
    if (name.size() > 31) return nullptr;
    const auto& map = index().byName;
    // Matching is exact after lower-casing: "hide" and "HIDE" both find Hide, but "Hide " or "Hid"
    // find nothing.
    auto it = map.find(ascii::lower(name));
    return it == map.end() ? nullptr : it->second;
}

const CommandEntry* findCommandByCode(int32_t code) {
    // Checking the range first keeps the array index in bounds; a negative code or one above 241
    // gives nullptr.
    if (code < 0 || code > kMaxCode) return nullptr;
    return index().byCode[code];
}

const char* commandGroupName(CommandGroup group) {
    // Each enumerator has a label; a value outside the enumeration gets the empty string.
    switch (group) {
    case G::ObjectPage: return "object and page";
    case G::WindowApp: return "window and application";
    case G::FileFolder: return "file, folder, clipboard, saved value";
    case G::ExternalProgram: return "external program";
    case G::Audio: return "audio";
    case G::SongList: return "song list";
    case G::CdAudio: return "CD audio";
    case G::Flash: return "Flash";
    case G::WebBrowser: return "web browser";
    case G::ListBox: return "list box";
    case G::AnimatedPicture: return "animated picture";
    case G::Video: return "video";
    case G::Mci: return "MCI";
    case G::Printing: return "printing";
    case G::Speech: return "speech";
    case G::Picture: return "picture";
    case G::Plugin: return "plug-in";
    }
    return "";
}

}  // namespace kvr::script
