/*
 * Compiles script text into ScriptLines. compileLine trims a line and tries these in order: a '*'
 * comment, a bare End or Else, a For or Next header, an assignment, an If, and last a command
 * looked up in the command table, whose quoted arguments splitArguments extracts. Each expression
 * is parsed once by validate() in a throwaway evaluator and then stored as text. compileScript
 * compiles every line twice. The first pass shows messages and turns failed lines into "** Error "
 * comments, and the second builds the block and counts If/End and For/Next.
 */
#include "script/compiler.h"

#include <vector>

#include "base/ascii.h"
#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/evaluator.h"

namespace kvr::script {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

constexpr const char* kIfFormat = "Incorrect command format\nFormat is (example): If (i=1) Then";
constexpr const char* kIfNoLeft =
    "If command - missing left bracket.\nFormat is (example): If (i=1) Then";
constexpr const char* kIfNoRight =
    "If command - missing right bracket.\nFormat is (example): If (i=1) Then";
constexpr const char* kForNoTo = "Expecting 'To'\nFormat is (example): For i=1 To 5";
constexpr const char* kForFormat = "Incorrect command format\nFormat is (example): For i=1 To 5";
constexpr const char* kMissingFirstQuote =
    "Missing ' \" ' before first argument: Command(\"Object\"...";
constexpr const char* kMissingSecondQuote =
    "Missing ' \" ' after the first argument: Command(\"Object\"...";
constexpr const char* kNeedsSecondArgument =
    "This command needs another argument\n Command(\"ObjName\",\"Argument\")";

void show(platform::MessageSink& messages, std::string text) {
    messages.show(platform::MessageRequest{
        std::move(text), {}, platform::Buttons::Ok, platform::Icon::None, false});
}

// Checks an expression for syntax errors in a scratch evaluator that has no window and an empty
// store, so nothing outside is read or changed. Returns the error report, or nothing.
bool validate(std::string_view expression, bool conditionMode, std::string& report) {
    Evaluator scratch(nullptr);
    // With the cache off, evaluate() parses and runs the text directly instead of compiling and
    // storing a program this one-use evaluator would not reuse.
    scratch.setCacheEnabled(false);
    if (conditionMode)
        scratch.evaluateCondition(expression);
    else
        scratch.evaluateAssignment(expression);
    if (!scratch.hasError()) return true;
    report = scratch.errorReport();
    return false;
}

bool compileFor(std::string_view text, ScriptLine& line, platform::MessageSink& messages) {
    // Marked as a loop from the start, so that every failed loop line is counted when the block
    // balance is checked.
    line.opcode = OP_FOR;
    // The caller has matched "For ", so four characters are skipped. For "For i=1 To 5", rest is
    // "i=1 To 5" and " To " is found at 3, so start is "i=1" and limit is "5".
    std::string_view rest = trimBlanks(text.substr(4));
    size_t to = rest.find(" To ");
    if (to == std::string_view::npos) {
        // Both searches are case-sensitive. A text with "To" but no " To " (such as "i=1To 5")
        // gets the format message, and one with no "To" at all gets the 'Expecting' message.
        show(messages, rest.find("To") == std::string_view::npos ? kForNoTo : kForFormat);
        line.errorText.clear();
        return false;
    }
    std::string_view start = trimBlanks(rest.substr(0, to));
    std::string_view limit = trimBlanks(rest.substr(to + 4));
    line.argument = std::string(start);
    std::string report;
    // Both start and limit are checked in assignment mode; the first failure's report is shown and
    // the second check is skipped.
    if (!validate(start, false, report) || !validate(limit, false, report)) {
        show(messages, report);
        line.errorText.clear();
        return false;
    }
    line.limit = std::string(limit);
    line.argForm = 0;
    return true;
}

bool compileIf(std::string_view text, ScriptLine& line, platform::MessageSink& messages) {
    line.opcode = OP_IF;
    // The condition lies between the first '(' and the last ')', so nested brackets stay inside
    // it: "If ((a+1)*2=4) Then" gives "(a+1)*2=4".
    size_t left = text.find('(');
    size_t right = text.rfind(')');
    if (left == std::string_view::npos) {
        show(messages, kIfNoLeft);
        return false;
    }
    if (right == std::string_view::npos) {
        show(messages, kIfNoRight);
        return false;
    }
    // A ")" before the first "(" leaves no condition at all.
    std::string_view condition =
        right > left ? text.substr(left + 1, right - left - 1) : std::string_view{};
    std::string report;
    if (!validate(condition, true, report)) {
        line.errorText.clear();
        // When the parse fails and "Then" appears after the last ')', the fixed format text is
        // shown; otherwise the evaluator's own report is shown.
        bool thenFollows = text.find("Then", right + 1) != std::string_view::npos;
        show(messages, thenFollows ? std::string(kIfFormat) : report);
        return false;
    }
    line.argument = std::string(condition);
    line.object.clear();
    line.argForm = 0;
    return true;
}

bool classifyCommand(std::string_view trimmed, ScriptLine& line) {
    std::string name;
    size_t paren = trimmed.find('(');
    if (paren != std::string_view::npos) {
        // The name is everything before the first '(' in lower case; a line with no '(' looks up
        // an empty name.
        name = ascii::lower(trimmed.substr(0, paren));
    }
    const CommandEntry* entry = findCommand(name);
    if (!entry) {
        line.errorText = "Unknown function " + name;
        return false;
    }
    line.opcode = entry->code;
    line.argForm = entry->argForm;
    return true;
}

}  // namespace

std::string_view trimBlanks(std::string_view text) { return ascii::trim(text, kBlanks); }

bool splitArguments(std::string_view text, ScriptLine& line) {
    line.object.clear();
    // Commands without arguments return at once, without looking at the text after the name.
    if (line.argForm == ARGS_NONE) return true;
    size_t q1 = text.find('"');
    if (q1 == std::string_view::npos) {
        line.errorText = kMissingFirstQuote;
        return false;
    }
    std::string_view r1 = text.substr(q1 + 1);
    size_t q2 = r1.find('"');
    if (q2 == std::string_view::npos) {
        line.errorText = kMissingSecondQuote;
        return false;
    }
    line.object = std::string(r1.substr(0, q2));
    // The first argument is the text between the first two quotes, so it cannot itself contain a
    // quote.
    if (line.argForm == ARGS_ONE) return true;
    std::string_view r2 = r1.substr(q2 + 1);
    size_t q3 = r2.find('"');
    size_t q4 = std::string_view::npos;
    std::string_view r3;
    if (q3 != std::string_view::npos) {
        r3 = r2.substr(q3 + 1);
        // The second argument runs from the third quote to the last quote, so it may contain
        // quotes: Cmd("Pic","a"b") gives object Pic and argument a"b.
        q4 = r3.rfind('"');
    }
    if (q4 == std::string_view::npos) {
        line.errorText = kNeedsSecondArgument;
        return false;
    }
    line.argument = std::string(r3.substr(0, q4));
    return true;
}

bool compileLine(std::string_view text, ScriptLine& line, platform::MessageSink& messages) {
    line.errorText.clear();
    std::string_view trimmed = trimBlanks(text);
    // An empty line fails without a message.
    if (trimmed.empty()) return false;

    if (trimmed.front() == '*') {
        line.opcode = OP_COMMENT;
        line.object.clear();
        line.argument = std::string(trimmed);
        line.argForm = 0;
        return true;
    }
    if (ascii::equalsNoCase(trimmed, "end") || ascii::equalsNoCase(trimmed, "else")) {
        line.opcode = ascii::equalsNoCase(trimmed, "end") ? OP_END : OP_ELSE;
        line.object.clear();
        line.argument.clear();
        return true;
    }
    // For and Next are matched case-sensitively and need a trailing blank, unlike End, Else and
    // If.
    if (trimmed.starts_with("For ")) return compileFor(trimmed, line, messages);
    if (trimmed.starts_with("Next ")) {
        line.opcode = OP_NEXT;
        line.object.clear();
        line.argument = std::string(trimBlanks(trimmed.substr(4)));
        return true;
    }

    size_t equals = trimmed.find('=');
    size_t paren = trimmed.find('(');
    // The assignment test comes before the If test. Any line with '=' after its first character
    // and ahead of every '(' is an assignment, whatever its first word. "If (i=1) Then" falls
    // through because '(' comes first.
    if (equals != std::string_view::npos && equals > 0 &&
        (paren == std::string_view::npos || paren > equals)) {
        std::string report;
        if (!validate(trimmed, false, report)) {
            show(messages, report);
            return false;
        }
        line.opcode = OP_ASSIGN;
        line.object.clear();
        line.argument = std::string(trimmed);
        line.argForm = 0;
        return true;
    }
    if (trimmed.size() >= 3 && ascii::toLower(trimmed[0]) == 'i' &&
        ascii::toLower(trimmed[1]) == 'f' && (trimmed[2] == ' ' || trimmed[2] == '(')) {
        return compileIf(trimmed, line, messages);
    }

    // Only failures that left errorText are shown here, followed by the line itself; compileFor
    // and compileIf return earlier and show their own messages.
    bool ok = classifyCommand(trimmed, line) && splitArguments(text, line);
    if (!ok && !line.errorText.empty()) show(messages, line.errorText + "\n" + std::string(text));
    return ok;
}

bool compileScript(std::string_view text, ScriptBlock& block, platform::MessageSink& messages) {
    block.clear();
    if (text.empty()) return true;

    // Pass one: every line is compiled once, so each message is shown once; failed lines are
    // kept as comments.
    std::vector<std::string> kept;
    bool result = true;
    int failedFor = 0;
    int failedIf = 0;
    forEachScriptLine(text, [&](std::string_view raw) {
        std::string_view trimmed = trimBlanks(raw);
        // Blank lines are dropped, not kept.
        if (trimmed.empty()) return;
        ScriptLine scratch;
        if (compileLine(trimmed, scratch, messages)) {
            kept.emplace_back(trimmed);
            return;
        }
        // The prefix begins with '*', so the second pass compiles the failed line as a comment.
        kept.push_back("** Error " + std::string(trimmed));
        result = false;
        // compileFor and compileIf set their opcode before any check, so every failed For or If
        // line is counted here.
        if (scratch.opcode == OP_FOR) ++failedFor;
        if (scratch.opcode == OP_IF) ++failedIf;
    });

    // Pass two: the kept lines compile again without messages (they compiled before, or are
    // comments now) and make up the block.
    int ifBalance = 0;
    int forBalance = 0;
    block.lines.reserve(kept.size());
    for (const std::string& source : kept) {
        ScriptLine line;
        // A line that does not compile in this pass is left out of the block.
        if (!compileLine(source, line, messages)) continue;
        switch (line.opcode) {
        case OP_IF: ++ifBalance; break;
        case OP_END: --ifBalance; break;
        case OP_FOR: ++forBalance; break;
        case OP_NEXT: --forBalance; break;
        default: break;
        }
        block.append(std::move(line));
    }

    // An imbalance is forgiven when failed If lines account for it exactly. With two If lines, one
    // failed, and two End lines, ifBalance is -1 and failedIf is 1, so no balance message is added
    // to the failure already shown. Else is not counted.
    if (ifBalance != 0 && ifBalance + failedIf != 0) {
        show(messages, ifBalance > 0 ? "Expected 'End' \nYou have more 'If' than 'End' commands."
                                     : "Expected 'If' \nYou have more 'End' than 'If' commands.");
        return false;
    }
    if (forBalance != 0 && forBalance + failedFor != 0) {
        show(messages, forBalance > 0
                           ? "Expected 'Next' \nYou have more 'For' than 'Next' commands."
                           : "Expected 'For' \nYou have more 'Next' than 'For' commands.");
        return false;
    }
    return result;
}

}  // namespace kvr::script
