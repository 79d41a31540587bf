/*
 * Holds the table of environment function names, each with its count of text arguments, and a
 * case-insensitive lookup into it. It also gives the default EvalHost answers, which read this
 * machine: /proc/cpuinfo for processor name and speed, uname() for the version and sysinfo() for
 * memory. Window, pointer and object figures come out as 0.
 */
#include "script/eval_host.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/ascii.h"

namespace kvr::script {

namespace {

// argumentCount is the number of text arguments the evaluator reads before calling
// EvalHost::environment.
constexpr std::array<EnvFunctionInfo, 30> kEnvironmentFunctions{{
    {"mousex", EnvFunction::MouseX, 0},
    {"mousey", EnvFunction::MouseY, 0},
    {"mouselbutton", EnvFunction::MouseLButton, 0},
    {"mouserbutton", EnvFunction::MouseRButton, 0},
    {"mousembutton", EnvFunction::MouseMButton, 0},
    {"pubwidth", EnvFunction::PubWidth, 0},
    {"pubheight", EnvFunction::PubHeight, 0},
    {"clientwidth", EnvFunction::ClientWidth, 0},
    {"clientheight", EnvFunction::ClientHeight, 0},
    {"pubx", EnvFunction::PubX, 0},
    {"puby", EnvFunction::PubY, 0},
    {"screenwidth", EnvFunction::ScreenWidth, 0},
    {"screenheight", EnvFunction::ScreenHeight, 0},
    {"workareawidth", EnvFunction::WorkAreaWidth, 0},
    {"workareaheight", EnvFunction::WorkAreaHeight, 0},
    {"isminimized", EnvFunction::IsMinimized, 0},
    {"screencolors", EnvFunction::ScreenColors, 0},
    {"usingwinnt", EnvFunction::UsingWinNT, 0},
    {"procfreq", EnvFunction::ProcFreq, 0},
    {"objectx", EnvFunction::ObjectX, 1},
    {"objecty", EnvFunction::ObjectY, 1},
    {"objectwidth", EnvFunction::ObjectWidth, 1},
    {"objectheight", EnvFunction::ObjectHeight, 1},
    {"isvisible", EnvFunction::IsVisible, 1},
    {"imagescrollx", EnvFunction::ImageScrollX, 1},
    {"imagescrolly", EnvFunction::ImageScrollY, 1},
    {"imagewidth", EnvFunction::ImageWidth, 1},
    {"imageheight", EnvFunction::ImageHeight, 1},
    {"scrollbarsize", EnvFunction::ScrollBarSize, 1},
    {"getvideoparam", EnvFunction::GetVideoParam, 2},
}};

// The first "key : value" line of /proc/cpuinfo whose key starts with `key`.
std::string cpuInfo(const char* key) {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    const std::string prefix(key);
    while (std::getline(in, line)) {
        // The key is a case-sensitive prefix of the line, and the value is the text after the
        // colon with leading blanks skipped. A file that cannot be opened yields empty text at
        // once.
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        auto start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

}  // namespace

std::span<const EnvFunctionInfo> environmentFunctions() { return kEnvironmentFunctions; }

const EnvFunctionInfo* findEnvironmentFunction(std::string_view name) {
    for (const auto& row : kEnvironmentFunctions) {
        std::string_view rowName(row.name);
        // A linear scan that returns the first row whose name matches.
        if (ascii::equalsNoCase(rowName, name)) {
            return &row;
        }
    }
    return nullptr;
}

double EvalHost::environment(EnvFunction function, const std::vector<std::string>& arguments) {
    (void)arguments;
    switch (function) {
    case EnvFunction::ScreenColors: return kDefaultScreenColors;
    case EnvFunction::UsingWinNT: return 1;  // this player behaves like the NT family
    case EnvFunction::IsVisible: return -1;  // no such object
    case EnvFunction::ProcFreq: {
        std::string mhz = cpuInfo("cpu MHz");
        // The speed is cut to whole megahertz, so "2400.123" gives 2400; a missing line gives 0.
        return mhz.empty() ? 0.0 : static_cast<double>(static_cast<int>(std::atof(mhz.c_str())));
    }
    default: return 0;
    }
}

std::string EvalHost::systemVersion() {
    // The kernel release stands in for the Windows version: "6.1.0-13" gives "6.01.0000".
    struct utsname name {};
    int major = 0, minor = 0, build = 0;
    // sscanf stops at the first field that does not match, so "5.15" leaves build 0 and gives
    // "5.15.0000"; a failing uname() gives "0.00.0000". The build is masked to 16 bits, so 70000
    // gives 4464.
    if (uname(&name) == 0) std::sscanf(name.release, "%d.%d.%d", &major, &minor, &build);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%1d.%02d.%04d", major, minor, build & 0xFFFF);
    return buffer;
}

std::string EvalHost::memoryStatus() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return "0/0";
    // A zero mem_unit counts as 1. With totalram 4194304 and unit 4096, the total is 17179869184
    // bytes, or 16384 MB; available counts free plus buffer memory.
    const unsigned long long unit = info.mem_unit ? info.mem_unit : 1;
    const unsigned long long total = info.totalram * unit / 1048576ULL;
    const unsigned long long available = (info.freeram + info.bufferram) * unit / 1048576ULL;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d/%d", static_cast<int>(total),
                  static_cast<int>(available));
    return buffer;
}

std::string EvalHost::processorName() {
    std::string model = cpuInfo("model name");
    // With no "model name" line, a fixed text is returned.
    return model.empty() ? std::string("Unknown processor") : model;
}

}  // namespace kvr::script
