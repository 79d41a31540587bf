// The parsed form of an expression text: what reading the text once finds, in the order the
// reading finds it. Parsing depends on the text and the mode only, never on variable values, so
// a program can be kept and run again; running it gives the same values, side effects and
// errors (with the same location texts) as reading the text again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/variables.h"

namespace kvr::script {

enum class NodeOp : uint8_t {
    // Numeric nodes.
    Const,         // num
    ErrorValue,    // num; its errors are the point (children first)
    Group,         // value of `a`; errors after it (parentheses, index brackets, top level)
    VarRead,       // name, index `a` (-1 without index)
    Assign,        // name, index `a`, value `b`
    LogicChain,    // first `a`, then items: "&" or "|"
    CompareChain,  // first `a`, then items: op ("<" ">" "L" "G" "=" "N" or "K" keep)
    SumChain,      // first `a`, then items: "+" or "-"
    TermChain,     // first `a`, then items: "*" or "/"; overflow check at `location`
    Power,         // base `a`, exponent `b`
    Rnd,
    Int,
    Abs,          // argument `a`
    Val,          // string `a`; errors after it
    NumFunction,  // function id `fn`, raw text arguments
    EnvFunction,  // environment function id `fn`, raw text arguments
    StrAssign,    // string variable name, index `a`, value `b`; yields 1
    StrCompare,   // string variable name, index `a`, op "=" "<" ">" "N", value `b`
    // Text nodes.
    StrConst,     // the constant as written; path macros applied when run
    StrLiteral,   // fixed text (an unknown function name, or empty text after an error)
    StrVar,       // name, index `a`
    StrBuiltin,   // CBK_ name
    StrMacro,     // macro name such as "<SrcDir>"
    StrList,      // "<List>" entry; name of the item number
    StrFunction,  // function id `fn`, raw text arguments
    StrConcat,    // first `a`, then items
};

struct ChainItem {
    char op;
    int32_t operand;
};

struct StaticError {
    int code;
    std::string extra;
    uint32_t locationEnd;  // the location text is the program text up to here
};

struct Node {
    NodeOp op = NodeOp::Const;
    int32_t fn = 0;
    int32_t a = -1;
    int32_t b = -1;
    double num = 0.0;
    std::string name;
    std::vector<ChainItem> items;
    std::vector<std::string> args;
    uint32_t location = 0;
    uint32_t firstError = 0;
    uint32_t errorCount = 0;
    // Where `name` was last found in the store (plain names, and array bases when indexed).
    mutable VariableBinding variable;
    mutable VariableStore::ArrayBinding array;
};

// The compiled form of a program: a flat postfix code over a stack of numbers, run without
// recursion or name lookups. Everything numeric runs here; a node that deals in text (string
// assignments and comparisons, `val`, the functions with text arguments) is one Escape
// instruction that runs the node itself. Each instruction does exactly what the node it comes
// from does at that point, in the same order, so values, side effects and errors are the same.
enum class CodeOp : uint8_t {
    Push,          // num
    Pop,           // drop the top
    Raise,         // the static errors of node `node`
    Load,          // the number of the variable of node `node` (0 when missing)
    LoadElement,   // pops an index; the number of element `node`[index]
    Store,         // sets the variable of node `node` to the top (kept)
    StoreElement,  // pops value and index; sets element `node`[index]; pushes the value
    And,           // integer and of the two top values, truncated
    Or,            // integer or
    Less,          // comparisons give 1 or 0
    Greater,       //
    LessEqual,     //
    GreaterEqual,  //
    Equal,         //
    NotEqual,      //
    KeepLeft,      // drops the right operand ("<<" and ">>")
    Add,           //
    Subtract,      //
    Multiply,      //
    Divide,        // 0 when dividing by 0
    Overflow,      // caps the top at 1e301 with an overflow error at node `node`'s location
    Power,         // exponent by repeated multiplication
    Random,        // `rnd` of the top
    Truncate,      // `int`
    Absolute,      // `abs`
    Escape,        // pushes the value of node `node`, run as a node
    EscapeFlag,    // the same for a node that yields 0 or 1 (string assignment, comparison)
    // The binary operators above with a constant right operand `num` (not pushed).
    AddConst,
    SubtractConst,
    MultiplyConst,
    DivideConst,
    LessConst,
    GreaterConst,
    LessEqualConst,
    GreaterEqualConst,
    EqualConst,
    NotEqualConst,
};

struct Instruction {
    CodeOp op = CodeOp::Push;
    int32_t node = -1;
    double num = 0.0;
};

struct Program {
    std::string text;  // trimmed
    bool conditionMode = false;
    std::vector<Node> nodes;
    std::vector<StaticError> errors;
    int32_t root = -1;
    std::vector<Instruction> code;  // empty until compileProgram()
    uint32_t stackSize = 0;         // deepest stack the code needs
};

// Function ids of NodeOp::NumFunction and NodeOp::StrFunction.
enum NumFunctionId : int32_t { FN_ORD, FN_LEN, FN_POS, FN_GETARRAYNUM, FN_NOL, FN_STRTOFILE };
enum StrFunctionId : int32_t {
    FN_CHAR,
    FN_CHR,
    FN_GETARRAYITEM,
    FN_WINVER,
    FN_EXTRACTDRIVE,
    FN_EXTRACTDIR,
    FN_EXTRACTNAME,
    FN_EXTRACTEXT,
    FN_LOW,
    FN_UPP,
    FN_STRCOPY,
    FN_STRDEL,
    FN_STRINS,
    FN_STRCHANGE,
    FN_STRGET,
    FN_STRSET,
    FN_STROFCHAR,
    FN_GETMEMORY,
    FN_PROCTYPE,
    FN_STRFROMFILE,
};

// Reads `text` (already trimmed) into a program. Never fails: errors become part of the program.
Program parseExpression(std::string_view text, bool conditionMode, int maxNesting);

// Fills `program.code` from its nodes. Constant parts are folded only where the folded value is
// the very number the code would compute and nothing else (no error, no side effect) is lost.
void compileProgram(Program& program);

}  // namespace kvr::script
