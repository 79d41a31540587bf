// How commands read their two text arguments: string resolution, numbers, millisecond delays
// and comma lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kvr::script {
class Evaluator;
class VariableStore;
}  // namespace kvr::script

namespace kvr::presentation::commands {

using script::Evaluator;
using script::VariableStore;

// The text of the string variable the (trimmed) argument names when it holds "$" after its first
// character and that variable exists; otherwise the argument as written.
std::string resolveString(const VariableStore& vars, std::string_view raw);
// The argument evaluated as an expression.
double numberArgument(Evaluator& evaluator, std::string_view raw);
// A delay in ms: read as a decimal integer; only a value below 1 is evaluated as an expression.
long long delayArgument(Evaluator& evaluator, std::string_view raw);
// The string-resolved argument split at "," into at most `maxFields`, empty fields skipped.
std::vector<std::string> commaFields(const VariableStore& vars, std::string_view raw,
                                     size_t maxFields);
// Sets the variable a command returns a value into: text for names ending in "$", else number.
void setResult(VariableStore& vars, std::string_view name, double number, const std::string& text);

}  // namespace kvr::presentation::commands
