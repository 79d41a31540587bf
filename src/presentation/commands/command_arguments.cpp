/*
 * Turns a command line's raw object and argument text into strings, numbers, delays and comma
 * lists, and writes a command's result back into a variable. resolveString is the shared first
 * step that commaFields builds on, and delayArgument falls back to numberArgument.
 */
#include "presentation/commands/command_arguments.h"

#include <cstdlib>

#include "base/ascii.h"
#include "script/evaluator.h"

namespace kvr::presentation::commands {

using script::Variable;

std::string resolveString(const VariableStore& vars, std::string_view raw) {
    const std::string trimmed = ascii::trimCopy(raw, ascii::kLineBlanks);
    // The lookup uses the trimmed name, but when no variable matches, the raw text is returned
    // untrimmed.
    if (const Variable* v = vars.stringVariable(trimmed)) return v->text;
    return std::string(raw);
}

double numberArgument(Evaluator& evaluator, std::string_view raw) {
    // clearError drops any error the evaluation raised so it does not carry over to later lines;
    // the value is returned as the evaluator produced it.
    const double value = evaluator.evaluateAssignment(raw);
    evaluator.clearError();
    return value;
}

long long delayArgument(Evaluator& evaluator, std::string_view raw) {
    const std::string text = ascii::trimCopy(raw, ascii::kLineBlanks);
    long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Text that does not start with a positive integer, such as "0" or "Delay", reads as 0 and is
    // evaluated instead; "250ms" stays 250. An evaluated result is truncated to an integer.
    if (value < 1) value = static_cast<long long>(numberArgument(evaluator, text));
    return value;
}

std::vector<std::string> commaFields(const VariableStore& vars, std::string_view raw,
                                     size_t maxFields) {
    const std::string text = resolveString(vars, raw);
    std::vector<std::string> fields;
    size_t start = 0;
    // Only kept fields count toward maxFields, so "a,,b,c" with maxFields 2 gives a and b.
    while (start <= text.size() && fields.size() < maxFields) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string field = text.substr(start, comma - start);
        if (!field.empty()) fields.push_back(std::move(field));
        start = comma + 1;
    }
    return fields;
}

void setResult(VariableStore& vars, std::string_view name, double number, const std::string& text) {
    const std::string resolved = vars.resolveIndex(ascii::trimCopy(name, ascii::kLineBlanks));
    if (resolved.empty()) return;
    // An element such as "Names$[3]" also counts as text; a name that resolves to empty writes
    // nothing.
    if (resolved.back() == '$' || resolved.find("$[") != std::string::npos)
        vars.setText(resolved, text);
    else
        vars.setNumber(resolved, number);
}

}  // namespace kvr::presentation::commands
