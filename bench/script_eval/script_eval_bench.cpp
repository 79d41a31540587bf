// Expression evaluation speed: array element assignments into small and large stores (the time
// per assignment should not grow with the number of elements), and throughput of typical
// assignment and condition texts, read from the parsed-form cache and read afresh.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "script/evaluator.h"

namespace {

using kvr::script::Evaluator;

// Assigns a[i] for i cycling over `elements` distinct indices, so the store holds that many
// elements; the loop variable is updated by an expression as a script would.
void ArrayAssign(benchmark::State& state) {
    const int elements = static_cast<int>(state.range(0));
    Evaluator ev;
    ev.variables().reserve(static_cast<size_t>(elements) + 8);
    ev.evaluateAssignment("n=" + std::to_string(elements));
    for (int i = 0; i < elements; ++i) {
        ev.variables().setNumber("i", i);
        ev.evaluateAssignment("a[i]=i*2");
    }
    int i = 0;
    for (auto _ : state) {
        ev.variables().setNumber("i", i);
        benchmark::DoNotOptimize(ev.evaluateAssignment("a[i]=i*2"));
        if (++i == elements) i = 0;
    }
    state.counters["elements"] = static_cast<double>(ev.variables().size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ArrayAssign)->Arg(1000)->Arg(100000);

const std::vector<std::string> kTexts = {
    "i=i+1", "x=x*1.5+i/3-(i&7)", "a[i&1023]=a[(i-1)&1023]+2", "s$=s$+'x'", "t$='abc'+char(i)",
};

void Expressions(benchmark::State& state) {
    Evaluator ev;
    ev.setCacheEnabled(state.range(0) != 0);
    ev.evaluateAssignment("i=1");
    long count = 0;
    for (auto _ : state) {
        for (const std::string& text : kTexts)
            benchmark::DoNotOptimize(ev.evaluateAssignment(text));
        benchmark::DoNotOptimize(ev.evaluateCondition("(i>5)&(s$<>'abc')"));
        ev.variables().setText("s$", "");
        count += static_cast<long>(kTexts.size()) + 1;
    }
    state.SetItemsProcessed(count);
    state.SetLabel(state.range(0) ? "cached" : "reparsed");
}
BENCHMARK(Expressions)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
