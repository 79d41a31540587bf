// Compiled expressions against the node walker (reading the text again), and variables bound to
// store records across store replacement.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "script/evaluator.h"
#include "script/expression_program.h"

namespace kvr::script {
namespace {

// Starts from an empty store so that all three evaluators in a comparison hold identical variables
// and the same random seed; rnd(10)+rnd(10) then draws the same numbers in each.
void fillStore(Evaluator& ev) {
    ev.variables() = VariableStore{};
    ev.variables().setNumber("x", 5);
    ev.variables().setNumber("big", 1e300);
    ev.variables().setText("s$", "ab");
    ev.variables().setNumber("a[2]", 7);
    ev.seedRandom(7);
}

// Everything a run can change: the result, the error message and location, and the store's full
// record list, so two evaluations are compared as a whole.
struct Outcome {
    double value;
    std::string message, location;
    std::vector<Variable> store;
};

Outcome outcomeOf(Evaluator& ev, double value) {
    return {value, ev.errorMessage(), ev.errorLocation(), ev.variables().records()};
}

// Folded constants, constant right operands, skipped overflow checks and escapes into text work
// must give what walking the nodes gives: value to the bit, error, location and store.
TEST(CompiledExpression, MatchesTheNodeWalker) {
    const char* texts[] = {
        "1e300*10*10",
        "2*3+x",
        "x/0",
        "(1e302)",
        "int(1e300)",
        "big*big",
        "1 2",
        "x=x*2+1",
        "a[2]=a[2]+1",
        "s$=s$+'c'",
        "(x<<3)=5",
        "-5&3|8",
        "1e301*10",
        "y",
        "a[9]",
        "rnd(10)+rnd(10)",
        "abs(-2.5)*1e301*10",
        "2^3*x",
        "x>=5",
        "(1<2)*1e302",
        "s$='a'+s$",
        "val(s$+'1')*2",
        "len(s$)*1e301*10",
        "x=(1e302)",
        "3*(2",
        "1e308*10/0",
        "0-0*1",
        "x*-0",
        "-0",
        "int(-0.5)*1",
    };
    // Each text runs once through evaluateAssignment and once through evaluateCondition, and
    // prepare gets the same flag so the prepared program is built for the same mode.
    for (bool condition : {false, true}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + (condition ? " (condition)" : ""));
            // plain has its cache off and serves as the reference; cached relies on the
            // evaluator's own cache; prepared runs a Program prepared before the first pass.
            Evaluator plain, cached, prepared;
            plain.setCacheEnabled(false);
            fillStore(plain);
            fillStore(cached);
            fillStore(prepared);
            const std::shared_ptr<const Program> program = prepared.prepare(text, condition);
            // The second pass runs on the store the first pass left behind, e.g. x=x*2+1 gives 11
            // and then 23, and after anything cached on the first pass.
            for (int pass = 0; pass < 2; ++pass) {
                auto eval = [&](Evaluator& ev) {
                    return condition ? ev.evaluateCondition(text) : ev.evaluateAssignment(text);
                };
                const Outcome expected = outcomeOf(plain, eval(plain));
                for (Outcome got : {outcomeOf(cached, eval(cached)),
                                    outcomeOf(prepared, prepared.run(*program))}) {
                    // memcmp compares bit patterns, so results such as -0 against +0 count as a
                    // mismatch, which == would accept as equal.
                    EXPECT_EQ(std::memcmp(&got.value, &expected.value, sizeof(double)), 0)
                        << got.value << " vs " << expected.value;
                    EXPECT_EQ(got.message, expected.message);
                    EXPECT_EQ(got.location, expected.location);
                    EXPECT_EQ(got.store, expected.store);
                }
            }
        }
    }
}

TEST(CompiledExpression, OverflowOfFoldedConstantsIsStillReported) {
    Evaluator ev;
    EXPECT_EQ(ev.evaluateAssignment("1e300*10*10"), 1e301);
    EXPECT_EQ(ev.errorMessage(), "Overflow  ");
    EXPECT_EQ(ev.errorLocation(), "1e300*10*10 ?????");
}

TEST(CompiledExpression, BoundVariablesFollowStoreReplacement) {
    Evaluator ev;
    // Each program is prepared once and then run again after the store changes, to show that its
    // variable references follow the current store.
    const auto increment = ev.prepare("x=x+1", false);
    const auto readY = ev.prepare("y", false);
    const auto element = ev.prepare("a[1]*2", false);
    const auto text = ev.prepare("s$=s$+'z'", false);

    EXPECT_EQ(ev.run(*increment), 1);
    EXPECT_EQ(ev.run(*readY), 0);  // missing: remembered as missing...
    EXPECT_EQ(ev.run(*element), 0);
    ev.evaluateAssignment("y=4");  // ...until the store creates a record
    ev.evaluateAssignment("a[1]=3");
    EXPECT_EQ(ev.run(*readY), 4);
    EXPECT_EQ(ev.run(*element), 6);

    // A project session carries its variables over in a new store with other positions.
    VariableStore carried;
    carried.setNumber("other", 1);
    carried.setNumber("a[1]", 10);
    carried.setNumber("x", 10);
    // In the new store the records sit at other positions, with `other` first, yet the programs
    // still find them by name. x=x+1 gives 11 and a[1]*2 gives 20, while y, absent here, reads 0
    // again.
    ev.variables() = std::move(carried);
    EXPECT_EQ(ev.run(*increment), 11);
    EXPECT_EQ(ev.run(*readY), 0);
    EXPECT_EQ(ev.run(*element), 20);
    EXPECT_EQ(ev.variables().getNumber("other"), 1);

    VariableStore copy = ev.variables();
    // In an empty store, x=x+1 creates x and yields 1, and s$=s$+'z' creates s$ holding "z".
    ev.variables() = VariableStore{};
    EXPECT_EQ(ev.run(*increment), 1);
    EXPECT_EQ(ev.run(*text), 1);
    EXPECT_EQ(ev.variables().getText("s$"), "z");
    // Restoring the copy brings back x=11, so the increment gives 12. The size of 3 shows that the
    // x and s$ made in the empty store did not reach the copy.
    ev.variables() = copy;
    EXPECT_EQ(ev.run(*increment), 12);
    EXPECT_EQ(ev.variables().size(), 3u);  // other, a[1], x
}

TEST(CompiledExpression, PreparedRunReadsTheTextAgainWithTheCacheOff) {
    Evaluator ev;
    // The text has surrounding spaces, and with the cache off each run reads the text again, yet x
    // still rises by 2 per run.
    const auto program = ev.prepare("  x=x+2 ", false);
    ev.setCacheEnabled(false);
    EXPECT_EQ(ev.run(*program), 2);
    EXPECT_EQ(ev.run(*program), 4);
    EXPECT_FALSE(ev.hasError());
}

}  // namespace
}  // namespace kvr::script
