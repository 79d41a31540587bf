// Runs a parsed expression program against an evaluator's variables, host and error state.
#pragma once

#include <cstdint>
#include <string>

#include "script/evaluator.h"
#include "script/expression_program.h"

namespace kvr::script {

class ExpressionRunner {
public:
    ExpressionRunner(Evaluator& evaluator, const Program& program)
        : ev_(evaluator), program_(program) {}
    // Walks the nodes: the plain way, which reading the text again and running it gives.
    double run() { return number(program_.root); }
    // Runs the compiled code (compileProgram), the fast way with the same outcome.
    double runCode();

private:
    double runCode(double* stack);
    double number(int32_t index);
    std::string text(int32_t index);
    // Appends the text of node `index` to `out`.
    void appendText(int32_t index, std::string& out);
    double random(double x);
    void raiseErrors(const Node& node);
    void raise(int code, const std::string& extra, uint32_t locationEnd);

    // The variable a node without index names (its store slot remembered), or null.
    Variable* lookup(const Node& node);
    // The element node[index] of the array the node names, or null.
    const Variable* element(const Node& node, int32_t index);
    // The node's index expression, evaluated and truncated.
    int32_t elementIndex(const Node& node);

    double numberFunction(const Node& node);
    std::string textFunction(const Node& node);
    std::string expandPath(const std::string& text);
    std::string hostFile(const std::string& scripted);

    Evaluator& ev_;
    const Program& program_;
};

}  // namespace kvr::script
