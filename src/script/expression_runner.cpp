#include "script/expression_runner.h"

#include <cmath>
#include <cstdlib>

#include "platform/message_box.h"
#include "script/file_functions.h"
#include "script/text_functions.h"

namespace kvr::script {

namespace {

// Exponents are applied by repeated multiplication; beyond this many factors (where the product
// has long since settled at 0, infinity or a value near 1) the rest is applied at once.
constexpr double kExactPowerSteps = 100000;

// Concatenation stops growing a text here instead of exhausting memory.
constexpr size_t kMaxTextLength = 64 * 1024 * 1024;

double power(double base, double exponent) {
    if (!(exponent >= 1)) return 1;  // also NaN
    const double count = std::floor(exponent);
    double result = 1;
    const double exact = std::min(count, kExactPowerSteps);
    for (double i = 1; i <= exact; ++i) result *= base;
    if (count > exact) result *= std::pow(base, count - exact);
    return result;
}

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

void ExpressionRunner::raiseErrors(const Node& node) {
    for (uint32_t i = 0; i < node.errorCount; ++i) {
        const StaticError& e = program_.errors[node.firstError + i];
        raise(e.code, e.extra, e.locationEnd);
    }
}

int32_t ExpressionRunner::elementIndex(const Node& node) { return truncateToInt(number(node.a)); }

Variable* ExpressionRunner::lookup(const Node& node) {
    VariableStore& store = ev_.variables_;
    // A remembered slot is checked, since the owner may have replaced the whole store.
    if (node.slot >= 0 && static_cast<size_t>(node.slot) < store.size()) {
        Variable& v = store.at(static_cast<size_t>(node.slot));
        if (v.name == node.name) return &v;
    }
    const std::ptrdiff_t slot = store.indexOf(node.name);
    if (slot < 0) return nullptr;
    node.slot = slot;
    return &store.at(static_cast<size_t>(slot));
}

std::string ExpressionRunner::expandPath(const std::string& text) {
    return ev_.host_ ? ev_.host_->expandPath(text) : text;
}

std::string ExpressionRunner::hostFile(const std::string& scripted) {
    return ev_.host_->hostFileName(ev_.host_->expandPath(scripted));
}

double ExpressionRunner::number(int32_t index) {
    const Node& node = program_.nodes[static_cast<size_t>(index)];
    switch (node.op) {
    case NodeOp::Const: raiseErrors(node); return node.num;
    case NodeOp::ErrorValue:
        if (node.a >= 0) number(node.a);
        raiseErrors(node);
        return node.num;
    case NodeOp::Group: {
        const double v = number(node.a);
        raiseErrors(node);
        return v;
    }
    case NodeOp::VarRead: {
        const Variable* v =
            node.a >= 0 ? ev_.variables_.findElement(node.name, elementIndex(node)) : lookup(node);
        return v ? v->number : 0.0;
    }
    case NodeOp::Assign: {
        if (node.a >= 0) {
            const int32_t index = elementIndex(node);
            const double value = number(node.b);
            ev_.variables_.setElementNumber(node.name, index, value);
            return value;
        }
        const double value = number(node.b);
        if (Variable* v = lookup(node)) {
            v->number = value;
        } else {
            ev_.variables_.setNumber(node.name, value);
        }
        return value;
    }
    case NodeOp::LogicChain: {
        double v = number(node.a);
        for (const ChainItem& item : node.items) {
            const double r = number(item.operand);
            const int32_t l = truncateToInt(v), ri = truncateToInt(r);
            v = static_cast<double>(item.op == '&' ? (l & ri) : (l | ri));
        }
        return v;
    }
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
    case NodeOp::TermChain: {
        double v = number(node.a);
        for (const ChainItem& item : node.items) {
            const double r = number(item.operand);
            if (item.op == '*')
                v *= r;
            else
                v = r == 0 ? 0.0 : v / r;
        }
        if (v > 1e301) {
            v = 1e301;
            raise(EVAL_OVERFLOW, "", node.location);
        }
        return v;
    }
    case NodeOp::Power: {
        const double base = number(node.a);
        const double exponent = number(node.b);
        return power(base, exponent);
    }
    case NodeOp::Rnd: {
        const double x = number(node.a);
        const float rk = static_cast<float>(ev_.nextRandom()) * (1.0f / 32767.0f);
        return truncateToInt(static_cast<double>(rk) * x + 0.5);
    }
    case NodeOp::Int: return truncateToInt(number(node.a));
    case NodeOp::Abs: return truncateToInt(std::fabs(number(node.a)));
    case NodeOp::Val: {
        const std::string s = text(node.a);
        raiseErrors(node);
        return textToDouble(s);
    }
    case NodeOp::NumFunction: return numberFunction(node);
    case NodeOp::EnvFunction: {
        const auto function = static_cast<EnvFunction>(node.fn);
        if (!ev_.host_) return function == EnvFunction::ScreenColors ? kDefaultScreenColors : 0.0;
        std::vector<std::string> arguments;
        arguments.reserve(node.args.size());
        for (const std::string& raw : node.args)
            arguments.push_back(ev_.variables_.textArgument(raw));
        return ev_.host_->environment(function, arguments);
    }
    case NodeOp::StrAssign: {
        const int32_t index = node.a >= 0 ? elementIndex(node) : 0;
        const std::string value = text(node.b);
        if (node.a >= 0)
            ev_.variables_.setElementText(node.name, index, value);
        else
            ev_.variables_.setText(node.name, value);
        return 1;
    }
    case NodeOp::StrCompare: {
        const int32_t index = node.a >= 0 ? elementIndex(node) : 0;
        const std::string value = text(node.b);
        const Variable* v = node.a >= 0 ? ev_.variables_.findElement(node.name, index)
                                        : ev_.variables_.find(node.name);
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
    const Node& node = program_.nodes[static_cast<size_t>(index)];
    switch (node.op) {
    case NodeOp::StrConst: return expandPath(node.name);
    case NodeOp::StrLiteral: raiseErrors(node); return node.name;
    case NodeOp::StrVar: {
        const Variable* v =
            node.a >= 0 ? ev_.variables_.findElement(node.name, elementIndex(node)) : lookup(node);
        return v ? v->text : std::string();
    }
    case NodeOp::StrBuiltin: {
        const Variable* v = lookup(node);
        if (!v) return {};
        if (!v->text.empty()) return v->text;
        if (v->number != kNoNumber) return numberToText(v->number);
        return {};
    }
    case NodeOp::StrMacro: return expandPath(node.name);
    case NodeOp::StrList: {
        if (!ev_.host_) return {};
        const Variable* v = ev_.variables_.find(node.name);
        const int32_t item = truncateToInt(v ? v->number : textToDouble(node.name));
        if (item < 1) return {};
        return ev_.host_->songListEntry(item);
    }
    case NodeOp::StrFunction: return textFunction(node);
    case NodeOp::StrConcat: {
        std::string s = text(node.a);
        for (const ChainItem& item : node.items) {
            const std::string more = text(item.operand);
            s.append(more, 0,
                     std::min(more.size(), kMaxTextLength - std::min(s.size(), kMaxTextLength)));
        }
        return s;
    }
    default: return {};
    }
}

double ExpressionRunner::numberFunction(const Node& node) {
    const VariableStore& store = ev_.variables_;
    const auto& args = node.args;
    switch (node.fn) {
    case FN_ORD: {
        const std::string s = store.textArgument(args[0]);
        return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
    }
    case FN_LEN: return static_cast<double>(store.textArgument(args[0]).size());
    case FN_POS: return text::position(store.textArgument(args[0]), store.textArgument(args[1]));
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
    case FN_NOL: {
        if (!ev_.host_) return 0;
        const std::string name = store.textArgument(args[0]);
        if (name.empty()) return 0;
        return files::countLines(hostFile(name));
    }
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
    auto t = [&](size_t i) { return store.textArgument(args[i]); };
    auto n = [&](size_t i) { return store.numberArgument(args[i]); };
    switch (node.fn) {
    case FN_CHAR: return numberToText(store.realArgument(args[0]));
    case FN_CHR: {
        const char c = static_cast<char>(n(0));
        return c == '\0' ? std::string() : std::string(1, c);
    }
    case FN_GETARRAYITEM:
        if (args[0].find('$', 1) == std::string::npos) return {};
        return text::arrayItem(t(0), t(1), n(2));
    case FN_WINVER: return ev_.host_ ? ev_.host_->systemVersion() : std::string();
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
