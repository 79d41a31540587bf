// Script loops against the same programs in Lua 5.4, timed in the same run.
//
// loop.kvs: a million passes of numeric arithmetic, an array element assignment, a string
// concatenation and an If. textloop.kvs: a text built with strcopy, len and + in every pass.
// ifloop.kvs: nested Ifs over an array. Each NAME.lua is the same program. After the benchmarks
// the program prints the ratio of each pair of times (goal: at most 1.5). All are CPU times (the
// Lua figures include starting the interpreter), so a busy machine does not skew the ratios.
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

// A script, the variable whose final number shows it ran as it should, and that number.
struct Loop {
    const char* name;
    const char* check;
    double expected;
};
constexpr Loop kLoops[] = {
    {"loop", "i", 1000000},
    {"textloop", "n", 15680355},
    {"ifloop", "mid", 130000},
};

void scriptLoop(benchmark::State& state, const Loop& loop) {
    kvr::platform::RecordingMessageSink sink;
    ScriptBlock block;
    if (!compileScript(readFile(std::string(KVR_BENCH_DIR "/") + loop.name + ".kvs"), block,
                       sink)) {
        state.SkipWithError("the script does not compile");
        return;
    }
    for (auto _ : state) {
        IdleMessagePump pump;
        RunnerHost host;
        Engine engine(sink, pump, host);
        double start = processCpu();
        engine.run(block);
        state.SetIterationTime(processCpu() - start);
        if (engine.variables().getNumber(loop.check).value_or(0) != loop.expected ||
            !sink.entries().empty()) {
            state.SkipWithError("the script did not run as expected");
            return;
        }
    }
}

void luaLoop(benchmark::State& state, const Loop& loop) {
    const std::string command =
        std::string("lua5.4 " KVR_BENCH_DIR "/") + loop.name + ".lua >/dev/null";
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
    for (const Loop& loop : kLoops) {
        const std::string name = loop.name;
        benchmark::RegisterBenchmark(("Script/" + name).c_str(), scriptLoop, loop)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(("Lua/" + name).c_str(), luaLoop, loop)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Loop& loop : kLoops) {
        auto script = reporter.times.find(std::string("Script/") + loop.name);
        auto lua = reporter.times.find(std::string("Lua/") + loop.name);
        if (script != reporter.times.end() && lua != reporter.times.end() && lua->second > 0)
            std::printf("%s / Lua 5.4: %.2f (goal <= 1.50)\n", loop.name,
                        script->second / lua->second);
    }
    benchmark::Shutdown();
    return 0;
}
