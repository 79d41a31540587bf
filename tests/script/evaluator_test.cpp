// Numeric expressions: tokens, precedence, operator quirks, functions and error reports.
#include "script/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kvr::script {
namespace {

struct Case {
    const char* text;
    double value;
    const char* message;   // empty: no error
    const char* location;  // checked when a message is expected
};

// Each case is checked in both cache modes, with one evaluator per mode shared by all its cases.
void expectCases(bool condition, std::initializer_list<Case> cases) {
    for (bool cached : {false, true}) {
        Evaluator ev;
        ev.setCacheEnabled(cached);
        for (const Case& c : cases) {
            // Run twice so that the cached program is exercised as well as the first reading.
            for (int pass = 0; pass < 2; ++pass) {
                // Variables are cleared before every evaluation, so a value assigned by an earlier
                // case or pass cannot change the result.
                ev.variables() = VariableStore{};
                const double v =
                    condition ? ev.evaluateCondition(c.text) : ev.evaluateAssignment(c.text);
                SCOPED_TRACE(std::string("text: ") + c.text + (cached ? " (cached)" : "") +
                             " pass " + std::to_string(pass));
                EXPECT_EQ(v, c.value);
                EXPECT_EQ(ev.errorMessage(), c.message);
                // hasError must agree with whether the expected message is non-empty, and
                // errorLocation is compared only when an error is expected.
                EXPECT_EQ(ev.hasError(), *c.message != '\0');
                if (*c.message) {
                    EXPECT_EQ(ev.errorLocation(), c.location);
                }
            }
        }
    }
}

TEST(Evaluator, ArithmeticAndPrecedence) {
    // Blanks inside a number are dropped, so "1 000" is 1000 and "2 3" is 23, and d works like e
    // as exponent marker. A second dot ends the number, and division by zero gives 0. ^ truncates
    // its exponent, so 2^3.9 is 8, 2^0.5 is 1 and 2^-1 is 0, and a second ^ stops the reading. &
    // and | act bitwise on truncated values, so 2.9&3 is 2. ; ends the expression. TRUE and FALSE
    // are constants, but lower-case true reads as an unset variable.
    expectCases(false, {
                           {"1+2*3", 7, "", ""},
                           {"(1+2)*3", 9, "", ""},
                           {"  7 - 2 - 1  ", 4, "", ""},
                           {"8/2/2", 2, "", ""},
                           {"1 000", 1000, "", ""},
                           {"2 3", 23, "", ""},
                           {"1.5e2", 150, "", ""},
                           {"1d3", 1000, "", ""},
                           {"2.5E-1", 0.25, "", ""},
                           {"1e+5", 6, "", ""},  // "+" is not part of a number: 1e, then +5
                           {"1.2.3", 1.2, "", ""},
                           {"7/0", 0, "", ""},
                           {"-5+2", -3, "", ""},
                           {"3--2", 1, "", ""},
                           {"-2*3", -6, "", ""},
                           {"2*-3", -3, "", ""},
                           {"10/-2", -2, "", ""},
                           {"2^3", 8, "", ""},
                           {"2^3.9", 8, "", ""},
                           {"2^0.5", 1, "", ""},
                           {"2^0", 1, "", ""},
                           {"2^-1", 0, "", ""},
                           {"2^3^2", 8, "", ""},
                           {"1^2000000000", 1, "", ""},
                           {"2^5000", 1e301, "Overflow  ", "2^5000 ?????"},
                           {"5&3", 1, "", ""},
                           {"5|2", 7, "", ""},
                           {"2.9&3", 2, "", ""},
                           {"1|2&4", 0, "", ""},  // equal precedence, left to right
                           {"1;2", 1, "", ""},
                           {"TRUE", 1, "", ""},
                           {"FALSE+2", 2, "", ""},
                           {"true", 0, "", ""},
                           {"(1)2", 1, "", ""},
                           {"1+foo(3)", 1, "", ""},
                       });
}

TEST(Evaluator, Comparisons) {
    // Comparisons give 1 or 0 and chain left to right, so 1<2<3 is (1)<3 = 1 and 3>2>1 is (1)>1 =
    // 0. =< and => are accepted as <= and >=, == as =, and >< as <>. A doubled > or < yields the
    // left operand 5 without an error.
    expectCases(true, {
                          {"1<2", 1, "", ""},
                          {"2<1", 0, "", ""},
                          {"1<2=1", 1, "", ""},
                          {"1<2<3", 1, "", ""},
                          {"3>2>1", 0, "", ""},
                          {"2<=2", 1, "", ""},
                          {"2=<2", 1, "", ""},
                          {"3>=4", 0, "", ""},
                          {"3=>3", 1, "", ""},
                          {"3==3", 1, "", ""},
                          {"3<>3", 0, "", ""},
                          {"3><4", 1, "", ""},
                          {"5>>9", 5, "", ""},
                          {"5<<9", 5, "", ""},
                          {"1<2&2<3", 1, "", ""},
                          {"1>2|2<3", 1, "", ""},
                      });
}

TEST(Evaluator, Errors) {
    // Each evaluation still returns the value read up to the error. A missing operand counts as
    // -1, so "x+*3" is 0 + (-1)*3 = -3 and an empty text is -1. An overflowed result is 1e301, so
    // "1e200*1e200+)" is 1e301 + (-1). A second ^ inside brackets also ends the reading, which
    // then reports the unclosed "(".
    expectCases(false, {
                           {"(1+2", 3, "Unmatched braces '()'  Expected ')'", "(1+2 ?????"},
                           {"x+*3", -3, "Syntax Error ", "x+* ?????"},
                           {"1+2)", 3, "Unmatched braces '()'  : You have more ')' braces than '('",
                            "1+2) ?????"},
                           {"2(3)", 2, "Syntax Error - Operand missing ", "2( ?????"},
                           {"(1)(2)", 1, "Syntax Error - Operand missing ", "(1)( ?????"},
                           {"2x", 2, "Syntax Error - Operand missing ", "2x ?????"},
                           {"", -1, "Syntax Error ", " ?????"},
                           {"1e200*1e200", 1e301, "Overflow  ", "1e200*1e200 ?????"},
                           {"1e200*1e200+)", 1e301 - 1, "Overflow  ", "1e200*1e200+ ?????"},
                           {"a[1,2]", 0, "Unmatched braces '()'  Expected ']'", "a[1, ?????"},
                           {"(2^3^2)", 8, "Unmatched braces '()'  Expected ')'", "(2^3^ ?????"},
                           {"int(2", 2, "Unmatched braces '()'  Expected ')'", "int(2 ?????"},
                       });
}

TEST(Evaluator, VariablesAndAssignment) {
    Evaluator ev;
    // An unset y reads as 0, and x is the only variable created.
    EXPECT_EQ(ev.evaluateAssignment("x=y"), 0);
    EXPECT_FALSE(ev.hasError());
    ASSERT_EQ(ev.variables().size(), 1u);  // y is read, not created
    EXPECT_EQ(ev.variables()[0].name, "x");

    // Assignments chain right to left: b receives 3 first, then a receives that value, and the
    // whole expression yields 3.
    EXPECT_EQ(ev.evaluateAssignment("a=b=3"), 3);
    EXPECT_EQ(ev.variables().getNumber("a"), 3);
    EXPECT_EQ(ev.variables().getNumber("b"), 3);

    // Names are case-sensitive, so Count and count are different variables and the unset one reads
    // 0.
    EXPECT_EQ(ev.evaluateAssignment("Count=1"), 1);
    EXPECT_EQ(ev.evaluateAssignment("count"), 0);

    // Blanks are removed from a name, so "my var" is stored as myvar.
    EXPECT_EQ(ev.evaluateAssignment("my var = 4"), 4);
    EXPECT_EQ(ev.variables().getNumber("myvar"), 4);

    // Condition mode compares; assignment mode assigns.
    EXPECT_EQ(ev.evaluateCondition("a=1"), 0);
    EXPECT_EQ(ev.variables().getNumber("a"), 3);
    EXPECT_EQ(ev.evaluateAssignment("a=1"), 1);
    EXPECT_EQ(ev.variables().getNumber("a"), 1);

    // Arrays: the index is an expression, truncated, written in decimal.
    ev.evaluateAssignment("i=2");
    // With i at 2, i+1 is 3, so the element is stored under the name a[3].
    EXPECT_EQ(ev.evaluateAssignment("a[i+1]=7"), 7);
    EXPECT_EQ(ev.variables().getNumber("a[3]"), 7);
    ev.evaluateAssignment("a[2.9]=1");
    EXPECT_EQ(ev.variables().getNumber("a[2]"), 1);
    ev.evaluateAssignment("a[-1]=5");
    EXPECT_EQ(ev.variables().getNumber("a[-1]"), 5);
    // a[1+2] reads the 7 stored above, so the result is 7*2 = 14.
    EXPECT_EQ(ev.evaluateAssignment("a[1+2]*2"), 14);

    // A function name without "(" is a variable.
    ev.evaluateAssignment("rnd=4");
    EXPECT_EQ(ev.evaluateAssignment("rnd+1"), 5);

    // Side effects happen even when the expression has an error.
    EXPECT_EQ(ev.evaluateAssignment("z=(5"), 5);
    EXPECT_TRUE(ev.hasError());
    EXPECT_EQ(ev.variables().getNumber("z"), 5);
    ev.evaluateAssignment("1");
    EXPECT_FALSE(ev.hasError());  // each evaluation starts clean
}

TEST(Evaluator, GeneralFunctions) {
    Evaluator ev;
    // int and abs both drop the fraction toward zero, so abs(-2.7) is 2.
    EXPECT_EQ(ev.evaluateAssignment("int(-2.7)"), -2);
    EXPECT_EQ(ev.evaluateAssignment("INT(2.7)"), 2);
    EXPECT_EQ(ev.evaluateAssignment("abs(-2.7)"), 2);
    // val converts text to a number, and text that is not a number gives 0.
    EXPECT_EQ(ev.evaluateAssignment("val('12.5')+1"), 13.5);
    EXPECT_EQ(ev.evaluateAssignment("val('abc')"), 0);
    // Without its closing bracket val still returns the number it read, with a message of its own
    // wording.
    EXPECT_EQ(ev.evaluateAssignment("val('3'"), 3);
    EXPECT_EQ(ev.errorMessage(), " Expecting: ')'");
    // All 2000 draws of rnd(10) must be whole numbers from 0 to 10 inclusive, and together they
    // must hit each of the 11 values.
    bool seen[11] = {};
    for (int i = 0; i < 2000; ++i) {
        const double r = ev.evaluateAssignment("rnd(10)");
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 10);
        ASSERT_EQ(r, std::trunc(r));
        seen[static_cast<int>(r)] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
    // A seeded generator repeats itself.
    ev.seedRandom(7);
    const double first = ev.evaluateAssignment("rnd(1000)");
    ev.seedRandom(7);
    EXPECT_EQ(ev.evaluateAssignment("rnd(1000)"), first);
}

TEST(Evaluator, NestingIsCapped) {
    Evaluator ev;
    // Five thousand nested brackets pass the cap of 200 levels and set EVAL_TOO_DEEP with a fixed
    // message.
    std::string deep(5000, '(');
    deep += "1";
    deep += std::string(5000, ')');
    ev.evaluateAssignment(deep);
    EXPECT_EQ(ev.errorCode(), EVAL_TOO_DEEP);
    EXPECT_EQ(ev.errorMessage(), "Expression too complex (more than 200 levels of nesting)");
    std::string chain = "a";
    // A chain of 300 assignments nests as well, so the same cap stops it.
    for (int i = 0; i < 300; ++i) chain += "=a";
    ev.evaluateAssignment(chain);
    EXPECT_EQ(ev.errorCode(), EVAL_TOO_DEEP);
    // Long flat chains are fine.
    std::string sum = "1";
    // 100000 additions side by side add no nesting and are summed without error.
    for (int i = 0; i < 100000; ++i) sum += "+1";
    EXPECT_EQ(ev.evaluateAssignment(sum), 100001);
    EXPECT_FALSE(ev.hasError());
    // 150 levels of brackets stay under the cap and evaluate normally.
    std::string ok(150, '(');
    ok += "2";
    ok += std::string(150, ')');
    EXPECT_EQ(ev.evaluateAssignment(ok), 2);
    EXPECT_FALSE(ev.hasError());
}

TEST(NumberText, Conversions) {
    // numberToText prints up to 15 significant digits. So 0.1+0.2 shows as 0.3, 1/3 as fifteen
    // threes, and large values use exponent form.
    EXPECT_EQ(numberToText(3), "3");
    EXPECT_EQ(numberToText(-2), "-2");
    EXPECT_EQ(numberToText(2.5), "2.5");
    EXPECT_EQ(numberToText(0.1 + 0.2), "0.3");
    EXPECT_EQ(numberToText(1e20), "1e+20");
    EXPECT_EQ(numberToText(1.0 / 3), "0.333333333333333");
    // truncateToInt drops the fraction toward zero, and gives INT32_MIN for values outside the
    // int32 range and for NaN.
    EXPECT_EQ(truncateToInt(-2.7), -2);
    EXPECT_EQ(truncateToInt(3e9), INT32_MIN);
    EXPECT_EQ(truncateToInt(NAN), INT32_MIN);
    // textToDouble skips leading blanks and stops at the first character that cannot continue a
    // number. It accepts D as exponent marker and reads neither hex nor the word inf. It returns
    // infinity when the value overflows.
    EXPECT_EQ(textToDouble("  12.5xyz"), 12.5);
    EXPECT_EQ(textToDouble("1D2"), 100);
    EXPECT_EQ(textToDouble("-.5"), -0.5);
    EXPECT_EQ(textToDouble("0x10"), 0);
    EXPECT_EQ(textToDouble("inf"), 0);
    EXPECT_TRUE(std::isinf(textToDouble("1e999")));
    // textToInt reads a leading signed integer, and text not starting with one gives 0.
    EXPECT_EQ(textToInt(" -42abc"), -42);
    EXPECT_EQ(textToInt("i+1"), 0);
}

}  // namespace
}  // namespace kvr::script

namespace kvr::script {
namespace {

// A host callback that evaluates thousands of other texts on the same evaluator while the outer
// evaluation is still running: the outer program must survive the cache filling up.
class ReentrantHost : public EvalHost {
public:
    Evaluator* ev = nullptr;
    double environment(EnvFunction, const std::vector<std::string>&) override {
        // Each call makes 5000 distinct assignments, while the outer evaluation is waiting for
        // this return value.
        for (int i = 0; i < 5000; ++i) ev->evaluateAssignment("n" + std::to_string(i) + "=1");
        return 5;
    }
};

TEST(Evaluator, NestedEvaluationsKeepTheRunningProgram) {
    ReentrantHost host;
    Evaluator ev(&host);
    host.ev = &ev;
    // The host's mousex() gives 5, so (5+1)*2 is 12. The second run checks that the program kept
    // in the cache still gives the same result after the reentrant calls.
    EXPECT_EQ(ev.evaluateAssignment("x=(mousex()+1)*2"), 12);
    EXPECT_EQ(ev.variables().getNumber("x"), 12);
    EXPECT_EQ(ev.variables().getNumber("n4999"), 1);
    EXPECT_EQ(ev.evaluateAssignment("x=(mousex()+1)*2"), 12);
}

}  // namespace
}  // namespace kvr::script
