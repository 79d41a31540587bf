// Arbitrary expression and assignment text through the evaluator, in both modes: read fresh and
// walked (the plain way), from the parsed-form cache (compiled code), and prepared once and run
// as the script runner does (compiled code, variables bound across runs). Each evaluator has a
// host of its own whose files stay inside this
// process's scratch folder, so the two see the same file history, and the clock, the random
// generator and the system figures are fixed, so any difference is a real one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "script/evaluator.h"
#include "script/expression_program.h"
#include "support/fixed_host.h"

namespace {

bool sameOutcome(const kvr::script::Evaluator& x, const kvr::script::Evaluator& y) {
    if (x.errorCode() != y.errorCode() || x.errorMessage() != y.errorMessage() ||
        x.errorLocation() != y.errorLocation())
        return false;
    const auto& a = x.variables().records();
    const auto& b = y.variables().records();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].text != b[i].text ||
            std::memcmp(&a[i].number, &b[i].number, sizeof(double)) != 0)
            return false;
    }
    return true;
}

bool sameValue(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    kvr::fuzz::FixedHost cachedHost("a");
    kvr::fuzz::FixedHost freshHost("b");
    kvr::fuzz::FixedHost preparedHost("c");
    cachedHost.reset();
    freshHost.reset();
    preparedHost.reset();
    kvr::script::Evaluator cached(&cachedHost);
    kvr::script::Evaluator fresh(&freshHost);
    kvr::script::Evaluator prepared(&preparedHost);
    fresh.setCacheEnabled(false);
    kvr::fuzz::fixClockAndRandom(cached);
    kvr::fuzz::fixClockAndRandom(fresh);
    kvr::fuzz::fixClockAndRandom(prepared);
    // Lines of the input are evaluated in turn against one store, alternating the modes.
    size_t start = 0;
    int line = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string_view text = input.substr(start, end - start);
        const bool condition = (line++ % 3) == 2;
        const std::shared_ptr<const kvr::script::Program> program =
            prepared.prepare(text, condition);
        for (int pass = 0; pass < 2; ++pass) {
            const double a =
                condition ? cached.evaluateCondition(text) : cached.evaluateAssignment(text);
            const double b =
                condition ? fresh.evaluateCondition(text) : fresh.evaluateAssignment(text);
            const double c = prepared.run(*program);
            // The compiled forms must give exactly what reading the text again gives: the same
            // value (to the bit), error, location and store after every run.
            if (!sameValue(a, b) && !(a != a && b != b)) __builtin_trap();
            if (!sameValue(c, b) && !(c != c && b != b)) __builtin_trap();
            if (!sameOutcome(cached, fresh) || !sameOutcome(prepared, fresh)) __builtin_trap();
        }
        // Now and then the stores are replaced by copies, as a project session carries its
        // variables over: bound programs must find their variables again.
        if (line % 7 == 6) {
            kvr::script::VariableStore copy = cached.variables();
            cached.variables() = std::move(copy);
            kvr::script::VariableStore other = prepared.variables();
            prepared.variables() = other;
        }
        start = end + 1;
    }
    return 0;
}
