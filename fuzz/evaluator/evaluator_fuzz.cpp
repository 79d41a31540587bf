// Arbitrary expression and assignment text through the evaluator, in both modes, read fresh and
// from the parsed-form cache. Each evaluator has a host of its own whose files stay inside this
// process's scratch folder, so the two see the same file history, and the clock, the random
// generator and the system figures are fixed, so any difference is a real one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "script/evaluator.h"
#include "support/fixed_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    kvr::fuzz::FixedHost cachedHost("a");
    kvr::fuzz::FixedHost freshHost("b");
    cachedHost.reset();
    freshHost.reset();
    kvr::script::Evaluator cached(&cachedHost);
    kvr::script::Evaluator fresh(&freshHost);
    fresh.setCacheEnabled(false);
    kvr::fuzz::fixClockAndRandom(cached);
    kvr::fuzz::fixClockAndRandom(fresh);
    // Lines of the input are evaluated in turn against one store, alternating the modes.
    size_t start = 0;
    int line = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view text = input.substr(start, end - start);
        const bool condition = (line++ % 3) == 2;
        for (int pass = 0; pass < 2; ++pass) {
            const double a =
                condition ? cached.evaluateCondition(text) : cached.evaluateAssignment(text);
            const double b =
                condition ? fresh.evaluateCondition(text) : fresh.evaluateAssignment(text);
            // The cached form must give exactly what reading the text again gives.
            if (!(a == b || (a != a && b != b))) __builtin_trap();
            if (cached.errorMessage() != fresh.errorMessage() ||
                cached.errorLocation() != fresh.errorLocation()) {
                __builtin_trap();
            }
        }
        const auto& x = cached.variables().records();
        const auto& y = fresh.variables().records();
        if (x.size() != y.size()) __builtin_trap();
        for (size_t i = 0; i < x.size(); ++i) {
            if (x[i].name != y[i].name || x[i].text != y[i].text ||
                std::memcmp(&x[i].number, &y[i].number, sizeof(double)) != 0) {
                __builtin_trap();
            }
        }
        start = end + 1;
    }
    return 0;
}
