// The whole player, headless and in-process: a project document and the input a person would give
// it. The input is the project's bytes (a .kvp document or a standalone executable), then the
// line "KVR-SESSION", then session-script lines (move, press, release, click, dblclick, key,
// type, wait, answer, snapshot, vars; see platform/headless/session_script.h). Without the
// marker the whole input is the project and the session only waits.
//
// Every run is bounded without changing what the player does: at most kMaxSteps steps, waits
// cut to kMaxWaitMs and kMaxSessionMs in all, each opened project may run kScriptLineBudget
// script lines, and the loop stops the run (as a quit does) once nested pauses pass
// kVirtualDeadlineMs or scripts hand it the queue kMaxPumps times without time passing.
//
// The process works in a private scratch folder: the project file, the settings store
// ($XDG_CONFIG_HOME), the private temporary folder and instance sockets ($XDG_RUNTIME_DIR),
// $TMPDIR and $HOME all lie in it and are emptied before each input, and the process may write
// nowhere else (Landlock); without Landlock the target does not run. Boxes and dialogs get the
// headless defaults unless the session queued answers; dialog paths land in the scratch folder.
// With KVR_FUZZ_LOG=1 the session log goes to standard error.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/event_log.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/session_runner.h"
#include "platform/headless/session_script.h"
#include "platform/settings_store.h"
#include "platform/wall_clock.h"
#include "shell/player.h"
#include "shell/session_player.h"
#include "support/fixed_host.h"
#include "support/write_sandbox.h"

namespace {

using namespace kvr;
using platform::headless::HeadlessLoop;
using platform::headless::SessionScript;
using platform::headless::SessionStep;
using platform::headless::StepKind;

constexpr std::string_view kSessionMarker = "\nKVR-SESSION\n";
constexpr size_t kMaxSteps = 64;
constexpr uint32_t kMaxWaitMs = 5000;
constexpr uint64_t kMaxSessionMs = 20000;
constexpr uint64_t kVirtualDeadlineMs = 60000;
constexpr uint64_t kMaxPumps = 20000;
constexpr uint64_t kScriptLineBudget = 20000;
constexpr platform::Size kScreen{640, 480};
constexpr int kFuzzClientSide = 1280;

// The headless loop with a budget: past the virtual deadline a pause no longer moves the clock,
// and past it (or after too many pumps) the loop quits, which ends every waiting script.
class BoundedLoop : public HeadlessLoop {
public:
    void pump() override {
        if (++pumps_ > kMaxPumps) {
            quit(0);
            return;
        }
        HeadlessLoop::pump();
    }
    void pumpFor(uint32_t ms) override {
        if (now() >= kVirtualDeadlineMs) {
            quit(0);
            return;
        }
        HeadlessLoop::pumpFor(
            static_cast<uint32_t>(std::min<uint64_t>(ms, kVirtualDeadlineMs - now())));
    }

private:
    uint64_t pumps_ = 0;
};

struct Folders {
    std::string root, project, config, runtime, temp, home;
};

const Folders& folders() {
    static const Folders f = [] {
        const std::string root = fuzz::ScratchFolder::path();
        return Folders{root,          root + "/project", root + "/config",
                       root + "/run", root + "/tmp",     root + "/home"};
    }();
    return f;
}

// Empties the scratch folder's parts and makes them again.
void resetFolders() {
    const Folders& f = folders();
    for (const std::string* dir : {&f.project, &f.config, &f.runtime, &f.temp, &f.home}) {
        std::error_code ignored;
        std::filesystem::remove_all(*dir, ignored);
        mkdir(dir->c_str(), 0700);
    }
}

// The last component of a scripted or answered path, kept to harmless characters, in the project
// folder.
std::string confinedPath(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.size() > 32) name.resize(32);
    for (char& c : name)
        if (c == '\0' || c == '/') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_";
    return folders().project + "/" + name;
}

// The session lines that parse, bounded and confined to the scratch folder. The harness starts
// the player itself, so start lines are left out.
SessionScript boundedSteps(std::string_view text) {
    SessionScript script;
    uint64_t waited = 0;
    size_t start = 0;
    while (start < text.size() && script.steps.size() < kMaxSteps) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        platform::headless::SessionError error;
        auto parsed = platform::headless::parseSessionScript(line, folders().project, error, true);
        if (!parsed || parsed->steps.size() != 1) continue;
        SessionStep step = parsed->steps.front();
        switch (step.kind) {
        case StepKind::Start: continue;
        case StepKind::Wait:
            step.ms = static_cast<uint32_t>(
                std::min<uint64_t>({step.ms, kMaxWaitMs, kMaxSessionMs - waited}));
            waited += step.ms;
            break;
        case StepKind::Snapshot: step.text = folders().root + "/snapshot.png"; break;
        case StepKind::Answer:
            if (!step.text.empty()) step.text = confinedPath(step.text);
            break;
        default: break;
        }
        script.steps.push_back(std::move(step));
    }
    // Whatever the session did, the page's own timers get a second.
    if (waited + 1000 <= kMaxSessionMs) {
        SessionStep wait;
        wait.kind = StepKind::Wait;
        wait.ms = 1000;
        script.steps.push_back(wait);
    }
    return script;
}

std::FILE* logSink = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const Folders& f = folders();
    resetFolders();
    setenv("XDG_CONFIG_HOME", f.config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", f.runtime.c_str(), 1);
    setenv("TMPDIR", f.temp.c_str(), 1);
    setenv("HOME", f.home.c_str(), 1);
    // KVR_FUZZ_LOG=1 shows the session log on standard error, to see what an input does.
    const char* show = std::getenv("KVR_FUZZ_LOG");
    logSink = show && *show == '1' ? stderr : std::fopen("/dev/null", "w");

    // Confined, the process may empty its scratch folder but not remove it from its parent.
    fuzz::removeWhenProcessEnds(f.root);
    std::vector<std::string> writable = fuzz::fuzzerOutputFolders(*argc, *argv);
    writable.push_back(f.root);
    std::string error;
    if (!fuzz::confineWrites(writable, error)) {
        std::fprintf(stderr,
                     "fuzz_player: not run: %s; the player target only runs where its "
                     "writes can be confined\n",
                     error.c_str());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t marker = input.rfind(kSessionMarker);
    const std::string_view project = input.substr(0, marker);
    const std::string_view session = marker == std::string_view::npos
                                         ? std::string_view()
                                         : input.substr(marker + kSessionMarker.size());

    resetFolders();
    const std::string projectFile = folders().project + "/project.kvp";
    std::ofstream(projectFile, std::ios::binary)
        .write(project.data(), static_cast<std::streamsize>(project.size()));
    const SessionScript script = boundedSteps(session);

    platform::EventLog log(logSink);
    platform::BackendOptions options;
    options.log = &log;
    platform::Platform platform;
    std::string error;
    if (!platform::headless::initHeadless(options, platform, error)) __builtin_trap();
    // A small screen: a backdrop or a full-screen page costs a sixth of the usual pixels.
    platform.window = std::make_unique<platform::headless::HeadlessWindow>(&log, kScreen);
    // The bounded loop stands in for the backend's, with the clocks that read it.
    platform.clock.reset();
    platform.loop = std::make_unique<BoundedLoop>();
    auto* loop = static_cast<HeadlessLoop*>(platform.loop.get());
    log.setClock([loop] { return loop->now(); });
    platform.clock = std::make_unique<platform::FixedStartClock>(
        platform::headless::headlessStartDate(), [loop] { return loop->now(); });

    platform::IniSettingsStore settings(folders().config, platform.messages.get());
    {
        shell::PlayerOptions playerOptions;
        playerOptions.scriptLineBudget = kScriptLineBudget;
        // A window of at most four screens: a huge page costs time, not new paths.
        playerOptions.maxClientSide = kFuzzClientSide;
        // Web pages and Flash movies run in other processes on wall-clock time; the fuzzed
        // player takes the path of a desktop without them, so every run is the same.
        playerOptions.browser = "none";
        playerOptions.flash = "none";
        shell::Player player(platform, settings, log, playerOptions);
        shell::SessionPlayerAdapter adapter(player);
        adapter.start({projectFile});
        loop->pump();
        platform::headless::runSession(script, platform, adapter, log, nullptr);
    }
    log.setClock(nullptr);
    return 0;
}
