// The text job of a long object text: 50 sheets of wrapped lines laid out and drawn into a PDF.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "media/print_job.h"

namespace {

void BM_TextJob50Pages(benchmark::State& state) {
    // A sheet holds 57 rows in the default font; each line wraps once into two rows, so 1,425
    // lines fill 50 sheets.
    std::string text;
    for (int i = 0; i < 1425; ++i)
        text += "Line " + std::to_string(i) +
                " of a long printed text, written out so that it wraps once at the right "
                "margin of the sheet and goes on to the next row of the page.\r\n";
    const std::string pdf =
        (std::filesystem::temp_directory_path() / "kvr-bench-print.pdf").string();
    int pages = 0;
    for (auto _ : state) {
        const kvr::media::PrintOutcome out = kvr::media::printText(pdf, text, "CP1252", {});
        pages = out.pages;
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
    std::filesystem::remove(pdf);
}
BENCHMARK(BM_TextJob50Pages)->Unit(benchmark::kMillisecond);

}  // namespace
