// The expression evaluator of the script language.
//
// Expressions stay text in compiled scripts and are evaluated each time their line runs. The
// evaluator reads the text one character token at a time and computes while it parses, so an
// assignment line is simply an expression evaluated for its side effect. Errors never stop an
// evaluation: the first one is recorded (code, message and the text up to where it happened)
// and a value is produced anyway, side effects included.
//
// Parsed forms of texts that evaluate without syntax errors are cached inside the evaluator;
// a cached evaluation gives exactly the value, side effects and errors that reading the text
// again would give.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "script/eval_host.h"
#include "script/number_text.h"
#include "script/variables.h"

namespace kvr::script {

struct Program;

// Error codes as authors know them. The message of an error is "<code text> <extra text>".
enum EvalErrorCode : int {
    EVAL_OK = 0,
    EVAL_SYNTAX = 1,           // "Syntax Error"
    EVAL_BRACES = 4,           // "Unmatched braces '()'"
    EVAL_OPERAND_MISSING = 5,  // "Syntax Error - Operand missing"
    EVAL_STRING = 10,          // "" (text arguments and string expressions)
    EVAL_PARAMETERS = 11,      // "" ("Wrong number of parameters.")
    EVAL_OVERFLOW = 23,        // "Overflow "
    EVAL_TOO_DEEP = 30,        // "Expression too complex" (nesting beyond kMaxNesting)
};

// Code text of an error code ("Syntax Error", "Overflow " ...).
const char* evalErrorText(int code);

class Evaluator {
public:
    // Nesting levels (parentheses, indices, nested assignments, string terms) an expression may
    // use before it is refused with EVAL_TOO_DEEP.
    static constexpr int kMaxNesting = 200;

    // `host` may be null: a validation evaluator, whose environment and file functions yield 0
    // or empty text and change nothing. The random generator is seeded from the clock.
    explicit Evaluator(EvalHost* host = nullptr);
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    void setHost(EvalHost* host) { host_ = host; }
    EvalHost* host() const { return host_; }

    // Evaluates with "=" comparing instead of assigning; the result counts as true when not 0.
    double evaluateCondition(std::string_view text);
    // Evaluates with "=" assigning. Used for assignment lines, loop bounds and numeric
    // arguments of commands.
    double evaluateAssignment(std::string_view text);

    // The outcome of the last evaluation.
    bool hasError() const { return errorCode_ != EVAL_OK; }
    int errorCode() const { return errorCode_; }
    const std::string& errorMessage() const { return errorMessage_; }
    const std::string& errorLocation() const { return errorLocation_; }
    // What a message box shows for the error: the message, a line feed and the location.
    std::string errorReport() const { return errorMessage_ + "\n" + errorLocation_; }
    void clearError();

    VariableStore& variables() { return variables_; }
    const VariableStore& variables() const { return variables_; }

    // Restarts the random generator of `rnd` (0 to 32767 per draw) from `seed`.
    void seedRandom(uint32_t seed);
    // The next number of that generator (0 to 32767); the player's procedural effects draw from
    // it too, as the whole program shares one generator.
    int nextRandom();

    // An expression text read and compiled once, to be run many times with run(): what the
    // script runner keeps for each line. The same outcome as evaluating the text in that mode.
    std::shared_ptr<const Program> prepare(std::string_view text, bool conditionMode) const;
    // Runs a prepared text. With the cache turned off the text is read again instead.
    double run(const Program& program);

    // Parsed-form cache, on by default. Turned off, every evaluation reads its text again.
    void setCacheEnabled(bool enabled);
    bool cacheEnabled() const { return cacheEnabled_; }

private:
    friend class ExpressionRunner;
    struct Cache;
    double evaluate(std::string_view text, bool conditionMode);

    EvalHost* host_ = nullptr;
    VariableStore variables_;
    int errorCode_ = EVAL_OK;
    std::string errorMessage_;
    std::string errorLocation_;
    uint32_t randomState_ = 1;
    bool cacheEnabled_ = true;
    std::unique_ptr<Cache> cache_;
};

}  // namespace kvr::script
