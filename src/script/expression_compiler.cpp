// Turns a program's nodes into flat postfix code (see CodeOp). The code keeps the order in which
// the node walker evaluates operands, raises errors and changes variables; the only liberties
// are those that cannot be observed: error-free groups emit nothing, constant operations whose
// operands are plain error-free constants are computed once, and an overflow check is dropped
// where the value before it cannot exceed the limit.
#include "script/expression_ops.h"
#include "script/expression_program.h"

namespace kvr::script {

namespace {

class CodeBuilder {
public:
    explicit CodeBuilder(Program& program) : program_(program) {}

    void build() {
        program_.code.clear();
        emit(program_.root);
        program_.stackSize = static_cast<uint32_t>(deepest_);
    }

private:
    const Node& node(int32_t index) const { return program_.nodes[static_cast<size_t>(index)]; }

    void push(CodeOp op, int32_t nodeIndex = -1, double num = 0.0, int effect = 0) {
        program_.code.push_back(Instruction{op, nodeIndex, num});
        depth_ += effect;
        deepest_ = std::max(deepest_, depth_);
    }

    void constant(double value) { push(CodeOp::Push, -1, value, +1); }

    void raiseOf(int32_t index) {
        if (node(index).errorCount != 0) push(CodeOp::Raise, index);
    }

    static CodeOp withConstant(CodeOp op) {
        switch (op) {
        case CodeOp::Add: return CodeOp::AddConst;
        case CodeOp::Subtract: return CodeOp::SubtractConst;
        case CodeOp::Multiply: return CodeOp::MultiplyConst;
        case CodeOp::Divide: return CodeOp::DivideConst;
        case CodeOp::Less: return CodeOp::LessConst;
        case CodeOp::Greater: return CodeOp::GreaterConst;
        case CodeOp::LessEqual: return CodeOp::LessEqualConst;
        case CodeOp::GreaterEqual: return CodeOp::GreaterEqualConst;
        case CodeOp::Equal: return CodeOp::EqualConst;
        case CodeOp::NotEqual: return CodeOp::NotEqualConst;
        default: return op;
        }
    }

    // A binary operator over the two values on top; folded when both are plain constants,
    // and taking a constant right operand along instead of pushing it.
    void binary(CodeOp op) {
        auto& code = program_.code;
        const size_t n = code.size();
        double folded;
        if (n >= 2 && code[n - 1].op == CodeOp::Push && code[n - 2].op == CodeOp::Push &&
            ops::binary(op, code[n - 2].num, code[n - 1].num, folded)) {
            code.pop_back();
            code.back().num = folded;
            --depth_;
            return;
        }
        if (n >= 1 && code[n - 1].op == CodeOp::Push && withConstant(op) != op) {
            code.back().op = withConstant(op);
            --depth_;
            return;
        }
        push(op, -1, 0.0, -1);
    }

    // A unary operator; `truncate` and `abs` of a plain constant are folded.
    void unary(CodeOp op) {
        auto& code = program_.code;
        if (!code.empty() && code.back().op == CodeOp::Push) {
            if (op == CodeOp::Truncate) {
                code.back().num = truncateToInt(code.back().num);
                return;
            }
            if (op == CodeOp::Absolute) {
                code.back().num = truncateToInt(std::fabs(code.back().num));
                return;
            }
        }
        push(op);
    }

    // The end of a product chain: values above the limit are capped with an error. Not needed
    // when the value on top is known to stay within it (NaN passes the check unchanged too).
    void overflowCheck(int32_t index) {
        const auto& code = program_.code;
        if (!code.empty()) {
            const Instruction& last = code.back();
            switch (last.op) {
            case CodeOp::Push:
                if (!(last.num > ops::kOverflowLimit)) return;
                break;
            case CodeOp::Overflow:
            case CodeOp::EscapeFlag:
            case CodeOp::LessConst:
            case CodeOp::GreaterConst:
            case CodeOp::LessEqualConst:
            case CodeOp::GreaterEqualConst:
            case CodeOp::EqualConst:
            case CodeOp::NotEqualConst:
            case CodeOp::And:
            case CodeOp::Or:
            case CodeOp::Less:
            case CodeOp::Greater:
            case CodeOp::LessEqual:
            case CodeOp::GreaterEqual:
            case CodeOp::Equal:
            case CodeOp::NotEqual:
            case CodeOp::Random:
            case CodeOp::Truncate:
            case CodeOp::Absolute: return;  // integers of 32 bits at most, or the capped value
            default: break;
            }
        }
        push(CodeOp::Overflow, index);
    }

    static CodeOp compareOp(char op) {
        switch (op) {
        case '<': return CodeOp::Less;
        case '>': return CodeOp::Greater;
        case 'L': return CodeOp::LessEqual;
        case 'G': return CodeOp::GreaterEqual;
        case '=': return CodeOp::Equal;
        case 'N': return CodeOp::NotEqual;
        default: return CodeOp::KeepLeft;
        }
    }

    // A chain of one operator level, left to right: the first operand, then each operator with
    // its operand. `codeOf` gives the operation of an operator character.
    template <class CodeOf>
    void emitChain(const Node& n, CodeOf codeOf) {
        emit(n.a);
        for (const ChainItem& item : n.items) {
            emit(item.operand);
            binary(codeOf(item.op));
        }
    }

    void emit(int32_t index) {
        const Node& n = node(index);
        switch (n.op) {
        case NodeOp::Const:
            constant(n.num);
            raiseOf(index);
            return;
        case NodeOp::ErrorValue:
            if (n.a >= 0) {
                emit(n.a);
                push(CodeOp::Pop, -1, 0.0, -1);
            }
            raiseOf(index);
            constant(n.num);
            return;
        case NodeOp::Group:
            emit(n.a);
            raiseOf(index);
            return;
        case NodeOp::VarRead:
            if (n.a >= 0) {
                emit(n.a);
                push(CodeOp::LoadElement, index);
            } else {
                push(CodeOp::Load, index, 0.0, +1);
            }
            return;
        case NodeOp::Assign:
            if (n.a >= 0) {
                emit(n.a);
                emit(n.b);
                push(CodeOp::StoreElement, index, 0.0, -1);
            } else {
                emit(n.b);
                push(CodeOp::Store, index);
            }
            return;
        case NodeOp::LogicChain:
            emitChain(n, [](char op) { return op == '&' ? CodeOp::And : CodeOp::Or; });
            return;
        case NodeOp::CompareChain: emitChain(n, compareOp); return;
        case NodeOp::SumChain:
            emitChain(n, [](char op) { return op == '+' ? CodeOp::Add : CodeOp::Subtract; });
            return;
        case NodeOp::TermChain:
            emitChain(n, [](char op) { return op == '*' ? CodeOp::Multiply : CodeOp::Divide; });
            overflowCheck(index);
            return;
        case NodeOp::Power:
            emit(n.a);
            emit(n.b);
            binary(CodeOp::Power);
            return;
        case NodeOp::Rnd:
            emit(n.a);
            push(CodeOp::Random);
            return;
        case NodeOp::Int:
            emit(n.a);
            unary(CodeOp::Truncate);
            return;
        case NodeOp::Abs:
            emit(n.a);
            unary(CodeOp::Absolute);
            return;
        case NodeOp::StrAssign:
        case NodeOp::StrCompare: push(CodeOp::EscapeFlag, index, 0.0, +1); return;
        default:
            // Text work, functions and the host: the node runs itself.
            push(CodeOp::Escape, index, 0.0, +1);
            return;
        }
    }

    Program& program_;
    int depth_ = 0;
    int deepest_ = 0;
};

}  // namespace

void compileProgram(Program& program) {
    if (program.root < 0) return;
    CodeBuilder(program).build();
}

}  // namespace kvr::script
