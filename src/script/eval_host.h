// What the expression evaluator needs from the player around it.
//
// The evaluator itself knows only text, numbers and its variable store. File names, message
// boxes, the song list and the functions that read the window, the pointer, the screen, objects
// and the system come through an EvalHost that the owner passes in. An evaluator without a host
// (the compiler's validation evaluators) makes all of those yield 0 or empty text and change
// nothing. The defaults here serve an empty project on this machine: no window and no objects,
// path macros left as written, real system figures.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::platform {
class MessageSink;
}

namespace kvr::script {

// Functions of numeric expressions that read the player's surroundings.
enum class EnvFunction {
    MouseX,
    MouseY,
    MouseLButton,
    MouseRButton,
    MouseMButton,
    PubWidth,
    PubHeight,
    ClientWidth,
    ClientHeight,
    PubX,
    PubY,
    ScreenWidth,
    ScreenHeight,
    WorkAreaWidth,
    WorkAreaHeight,
    IsMinimized,
    ScreenColors,
    UsingWinNT,
    ProcFreq,
    ObjectX,
    ObjectY,
    ObjectWidth,
    ObjectHeight,
    IsVisible,
    ImageScrollX,
    ImageScrollY,
    ImageWidth,
    ImageHeight,
    ScrollBarSize,
    GetVideoParam,
};

struct EnvFunctionInfo {
    const char* name;  // lower case; scripts may write it in any case
    EnvFunction function;
    int argumentCount;  // text arguments
};

// One row per function, in no particular order.
std::span<const EnvFunctionInfo> environmentFunctions();
// The row whose name equals `name` without regard to case, or null.
const EnvFunctionInfo* findEnvironmentFunction(std::string_view name);

// Bits per pixel reported by `screencolors()` when nobody knows better.
inline constexpr double kDefaultScreenColors = 32;

class EvalHost {
public:
    virtual ~EvalHost() = default;

    // Path macros ("<SrcDir>", "<Temp>" ...) substituted; the text stays in the script's form.
    virtual std::string expandPath(const std::string& text) { return text; }
    // A scripted file name (already macro-expanded) as a name this machine can open.
    virtual std::string hostFileName(const std::string& expanded) { return expanded; }
    // Where message boxes go (for example "Couldn't create the file!"); null: nowhere.
    virtual platform::MessageSink* messageSink() { return nullptr; }

    // An environment function. `arguments` are the function's text arguments, already read
    // (string variables replaced by their texts); there are exactly argumentCount of them.
    // The default knows no window and no objects: window and pointer figures are 0, objects do
    // not exist (isvisible gives -1), the system figures come from this machine.
    virtual double environment(EnvFunction function, const std::vector<std::string>& arguments);

    // Entry `index` (1-based) of the song list, or empty text.
    virtual std::string songListEntry(int32_t index) {
        (void)index;
        return {};
    }

    // `winver()`: "major.minor(2 digits).build(4 digits)" of the system.
    virtual std::string systemVersion();
    // `getmemory()`: "total/available" physical memory in megabytes.
    virtual std::string memoryStatus();
    // `proctype()`: a description of the processor.
    virtual std::string processorName();
};

}  // namespace kvr::script
