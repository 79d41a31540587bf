// Reads expression text one character token at a time (blanks between tokens skipped) into a
// program, following the grammar, lowest precedence first:
//   logic    := compare { ("&" | "|") compare }
//   compare  := sum { op sum }          op: "<" ">" "=" or two of them
//   sum      := term { ("+" | "-") term }
//   term     := power { ("*" | "/") power }
//   power    := primary [ "^" primary ]
//   primary  := number | "(" logic ")" | name ...
// Every error the reading meets becomes a static error of the program at the place it occurs.
#include <cstring>

#include "base/ascii.h"
#include "script/eval_host.h"
#include "script/evaluator.h"
#include "script/expression_program.h"

namespace kvr::script {

namespace {

// Token value for the end of the text. next() turns each character into an unsigned value from 0
// to 255, so -1 can never be confused with a character.
constexpr int kEnd = -1;

bool isDigitToken(int t) { return t >= '0' && t <= '9'; }

// Every character but digits, the forty punctuation characters and the end is a name character.
bool isNameToken(int t) {
    // The end token is never part of a name.
    if (t == kEnd) return false;
    static constexpr const char kNotName[] = "0123456789(){}[]<>+-*/=&^%$#?!:.,;'|~`\\@";
    // The search length leaves out the string's terminator, so a zero byte in the text counts as a
    // name character. Bytes from 128 up, the double quote and '_' are name characters too.
    return std::memchr(kNotName, t, sizeof kNotName - 1) == nullptr;
}

// One callable function: its case-insensitive name, the id stored in the call node, and how many
// raw text arguments textArguments() must split out of the parentheses.
struct FunctionRow {
    const char* name;
    int32_t id;
    int arguments;
};

// Functions with numeric results, looked up only when a name in numeric position is followed by
// "(".
constexpr FunctionRow kNumFunctions[] = {
    {"ord", FN_ORD, 1}, {"len", FN_LEN, 1},
    {"pos", FN_POS, 2}, {"getarraynum", FN_GETARRAYNUM, 2},
    {"nol", FN_NOL, 1}, {"strtofile", FN_STRTOFILE, 4},
};

// Functions with text results, looked up only inside a string term when a non-empty name is
// followed by "(".
constexpr FunctionRow kStrFunctions[] = {
    {"char", FN_CHAR, 1},
    {"chr", FN_CHR, 1},
    {"getarrayitem", FN_GETARRAYITEM, 3},
    {"winver", FN_WINVER, 0},
    {"extractdrive", FN_EXTRACTDRIVE, 1},
    {"extractdir", FN_EXTRACTDIR, 1},
    {"extractname", FN_EXTRACTNAME, 1},
    {"extractext", FN_EXTRACTEXT, 1},
    {"low", FN_LOW, 1},
    {"upp", FN_UPP, 1},
    {"strcopy", FN_STRCOPY, 3},
    {"strdel", FN_STRDEL, 3},
    {"strins", FN_STRINS, 3},
    {"strchange", FN_STRCHANGE, 3},
    {"strget", FN_STRGET, 2},
    {"strset", FN_STRSET, 3},
    {"strofchar", FN_STROFCHAR, 2},
    {"getmemory", FN_GETMEMORY, 0},
    {"proctype", FN_PROCTYPE, 0},
    {"strfromfile", FN_STRFROMFILE, 3},
};

// Linear search that ignores case and returns the first matching row, or null.
template <size_t N>
const FunctionRow* findFunction(const FunctionRow (&table)[N], const std::string& name) {
    for (const auto& row : table) {
        if (ascii::equalsNoCase(row.name, name)) {
            return &row;
        }
    }
    return nullptr;
}

// Builds the node tree of a single text in one pass. Nodes and errors are appended to program_ as
// they are met. A child is therefore always added before its parent, except that a logic, compare
// or sum chain gets its node only after its second operand has been read.
class ProgramParser {
public:
    ProgramParser(std::string_view text, bool conditionMode, int maxNesting)
        : maxNesting_(maxNesting) {
        // The text is copied into the program first, and text_ views that copy, so every position
        // and raw argument refers to the program's own text.
        program_.text.assign(text);
        program_.conditionMode = conditionMode;
        text_ = program_.text;
    }

    // Reads the whole text as one logic expression and wraps it in a root Group node. The only
    // leftover token this level reports is a stray ')'.
    Program run() {
        // Every grammar rule expects token_ to already hold the current unread token, so the first
        // one is read here.
        next();
        const int32_t value = logic();
        const int32_t top = add(NodeOp::Group);
        node(top).a = value;
        // The root's own error range starts after all errors of the inner expression, which keeps
        // errors in the order they were raised.
        beginErrors(top);
        if (token_ == ')') raise(EVAL_BRACES, " : You have more ')' braces than '('");
        endErrors(top);
        program_.root = top;
        return std::move(program_);
    }

private:
    // ---- tokens ----
    void next() {
        // Only space and tab are skipped. Blanks never separate tokens, so "1 000" reads as 1000
        // and "my var" as the name "myvar".
        while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t'))
            ++position_;
        if (position_ >= text_.size()) {
            token_ = kEnd;
        } else {
            token_ = static_cast<unsigned char>(text_[position_++]);
        }
    }

    // ---- building ----
    Node& node(int32_t index) { return program_.nodes[static_cast<size_t>(index)]; }

    // Nodes are referred to by index because emplace_back can move the vector. A Node& taken from
    // node() must not be held across any call that adds nodes.
    int32_t add(NodeOp op) {
        program_.nodes.emplace_back();
        program_.nodes.back().op = op;
        return static_cast<int32_t>(program_.nodes.size() - 1);
    }

    // Errors raised between beginErrors(n) and endErrors(n) belong to node n (raised after its
    // children). Errors are appended to the program in the order they are met.
    void beginErrors(int32_t index) {
        // Called after a node's children are read, so the children's errors lie before this node's
        // range and are not counted in it.
        node(index).firstError = static_cast<uint32_t>(program_.errors.size());
    }
    void endErrors(int32_t index) {
        node(index).errorCount =
            static_cast<uint32_t>(program_.errors.size()) - node(index).firstError;
    }

    // position_ already points just past the current token, so the recorded place covers the token
    // where the error was found. In "12a" the operand-missing error is at 3.
    void raise(int code, std::string extra) {
        program_.errors.push_back(
            StaticError{code, std::move(extra), static_cast<uint32_t>(position_)});
    }

    // A node that yields `value` and carries one error. When `child` is given (an index group),
    // the compiler still runs it and pops its result, so that child's side effects and errors
    // happen first.
    int32_t errorValue(double value, int code, std::string extra, int32_t child = -1) {
        const int32_t n = add(NodeOp::ErrorValue);
        node(n).num = value;
        node(n).a = child;
        beginErrors(n);
        raise(code, std::move(extra));
        endErrors(n);
        return n;
    }

    // The string counterpart of errorValue(): a text node whose only content is the error.
    int32_t textError(int code, std::string extra) {
        const int32_t n = add(NodeOp::StrLiteral);
        beginErrors(n);
        raise(code, std::move(extra));
        endErrors(n);
        return n;
    }

    // ---- numeric grammar ----
    int32_t logic() {
        // Every parenthesis, index, assignment value and the top level pass through here, so this
        // counts nesting. The root is level 1, so with a limit of 200, 199 nested "(" are accepted
        // and the 200th is refused.
        if (++depth_ > maxNesting_) {
            const int32_t n =
                errorValue(0, EVAL_TOO_DEEP,
                           "(more than " + std::to_string(maxNesting_) + " levels of nesting)");
            // With the position at the end, every enclosing level sees kEnd and returns at once.
            // The enclosing groups still add their own "Expected ')'" errors, but EVAL_TOO_DEEP
            // has already been recorded first.
            position_ = text_.size();  // stop reading: every level unwinds at once
            token_ = kEnd;
            // This early return skips the decrement further down, so the level is given back here.
            --depth_;
            return n;
        }
        int32_t first = compare();
        int32_t chain = -1;
        while (token_ == '&' || token_ == '|') {
            const char op = static_cast<char>(token_);
            next();
            const int32_t operand = compare();
            // With a single operand, no chain node is made and that operand's node is returned as
            // it is.
            if (chain < 0) {
                chain = add(NodeOp::LogicChain);
                node(chain).a = first;
            }
            node(chain).items.push_back({op, operand});
        }
        --depth_;
        return chain < 0 ? first : chain;
    }

    static bool isCompareToken(int t) { return t == '<' || t == '>' || t == '='; }

    int32_t compare() {
        int32_t first = sum();
        int32_t chain = -1;
        // Each operator is one or two of "<", ">" and "=", in either order and with blanks allowed
        // between them. The chain stores one code per operator: 'L' for "<=" or "=<", 'G' for ">="
        // or "=>", 'N' for "<>" or "><", '=' for "=" or "==", and 'K' for "<<" or ">>".
        while (isCompareToken(token_)) {
            const int c1 = token_;
            next();
            int c2 = 0;
            if (isCompareToken(token_)) {
                c2 = token_;
                next();
            }
            char op;
            if (c2 == 0)
                op = c1 == '=' ? '=' : static_cast<char>(c1);
            else if ((c1 == '<' && c2 == '=') || (c1 == '=' && c2 == '<'))
                op = 'L';
            else if ((c1 == '>' && c2 == '=') || (c1 == '=' && c2 == '>'))
                op = 'G';
            else if (c1 == '=' && c2 == '=')
                op = '=';
            else if ((c1 == '<' && c2 == '>') || (c1 == '>' && c2 == '<'))
                op = 'N';
            else
                op = 'K';  // "<<" and ">>" keep the left value
            const int32_t operand = sum();
            if (chain < 0) {
                chain = add(NodeOp::CompareChain);
                node(chain).a = first;
            }
            node(chain).items.push_back({op, operand});
        }
        return chain < 0 ? first : chain;
    }

    int32_t sum() {
        int32_t first = term();
        int32_t chain = -1;
        while (token_ == '+' || token_ == '-') {
            const char op = static_cast<char>(token_);
            next();
            const int32_t operand = term();
            if (chain < 0) {
                chain = add(NodeOp::SumChain);
                node(chain).a = first;
            }
            node(chain).items.push_back({op, operand});
        }
        return chain < 0 ? first : chain;
    }

    // Unlike the other levels, this always makes a chain node, even for a single operand. The
    // compiler ends every TermChain with an overflow check, so each term gets one.
    int32_t term() {
        const int32_t chain = add(NodeOp::TermChain);
        node(chain).a = power();
        while (token_ == '*' || token_ == '/') {
            const char op = static_cast<char>(token_);
            next();
            const int32_t operand = power();
            node(chain).items.push_back({op, operand});
        }
        // Records where the term ends: the place just past the token that stopped the chain.
        node(chain).location = static_cast<uint32_t>(position_);
        return chain;
    }

    int32_t power() {
        const int32_t base = primary();
        // At most one "^" per power. Both sides are primaries, so a second "^" is not read at this
        // level.
        if (token_ != '^') return base;
        next();
        const int32_t exponent = primary();
        const int32_t n = add(NodeOp::Power);
        node(n).a = base;
        node(n).b = exponent;
        return n;
    }

    int32_t primary() {
        if (isDigitToken(token_) || token_ == '-') return number();
        if (token_ == '(') return group('(', ')', " Expected ')'");
        if (isNameToken(token_) || token_ == '_') return name();
        // Nothing usable starts here, for example after a trailing "+". The operand becomes -1
        // with a syntax error, and the current token is left unread.
        return errorValue(-1, EVAL_SYNTAX, "");
    }

    // True when a name or "(" follows directly. After a number or a group that means a missing
    // operator, as in "2x" or "(1)(2)".
    bool operandFollows() const { return isNameToken(token_) || token_ == '_' || token_ == '('; }

    int32_t number() {
        std::string digits;
        while (true) {
            const bool letter = token_ == 'e' || token_ == 'E' || token_ == 'd' || token_ == 'D';
            // A '-' is taken only right after an exponent letter, so "1e-5" is read as one number.
            // An 'e', 'E', 'd' or 'D' is accepted anywhere in the digits.
            const bool minus = token_ == '-' && !digits.empty() &&
                               (digits.back() == 'e' || digits.back() == 'E' ||
                                digits.back() == 'd' || digits.back() == 'D');
            if (!(isDigitToken(token_) || token_ == '.' || letter || minus)) break;
            digits += static_cast<char>(token_);
            next();
        }
        const int32_t n = add(NodeOp::Const);
        node(n).num = textToDouble(digits);
        beginErrors(n);
        if (operandFollows()) raise(EVAL_OPERAND_MISSING, "");
        endErrors(n);
        return n;
    }

    // "(" logic ")" or "[" logic "]", with the current token on the opening character.
    int32_t group(char open, char close, const char* missing) {
        (void)open;
        next();
        const int32_t inner = logic();
        const int32_t n = add(NodeOp::Group);
        node(n).a = inner;
        beginErrors(n);
        if (token_ != close) raise(EVAL_BRACES, missing);
        // The closing token is consumed whether or not it matched. In "(1]" the "]" is taken as
        // the close after the error has been raised.
        next();
        if (operandFollows()) raise(EVAL_OPERAND_MISSING, "");
        endErrors(n);
        return n;
    }

    // Reads name characters, digits and '_' until some other token. Because next() skips blanks,
    // blanks inside a name disappear.
    std::string readName() {
        std::string name;
        while (isNameToken(token_) || isDigitToken(token_) || token_ == '_') {
            name += static_cast<char>(token_);
            next();
        }
        return name;
    }

    int32_t name() {
        std::string name = readName();
        if (token_ == '$') return stringVariable(std::move(name));
        // Only this exact upper case is a constant. "true" is an ordinary variable.
        if (name == "TRUE" || name == "FALSE") {
            const int32_t n = add(NodeOp::Const);
            node(n).num = name == "TRUE" ? 1 : 0;
            return n;
        }
        if (token_ == '(') {
            if (int32_t call = numericFunction(name); call >= 0) return call;
        }
        int32_t index = -1;
        if (token_ == '[') index = group('[', ']', " Expected ']'");
        // In condition mode the "=" is left for compare(), so "a=1" becomes a comparison there.
        // The assigned value is a full logic(), so "a=b=3" also assigns b inside a's value.
        if (token_ == '=' && !program_.conditionMode) {
            next();
            const int32_t value = logic();
            const int32_t n = add(NodeOp::Assign);
            node(n).name = std::move(name);
            node(n).a = index;
            node(n).b = value;
            return n;
        }
        const int32_t n = add(NodeOp::VarRead);
        node(n).name = std::move(name);
        node(n).a = index;
        return n;
    }

    // A function call with the current token on "(", or -1 when `name` is no numeric function.
    int32_t numericFunction(const std::string& name) {
        if (ascii::equalsNoCase(name, "rnd") || ascii::equalsNoCase(name, "int") ||
            ascii::equalsNoCase(name, "abs")) {
            const NodeOp op = ascii::equalsNoCase(name, "rnd")   ? NodeOp::Rnd
                              : ascii::equalsNoCase(name, "int") ? NodeOp::Int
                                                                 : NodeOp::Abs;
            const int32_t argument = group('(', ')', " Expected ')'");
            const int32_t n = add(op);
            node(n).a = argument;
            return n;
        }
        if (ascii::equalsNoCase(name, "val")) {
            // Skips the "(". The argument of val is a string expression, not a numeric one.
            next();
            const int32_t text = stringExpression();
            const int32_t n = add(NodeOp::Val);
            node(n).a = text;
            beginErrors(n);
            if (token_ == ')')
                next();
            else
                raise(EVAL_STRING, "Expecting: ')'");
            endErrors(n);
            return n;
        }
        // The built-in table is searched before the environment functions, so a built-in name
        // takes precedence.
        if (const FunctionRow* row = findFunction(kNumFunctions, name)) {
            std::vector<std::string> args;
            const size_t firstError = program_.errors.size();
            if (!textArguments(row->arguments, args)) return failedCall(firstError, false);
            const int32_t n = add(NodeOp::NumFunction);
            node(n).fn = row->id;
            node(n).args = std::move(args);
            return n;
        }
        if (const EnvFunctionInfo* row = findEnvironmentFunction(name)) {
            std::vector<std::string> args;
            const size_t firstError = program_.errors.size();
            if (!textArguments(row->argumentCount, args)) return failedCall(firstError, false);
            const int32_t n = add(NodeOp::EnvFunction);
            node(n).fn = static_cast<int32_t>(row->function);
            node(n).args = std::move(args);
            return n;
        }
        return -1;
    }

    // A function whose argument list failed: yields 0 or empty text, raising the errors the
    // reader met and then "Wrong number of parameters.".
    int32_t failedCall(size_t firstError, bool text) {
        raise(EVAL_PARAMETERS, "Wrong number of parameters.");
        const int32_t n = add(text ? NodeOp::StrLiteral : NodeOp::ErrorValue);
        node(n).firstError = static_cast<uint32_t>(firstError);
        endErrors(n);
        return n;
    }

    // Reads `count` raw text arguments; the current token is "(".
    bool textArguments(int count, std::vector<std::string>& out) {
        const std::string_view rest = text_.substr(position_);
        const size_t close = rest.find(')');
        if (close == std::string_view::npos) {
            raise(EVAL_STRING, "Expecting )");
            return false;
        }
        position_ += close + 1;
        next();
        if (count == 0) return true;
        size_t cursor = 0;
        for (int i = 0; i < count; ++i) {
            // Only the last argument ends at ")", so for len the text "len(a,b)" gives the single
            // argument "a,b".
            const char* separators = i + 1 == count ? ")" : ",";
            // Skip a run of separators, then take the text up to the next separator.
            while (cursor < rest.size() && std::strchr(separators, rest[cursor]) != nullptr)
                ++cursor;
            // The text ran out before all arguments were found. The caller turns this into "Wrong
            // number of parameters.".
            if (cursor >= rest.size()) return false;
            size_t end = cursor;
            while (end < rest.size() && rest[end] != separators[0]) ++end;
            std::string_view piece = rest.substr(cursor, end - cursor);
            cursor = end < rest.size() ? end + 1 : end;
            // Quotes are stripped only when the piece starts with one. Trimming comes after that,
            // so " 'a'" keeps its quotes and yields "'a'".
            if (piece.front() == '\'') {
                if (piece.size() < 2 || piece.back() != '\'') {
                    raise(EVAL_STRING, "Expecting '");
                    return false;
                }
                piece = piece.substr(1, piece.size() - 2);
            }
            out.emplace_back(ascii::trim(piece));
        }
        return true;
    }

    // ---- strings ----
    int32_t indexAfterDollar() {
        // Called with the current token on "$". The index, if any, is a bracketed numeric
        // expression.
        next();  // the token after "$"
        if (token_ == '[') return group('[', ']', " Expected ']'");
        return -1;
    }

    // A string variable in numeric position. The only accepted forms are name$=text (an
    // assignment, or a comparison in condition mode) and, in condition mode, name$ followed by
    // "<", ">" or two of them (meaning 'N'). `fn` keeps the comparison character.
    int32_t stringVariable(std::string name) {
        name += '$';
        const int32_t index = indexAfterDollar();
        if (token_ == kEnd) {
            return errorValue(0, EVAL_STRING,
                              "Using String variable in the wrong place \nor as a part of "
                              "non-string expression..",
                              index);
        }
        if (token_ == '=') {
            next();
            const int32_t value = stringExpression();
            const int32_t n = add(program_.conditionMode ? NodeOp::StrCompare : NodeOp::StrAssign);
            node(n).name = std::move(name);
            node(n).a = index;
            node(n).b = value;
            node(n).fn = '=';
            return n;
        }
        if (program_.conditionMode && (token_ == '<' || token_ == '>')) {
            int op = token_;
            next();
            if (token_ == '<' || token_ == '>') {
                next();
                op = 'N';
            }
            const int32_t value = stringExpression();
            const int32_t n = add(NodeOp::StrCompare);
            node(n).name = std::move(name);
            node(n).a = index;
            node(n).b = value;
            node(n).fn = op;
            return n;
        }
        return errorValue(0, EVAL_STRING,
                          "String on wrong place \nor using string in non-string expression.",
                          index);
    }

    // Text concatenation with "+" only. A chain node is made only when a "+" follows the first
    // term.
    int32_t stringExpression() {
        const int32_t first = stringTerm();
        if (token_ != '+') return first;
        const int32_t chain = add(NodeOp::StrConcat);
        node(chain).a = first;
        while (token_ == '+') {
            next();
            const int32_t operand = stringTerm();
            node(chain).items.push_back({'+', operand});
        }
        return chain;
    }

    int32_t stringTerm() {
        // String terms count toward the same nesting limit as numeric levels, through the shared
        // depth_.
        if (++depth_ > maxNesting_) {
            const int32_t n = textError(
                EVAL_TOO_DEEP, "(more than " + std::to_string(maxNesting_) + " levels of nesting)");
            position_ = text_.size();
            token_ = kEnd;
            --depth_;
            return n;
        }
        const int32_t n = stringTermBody();
        --depth_;
        return n;
    }

    // Cases are tried in this order: quoted constant, name$, function or other name followed by
    // "(", a name starting with "CBK_" (case-sensitive), then "<...>". Any other name followed by
    // "(" becomes a literal node carrying the name, and its "(" is not read here.
    int32_t stringTermBody() {
        if (token_ == '\'') return stringConstant();
        std::string name = readName();
        if (token_ == '$') {
            name += '$';
            const int32_t index = indexAfterDollar();
            const int32_t n = add(NodeOp::StrVar);
            node(n).name = std::move(name);
            node(n).a = index;
            return n;
        }
        if (token_ == '(' && !name.empty()) {
            if (const FunctionRow* row = findFunction(kStrFunctions, name)) {
                std::vector<std::string> args;
                const size_t firstError = program_.errors.size();
                if (!textArguments(row->arguments, args)) return failedCall(firstError, true);
                const int32_t n = add(NodeOp::StrFunction);
                node(n).fn = row->id;
                node(n).args = std::move(args);
                return n;
            }
            const int32_t n = add(NodeOp::StrLiteral);
            node(n).name = std::move(name);
            return n;
        }
        if (name.size() >= 4 && name.compare(0, 4, "CBK_") == 0) {
            const int32_t n = add(NodeOp::StrBuiltin);
            node(n).name = std::move(name);
            return n;
        }
        if (name.empty() && token_ == '<') return macro();
        return textError(
            EVAL_STRING,
            "Error:You are trying to mix string and non-string variables.\n"
            "To convert a numeric variable to the string use CHAR(variable)\n"
            "To assign a constant string use: string$='abcdef' not string$=\"abcdef\"");
    }

    // Reads straight from text_ instead of through next(), so blanks inside the quotes are kept.
    // On entry position_ already points just past the opening quote.
    int32_t stringConstant() {
        // Raw characters from just after the opening quote.
        std::string value;
        size_t at = position_;
        while (true) {
            if (at >= text_.size()) {
                position_ = text_.size();
                token_ = kEnd;
                return textError(EVAL_STRING, "Missing ' on the end of constant string.");
            }
            const char c = text_[at++];
            if (c != '\'') {
                value += c;
                continue;
            }
            const size_t n = value.size();
            // Only backslashes right before a quote are special. 'it\'s' gives it's, 'a\\' gives
            // a\, and 'a\\b' keeps both backslashes.
            if (n >= 1 && value[n - 1] == '\\') {
                if (n >= 2 && value[n - 2] == '\\') {
                    value
                        .pop_back();  // "\\" before the quote: one backslash, and the quote ends it
                    break;
                }
                value[n - 1] = '\'';  // an escaped quote
                continue;
            }
            break;
        }
        position_ = at;
        next();
        const int32_t n = add(NodeOp::StrConst);
        node(n).name = std::move(value);
        return n;
    }

    // Collects tokens from "<" up to and including the first ">". Blanks are dropped, so "< List
    // >" reads as "<List>".
    int32_t macro() {
        std::string name;
        while (true) {
            if (token_ == kEnd) return textError(EVAL_STRING, "Expecting >");
            name += static_cast<char>(token_);
            const bool closing = token_ == '>';
            next();
            if (closing) break;
        }
        if (name == "<List>") {
            std::string item;
            // After "<List>", the item name is made only of ASCII letters, digits and '_'.
            while (isDigitToken(token_) || (token_ >= 'a' && token_ <= 'z') ||
                   (token_ >= 'A' && token_ <= 'Z') || token_ == '_') {
                item += static_cast<char>(token_);
                next();
            }
            const int32_t n = add(NodeOp::StrList);
            node(n).name = std::move(item);
            return n;
        }
        // Any other macro keeps its full text, angle brackets included.
        const int32_t n = add(NodeOp::StrMacro);
        node(n).name = std::move(name);
        return n;
    }

    Program program_;
    std::string_view text_;
    size_t position_ = 0;
    int token_ = kEnd;
    // Shared by logic() and stringTerm(), so numeric and string levels add up against the one
    // limit.
    int depth_ = 0;
    int maxNesting_;
};

}  // namespace

// Reading never fails. Every problem becomes a static error inside the returned program, whose
// root is always a Group node.
Program parseExpression(std::string_view text, bool conditionMode, int maxNesting) {
    return ProgramParser(text, conditionMode, maxNesting).run();
}

}  // namespace kvr::script
