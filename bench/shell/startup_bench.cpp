// Start-up cost of the shell: the headless player from nothing to its first frame on a 2 MB
// project, against reading the same document alone, in one run.
//
//   build/shell-rel/bench/shell/kvr_shell_bench
//
// Time: in-process benchmarks. Peak memory: the real kvrplayer and a read-only child of this
// program are started on the same file and their peak resident sizes compared (counters of
// BM_PeakMemory, in kB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "document/document_reader.h"
#include "document/writer/project_writer.h"
#include "platform/headless/headless_backend.h"
#include "platform/settings_store.h"
#include "shell/player.h"

namespace fs = std::filesystem;
using namespace kvr;

namespace {

// The lambda runs only on the first call: mkdtemp swaps the XXXXXX for a unique suffix and creates
// the folder. Every later call returns that same path, and main removes the folder after the
// benchmarks.
fs::path benchFolder() {
    static fs::path dir = [] {
        char tmpl[] = "/tmp/kvr-shell-bench-XXXXXX";
        return fs::path(::mkdtemp(tmpl));
    }();
    return dir;
}

// A project of about 2 MB: a few pages, one with a picture of noise that does not compress.
const std::string& projectPath() {
    // The project is built and written once, and its path is cached. The noise picture holds 820 ×
    // 820 × 3 = 2,017,200 random bytes, which gives the file its size of about 2 MB. The fixed
    // seed 7 makes each run write the same bytes.
    static std::string path = [] {
        document::Project p;
        p.settings.title = "Bench";
        p.settings.windowWidth = 800;
        p.settings.windowHeight = 600;
        std::mt19937 rng(7);
        for (int i = 0; i < 4; ++i) {
            document::Page page;
            page.pageName = "Page " + std::to_string(i + 1);
            // Each page gets a different colour, e.g. page 1 is 0x102030 and page 4 is 0x102030 ×
            // 4 = 0x4080C0.
            page.backgroundColor = 0x102030u * static_cast<uint32_t>(i + 1);
            if (i == 0) {
                page.hasPicture = 1;
                page.background.width = 820;
                page.background.height = 820;
                page.background.rgb.resize(820 * 820 * 3);
                for (auto& b : page.background.rgb) b = static_cast<uint8_t>(rng());
            }
            p.pages.push_back(std::move(page));
        }
        auto bytes = document::writer::writeProject(p);
        fs::path file = benchFolder() / "bench.kvp";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }();
    return path;
}

// A fresh Project and message sink are made on each iteration, so every read starts from empty.
// The file size is reported as the bytes counter once the timing loop ends.
void BM_DocumentReadAlone(benchmark::State& state) {
    const std::string& path = projectPath();
    for (auto _ : state) {
        document::Project project;
        platform::RecordingMessageSink messages;
        document::ReadOptions options;
        options.messages = &messages;
        auto r = document::ReadDocumentFile(path, options, project);
        benchmark::DoNotOptimize(r);
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_DocumentReadAlone)->Unit(benchmark::kMillisecond);

// The whole stack is built on each iteration in the order of its dependencies: the log, the
// headless platform, the settings on the config folder, then the player that is given all three.
// The language destroys them in reverse order at the end of the iteration.
void BM_HeadlessStartToFirstFrame(benchmark::State& state) {
    const std::string& path = projectPath();
    fs::path config = benchFolder() / "config";
    for (auto _ : state) {
        platform::EventLog log;
        platform::Platform platform;
        platform::BackendOptions options;
        options.log = &log;
        std::string error;
        platform::headless::initHeadless(options, platform, error);
        platform::IniSettingsStore settings(config, platform.messages.get());
        shell::Player player(platform, settings, log, shell::PlayerOptions{});
        auto result = player.start({path});
        // A presentCount of zero counts as no first frame, even when start reports Running.
        auto* window = static_cast<platform::headless::HeadlessWindow*>(platform.window.get());
        if (result != shell::StartResult::Running || window->presentCount() == 0)
            state.SkipWithError("the player did not reach its first frame");
        log.setClock(nullptr);
    }
}
BENCHMARK(BM_HeadlessStartToFirstFrame)->Unit(benchmark::kMillisecond);

// Peak resident size (kB) of a child process.
long childPeakKb(std::vector<std::string> args) {
    // In the child, stdout goes to /dev/null so its output stays out of the benchmark report.
    // execv needs a full path in argv[0] and a null-terminated array. A failed exec ends the child
    // with 127 through _exit, which skips the static destructors copied from the parent.
    pid_t pid = ::fork();
    if (pid == 0) {
        std::FILE* null = std::freopen("/dev/null", "w", stdout);
        (void)null;
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // ru_maxrss is in kB on Linux. A failed exec (status 127) or any nonzero exit gives -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

std::string selfPath() {
    char buf[4096];
    // readlink does not null-terminate, so exactly n bytes are taken. On failure the path is
    // empty, execv fails and the measurement becomes -1.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

// Each child runs once. shell_adds_kB is the player's extra peak, e.g. 60000 − 45000 = 15000 kB.
// The counters are still written after a skip.
void BM_PeakMemory(benchmark::State& state) {
    const std::string& path = projectPath();
    long read = 0, player = 0;
    for (auto _ : state) {
        // These three arguments give the child argc == 3, which main catches before the benchmarks
        // start.
        read = childPeakKb({selfPath(), "--read-only", path});
        player = childPeakKb({KVR_PLAYER_PATH, "--headless", path});
    }
    if (read < 0 || player < 0) state.SkipWithError("a child process failed");
    state.counters["read_kB"] = static_cast<double>(read);
    state.counters["player_kB"] = static_cast<double>(player);
    state.counters["shell_adds_kB"] = static_cast<double>(player - read);
}
BENCHMARK(BM_PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The read-only branch comes before benchmark::Initialize, so the child only reads the file and
// never creates the bench folder. It exits with 1 when the read fails, which the parent turns into
// -1.
int main(int argc, char** argv) {
    // The read-only child of BM_PeakMemory.
    if (argc == 3 && std::strcmp(argv[1], "--read-only") == 0) {
        document::Project project;
        platform::RecordingMessageSink messages;
        document::ReadOptions options;
        options.messages = &messages;
        auto r = document::ReadDocumentFile(argv[2], options, project);
        return r.failed ? 1 : 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing.
    fs::remove_all(benchFolder(), ec);
    return 0;
}
