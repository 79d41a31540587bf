// A million-pass script loop against the same program in Lua 5.4, timed in the same run.
//
// The script does numeric arithmetic, an array element assignment, a string concatenation and
// an If in every pass (loop.kvs); loop.lua is the same program. After the benchmarks the
// program prints the ratio of the two times (goal: at most 1.5). Both are CPU times (the Lua
// figure includes starting the interpreter), so a busy machine does not skew the ratio.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/message_box.h"
#include "script/compiler.h"
#include "script/engine.h"

namespace {

using namespace kvr::script;

// CPU seconds of this process, and of its finished children: figures that do not depend on how
// busy the machine is.
double processCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double childrenCpu() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_ScriptLoop(benchmark::State& state) {
    kvr::platform::RecordingMessageSink sink;
    ScriptBlock block;
    if (!compileScript(readFile(KVR_BENCH_DIR "/loop.kvs"), block, sink)) {
        state.SkipWithError("loop.kvs does not compile");
        return;
    }
    for (auto _ : state) {
        IdleMessagePump pump;
        RunnerHost host;
        Engine engine(sink, pump, host);
        double start = processCpu();
        engine.run(block);
        state.SetIterationTime(processCpu() - start);
        if (engine.variables().getNumber("i").value_or(0) != 1000000 || !sink.entries().empty()) {
            state.SkipWithError("the script did not run as expected");
            return;
        }
    }
}
BENCHMARK(BM_ScriptLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LuaLoop(benchmark::State& state) {
    const std::string command = "lua5.4 " KVR_BENCH_DIR "/loop.lua";
    for (auto _ : state) {
        double start = childrenCpu();
        int status = std::system(command.c_str());
        double used = childrenCpu() - start;
        if (status != 0) {
            state.SkipWithError("lua5.4 is not available (scripts/setup installs it)");
            return;
        }
        state.SetIterationTime(used);
    }
}
BENCHMARK(BM_LuaLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps the per-iteration time of each benchmark for the ratio printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto script = reporter.times.find("BM_ScriptLoop");
    auto lua = reporter.times.find("BM_LuaLoop");
    if (script != reporter.times.end() && lua != reporter.times.end() && lua->second > 0)
        std::printf("script loop / Lua 5.4: %.2f (goal <= 1.50)\n", script->second / lua->second);
    benchmark::Shutdown();
    return 0;
}
