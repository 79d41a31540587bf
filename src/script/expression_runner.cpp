/*
 * Evaluates a parsed Program in two ways that must agree. number and appendText walk the nodes
 * recursively, while runCode executes the flat compiled instructions over a stack of numbers and
 * hands each Escape back to number. Both write errors, variables and host calls into the Evaluator
 * they were given. Once the evaluator holds an error, raise drops every later one, so the order in
 * which nodes are evaluated decides which error is reported. Function arguments are resolved
 * through the variable store, and file functions pass through the host's path expansion and host
 * file names before reaching the files module.
 */
#include "script/expression_runner.h"

#include <cmath>
#include <cstdlib>

#include "platform/message_box.h"
#include "script/expression_ops.h"
#include "script/file_functions.h"
#include "script/text_functions.h"

namespace kvr::script {

namespace {

// Concatenation stops growing a text here instead of exhausting memory.
constexpr size_t kMaxTextLength = 64 * 1024 * 1024;

// Only these three exact spellings count as true; "True", " 1" or an empty text give false, so
// strtofile's append and newline flags are off unless one of them is given.
bool isTrueFlag(const std::string& s) { return s == "true" || s == "TRUE" || s == "1"; }

}  // namespace

void ExpressionRunner::raise(int code, const std::string& extra, uint32_t locationEnd) {
    if (ev_.errorCode_ != EVAL_OK) return;
    ev_.errorCode_ = code;
    ev_.errorMessage_ = evalErrorText(code);
    ev_.errorMessage_ += ' ';
    ev_.errorMessage_ += extra;
    ev_.errorLocation_.assign(program_.text, 0, locationEnd);
    ev_.errorLocation_ += " ?????";
}

// Raises the node's slice of program_.errors in stored order; because raise keeps only the first,
// the earliest of them is the one that shows when nothing failed before.
void ExpressionRunner::raiseErrors(const Node& node) {
    for (uint32_t i = 0; i < node.errorCount; ++i) {
        const StaticError& e = program_.errors[node.firstError + i];
        raise(e.code, e.extra, e.locationEnd);
    }
}

// The index expression is evaluated here with all its side effects and errors, before the element
// is looked up or set.
int32_t ExpressionRunner::elementIndex(const Node& node) { return truncateToInt(number(node.a)); }

// findBound is handed the node's mutable binding, the store slot remembered for this name, along
// with the name itself.
Variable* ExpressionRunner::lookup(const Node& node) {
    return ev_.variables_.findBound(node.variable, node.name);
}

const Variable* ExpressionRunner::element(const Node& node, int32_t index) {
    return ev_.variables_.findElementBound(node.array, node.name, index);
}

// Picks storage for exactly program_.stackSize numbers: up to 32 fit in a local array, and a
// deeper program gets a heap vector that lives until the run returns.
double ExpressionRunner::runCode() {
    // The stack lives on the machine stack unless a deeply nested text needs more.
    constexpr size_t kLocalStack = 32;
    if (program_.stackSize > kLocalStack) {
        std::vector<double> heap(program_.stackSize);
        return runCode(heap.data());
    }
    double local[kLocalStack];
    return runCode(local);
}

// Executes the code in order with `top` pointing at the current top value. Binary ops first drop
// the top, so after the decrement `*top` is the left operand and `top[1]` the right one: for "a+b"
// the code Load a, Load b, Add leaves a+b in the slot a held. The single value left at the end is
// the result.
double ExpressionRunner::runCode(double* stack) {
    VariableStore& store = ev_.variables_;
    const Node* nodes = program_.nodes.data();
    double* top = stack - 1;  // the value on top
    for (const Instruction& in : program_.code) {
        switch (in.op) {
        case CodeOp::Push: *++top = in.num; break;
        case CodeOp::Pop: --top; break;
        case CodeOp::Raise: raiseErrors(nodes[in.node]); break;
        case CodeOp::Load: {
            const Node& n = nodes[in.node];
            const Variable* v = store.findBound(n.variable, n.name);
            *++top = v ? v->number : 0.0;
            break;
        }
        // Replaces the index on top with the element's number, so the depth is unchanged; a
        // missing element reads as 0, as VarRead does.
        case CodeOp::LoadElement: {
            const Variable* v = element(nodes[in.node], truncateToInt(*top));
            *top = v ? v->number : 0.0;
            break;
        }
        // The value stays on the stack because an assignment is itself an expression with that
        // value.
        case CodeOp::Store: {
            const Node& n = nodes[in.node];
            store.setNumberBound(n.variable, n.name, *top);
            break;
        }
        // The index was pushed before the value, matching Assign, which evaluates the index first.
        // After the pop, the index slot is overwritten with the value, so two entries become one.
        case CodeOp::StoreElement: {
            const Node& n = nodes[in.node];
            const double value = *top--;
            store.setElementNumberBound(n.array, n.name, truncateToInt(*top), value);
            *top = value;
            break;
        }
        case CodeOp::Add:
            --top;
            *top = *top + top[1];
            break;
        case CodeOp::Subtract:
            --top;
            *top = *top - top[1];
            break;
        case CodeOp::Multiply:
            --top;
            *top = *top * top[1];
            break;
        case CodeOp::Divide:
            --top;
            *top = ops::divide(*top, top[1]);
            break;
        case CodeOp::Less:
            --top;
            *top = *top < top[1];
            break;
        case CodeOp::Greater:
            --top;
            *top = *top > top[1];
            break;
        case CodeOp::LessEqual:
            --top;
            *top = *top <= top[1];
            break;
        case CodeOp::GreaterEqual:
            --top;
            *top = *top >= top[1];
            break;
        case CodeOp::Equal:
            --top;
            *top = *top == top[1];
            break;
        case CodeOp::NotEqual:
            --top;
            *top = *top != top[1];
            break;
        // For "<<" and ">>" the right operand has already been evaluated for its effects and is
        // simply dropped.
        case CodeOp::KeepLeft: --top; break;
        case CodeOp::And:
            --top;
            *top = ops::logic(true, *top, top[1]);
            break;
        case CodeOp::Or:
            --top;
            *top = ops::logic(false, *top, top[1]);
            break;
        case CodeOp::Power:
            --top;
            *top = ops::power(*top, top[1]);
            break;
        // The same cap as TermChain in number(): only values above kOverflowLimit are clamped, and
        // the error carries the chain node's location.
        case CodeOp::Overflow:
            if (*top > ops::kOverflowLimit) {
                *top = ops::kOverflowLimit;
                raise(EVAL_OVERFLOW, "", nodes[in.node].location);
            }
            break;
        case CodeOp::Random: *top = random(*top); break;
        case CodeOp::Truncate: *top = truncateToInt(*top); break;
        case CodeOp::Absolute: *top = truncateToInt(std::fabs(*top)); break;
        // Hands a node that deals in text to number(), which evaluates it recursively with its own
        // errors; both forms push the value number() returns.
        case CodeOp::Escape:
        case CodeOp::EscapeFlag: {
            const double v = number(in.node);
            *++top = v;
            break;
        }
        // The constant forms apply `num` to the top in place, with no push and no pop.
        case CodeOp::AddConst: *top = *top + in.num; break;
        case CodeOp::SubtractConst: *top = *top - in.num; break;
        case CodeOp::MultiplyConst: *top = *top * in.num; break;
        case CodeOp::DivideConst: *top = ops::divide(*top, in.num); break;
        case CodeOp::LessConst: *top = *top < in.num; break;
        case CodeOp::GreaterConst: *top = *top > in.num; break;
        case CodeOp::LessEqualConst: *top = *top <= in.num; break;
        case CodeOp::GreaterEqualConst: *top = *top >= in.num; break;
        case CodeOp::EqualConst: *top = *top == in.num; break;
        case CodeOp::NotEqualConst: *top = *top != in.num; break;
        }
    }
    return *top;
}

// Scales x by nextRandom()/32767 in single precision, then adds 0.5 before truncating. With
// nextRandom() giving 16383 and x 10, rk is about 0.49998, so 4.9998 + 0.5 gives 5.4998 and then
// 5.
double ExpressionRunner::random(double x) {
    const float rk = static_cast<float>(ev_.nextRandom()) * (1.0f / 32767.0f);
    return truncateToInt(static_cast<double>(rk) * x + 0.5);
}

// Without a host the text comes back unchanged.
std::string ExpressionRunner::expandPath(const std::string& text) {
    return ev_.host_ ? ev_.host_->expandPath(text) : text;
}

// Dereferences host_ without a check, so callers test host_ first, as nol and strfromfile do.
std::string ExpressionRunner::hostFile(const std::string& scripted) {
    return ev_.host_->hostFileName(ev_.host_->expandPath(scripted));
}

// Evaluates node `index` as a number, recursing into children in the order the text gives them;
// that order fixes which side effects happen first and which error raise keeps.
double ExpressionRunner::number(int32_t index) {
    const Node& node = program_.nodes[static_cast<size_t>(index)];
    switch (node.op) {
    case NodeOp::Const: raiseErrors(node); return node.num;
    // An error value still evaluates its child first, so the child's effects and errors come
    // before its own.
    case NodeOp::ErrorValue:
        if (node.a >= 0) number(node.a);
        raiseErrors(node);
        return node.num;
    case NodeOp::Group: {
        const double v = number(node.a);
        raiseErrors(node);
        return v;
    }
    // A missing variable or element reads as 0, and no error is raised.
    case NodeOp::VarRead: {
        const Variable* v = node.a >= 0 ? element(node, elementIndex(node)) : lookup(node);
        return v ? v->number : 0.0;
    }
    // The element form evaluates the index before the value, so when the value expression changes
    // the index variable, the element chosen still uses the old index.
    case NodeOp::Assign: {
        if (node.a >= 0) {
            const int32_t index = elementIndex(node);
            const double value = number(node.b);
            ev_.variables_.setElementNumberBound(node.array, node.name, index, value);
            return value;
        }
        const double value = number(node.b);
        ev_.variables_.setNumberBound(node.variable, node.name, value);
        return value;
    }
    // Every operand is evaluated even when the left side already decides the result: there is no
    // short-circuit, so assignments on the right always take effect.
    case NodeOp::LogicChain: {
        double v = number(node.a);
        for (const ChainItem& item : node.items) {
            const double r = number(item.operand);
            v = ops::logic(item.op == '&', v, r);
        }
        return v;
    }
    // Comparisons chain left to right on the running 0/1 result: "1 < 2 < 3" computes (1<2)=1 and
    // then 1<3, giving 1.
    case NodeOp::CompareChain: {
        double v = number(node.a);
        for (const ChainItem& item : node.items) {
            const double r = number(item.operand);
            switch (item.op) {
            case '<': v = v < r; break;
            case '>': v = v > r; break;
            case 'L': v = v <= r; break;
            case 'G': v = v >= r; break;
            case '=': v = v == r; break;
            case 'N': v = v != r; break;
            default: break;  // "<<" and ">>" keep the left value
            }
        }
        return v;
    }
    case NodeOp::SumChain: {
        double v = number(node.a);
        for (const ChainItem& item : node.items) {
            const double r = number(item.operand);
            v = item.op == '+' ? v + r : v - r;
        }
        return v;
    }
    // The overflow check runs once after all factors, so an intermediate value above the limit
    // that a later division brings back down raises nothing, and a negative result is never
    // clamped.
    case NodeOp::TermChain: {
        double v = number(node.a);
        for (const ChainItem& item : node.items) {
            const double r = number(item.operand);
            if (item.op == '*')
                v *= r;
            else
                v = ops::divide(v, r);
        }
        if (v > ops::kOverflowLimit) {
            v = ops::kOverflowLimit;
            raise(EVAL_OVERFLOW, "", node.location);
        }
        return v;
    }
    case NodeOp::Power: {
        const double base = number(node.a);
        const double exponent = number(node.b);
        return ops::power(base, exponent);
    }
    case NodeOp::Rnd: return random(number(node.a));
    case NodeOp::Int: return truncateToInt(number(node.a));
    case NodeOp::Abs: return truncateToInt(std::fabs(number(node.a)));
    // The text's own errors come before the Val node's static errors.
    case NodeOp::Val: {
        const std::string s = text(node.a);
        raiseErrors(node);
        return textToDouble(s);
    }
    case NodeOp::NumFunction: return numberFunction(node);
    // Without a host only ScreenColors has a value, kDefaultScreenColors; every other environment
    // function gives 0, and its arguments are not resolved.
    case NodeOp::EnvFunction: {
        const auto function = static_cast<EnvFunction>(node.fn);
        if (!ev_.host_) return function == EnvFunction::ScreenColors ? kDefaultScreenColors : 0.0;
        std::vector<std::string> arguments;
        arguments.reserve(node.args.size());
        for (const std::string& raw : node.args)
            arguments.push_back(ev_.variables_.textArgument(raw));
        return ev_.host_->environment(function, arguments);
    }
    // The index is evaluated before the value, as in Assign; the result is always 1, so the
    // assignment can stand inside a condition.
    case NodeOp::StrAssign: {
        const int32_t index = node.a >= 0 ? elementIndex(node) : 0;
        const std::string value = text(node.b);
        if (node.a >= 0)
            ev_.variables_.setElementTextBound(node.array, node.name, index, value);
        else
            ev_.variables_.setTextBound(node.variable, node.name, value);
        return 1;
    }
    // The index and value are evaluated before the variable is read, so a value expression that
    // assigns the same variable is compared against its new text. A missing variable compares as
    // empty text; fn holds the operator character, and any character other than '=', '<' or '>'
    // means not equal.
    case NodeOp::StrCompare: {
        const int32_t index = node.a >= 0 ? elementIndex(node) : 0;
        const std::string value = text(node.b);
        const Variable* v = node.a >= 0 ? element(node, index) : lookup(node);
        const std::string& current = v ? v->text : std::string();
        const int order = current.compare(value);  // byte order, as strcmp
        switch (node.fn) {
        case '=': return order == 0;
        case '<': return order < 0;
        case '>': return order > 0;
        default: return order != 0;
        }
    }
    default:
        // A text node where a number is expected cannot come out of the parser.
        return 0;
    }
}

std::string ExpressionRunner::text(int32_t index) {
    std::string out;
    appendText(index, out);
    return out;
}

// Appending into one caller-owned buffer lets nested concatenations add to a single text instead
// of returning a separate text for each term.
void ExpressionRunner::appendText(int32_t index, std::string& out) {
    const Node& node = program_.nodes[static_cast<size_t>(index)];
    switch (node.op) {
    // Both forms go through the host's path expansion when a host exists, so macros resolve when
    // the program runs, not when it is parsed.
    case NodeOp::StrConst:
    case NodeOp::StrMacro:
        if (ev_.host_)
            out += ev_.host_->expandPath(node.name);
        else
            out += node.name;
        return;
    case NodeOp::StrLiteral:
        raiseErrors(node);
        out += node.name;
        return;
    case NodeOp::StrVar: {
        const Variable* v = node.a >= 0 ? element(node, elementIndex(node)) : lookup(node);
        if (v) out += v->text;
        return;
    }
    // Text takes precedence over number: a non-empty text is used; otherwise the number is
    // formatted, unless it equals kNoNumber.
    case NodeOp::StrBuiltin: {
        const Variable* v = lookup(node);
        if (!v) return;
        if (!v->text.empty())
            out += v->text;
        else if (v->number != kNoNumber)
            out += numberToText(v->number);
        return;
    }
    // The item number comes from a variable called `name` when one exists, otherwise from the name
    // itself read as a number and truncated. Items below 1, and any item when there is no host,
    // add no text.
    case NodeOp::StrList: {
        if (!ev_.host_) return;
        const Variable* v = ev_.variables_.find(node.name);
        const int32_t item = truncateToInt(v ? v->number : textToDouble(node.name));
        if (item < 1) return;
        out += ev_.host_->songListEntry(item);
        return;
    }
    case NodeOp::StrFunction: out += textFunction(node); return;
    case NodeOp::StrConcat: {
        // The first term is taken whole; each further one only as far as the text stays
        // within kMaxTextLength (a text already beyond it gains nothing).
        const size_t start = out.size();
        appendText(node.a, out);
        for (const ChainItem& item : node.items) {
            const size_t before = out.size() - start;
            appendText(item.operand, out);
            // allowed is never below kMaxTextLength; when the text was already longer before this
            // term, the cut returns it to that earlier length. With a limit of 10: before 4 and
            // after 15 gives 10, while before 12 and after 20 gives 12.
            const size_t allowed = std::max(before, kMaxTextLength);
            if (out.size() - start > allowed) out.resize(start + allowed);
        }
        return;
    }
    default: return;
    }
}

// Arguments are the raw texts from the parser, resolved here through the store; args[i] is indexed
// directly, so each function depends on the parser having stored its argument count.
double ExpressionRunner::numberFunction(const Node& node) {
    const VariableStore& store = ev_.variables_;
    const auto& args = node.args;
    switch (node.fn) {
    // The first byte as an unsigned value from 0 to 255; empty text gives 0.
    case FN_ORD: {
        const std::string s = store.textArgument(args[0]);
        return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
    }
    case FN_LEN: return static_cast<double>(store.textArgument(args[0]).size());
    case FN_POS: return text::position(store.textArgument(args[0]), store.textArgument(args[1]));
    // Counts only when the first raw argument ends in '$'. A second argument beginning "0x" is
    // read as hexadecimal digits that give a one-character separator, and a code whose character
    // is zero leaves the separator empty; any other second argument is resolved as text.
    case FN_GETARRAYNUM: {
        if (args[0].empty() || args[0].back() != '$') return 0;
        std::string separator;
        if (args[1].size() >= 2 && args[1][0] == '0' && args[1][1] == 'x') {
            const long code = std::strtol(args[1].c_str() + 2, nullptr, 16);
            const char c = static_cast<char>(code);
            if (c != '\0') separator.assign(1, c);
        } else {
            separator = store.textArgument(args[1]);
        }
        return text::countOccurrences(store.textArgument(args[0]), separator);
    }
    // A missing host or an empty name gives 0 before any file is touched.
    case FN_NOL: {
        if (!ev_.host_) return 0;
        const std::string name = store.textArgument(args[0]);
        if (name.empty()) return 0;
        return files::countLines(hostFile(name));
    }
    // The expanded name becomes a host file name for writing, and the failure message shows that
    // expanded name. Only "true", "TRUE" or "1" switch on append and newline.
    case FN_STRTOFILE: {
        if (!ev_.host_) return 0;
        const std::string name = ev_.host_->expandPath(store.textArgument(args[0]));
        const std::string content = store.textArgument(args[1]);
        const bool append = isTrueFlag(store.textArgument(args[2]));
        const bool newline = isTrueFlag(store.textArgument(args[3]));
        if (files::writeText(ev_.host_->hostFileName(name), content, append, newline)) return 1;
        if (platform::MessageSink* sink = ev_.host_->messageSink())
            sink->inform("Couldn't create the file!" + name);
        return 0;
    }
    default: return 0;
    }
}

std::string ExpressionRunner::textFunction(const Node& node) {
    const VariableStore& store = ev_.variables_;
    const auto& args = node.args;
    // t and n resolve argument i as text or as a number at the moment they are called.
    auto t = [&](size_t i) { return store.textArgument(args[i]); };
    auto n = [&](size_t i) { return store.numberArgument(args[i]); };
    switch (node.fn) {
    case FN_CHAR: return numberToText(store.realArgument(args[0]));
    // A conversion that yields character zero gives empty text rather than a one-character text.
    case FN_CHR: {
        const char c = static_cast<char>(n(0));
        return c == '\0' ? std::string() : std::string(1, c);
    }
    // Needs a '$' somewhere after the first raw character; otherwise the result is empty text.
    case FN_GETARRAYITEM:
        if (args[0].find('$', 1) == std::string::npos) return {};
        return text::arrayItem(t(0), t(1), n(2));
    case FN_WINVER: return ev_.host_ ? ev_.host_->systemVersion() : std::string();
    // Path parts are split after the host's path expansion, so macros in the argument resolve
    // first.
    case FN_EXTRACTDRIVE: return text::splitPath(expandPath(t(0))).drive;
    case FN_EXTRACTDIR: return text::splitPath(expandPath(t(0))).directory;
    case FN_EXTRACTNAME: return text::splitPath(expandPath(t(0))).name;
    case FN_EXTRACTEXT: return text::splitPath(expandPath(t(0))).extension;
    case FN_LOW: return text::lower(t(0));
    case FN_UPP: return text::upper(t(0));
    case FN_STRCOPY: return text::copy(t(0), n(1), n(2));
    case FN_STRDEL: return text::erase(t(0), n(1), n(2));
    case FN_STRINS: return text::insert(t(0), t(1), n(2));
    case FN_STRCHANGE: return text::change(t(0), t(1), t(2));
    case FN_STRGET: return text::charAt(t(0), n(1));
    case FN_STRSET: return text::setAt(t(0), n(1), t(2));
    case FN_STROFCHAR: return text::repeat(t(0), n(1));
    case FN_GETMEMORY: return ev_.host_ ? ev_.host_->memoryStatus() : std::string();
    case FN_PROCTYPE: return ev_.host_ ? ev_.host_->processorName() : std::string();
    // The name is taken unexpanded, and hostFile expands it; reading starts at line n(1) and takes
    // n(2) lines.
    case FN_STRFROMFILE: {
        if (!ev_.host_) return {};
        const std::string name = t(0);
        if (name.empty()) return {};
        return files::readLines(hostFile(name), n(1), n(2));
    }
    default: return {};
    }
}

}  // namespace kvr::script
